/*
 * Drives the full settings window. connectActions ties each control's user-only signal to an
 * action method, which writes a preference through QSMUserDefaultsController and then emits
 * preferencesWritten. syncInterfaceWithUserDefaults reads all preferences back into the controls
 * with setters that fire none of those signals. The margin and paper actions keep the two margins
 * together narrower than the paper, falling back to stored or printer margins when they would not
 * fit. The page preview, built hidden, is shown by growing the window by its height and hidden by
 * shrinking it back, with positions worked out bottom-up and converted to Qt's top-down geometry.
 */
#include "SettingsWindowController.h"

#include "QSMBeep.h"
#include "QSMBottomUpGeometry.h"
#include "QSMPaper.h"
#include "QSMUserDefaultsController.h"
#include "QSMViewExtension.h"
#include "SettingsWindowGeometry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(qsmSettingsLog, "com.QSM.settings")

namespace {

using Defaults = QSMUserDefaultsController;

// A mixed state counts as off.
bool isOn(const QCheckBox *checkbox)
{
    // Qt::PartiallyChecked therefore reads as false.
    return checkbox->checkState() == Qt::Checked;
}

// The integer at the start of the text, after any white space and with an optional sign; 0 when
// there is none. Values beyond the 64-bit range are clamped.
qint64 leadingIntegerValue(const QString &text)
{
    // Examples: "  42abc" gives 42, "-7" gives -7, "+" alone gives 0, and "abc" gives 0.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    qint64 value = 0;
    constexpr qint64 limit = std::numeric_limits<qint64>::max();
    // Decimal digits of other scripts count with their digit values.
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).digitValue() >= 0; ++i) {
        const int digit = text.at(i).digitValue();
        // Clamps before overflow. With value 922337203685477580, digit 7 gives exactly the
        // maximum, 9223372036854775807. Digit 8 exceeds (limit - 8) / 10 = 922337203685477579, so
        // the value stays at the limit and remains there for any further digits. A negative result
        // clamps to minus that limit.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return negative ? -value : value;
}

// Bottom-up global coordinates have their origin at the lower-left of the window's screen.
double globalSpaceHeight(const QWidget *window)
{
    // The bottom edge of the screen in Qt's global coordinates, y plus height. It falls back to
    // the primary screen and gives 0 when there is no screen at all.
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().y() + screen->geometry().height() : 0.0;
}

// Converts the frame to bottom-up coordinates so SettingsWindowGeometry can change it, then
// converts it back; toRect rounds to whole pixels. hidePagePreviewView passes a negative delta to
// shrink the window.
void resizeWindowDownward(QWidget *window, double delta)
{
    const double height = globalSpaceHeight(window);
    const QRectF frame = QSMBottomUpGeometry::bottomUpFromTopDown(window->geometry(), height);
    const QRectF changed = SettingsWindowGeometry::frameGrownDownward(frame, delta);
    window->setGeometry(QSMBottomUpGeometry::topDownFromBottomUp(changed, height).toRect());
}

} // namespace

// Loads the interface, then delegates to the constructor below.
SettingsWindowController::SettingsWindowController(QObject *parent)
    : SettingsWindowController(SettingsWindowInterface::load(), parent)
{
}

SettingsWindowController::SettingsWindowController(const SettingsWindowInterface &interface, QObject *parent)
    : BaseSettingsWindowController(interface, parent), m_backButton(interface.backButton),
      m_previewPageSizeDisclosureButton(interface.previewPageSizeDisclosureButton)
{
    // The window's back handler and the back button both run backButtonAction. windowDidLoad only
    // queues its set-up, so buildPagePreview, called next, finishes before the first sync.
    interface.window->setBackHandler([this] { backButtonAction(m_backButton); });
    connectActions();
    windowDidLoad();
    buildPagePreview();
}

SettingsWindowController::~SettingsWindowController()
{
    // The back handler captures this, so it is cleared while this controller still exists. A
    // window of another type is left alone.
    if (auto *sheet = qobject_cast<SettingsSheetWindow *>(window()))
        sheet->setBackHandler({});
}

