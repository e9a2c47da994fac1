#pragma once

#include <QFileIconProvider>

class QFileDialog;

// Icons and type names of a file dialog, found from the file's name alone. The default provider
// reads a file's first bytes to find its type, and a read of some special files (/proc/kmsg,
// devices behind a regular name) never returns, which freezes the dialog for good.
class QSMFileDialogIconProvider : public QFileIconProvider
{
public:
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;
    using QFileIconProvider::icon;

    // Gives the dialog a provider of this kind, owned by the dialog.
    static void install(QFileDialog *dialog);
};
