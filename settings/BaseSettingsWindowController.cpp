/*
 * Builds the controller shared by the settings windows from a SettingsWindowInterface. The
 * constructor copies every control of the interface into a guarded pointer and gives the nav bar
 * to the window controller. windowDidLoad defers the first set-up to a later pass of the event
 * loop, and the destructor drops the preference-broadcast connection made there. After that
 * deferred step, syncInterfaceWithUserDefaults runs once directly and again on each
 * preferencesChanged broadcast, so a subclass refreshes its controls by overriding it. The
 * paragraph-minimum helpers only change enabled states and shown values; they write no preference.
 */
#include "BaseSettingsWindowController.h"

#include "QSMDistributedNotificationCenter.h"
#include "QSMPaper.h"

// Each outlet is held in a QPointer, which reads as null once its widget is destroyed, instead of
// dangling.
BaseSettingsWindowController::BaseSettingsWindowController(const SettingsWindowInterface &interface,
                                                           QObject *parent)
    : QSMWindowController(interface.window, parent),
      m_sayWordCountOutloudInWatchFileModeCheckbox(interface.sayWordCountOutloudInWatchFileModeCheckbox),
      m_countMarkdownAsPlainTextCheckbox(interface.countMarkdownAsPlainTextCheckbox),
      m_showCharacterCountCheckbox(interface.showCharacterCountCheckbox),
      m_showCharacterCountCheckboxIncludingWhitespace(
          interface.showCharacterCountCheckboxIncludingWhitespace),
      m_showSentencesCountCheckbox(interface.showSentencesCountCheckbox),
      m_shouldEnforcePeriodForSentencesCountCheckbox(interface.shouldEnforcePeriodForSentencesCountCheckbox),
      m_showLineCountCheckbox(interface.showLineCountCheckbox),
      m_showHardLineBreakCountCheckbox(interface.showHardLineBreakCountCheckbox),
      m_showParagraphCountCheckbox(interface.showParagraphCountCheckbox),
      m_showHardIndentParagraphCount(interface.showHardIndentParagraphCount),
      m_pageSizeForLineCountPopUpButton(interface.pageSizeForLineCountPopUpButton),
      m_leftMarginTextField(interface.leftMarginTextField),
      m_rightMarginTextField(interface.rightMarginTextField),
      m_leftMarginStepper(interface.leftMarginStepper), m_rightMarginStepper(interface.rightMarginStepper),
      m_currentPageSizeDisplayLabel(interface.currentPageSizeDisplayLabel),
      m_shouldEnforceMinimumNumberOfSentencesForParagraphCountCheckbox(
          interface.shouldEnforceMinimumNumberOfSentencesForParagraphCountCheckbox),
      m_minNumberOfSentencesRequiredForParagraphCountTextField(
          interface.minNumberOfSentencesRequiredForParagraphCountTextField),
      m_minNumberOfSentencesRequiredForParagraphCountStepper(
          interface.minNumberOfSentencesRequiredForParagraphCountStepper)
{
    setNavBar(interface.navBar);
}

BaseSettingsWindowController::~BaseSettingsWindowController()
{
    // Removes every connection from the default center to this object, including the
    // preferencesChanged one made in windowDidLoad.
    disconnect(QSMDistributedNotificationCenter::defaultCenter(), nullptr, this, nullptr);
}

void BaseSettingsWindowController::windowDidLoad()
{
    // Queued with this as the context object: the steps run after the caller has returned. In
    // SettingsWindowController that is after buildPagePreview. The call is dropped if this object
    // is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            clearFirstResponder();
            m_leftMarginTextField->setEnabled(true);
            m_rightMarginTextField->setEnabled(true);
            // The paper list is filled before the first sync, because the sync looks the stored
            // paper name up in this list with findText.
            setUpPageSizePopUpButton();
            syncInterfaceWithUserDefaults();
            // Connected only after the first sync, so the controls follow every later broadcast.
            // Each call of windowDidLoad adds one more connection.
            connect(QSMDistributedNotificationCenter::defaultCenter(),
                    &QSMDistributedNotificationCenter::preferencesChanged, this,
                    &BaseSettingsWindowController::syncInterfaceWithUserDefaults);
        },
        Qt::QueuedConnection);
}

void BaseSettingsWindowController::clearFirstResponder()
{
    // With no window, or no focused widget in it, nothing happens.
    if (QWidget *focused = window() ? window()->focusWidget() : nullptr)
        focused->clearFocus();
}

void BaseSettingsWindowController::setUpPageSizePopUpButton()
{
    // Cleared first, so refilling the list never duplicates items; syncInterfaceWithUserDefaults
    // refills it when the stored paper is missing.
    m_pageSizeForLineCountPopUpButton->clear();
    // When no paper list is returned the popup stays empty. A paper without a name gets an empty
    // title.
    if (const auto papers = QSMExtension::getAllPaperObjects()) {
        for (const QSMPaper &paper : *papers)
            m_pageSizeForLineCountPopUpButton->addItem(paper.paperName().value_or(QString()));
    }
}

void BaseSettingsWindowController::enableAllParagraphMinSentenceCountControls()
{
    // Leaves the checkbox's checked state and the values of the field and stepper as they are.
    m_minNumberOfSentencesRequiredForParagraphCountTextField->setEnabled(true);
    m_minNumberOfSentencesRequiredForParagraphCountStepper->setEnabled(true);
    m_shouldEnforceMinimumNumberOfSentencesForParagraphCountCheckbox->setEnabled(true);
}

void BaseSettingsWindowController::disableAndResetAllParagraphMinSentenceCountControls()
{
    // setChecked does not emit clicked, so this reset does not re-run the checkbox's action.
    // Writing the matching preference is left to the caller.
    m_shouldEnforceMinimumNumberOfSentencesForParagraphCountCheckbox->setChecked(false);
    m_minNumberOfSentencesRequiredForParagraphCountTextField->setEnabled(false);
    m_minNumberOfSentencesRequiredForParagraphCountTextField->setText(QStringLiteral("0"));
    m_minNumberOfSentencesRequiredForParagraphCountStepper->setEnabled(false);
    m_minNumberOfSentencesRequiredForParagraphCountStepper->setValue(0);
    m_shouldEnforceMinimumNumberOfSentencesForParagraphCountCheckbox->setEnabled(false);
}