void SettingsWindowController::connectActions()
{
    // Only user-driven signals are connected: clicked, activated, editingFinished and the custom
    // action signals. The setters used by syncInterfaceWithUserDefaults therefore never write
    // preferences back.
    connect(m_backButton, &QPushButton::clicked, this, [this] { backButtonAction(m_backButton); });
    QComboBox *papers = pageSizeForLineCountPopUpButton();
    connect(papers, &QComboBox::activated, this,
            [this, papers] { pageSizeForLineCountPopUpButtonAction(papers); });

    // A pointer to a member function lets one connection shape serve every plain checkbox; each
    // action gets its own checkbox as sender.
    const auto onClick = [this](QCheckBox *checkbox, void (SettingsWindowController::*action)(QCheckBox *)) {
        connect(checkbox, &QCheckBox::clicked, this, [this, checkbox, action] { (this->*action)(checkbox); });
    };
    onClick(showCharacterCountCheckbox(), &SettingsWindowController::showCharacterCountCheckboxAction);
    onClick(showCharacterCountCheckboxIncludingWhitespace(),
            &SettingsWindowController::showCharacterCountIncludeWhitespaceCheckboxAction);
    onClick(showSentencesCountCheckbox(), &SettingsWindowController::showSentencesCountCheckboxAction);
    onClick(shouldEnforcePeriodForSentencesCountCheckbox(),
            &SettingsWindowController::shouldEnforcePeriodForSentencesCountChexkboxAction);
    onClick(showLineCountCheckbox(), &SettingsWindowController::showLineCountCheckboxAction);
    onClick(showHardLineBreakCountCheckbox(),
            &SettingsWindowController::showHardLineBreakCountCheckboxAction);
    onClick(showParagraphCountCheckbox(), &SettingsWindowController::showParagraphCountCheckboxAction);
    onClick(showHardIndentParagraphCount(),
            &SettingsWindowController::hardIndentParagraphCountCheckboxAction);
    onClick(sayWordCountOutloudInWatchFileModeCheckbox(),
            &SettingsWindowController::sayWordCountOutloudInWatchFileModeCheckboxAction);
    onClick(countMarkdownAsPlainTextCheckbox(),
            &SettingsWindowController::countMarkdownAsPlainTextCheckboxAction);

    InchesDisplayTextField *left = leftMarginTextField();
    InchesDisplayTextField *right = rightMarginTextField();
    QSMStepper *leftStepper = leftMarginStepper();
    QSMStepper *rightStepper = rightMarginStepper();
    // The field and the stepper of one side share one action; marginAction tells them apart by the
    // sender's type.
    connect(left, &InchesDisplayTextField::action, this, [this, left] { leftMarginAction(left); });
    connect(leftStepper, &QSMStepper::action, this, [this, leftStepper] { leftMarginAction(leftStepper); });
    connect(right, &InchesDisplayTextField::action, this, [this, right] { rightMarginAction(right); });
    connect(rightStepper, &QSMStepper::action, this,
            [this, rightStepper] { rightMarginAction(rightStepper); });

    QCheckBox *minimumCheckbox = shouldEnforceMinimumNumberOfSentencesForParagraphCountCheckbox();
    QLineEdit *minimumField = minNumberOfSentencesRequiredForParagraphCountTextField();
    QSMStepper *minimumStepper = minNumberOfSentencesRequiredForParagraphCountStepper();
    // All three minimum-sentence controls share one action, which compares the sender with each of
    // them.
    connect(minimumCheckbox, &QCheckBox::clicked, this,
            [this, minimumCheckbox] { enforceMinNumberOfSentencesForParagraphCountAction(minimumCheckbox); });
    connect(minimumField, &QLineEdit::editingFinished, this,
            [this, minimumField] { enforceMinNumberOfSentencesForParagraphCountAction(minimumField); });
    connect(minimumStepper, &QSMStepper::action, this,
            [this, minimumStepper] { enforceMinNumberOfSentencesForParagraphCountAction(minimumStepper); });

    connect(m_previewPageSizeDisclosureButton, &QToolButton::clicked, this,
            [this] { previewPageSizeDisclosureButtonAction(m_previewPageSizeDisclosureButton); });
}

