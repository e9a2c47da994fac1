#pragma once

#include "QSMOwnedView.h"

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

#include <QComboBox>

class QLineEdit;
class QSMExportStatsSavePanelAccessoryViewController;

// The save panel of a statistics export: Qt's own file dialog, which asks its accessory controller
// before it accepts a name.
class QSMSavePanel : public QFileDialog
{
    Q_OBJECT
public:
    explicit QSMSavePanel(QSMExportStatsSavePanelAccessoryViewController *accessory,
                          QWidget *parent = nullptr);

    // The name as typed in the name field.
    QString nameFieldStringValue() const;
    void setNameFieldStringValue(const QString &name);
    // The type identifiers (MIME names) the panel saves, the preferred one first.
    QStringList allowedFileTypes() const { return m_allowedFileTypes; }
    void setAllowedFileTypes(const QStringList &types);
    void setAccessoryView(QWidget *view);

public Q_SLOTS:
    void accept() override;

private:
    QLineEdit *nameField() const;

    QPointer<QSMExportStatsSavePanelAccessoryViewController> m_accessory;
    QStringList m_allowedFileTypes;
};

// The format chooser of a statistics export's save panel: rich text (tag 0) or HTML (tag 1).
class QSMExportStatsSavePanelAccessoryViewController : public QObject
{
    Q_OBJECT
public:
    enum Format : qint64
    {
        RichTextFormat = 0,
        HTMLFormat = 1
    };
    using Completion = std::function<void(const std::optional<QUrl> &url, qint64 format)>;

    static constexpr auto RTFType = "text/rtf";
    static constexpr auto HTMLType = "text/html";
    static constexpr auto InvalidFileTypeMessage = "Invalid file type entered";
    static constexpr auto InvalidFileTypeInformativeText = "Supported file types are: rtf and html.";

    explicit QSMExportStatsSavePanelAccessoryViewController(QObject *parent = nullptr);
    ~QSMExportStatsSavePanelAccessoryViewController() override;

    QWidget *view() const { return m_view; }
    QComboBox *saveAsFileTypePopUpButton() const { return m_saveAsFileTypePopUpButton; }
    QSMSavePanel *runningSavePanel() const { return m_runningSavePanel; }

    // The name the panel suggests, without extension; the chosen format's extension is added.
    void setSuggestedFileName(const QString &baseName) { m_suggestedFileName = baseName; }
    // Where the panel starts when no export has been saved yet: the document's folder.
    void setDocumentDirectory(const QString &directory) { m_documentDirectory = directory; }
    // The folder of the last export the user saved, remembered across launches; empty before.
    static QString lastExportDirectory();

    // Begins the panel as a sheet; the completion gets the chosen file and format, or none and -1.
    // The controller deletes itself once the panel has ended.
    void presentSavePanelAsSheetOnWindow(QWidget *window, Completion completionHandler);

    // The types the panel saves, the chosen format's first.
    QStringList savePanelAllowedFileTypes() const;
    void savePanelFileTypeChooserPopUpButtonAction();
    // Whether the confirmed name may be used; selects the format that the name implies.
    bool panelUserEnteredFilename(QSMSavePanel *panel, const QString &filename);

private:
    qint64 selectedTag() const;
    void selectTag(qint64 tag);

    // Both belong to the panel once it is shown there, and go with it.
    QSMOwnedView<> m_view;
    QPointer<QComboBox> m_saveAsFileTypePopUpButton;
    QPointer<QSMSavePanel> m_runningSavePanel;
    QString m_suggestedFileName;
    QString m_documentDirectory;
};
