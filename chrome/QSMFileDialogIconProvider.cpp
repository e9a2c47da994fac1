/*
 * Answers icon and type queries from the file name's extension through the MIME database, so the
 * file itself is never opened. Directories and anything that is not a regular file get the generic
 * folder or file icon. install() ties the provider's lifetime to the dialog through a QObject
 * child.
 */
#include "QSMFileDialogIconProvider.h"

#include <QFileDialog>
#include <QMimeDatabase>

namespace {

QMimeType mimeTypeByName(const QFileInfo &info)
{
    return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

// Owns the provider for as long as the dialog lives; the dialog itself does not take ownership.
class ProviderHolder : public QObject
{
public:
    explicit ProviderHolder(QObject *parent) : QObject(parent) {}
    QSMFileDialogIconProvider provider;
};

} // namespace

QIcon QSMFileDialogIconProvider::icon(const QFileInfo &info) const
{
    if (info.isDir() || !info.isFile())
        return QFileIconProvider::icon(info.isDir() ? Folder : File);
    const QMimeType type = mimeTypeByName(info);
    // The specific icon name is tried first, then the generic one; when the theme has neither, the
    // result is null and the plain File icon is used.
    const QIcon themed = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    return themed.isNull() ? QFileIconProvider::icon(File) : themed;
}

QString QSMFileDialogIconProvider::type(const QFileInfo &info) const
{
    if (info.isDir())
        return QFileIconProvider::type(info);
    if (!info.isFile())
        return QObject::tr("Special file");
    return mimeTypeByName(info).comment();
}

void QSMFileDialogIconProvider::install(QFileDialog *dialog)
{
    // The holder is a child of the dialog, so it is deleted with the dialog, and the provider
    // inside it goes with it.
    auto *holder = new ProviderHolder(dialog);
    dialog->setIconProvider(&holder->provider);
}