void SettingsWindowController::buildPagePreview()
{
    // The preview is parented to the window, so it is drawn inside it.
    m_pageSizeForMeasuringViewController = std::make_unique<PageSizeForMeasuringPreviewViewController>();
    QSMScrollView *preview = m_pageSizeForMeasuringViewController->view();
    preview->setParent(window());
    preview->setObjectName(QStringLiteral("pagePreview"));
    preview->setAccessibleName(tr("Preview of the page"));
    preview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    preview->setFocusPolicy(Qt::NoFocus);

    // The width depends on where the character-count checkbox and the right margin field sit when
    // this runs.
    const double width = SettingsWindowGeometry::previewWidth(showCharacterCountCheckbox()->geometry(),
                                                              rightMarginTextField()->geometry());
    preview->resize(int(std::round(width)), int(SettingsWindowGeometry::PreviewHeight));
    // The preview starts hidden, and the disclosure button shows it.
    preview->hide();
    currentPageSizeDisplayLabel()->hide();

    preview->setBackgroundBrush(window()->palette().color(QPalette::Window));
    m_pageSizeForMeasuringViewController->wrapperView()->setBackgroundColor(QColor(Qt::white));
    // The size label is raised so that it draws above the preview.
    QSMExtension::bringSubviewToFront(window(), currentPageSizeDisplayLabel());
    window()->setBackgroundRole(QPalette::Window);
    window()->setAutoFillBackground(true);
}

void SettingsWindowController::presentWindowControllerWindowAsSheetWithParentWindow(QWidget *parentWindow)
{
    QSMWindowController::presentWindowControllerWindowAsSheetWithParentWindow(parentWindow);
    // Queued, so the focus is cleared after the sheet has been presented.
    QMetaObject::invokeMethod(
        this, [this] { clearFirstResponder(); }, Qt::QueuedConnection);
}

