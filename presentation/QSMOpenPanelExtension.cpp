/*
 * Builds the open dialog for documents to count. The name filters come from fixed patterns plus
 * the glob patterns of every MIME type that inherits text/plain. A QFileDialog subclass lets a
 * selection of .rtfd folders be accepted as documents instead of being entered.
 */
#include "QSMOpenPanelExtension.h"

#include "QSMFileDialogIconProvider.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>

namespace {

QString nameFilter(const QString &title, const QStringList &patterns)
{
    // For example "RTF Documents (*.rtf)", with the patterns separated by spaces.
    return QStringLiteral("%1 (%2)").arg(title, patterns.join(u' '));
}

QStringList textPatterns()
{
    QStringList patterns;
    // Read from the MIME database on each call; sorting before removing duplicates leaves a sorted
    // list with each pattern once.
    const QList<QMimeType> types = QMimeDatabase().allMimeTypes();
    for (const QMimeType &type : types) {
        if (type.inherits(QStringLiteral("text/plain")))
            patterns += type.globPatterns();
    }
    patterns.sort();
    patterns.removeDuplicates();
    return patterns;
}

// RTFD documents are folders: choosing one opens it as a document instead of entering it.
class DocumentOpenPanel : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        // Applies only when every chosen path is a folder with the suffix rtfd, in any case. An
        // empty or mixed selection goes to QFileDialog::accept, while QDialog::accept closes with
        // Accepted and skips the file dialog's own handling.
        const bool onlyRTFDFolders =
            !chosen.isEmpty() && std::all_of(chosen.cbegin(), chosen.cend(), [](const QString &path) {
                const QFileInfo info(path);
                return info.isDir() && info.suffix().compare(u"rtfd", Qt::CaseInsensitive) == 0;
            });
        if (onlyRTFDFolders)
            QDialog::accept();
        else
            QFileDialog::accept();
    }
};

} // namespace

namespace QSMExtension {

QStringList openPanelNameFilters()
{
    const QStringList rtfd = {QStringLiteral("*.rtfd")};
    const QStringList rtf = {QStringLiteral("*.rtf")};
    const QStringList text = textPatterns();
    const QStringList docx = {QStringLiteral("*.docx")};
    const QStringList odt = {QStringLiteral("*.odt"), QStringLiteral("*.ott"), QStringLiteral("*.fodt")};
    // The combined filter keeps each pattern once, in the order of first appearance.
    QStringList all = rtfd + rtf + text + docx + odt;
    all.removeDuplicates();
    return {nameFilter(QStringLiteral("Text Documents"), all),
            nameFilter(QStringLiteral("RTFD Documents"), rtfd),
            nameFilter(QStringLiteral("RTF Documents"), rtf),
            nameFilter(QStringLiteral("Text Files"), text),
            nameFilter(QStringLiteral("Word Documents"), docx),
            nameFilter(QStringLiteral("OpenDocument Text"), odt)};
}

QFileDialog *openPanelForTextFilesAllowMultipleSelection(bool allowMultipleSelection, QWidget *parent)
{
    auto *dialog = new DocumentOpenPanel(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    QSMFileDialogIconProvider::install(dialog);
    // The text filter covers every text type there is; its list of patterns would fill the screen.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFiles lets several existing files be chosen, while ExistingFile allows exactly one.
    dialog->setFileMode(allowMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilters(openPanelNameFilters());
    return dialog;
}

QFileDialog *openPanelForTextFiles(QWidget *parent)
{
    return openPanelForTextFilesAllowMultipleSelection(false, parent);
}

} // namespace QSMExtension
