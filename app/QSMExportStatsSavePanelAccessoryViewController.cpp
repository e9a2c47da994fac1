/*
 * Builds the export save dialog and the format chooser attached to it. QSMSavePanel is a
 * non-native QFileDialog that hides its own type chooser, reads and writes its name field, and
 * asks the accessory controller to approve the typed name before it accepts. The accessory's
 * pop-up holds an RTF and an HTML item, each tagged with its format constant. The selected tag
 * orders the allowed MIME types, and the first type sets the default suffix.
 * presentSavePanelAsSheetOnWindow seeds a panel and tracks it while open; when it finishes, the
 * chosen directory is saved, the completion is called, and the controller deletes itself.
 */
#include "QSMExportStatsSavePanelAccessoryViewController.h"

#include "QSMAlert.h"
#include "QSMFileDialogIconProvider.h"
#include "QSMSheet.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QSettings>

namespace {

// Position of the dot that starts the extension of the name's last path component, or -1. A
// leading dot (a hidden file's name) starts no extension.
qsizetype extensionDot(const QString &name)
{
    // Examples: "a/b.txt" gives 3; ".profile" gives -1 because its dot is at the name's start; in
    // "dir.d/name" the dot lies before the last component, so -1.
    const qsizetype fileStart = name.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > fileStart ? dot : -1;
}

QString suffixOf(const QString &name)
{
    const qsizetype dot = extensionDot(name);
    // The suffix comes without its dot, with its case kept: "report.RTF" gives "RTF".
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString withSuffix(const QString &name, const QString &suffix)
{
    const qsizetype dot = extensionDot(name);
    // Replaces an existing extension or appends one: "stats.txt" with "html" gives "stats.html",
    // and "stats" gives "stats.html".
    return (dot < 0 ? name : name.left(dot)) + QLatin1Char('.') + suffix;
}

QString preferredSuffixOf(const QString &type)
{
    // An unknown type name gives an invalid MIME type, whose preferred suffix is empty.
    return QMimeDatabase().mimeTypeForName(type).preferredSuffix();
}

constexpr auto LastExportDirectoryKey = "lastExportDirectory";

// The program's own settings, apart from the preferences shared with the other programs.
QSettings programSettings()
{
    return QSettings(QStringLiteral("Inkhollow"), QStringLiteral("Quillsum"));
}

} // namespace

QSMSavePanel::QSMSavePanel(QSMExportStatsSavePanelAccessoryViewController *accessory, QWidget *parent)
    : QFileDialog(parent), m_accessory(accessory)
{
    // The findChild lookups below need Qt's own widget dialog, since a native dialog has none of
    // these children.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setWindowTitle(tr("Export Statistics"));
    QSMFileDialogIconProvider::install(this);
    // The format pop-up of the accessory replaces the dialog's own type chooser.
    for (const char *name : {"fileTypeCombo", "fileTypeLabel"}) {
        // A child that is not found is simply left alone.
        if (auto *widget = findChild<QWidget *>(QLatin1String(name)))
            widget->hide();
    }
}

QLineEdit *QSMSavePanel::nameField() const
{
    // Null when the dialog has no such field, so callers check it.
    return findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

QString QSMSavePanel::nameFieldStringValue() const
{
    const QLineEdit *field = nameField();
    return field ? field->text() : QString();
}

void QSMSavePanel::setNameFieldStringValue(const QString &name)
{
    if (QLineEdit *field = nameField())
        field->setText(name);
    else
        selectFile(name);
}

void QSMSavePanel::setAllowedFileTypes(const QStringList &types)
{
    m_allowedFileTypes = types;
    const QString typed = nameFieldStringValue();
    setMimeTypeFilters(types);
    // The first type sets the default suffix, so list order matters; an empty list clears it.
    setDefaultSuffix(types.isEmpty() ? QString() : preferredSuffixOf(types.constFirst()));
    // Changing the filters may clear the name field.
    setNameFieldStringValue(typed);
}

void QSMSavePanel::setAccessoryView(QWidget *view)
{
    // The accessory becomes a new full-width row at the bottom of the dialog's grid; it is not
    // added if the layout is not a grid.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(view, grid->rowCount(), 0, 1, grid->columnCount());
}

void QSMSavePanel::accept()
{
    // A refused name leaves the dialog open.
    if (m_accessory && !m_accessory->panelUserEnteredFilename(this, nameFieldStringValue()))
        return;
    QFileDialog::accept();
}

QSMExportStatsSavePanelAccessoryViewController::QSMExportStatsSavePanelAccessoryViewController(
    QObject *parent)
    : QObject(parent), m_view(this, new QWidget), m_saveAsFileTypePopUpButton(new QComboBox(m_view))
{
    m_saveAsFileTypePopUpButton->setObjectName(QStringLiteral("saveAsFileTypePopUpButton"));
    m_saveAsFileTypePopUpButton->setAccessibleName(tr("Format"));
    // Each item carries its format tag as data, which selectedTag and selectTag read and match.
    m_saveAsFileTypePopUpButton->addItem(tr("Rich Text (RTF)"), qint64(RichTextFormat));
    m_saveAsFileTypePopUpButton->addItem(tr("Web Page (HTML)"), qint64(HTMLFormat));
    auto *layout = new QHBoxLayout(m_view);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->addStretch();
    layout->addWidget(new QLabel(tr("Format:"), m_view));
    layout->addWidget(m_saveAsFileTypePopUpButton);
    layout->addStretch();
    // activated fires only on a choice made by the user, not on setCurrentIndex from selectTag.
    connect(m_saveAsFileTypePopUpButton, &QComboBox::activated, this,
            &QSMExportStatsSavePanelAccessoryViewController::savePanelFileTypeChooserPopUpButtonAction);
}

QSMExportStatsSavePanelAccessoryViewController::~QSMExportStatsSavePanelAccessoryViewController() = default;

qint64 QSMExportStatsSavePanelAccessoryViewController::selectedTag() const
{
    // -1 once the pop-up is gone.
    return m_saveAsFileTypePopUpButton ? m_saveAsFileTypePopUpButton->currentData().toLongLong() : -1;
}

void QSMExportStatsSavePanelAccessoryViewController::selectTag(qint64 tag)
{
    // A tag that matches no item leaves the selection as it was.
    const int index = m_saveAsFileTypePopUpButton ? m_saveAsFileTypePopUpButton->findData(tag) : -1;
    if (index >= 0)
        m_saveAsFileTypePopUpButton->setCurrentIndex(index);
}

QStringList QSMExportStatsSavePanelAccessoryViewController::savePanelAllowedFileTypes() const
{
    const QString rtf = QString::fromLatin1(RTFType);
    const QString html = QString::fromLatin1(HTMLType);
    // The chosen format's type comes first and the other second; any other tag gives an empty
    // list, which clears the panel's default suffix.
    switch (selectedTag()) {
    case RichTextFormat:
        return {rtf, html};
    case HTMLFormat:
        return {html, rtf};
    default:
        return {};
    }
}

QString QSMExportStatsSavePanelAccessoryViewController::lastExportDirectory()
{
    return programSettings().value(QLatin1String(LastExportDirectoryKey)).toString();
}

void QSMExportStatsSavePanelAccessoryViewController::presentSavePanelAsSheetOnWindow(
    QWidget *window, Completion completionHandler)
{
    auto *panel = new QSMSavePanel(this, window);
    // The panel deletes itself when closed.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAllowedFileTypes(savePanelAllowedFileTypes());
    panel->setAccessoryView(m_view);
    // The panel opens where the last export went, else beside the document.
    const QString last = lastExportDirectory();
    // A remembered directory that no longer exists falls back to the document's directory.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        panel->setDirectory(last);
    else if (!m_documentDirectory.isEmpty())
        panel->setDirectory(m_documentDirectory);
    if (!m_suggestedFileName.isEmpty()) {
        const QStringList types = savePanelAllowedFileTypes();
        // The suggested name takes the preferred suffix of the first allowed type, so it matches
        // the selected format.
        panel->setNameFieldStringValue(
            types.isEmpty() ? m_suggestedFileName
                            : withSuffix(m_suggestedFileName, preferredSuffixOf(types.constFirst())));
    }
    m_runningSavePanel = panel;
    connect(panel, &QDialog::finished, this,
            [this, panel, completion = std::move(completionHandler)](int result) {
                // Cleared first, so pop-up actions arriving after the close do nothing.
                m_runningSavePanel = nullptr;
                const QList<QUrl> urls = panel->selectedUrls();
                if (result == QDialog::Accepted && !urls.isEmpty()) {
                    // The chosen file's directory is where the next export opens.
                    programSettings().setValue(QLatin1String(LastExportDirectoryKey),
                                               QFileInfo(urls.constFirst().toLocalFile()).absolutePath());
                    completion(urls.constFirst(), selectedTag());
                } else {
                    completion(std::nullopt, -1);
                }
                // The controller deletes itself after one panel, so each controller presents only
                // once.
                deleteLater();
            });
    QSMSheet::begin(panel, window);
}

void QSMExportStatsSavePanelAccessoryViewController::savePanelFileTypeChooserPopUpButtonAction()
{
    // Without an open panel a format change does nothing.
    if (!m_runningSavePanel)
        return;
    m_runningSavePanel->setAllowedFileTypes(savePanelAllowedFileTypes());
    const QString name = m_runningSavePanel->nameFieldStringValue();
    const QString suffix = suffixOf(name);
    const qint64 tag = selectedTag();
    // The name's extension is switched to match the new format: "stats.rtf" with HTML chosen
    // becomes "stats.html", while a name already carrying the right suffix, in any case, is left
    // as is.
    if (suffix.compare(QLatin1String("html"), Qt::CaseInsensitive) != 0 && tag == HTMLFormat)
        m_runningSavePanel->setNameFieldStringValue(withSuffix(name, QStringLiteral("html")));
    else if (suffix.compare(QLatin1String("rtf"), Qt::CaseInsensitive) != 0 && tag == RichTextFormat)
        m_runningSavePanel->setNameFieldStringValue(withSuffix(name, QStringLiteral("rtf")));
}

bool QSMExportStatsSavePanelAccessoryViewController::panelUserEnteredFilename(QSMSavePanel *panel,
                                                                              const QString &filename)
{
    // The typed suffix decides the format and selects its tag; a name with no suffix takes the
    // first allowed type. Example: "stats.HTML" selects HTML, "stats" with RTF first selects RTF,
    // and "stats.txt" beeps, shows the alert and keeps the dialog open.
    const QString suffix = suffixOf(filename);
    const QStringList allowed = panel->allowedFileTypes();
    const QString firstAllowed = allowed.isEmpty() ? QString() : allowed.constFirst();
    if (suffix.compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0 ||
        (suffix.isEmpty() && firstAllowed == QLatin1String(RTFType))) {
        selectTag(RichTextFormat);
        return true;
    }
    if (suffix.compare(QLatin1String("html"), Qt::CaseInsensitive) == 0 ||
        (suffix.isEmpty() && firstAllowed == QLatin1String(HTMLType))) {
        selectTag(HTMLFormat);
        return true;
    }
    QApplication::beep();
    QSMAlert::run(panel, QMessageBox::Warning, QString::fromLatin1(InvalidFileTypeMessage),
                  QString::fromLatin1(InvalidFileTypeInformativeText));
    return false;
}