void SettingsWindowController::syncInterfaceWithUserDefaults()
{
    // The whitespace checkbox is enabled only while the character count is on, but it still shows
    // its own preference when disabled.
    const bool characters = Defaults::isShowCharacterCountPreferenceOn();
    showCharacterCountCheckbox()->setChecked(characters);
    showCharacterCountCheckboxIncludingWhitespace()->setEnabled(characters);
    showCharacterCountCheckboxIncludingWhitespace()->setChecked(
        Defaults::isShowCharacterCountIncludingWhitespacePreferenceOn());

    showSentencesCountCheckbox()->setChecked(Defaults::isShowSentencesCountPreferenceOn());
    showLineCountCheckbox()->setChecked(Defaults::isShowLineCountPreferenceOn());
    showHardLineBreakCountCheckbox()->setChecked(Defaults::isShowHardLineBreakCountPreferenceOn());
    const bool paragraphs = Defaults::isShowParagraphCountPreferenceOn();
    const bool indentedParagraphs = Defaults::isShowHardIndentParagraphCountPreferenceOn();
    showParagraphCountCheckbox()->setChecked(paragraphs);
    showHardIndentParagraphCount()->setChecked(indentedParagraphs);

    // With no stored name, "Letter" is looked up. A name missing from the list is logged and the
    // list refilled, and no item is selected in this pass.
    const QString paperName = Defaults::paperNameForLineMeasuring().value_or(QStringLiteral("Letter"));
    const int paperIndex =
        pageSizeForLineCountPopUpButton()->findText(paperName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (paperIndex < 0) {
        qCCritical(qsmSettingsLog, "selected paper not in pop up button list. Error.");
        setUpPageSizePopUpButton();
    } else {
        pageSizeForLineCountPopUpButton()->setCurrentIndex(paperIndex);
    }

    const double left = Defaults::leftMarginForPaperSizeLineMeasuring();
    const double right = Defaults::rightMarginForPaperSizeLineMeasuring();
    leftMarginTextField()->setInchesValue(left);
    rightMarginTextField()->setInchesValue(right);
    // Steppers emit action only from stepBy, so setting their values here writes nothing.
    leftMarginStepper()->setValue(left);
    rightMarginStepper()->setValue(right);

    // Three cases. If neither paragraph count is on, the minimum controls are reset and disabled.
    // If one is on and the minimum is 0 or less, the queued reset below runs. Otherwise the
    // controls are checked and enabled with the minimum shown; for example, 3 shows "3" in the
    // field and 3 in the stepper.
    const qint64 minimum = Defaults::minNumberOfSentencesForParagraphCount();
    if (!paragraphs && !indentedParagraphs) {
        disableAndResetAllParagraphMinSentenceCountControls();
    } else if (minimum <= 0) {
        // Runs after this sync returns. It leaves the field at "0" and the stepper at 0, both
        // disabled, and the checkbox enabled but unchecked.
        QMetaObject::invokeMethod(
            this,
            [this] {
                disableAndResetAllParagraphMinSentenceCountControls();
                shouldEnforceMinimumNumberOfSentencesForParagraphCountCheckbox()->setEnabled(true);
                shouldEnforceMinimumNumberOfSentencesForParagraphCountCheckbox()->setChecked(false);
            },
            Qt::QueuedConnection);
    } else {
        shouldEnforceMinimumNumberOfSentencesForParagraphCountCheckbox()->setChecked(true);
        minNumberOfSentencesRequiredForParagraphCountTextField()->setText(QString::number(minimum));
        minNumberOfSentencesRequiredForParagraphCountStepper()->setValue(double(minimum));
        enableAllParagraphMinSentenceCountControls();
    }

    shouldEnforcePeriodForSentencesCountCheckbox()->setChecked(
        Defaults::shouldEnforceTrailingPeriodForSentencesCount());
    sayWordCountOutloudInWatchFileModeCheckbox()->setChecked(
        Defaults::shouldSayWordCountOutloudOnSaveInWatchFileMode());
    countMarkdownAsPlainTextCheckbox()->setChecked(Defaults::shouldCountMarkdownAsPlainText());
}

void SettingsWindowController::showPagePreviewView()
{
    // The window grows first, and the preview's origin is then worked out from the window size
    // read afterwards.
    resizeWindowDownward(window(), SettingsWindowGeometry::PreviewHeight);
    QWidget *preview = m_pageSizeForMeasuringViewController->view();
    const QSizeF content = window()->size();
    const QPointF origin = SettingsWindowGeometry::previewOrigin(content, preview->size());
    const QRectF frame =
        QSMBottomUpGeometry::topDownFromBottomUp(QRectF(origin, preview->size()), content.height());
    preview->move(frame.topLeft().toPoint());
    preview->show();
}

void SettingsWindowController::hidePagePreviewView()
{
    // Hidden first, then the window shrinks by the same height that showPagePreviewView added.
    m_pageSizeForMeasuringViewController->view()->hide();
    // The size label belongs to the preview; it goes with it at once.
    currentPageSizeDisplayLabel()->hide();
    resizeWindowDownward(window(), -SettingsWindowGeometry::PreviewHeight);
}

void SettingsWindowController::updatePageSizeDisplayLabel()
{
    PageSizeForMeasuringPreviewViewController *controller = m_pageSizeForMeasuringViewController.get();
    QWidget *preview = controller->view();
    const QWidget *content = window();
    // The preview is re-centred horizontally from the text view's free room, even while it is
    // hidden.
    const double freeRoom = controller->embeddedTextViewOffsetMagnifiedWidth();
    QSMExtension::setCenter(preview,
                            QPointF(SettingsWindowGeometry::previewCentreX(content->width(), freeRoom),
                                    QSMExtension::center(preview).y()));
    QLabel *label = currentPageSizeDisplayLabel();
    // With the preview hidden, the label stays hidden. Otherwise it is resized to its new text and
    // placed relative to the preview's bottom-up frame.
    if (preview->isHidden()) {
        label->hide();
        return;
    }
    label->show();
    label->setText(controller->formattedPageSizeInInches());
    label->adjustSize();
    const double height = content->height();
    const QRectF previewFrame = QSMBottomUpGeometry::bottomUpFromTopDown(preview->geometry(), height);
    const QPointF origin = SettingsWindowGeometry::pageSizeLabelOrigin(previewFrame, freeRoom);
    label->move(
        QSMBottomUpGeometry::topDownFromBottomUp(QRectF(origin, label->size()), height).topLeft().toPoint());
}

void SettingsWindowController::backButtonAction(QObject *)
{
    // With no delegate, going back does nothing.
    if (m_delegate)
        m_delegate->settingsWindowControllerDidFinish(this);
}

void SettingsWindowController::pageSizeForLineCountPopUpButtonAction(QComboBox *sender)
{
    const QString title = sender->currentText();
    const std::optional<QSMPaper> paper = QSMPaper::paperObjectForPaperName(title);
    // An unknown title refills the list and returns without writing a preference or emitting.
    if (!paper) {
        setUpPageSizePopUpButton();
        return;
    }
    InchesDisplayTextField *left = leftMarginTextField();
    InchesDisplayTextField *right = rightMarginTextField();
    // Paper width is compared with both margins in screen units. For example, at 72 per inch,
    // margins of 4 in and 5 in give 648, which is not less than a width of 612, so the printer's
    // margins replace them. Equal widths are replaced too.
    if (!(paper->paperSize().width() > left->screenValue() + right->screenValue())) {
        // The margins do not fit the new paper: take the printer's own margins of that paper.
        const double leftInches = paper->leftMarginInInches();
        const double rightInches = paper->rightMarginInInches();
        leftMarginStepper()->setValue(leftInches);
        rightMarginStepper()->setValue(rightInches);
        left->setInchesValue(leftInches);
        right->setInchesValue(rightInches);
        Defaults::setLeftMarginForPaperSizeLineMeasuring(leftInches);
        Defaults::setRightMarginForPaperSizeLineMeasuring(rightInches);
    }
    // The name is stored after any margin change, and the preview takes the margins as they now
    // stand in the fields.
    Defaults::setCurrentPaperNamePreference(title);
    m_pageSizeForMeasuringViewController->setPreviewContentFrameSize(paper->paperSize(), left->screenValue(),
                                                                     right->screenValue());
    updatePageSizeDisplayLabel();
    Q_EMIT preferencesWritten();
}

void SettingsWindowController::showCharacterCountCheckboxAction(QCheckBox *sender)
{
    // Each plain checkbox action writes its one preference and emits preferencesWritten. It does
    // not touch other controls.
    Defaults::setShowCharacterCountPreference(isOn(sender));
    Q_EMIT preferencesWritten();
}

void SettingsWindowController::showCharacterCountIncludeWhitespaceCheckboxAction(QCheckBox *sender)
{
    Defaults::setShowCharacterCountIncludingWhitespacePreference(isOn(sender));
    Q_EMIT preferencesWritten();
}

void SettingsWindowController::showSentencesCountCheckboxAction(QCheckBox *sender)
{
    Defaults::setShowSentencesCountPreference(isOn(sender));
    Q_EMIT preferencesWritten();
}

void SettingsWindowController::shouldEnforcePeriodForSentencesCountChexkboxAction(QCheckBox *sender)
{
    Defaults::setShouldEnforceTrailingPeriodForSentencesCount(isOn(sender));
    Q_EMIT preferencesWritten();
}

void SettingsWindowController::showLineCountCheckboxAction(QCheckBox *sender)
{
    Defaults::setShowLineCountPreference(isOn(sender));
    Q_EMIT preferencesWritten();
}

void SettingsWindowController::showHardLineBreakCountCheckboxAction(QCheckBox *sender)
{
    Defaults::setShowHardLineBreakCountPreference(isOn(sender));
    Q_EMIT preferencesWritten();
}

void SettingsWindowController::showParagraphCountCheckboxAction(QCheckBox *sender)
{
    Defaults::setShowParagraphCountPreference(isOn(sender));
    // The preference is written before the rule runs, because applyParagraphRule reads both
    // paragraph preferences back from the store.
    applyParagraphRule();
    Q_EMIT preferencesWritten();
}

void SettingsWindowController::hardIndentParagraphCountCheckboxAction(QCheckBox *sender)
{
    Defaults::setShowHardIndentParagraphCountPreference(isOn(sender));
    applyParagraphRule();
    Q_EMIT preferencesWritten();
}

void SettingsWindowController::sayWordCountOutloudInWatchFileModeCheckboxAction(QCheckBox *sender)
{
    Defaults::setSayWordCountOutLoudOnSaveInWatchFileMode(isOn(sender));
    Q_EMIT preferencesWritten();
}

void SettingsWindowController::countMarkdownAsPlainTextCheckboxAction(QCheckBox *sender)
{
    Defaults::setShouldCountMarkdownAsPlainText(isOn(sender));
    Q_EMIT preferencesWritten();
}

void SettingsWindowController::applyParagraphRule()
{
    // If either count is on, the controls are only enabled and the checkbox and value are kept. If
    // both are off, the stored minimum becomes 0 and the controls are reset.
    if (Defaults::isShowParagraphCountPreferenceOn() ||
        Defaults::isShowHardIndentParagraphCountPreferenceOn()) {
        enableAllParagraphMinSentenceCountControls();
    } else {
        Defaults::setMinNumberOfSentencesForParagraphCount(0);
        disableAndResetAllParagraphMinSentenceCountControls();
    }
}

void SettingsWindowController::leftMarginAction(QObject *sender)
{
    marginAction(Side::Left, sender);
}

void SettingsWindowController::rightMarginAction(QObject *sender)
{
    marginAction(Side::Right, sender);
}

void SettingsWindowController::marginAction(Side side, QObject *sender)
{
    const bool isLeft = side == Side::Left;
    InchesDisplayTextField *field = isLeft ? leftMarginTextField() : rightMarginTextField();
    QSMStepper *stepper = isLeft ? leftMarginStepper() : rightMarginStepper();
    // The other margin comes from its field's stored inches, not from the store.
    const double otherMargin = (isLeft ? rightMarginTextField() : leftMarginTextField())->screenValue();
    const std::optional<QSMPaper> paper =
        QSMPaper::paperObjectForPaperName(pageSizeForLineCountPopUpButton()->currentText());

    // The sender's type decides where the proposed inches come from; any other sender proposes 0
    // in.
    auto *senderStepper = qobject_cast<QSMStepper *>(sender);
    auto *senderField = qobject_cast<InchesDisplayTextField *>(sender);
    double proposedInches = 0.0;
    if (senderStepper)
        proposedInches = senderStepper->value();
    else if (senderField)
        proposedInches = senderField->inchesValue();
    const double proposed = QSMExtension::inchToScreenNumber(window(), proposedInches);

    // The margin is accepted only when the paper is known and strictly wider than both margins.
    // For example, a width of 612 with the other margin at 72 refuses a proposal of 540, since 612
    // > 612 is false.
    if (paper && paper->paperSize().width() > otherMargin + proposed) {
        field->setInchesValue(proposedInches);
        stepper->setValue(proposedInches);
        // The preview always gets the left margin first and the right margin second.
        m_pageSizeForMeasuringViewController->setPreviewContentFrameSize(
            paper->paperSize(), isLeft ? proposed : otherMargin, isLeft ? otherMargin : proposed);
        if (isLeft)
            Defaults::setLeftMarginForPaperSizeLineMeasuring(field->inchesValue());
        else
            Defaults::setRightMarginForPaperSizeLineMeasuring(field->inchesValue());
        Q_EMIT preferencesWritten();
        return;
    }
    // No room left on the paper: the control springs back to the stored margin.
    const double stored = isLeft ? Defaults::leftMarginForPaperSizeLineMeasuring()
                                 : Defaults::rightMarginForPaperSizeLineMeasuring();
    if (senderStepper)
        senderStepper->setValue(stored);
    else if (senderField)
        senderField->setInchesValue(stored);
    QSMBeep::beep();
}

void SettingsWindowController::previewPageSizeDisclosureButtonAction(QAbstractButton *sender)
{
    // The preview is sized from the stored margins rather than the fields. An unknown paper leaves
    // its size unchanged, but the label is updated either way.
    if (!sender->isChecked()) {
        hidePagePreviewView();
        return;
    }
    showPagePreviewView();
    if (const std::optional<QSMPaper> paper =
            QSMPaper::paperObjectForPaperName(pageSizeForLineCountPopUpButton()->currentText())) {
        m_pageSizeForMeasuringViewController->setPreviewContentFrameSize(
            paper->paperSize(),
            QSMExtension::inchToScreenNumber(window(), Defaults::leftMarginForPaperSizeLineMeasuring()),
            QSMExtension::inchToScreenNumber(window(), Defaults::rightMarginForPaperSizeLineMeasuring()));
    }
    updatePageSizeDisplayLabel();
}

void SettingsWindowController::setMinimum(qint64 minimum)
{
    // Callers pass 1 or more. setText and setValue emit neither editingFinished nor action, so
    // this does not re-enter the minimum action.
    Defaults::setMinNumberOfSentencesForParagraphCount(quint64(minimum));
    minNumberOfSentencesRequiredForParagraphCountTextField()->setText(QString::number(minimum));
    minNumberOfSentencesRequiredForParagraphCountStepper()->setValue(double(minimum));
}

void SettingsWindowController::enforceMinNumberOfSentencesForParagraphCountAction(QObject *sender)
{
    QCheckBox *checkbox = shouldEnforceMinimumNumberOfSentencesForParagraphCountCheckbox();
    QLineEdit *field = minNumberOfSentencesRequiredForParagraphCountTextField();
    QSMStepper *stepper = minNumberOfSentencesRequiredForParagraphCountStepper();

    if (sender == checkbox) {
        // Checking stores a minimum of 1 and enables the field and stepper showing 1. Unchecking
        // resets the controls and stores 0.
        if (!isOn(checkbox)) {
            disableAndResetAllParagraphMinSentenceCountControls();
            Defaults::setMinNumberOfSentencesForParagraphCount(0);
        } else {
            Defaults::setMinNumberOfSentencesForParagraphCount(1);
            field->setEnabled(true);
            stepper->setEnabled(true);
            field->setText(QStringLiteral("1"));
            stepper->setValue(1);
        }
    } else if (sender == field) {
        // The alert takes the focus from the field, which would end its editing a second time.
        if (m_showingInvalidValueAlert)
            return;
        // Examples: "12 sentences" stores 12. "0", "-3" and "abc" read as less than 1, so the
        // alert is shown and 1 is stored.
        const qint64 minimum = leadingIntegerValue(field->text());
        if (minimum >= 1) {
            setMinimum(minimum);
        } else {
            // The flag is set only while the alert call is running.
            m_showingInvalidValueAlert = true;
            showErrorAlertWithTitle(QString::fromLatin1(InvalidValueTitle),
                                    QString::fromLatin1(InvalidMinimumMessage));
            m_showingInvalidValueAlert = false;
            setMinimum(1);
        }
    } else if (sender == stepper) {
        // The stepper value is truncated toward zero, so 2.9 gives 2; 0.5 gives 0, which is raised
        // to 1.
        const auto minimum = qint64(std::trunc(stepper->value()));
        setMinimum(minimum >= 1 ? minimum : 1);
    } else {
        // Any other sender leaves everything unchanged and emits nothing.
        return;
    }
    Q_EMIT preferencesWritten();
}

bool SettingsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The base filter's result is returned unchanged. A mouse press on the window clears the
    // focus, so an InchesDisplayTextField being edited ends editing through its focusOutEvent and
    // emits action.
    const bool filtered = BaseSettingsWindowController::eventFilter(watched, event);
    if (watched == window() && event->type() == QEvent::MouseButtonPress)
        mouseDown();
    return filtered;
}

void SettingsWindowController::mouseDown()
{
    clearFirstResponder();
}
