#pragma once

#include <QDialog>
#include <functional>

class InchesDisplayTextField;
class NavbarImageView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSMStepper;
class QToolButton;

// The window of the settings: a frameless dialog that is shown as a sheet. Escape and closing go
// the way of the back button.
class SettingsSheetWindow : public QDialog
{
    Q_OBJECT
public:
    explicit SettingsSheetWindow(QWidget *parent = nullptr);

    void setBackHandler(std::function<void()> handler) { m_backHandler = std::move(handler); }
    void reject() override;

private:
    std::function<void()> m_backHandler;
};

// The interface definition of the settings window: its controls, their titles, accessible names,
// ranges and places. The window owns every control; the pointers are its outlets.
struct SettingsWindowInterface
{
    static constexpr int Width = 460;
    static constexpr int Height = 546;

    SettingsSheetWindow *window = nullptr;
    NavbarImageView *navBar = nullptr;
    QPushButton *backButton = nullptr;

    QCheckBox *sayWordCountOutloudInWatchFileModeCheckbox = nullptr;
    QCheckBox *countMarkdownAsPlainTextCheckbox = nullptr;
    QCheckBox *showCharacterCountCheckbox = nullptr;
    QCheckBox *showCharacterCountCheckboxIncludingWhitespace = nullptr;
    QCheckBox *showSentencesCountCheckbox = nullptr;
    QCheckBox *shouldEnforcePeriodForSentencesCountCheckbox = nullptr;
    QCheckBox *showLineCountCheckbox = nullptr;
    QCheckBox *showHardLineBreakCountCheckbox = nullptr;
    QCheckBox *showParagraphCountCheckbox = nullptr;
    QCheckBox *showHardIndentParagraphCount = nullptr;
    QComboBox *pageSizeForLineCountPopUpButton = nullptr;
    InchesDisplayTextField *leftMarginTextField = nullptr;
    InchesDisplayTextField *rightMarginTextField = nullptr;
    QSMStepper *leftMarginStepper = nullptr;
    QSMStepper *rightMarginStepper = nullptr;
    QLabel *currentPageSizeDisplayLabel = nullptr;
    QCheckBox *shouldEnforceMinimumNumberOfSentencesForParagraphCountCheckbox = nullptr;
    QLineEdit *minNumberOfSentencesRequiredForParagraphCountTextField = nullptr;
    QSMStepper *minNumberOfSentencesRequiredForParagraphCountStepper = nullptr;
    QToolButton *previewPageSizeDisclosureButton = nullptr;

    // Builds the window with all its controls.
    static SettingsWindowInterface load();
};
