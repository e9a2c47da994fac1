#pragma once

#include "BaseSettingsWindowController.h"

#include <QPushButton>
#include <QToolButton>

class SettingsWindowController;

class SettingsWindowControllerDelegate
{
public:
    virtual ~SettingsWindowControllerDelegate() = default;
    // The user pressed the back button.
    virtual void settingsWindowControllerDidFinish(SettingsWindowController *controller) = 0;

protected:
    SettingsWindowControllerDelegate() = default;
    SettingsWindowControllerDelegate(const SettingsWindowControllerDelegate &) = default;
    SettingsWindowControllerDelegate &operator=(const SettingsWindowControllerDelegate &) = default;
};

// The settings sheet: which statistics show, how sentences and paragraphs count, the paper and
// side margins of line measuring with a page preview, and the spoken count of a watched file.
// Every control writes its preference the moment it is used; the sheet reads the whole store again
// whenever any program announces a preference change, its own changes included.
class SettingsWindowController : public BaseSettingsWindowController
{
    Q_OBJECT
public:
    static constexpr auto InvalidValueTitle = "Invalid Value";
    static constexpr auto InvalidMinimumMessage =
        "The minimum number of sentences per paragraph must be set to a value greater than or equal to 1. "
        "If you want to turn this functionality off, use the checkbox.";

    explicit SettingsWindowController(QObject *parent = nullptr);
    ~SettingsWindowController() override;

    // Not owned.
    SettingsWindowControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(SettingsWindowControllerDelegate *delegate) { m_delegate = delegate; }

    QPushButton *backButton() const { return m_backButton; }
    QToolButton *previewPageSizeDisclosureButton() const { return m_previewPageSizeDisclosureButton; }

    // Shows the window as a sheet of the parent; no field is being edited when it appears.
    void presentWindowControllerWindowAsSheetWithParentWindow(QWidget *parentWindow);

    void syncInterfaceWithUserDefaults() override;

    // The preview below the controls: the window grows (or shrinks) by its height.
    void showPagePreviewView();
    void hidePagePreviewView();
    // Centres the page and puts the paper size beside it.
    void updatePageSizeDisplayLabel();

    // Actions, each with the control that sent it.
    void backButtonAction(QObject *sender);
    void pageSizeForLineCountPopUpButtonAction(QComboBox *sender);
    void showCharacterCountCheckboxAction(QCheckBox *sender);
    void showCharacterCountIncludeWhitespaceCheckboxAction(QCheckBox *sender);
    void showSentencesCountCheckboxAction(QCheckBox *sender);
    void shouldEnforcePeriodForSentencesCountChexkboxAction(QCheckBox *sender);
    void showLineCountCheckboxAction(QCheckBox *sender);
    void showHardLineBreakCountCheckboxAction(QCheckBox *sender);
    void showParagraphCountCheckboxAction(QCheckBox *sender);
    void hardIndentParagraphCountCheckboxAction(QCheckBox *sender);
    // The left field or the left stepper.
    void leftMarginAction(QObject *sender);
    void rightMarginAction(QObject *sender);
    void previewPageSizeDisclosureButtonAction(QAbstractButton *sender);
    // The minimum checkbox, field or stepper.
    void enforceMinNumberOfSentencesForParagraphCountAction(QObject *sender);
    void sayWordCountOutloudInWatchFileModeCheckboxAction(QCheckBox *sender);
    void countMarkdownAsPlainTextCheckboxAction(QCheckBox *sender);

Q_SIGNALS:
    // A control has written a preference. Margins are written without a broadcast, so a window
    // that shows figures learns here that its counts are out of date.
    void preferencesWritten();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Side
    {
        Left,
        Right
    };

    SettingsWindowController(const SettingsWindowInterface &interface, QObject *parent);

    void connectActions();
    void buildPagePreview();
    void marginAction(Side side, QObject *sender);
    // The paragraph-minimum controls after a paragraph statistic was switched.
    void applyParagraphRule();
    void setMinimum(qint64 minimum);
    void mouseDown();

    SettingsWindowControllerDelegate *m_delegate = nullptr;
    QPointer<QPushButton> m_backButton;
    QPointer<QToolButton> m_previewPageSizeDisclosureButton;
    bool m_showingInvalidValueAlert = false;
};
