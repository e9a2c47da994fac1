#pragma once

#include "InchesDisplayTextField.h"
#include "PageSizeForMeasuringPreviewViewController.h"
#include "QSMStepper.h"
#include "QSMWindowController.h"
#include "SettingsWindowInterface.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <memory>

// What every settings window shares whatever its layout: the outlets, the deferred set-up of a
// loaded window (paper list, first reading of the store, listening to preference broadcasts), the
// paper list and the enabling rules of the paragraph-minimum controls.
class BaseSettingsWindowController : public QSMWindowController
{
    Q_OBJECT
public:
    ~BaseSettingsWindowController() override;

    QCheckBox *sayWordCountOutloudInWatchFileModeCheckbox() const
    {
        return m_sayWordCountOutloudInWatchFileModeCheckbox;
    }
    QCheckBox *countMarkdownAsPlainTextCheckbox() const { return m_countMarkdownAsPlainTextCheckbox; }
    QCheckBox *showCharacterCountCheckbox() const { return m_showCharacterCountCheckbox; }
    QCheckBox *showCharacterCountCheckboxIncludingWhitespace() const
    {
        return m_showCharacterCountCheckboxIncludingWhitespace;
    }
    QCheckBox *showSentencesCountCheckbox() const { return m_showSentencesCountCheckbox; }
    QCheckBox *shouldEnforcePeriodForSentencesCountCheckbox() const
    {
        return m_shouldEnforcePeriodForSentencesCountCheckbox;
    }
    QCheckBox *showLineCountCheckbox() const { return m_showLineCountCheckbox; }
    QCheckBox *showHardLineBreakCountCheckbox() const { return m_showHardLineBreakCountCheckbox; }
    QCheckBox *showParagraphCountCheckbox() const { return m_showParagraphCountCheckbox; }
    QCheckBox *showHardIndentParagraphCount() const { return m_showHardIndentParagraphCount; }
    QComboBox *pageSizeForLineCountPopUpButton() const { return m_pageSizeForLineCountPopUpButton; }
    InchesDisplayTextField *leftMarginTextField() const { return m_leftMarginTextField; }
    InchesDisplayTextField *rightMarginTextField() const { return m_rightMarginTextField; }
    QSMStepper *leftMarginStepper() const { return m_leftMarginStepper; }
    QSMStepper *rightMarginStepper() const { return m_rightMarginStepper; }
    PageSizeForMeasuringPreviewViewController *pageSizeForMeasuringViewController() const
    {
        return m_pageSizeForMeasuringViewController.get();
    }
    QLabel *currentPageSizeDisplayLabel() const { return m_currentPageSizeDisplayLabel; }
    QCheckBox *shouldEnforceMinimumNumberOfSentencesForParagraphCountCheckbox() const
    {
        return m_shouldEnforceMinimumNumberOfSentencesForParagraphCountCheckbox;
    }
    QLineEdit *minNumberOfSentencesRequiredForParagraphCountTextField() const
    {
        return m_minNumberOfSentencesRequiredForParagraphCountTextField;
    }
    QSMStepper *minNumberOfSentencesRequiredForParagraphCountStepper() const
    {
        return m_minNumberOfSentencesRequiredForParagraphCountStepper;
    }

    // Reads every preference into the controls. Nothing to read in a window without a layout.
    virtual void syncInterfaceWithUserDefaults() {}

    // One item per paper of the printer, titled with its name, in the printer's order.
    void setUpPageSizePopUpButton();
    void enableAllParagraphMinSentenceCountControls();
    // Minimum checkbox off and disabled; field "0" and stepper 0, both disabled.
    void disableAndResetAllParagraphMinSentenceCountControls();

protected:
    // Takes the window of the interface and its controls as outlets.
    explicit BaseSettingsWindowController(const SettingsWindowInterface &interface,
                                          QObject *parent = nullptr);

    // Schedules the set-up of the loaded window for the next turn of the event loop.
    void windowDidLoad();
    // Ends any field editing in the window.
    void clearFirstResponder();

    std::unique_ptr<PageSizeForMeasuringPreviewViewController> m_pageSizeForMeasuringViewController;

private:
    QPointer<QCheckBox> m_sayWordCountOutloudInWatchFileModeCheckbox;
    QPointer<QCheckBox> m_countMarkdownAsPlainTextCheckbox;
    QPointer<QCheckBox> m_showCharacterCountCheckbox;
    QPointer<QCheckBox> m_showCharacterCountCheckboxIncludingWhitespace;
    QPointer<QCheckBox> m_showSentencesCountCheckbox;
    QPointer<QCheckBox> m_shouldEnforcePeriodForSentencesCountCheckbox;
    QPointer<QCheckBox> m_showLineCountCheckbox;
    QPointer<QCheckBox> m_showHardLineBreakCountCheckbox;
    QPointer<QCheckBox> m_showParagraphCountCheckbox;
    QPointer<QCheckBox> m_showHardIndentParagraphCount;
    QPointer<QComboBox> m_pageSizeForLineCountPopUpButton;
    QPointer<InchesDisplayTextField> m_leftMarginTextField;
    QPointer<InchesDisplayTextField> m_rightMarginTextField;
    QPointer<QSMStepper> m_leftMarginStepper;
    QPointer<QSMStepper> m_rightMarginStepper;
    QPointer<QLabel> m_currentPageSizeDisplayLabel;
    QPointer<QCheckBox> m_shouldEnforceMinimumNumberOfSentencesForParagraphCountCheckbox;
    QPointer<QLineEdit> m_minNumberOfSentencesRequiredForParagraphCountTextField;
    QPointer<QSMStepper> m_minNumberOfSentencesRequiredForParagraphCountStepper;
};
