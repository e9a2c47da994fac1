/*
 * Builds the settings sheet in code rather than from a layout file, placing every widget at fixed
 * top-down coordinates. The result is a frameless dialog with a navigation strip holding a title
 * and a back button, followed by the statistics checkboxes and the paragraph-minimum field with
 * its stepper. Below those come the watched-file and markdown options, then the paper combo box
 * with its margin fields and steppers, and finally the preview disclosure button and page-size
 * label. load() hands back a SettingsWindowInterface of pointers to the controls the controller
 * wires up, and every widget is a child of the window. SettingsSheetWindow routes a dialog
 * rejection to a back handler when one is set.
 */
#include "SettingsWindowInterface.h"

#include "InchesDisplayTextField.h"
#include "IntegerOnlyNumberFormatter.h"
#include "NavbarImageView.h"
#include "QSMStepper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

// Frameless, so the window has no system title bar; the navigation strip stands in for one, and
// the stylesheet border set in load() outlines the window.
SettingsSheetWindow::SettingsSheetWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
}

void SettingsSheetWindow::reject()
{
    // QDialog calls reject() on Escape and on close requests; when a back handler is set the
    // dialog is not closed here, and the handler decides what happens.
    if (m_backHandler)
        m_backHandler();
    else
        QDialog::reject();
}

namespace {

// Places, top-down in points from the window's top-left corner.
constexpr int NavBarHeight = 48;
// Left edge of the headings and the top-level checkboxes; the labels of the paper and left-margin
// rows also start here.
constexpr int Left = 24;
// Sub-options sit 24 points further right than their parent option.
constexpr int Indent = 48;
// Checkbox height; rows are placed 24 apart, which leaves a 2-point gap between them, and fields
// are drawn 2 points taller.
constexpr int RowHeight = 22;
constexpr int FieldLeft = 110;
constexpr int FieldWidth = 70;
constexpr int RightFieldLabelLeft = 230;
// The right margin label starts at 230, which leaves it 100 points before its field at 330.
constexpr int RightFieldLeft = 330;
// Right of the strip's emblem.
constexpr int BackButtonLeft = 56;

// Callers discard the result, because headings are never touched again after they are built.
QLabel *heading(const QString &text, QWidget *window, int y)
{
    auto *label = new QLabel(text, window);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->adjustSize();
    label->move(Left, y);
    return label;
}

QCheckBox *checkbox(const QString &title, const char *name, QWidget *window, int x, int y)
{
    auto *box = new QCheckBox(title, window);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(title);
    box->adjustSize();
    // The width comes from the title's size hint, while the height is forced to RowHeight so that
    // every row has the same height.
    box->setGeometry(x, y, box->width(), RowHeight);
    return box;
}

// Needs the buddy already placed, because the label is centred on the buddy's current y and
// height; for example, a buddy at y 446 that is 26 tall, with a 16-tall label, gives y 451.
QLabel *fieldLabel(const QString &text, QWidget *buddy, QWidget *window, int x)
{
    auto *label = new QLabel(text, window);
    // With a buddy set, a mnemonic in the label moves focus to the buddy control.
    label->setBuddy(buddy);
    label->adjustSize();
    label->move(x, buddy->y() + (buddy->height() - label->height()) / 2);
    return label;
}

InchesDisplayTextField *marginField(const char *name, const QString &accessibleName, QWidget *window, int x,
                                    int y)
{
    auto *field = new InchesDisplayTextField(window);
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(accessibleName);
    field->setAlignment(Qt::AlignRight);
    field->setGeometry(x, y, FieldWidth, RowHeight + 2);
    return field;
}

// The arrows go into the same parent as `beside`, 2 points to its right and centred on it
// vertically, so `beside` must already have its geometry.
QSMStepper *stepper(const char *name, const QString &accessibleName, QWidget *beside, double minimum,
                    double maximum, double increment, int decimals)
{
    auto *arrows = new QSMStepper(beside->parentWidget());
    arrows->setObjectName(QString::fromLatin1(name));
    arrows->setAccessibleName(accessibleName);
    arrows->setDecimals(decimals);
    arrows->setRange(minimum, maximum);
    arrows->setSingleStep(increment);
    const QSize size = arrows->sizeHint();
    arrows->setGeometry(beside->x() + beside->width() + 2,
                        beside->y() + (beside->height() - size.height()) / 2, size.width(), size.height());
    return arrows;
}

} // namespace

SettingsWindowInterface SettingsWindowInterface::load()
{
    SettingsWindowInterface ui;
    // Created without a parent, so the window is owned by whoever holds ui.window, and it takes
    // its child widgets with it when it is deleted.
    auto *window = new SettingsSheetWindow;
    ui.window = window;
    window->setObjectName(QStringLiteral("SettingsWindowController"));
    window->setWindowTitle(QObject::tr("Settings"));
    window->setAccessibleName(QObject::tr("Settings"));
    window->resize(Width, Height);
    window->setStyleSheet(
        QStringLiteral("QDialog#SettingsWindowController { border: 1px solid palette(mid); }"));

    ui.navBar = new NavbarImageView(window);
    ui.navBar->setObjectName(QStringLiteral("navBar"));
    ui.navBar->setAccessibleName(QObject::tr("Title bar"));
    ui.navBar->setPixmap(QPixmap(QStringLiteral(":/NavbarImageView")));
    // The strip's own colour where the program carries no strip image.
    ui.navBar->setStyleSheet(QStringLiteral("background-color: #2e4a62;"));
    ui.navBar->setGeometry(0, 0, Width, NavBarHeight);

    // A child of the strip, so its coordinates are relative to the strip; it is centred both
    // across and within the strip's 48-point height.
    auto *title = new QLabel(QObject::tr("Settings"), ui.navBar);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSize(13);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: #f4efe4; background: transparent;"));
    title->adjustSize();
    title->move((Width - title->width()) / 2, (NavBarHeight - title->height()) / 2);

    // Also a child of the strip, placed right of the emblem and centred vertically.
    ui.backButton = new QPushButton(QObject::tr("Back"), ui.navBar);
    ui.backButton->setObjectName(QStringLiteral("backButton"));
    ui.backButton->setAccessibleName(QObject::tr("Back"));
    ui.backButton->setIcon(QIcon::fromTheme(QStringLiteral("go-previous")));
    // A QPushButton in a dialog is auto-default otherwise, so Enter in a margin or minimum field
    // would press Back.
    ui.backButton->setAutoDefault(false);
    ui.backButton->setStyleSheet(QString());
    ui.backButton->adjustSize();
    ui.backButton->move(BackButtonLeft, (NavBarHeight - ui.backButton->height()) / 2);

    // Rows run from y 82 in 24-point steps (82, 106, 130, and so on down to 250), and each heading
    // sits 22 points above its first row.
    heading(QObject::tr("Statistics to show"), window, 60);
    ui.showCharacterCountCheckbox =
        checkbox(QObject::tr("Character count"), "showCharacterCountCheckbox", window, Left, 82);
    ui.showCharacterCountCheckboxIncludingWhitespace =
        checkbox(QObject::tr("Including whitespace"), "showCharacterCountCheckboxIncludingWhitespace", window,
                 Indent, 106);
    ui.showSentencesCountCheckbox =
        checkbox(QObject::tr("Sentence count"), "showSentencesCountCheckbox", window, Left, 130);
    ui.shouldEnforcePeriodForSentencesCountCheckbox =
        checkbox(QObject::tr("Count only sentences that end with a full stop, ? or !"),
                 "shouldEnforcePeriodForSentencesCountCheckbox", window, Indent, 154);
    ui.showLineCountCheckbox =
        checkbox(QObject::tr("Line count"), "showLineCountCheckbox", window, Left, 178);
    ui.showHardLineBreakCountCheckbox =
        checkbox(QObject::tr("Hard line break count"), "showHardLineBreakCountCheckbox", window, Left, 202);
    ui.showParagraphCountCheckbox =
        checkbox(QObject::tr("Paragraph count"), "showParagraphCountCheckbox", window, Left, 226);
    ui.showHardIndentParagraphCount =
        checkbox(QObject::tr("Indented paragraph count"), "showHardIndentParagraphCount", window, Left, 250);

    ui.shouldEnforceMinimumNumberOfSentencesForParagraphCountCheckbox =
        checkbox(QObject::tr("Count only paragraphs of at least"),
                 "shouldEnforceMinimumNumberOfSentencesForParagraphCountCheckbox", window, Indent, 276);
    // A plain line edit, limited to four characters, whose validator accepts only integer input;
    // the controller reads its text.
    auto *minimumField = new QLineEdit(window);
    ui.minNumberOfSentencesRequiredForParagraphCountTextField = minimumField;
    minimumField->setObjectName(QStringLiteral("minNumberOfSentencesRequiredForParagraphCountTextField"));
    minimumField->setAccessibleName(QObject::tr("Minimum number of sentences"));
    minimumField->setAlignment(Qt::AlignRight);
    minimumField->setMaxLength(4);
    minimumField->setValidator(new IntegerOnlyNumberFormatter(minimumField));
    const QCheckBox *minimumCheckbox = ui.shouldEnforceMinimumNumberOfSentencesForParagraphCountCheckbox;
    // The field is 6 points right of the checkbox's fitted width and 24 tall at y 275, so its
    // centre at 287 matches the 22-tall checkbox's centre at 276 + 11.
    minimumField->setGeometry(minimumCheckbox->x() + minimumCheckbox->width() + 6, 275, 44, RowHeight + 2);
    // A whole-number stepper, one per click, ranging from 0 to 999.
    ui.minNumberOfSentencesRequiredForParagraphCountStepper =
        stepper("minNumberOfSentencesRequiredForParagraphCountStepper",
                QObject::tr("Adjust minimum number of sentences"), minimumField, 0, 999, 1, 0);
    const QWidget *minimumStepper = ui.minNumberOfSentencesRequiredForParagraphCountStepper;
    // Placed 6 points right of the stepper and centred on the field, so it must be built after
    // both of them.
    auto *sentences = new QLabel(QObject::tr("sentences"), window);
    sentences->adjustSize();
    sentences->move(minimumStepper->x() + minimumStepper->width() + 6,
                    minimumField->y() + (minimumField->height() - sentences->height()) / 2);

    // Each later section begins 34 to 36 points below the previous row, and its heading sits 22
    // points above its checkbox.
    heading(QObject::tr("Watched files"), window, 312);
    ui.sayWordCountOutloudInWatchFileModeCheckbox =
        checkbox(QObject::tr("Say the word count aloud each time the file is saved"),
                 "sayWordCountOutloudInWatchFileModeCheckbox", window, Left, 334);

    heading(QObject::tr("Markdown files"), window, 368);
    ui.countMarkdownAsPlainTextCheckbox =
        checkbox(QObject::tr("Count the markup too, as in a plain text file"),
                 "countMarkdownAsPlainTextCheckbox", window, Left, 390);

    heading(QObject::tr("Lines are measured on"), window, 424);
    // The paper list, 26 tall at the field column; this function adds no entries to it.
    ui.pageSizeForLineCountPopUpButton = new QComboBox(window);
    ui.pageSizeForLineCountPopUpButton->setObjectName(QStringLiteral("pageSizeForLineCountPopUpButton"));
    ui.pageSizeForLineCountPopUpButton->setAccessibleName(QObject::tr("Paper"));
    ui.pageSizeForLineCountPopUpButton->setGeometry(FieldLeft, 446, 180, RowHeight + 4);
    fieldLabel(QObject::tr("Paper:"), ui.pageSizeForLineCountPopUpButton, window, Left);

    ui.leftMarginTextField =
        marginField("leftMarginTextField", QObject::tr("Left margin"), window, FieldLeft, 480);
    // The margins step by 0.1 within 0 to 20 and show three decimals; both steppers share these
    // settings.
    ui.leftMarginStepper = stepper("leftMarginStepper", QObject::tr("Adjust left margin"),
                                   ui.leftMarginTextField, 0, 20, 0.1, 3);
    // Each label is created after its field because fieldLabel reads the field's geometry.
    fieldLabel(QObject::tr("Left margin:"), ui.leftMarginTextField, window, Left);
    ui.rightMarginTextField =
        marginField("rightMarginTextField", QObject::tr("Right margin"), window, RightFieldLeft, 480);
    ui.rightMarginStepper = stepper("rightMarginStepper", QObject::tr("Adjust right margin"),
                                    ui.rightMarginTextField, 0, 20, 0.1, 3);
    fieldLabel(QObject::tr("Right margin:"), ui.rightMarginTextField, window, RightFieldLabelLeft);

    ui.previewPageSizeDisclosureButton = new QToolButton(window);
    ui.previewPageSizeDisclosureButton->setObjectName(QStringLiteral("previewPageSizeDisclosureButton"));
    ui.previewPageSizeDisclosureButton->setText(QObject::tr("Page preview"));
    ui.previewPageSizeDisclosureButton->setAccessibleName(QObject::tr("Page preview"));
    ui.previewPageSizeDisclosureButton->setCheckable(true);
    ui.previewPageSizeDisclosureButton->setAutoRaise(true);
    ui.previewPageSizeDisclosureButton->setArrowType(Qt::RightArrow);
    ui.previewPageSizeDisclosureButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ui.previewPageSizeDisclosureButton->adjustSize();
    ui.previewPageSizeDisclosureButton->move(Left - 4, 514);
    // The button is the context object, so the connection ends with it, and the arrow always
    // follows the checked state: right when closed, down when open.
    QObject::connect(ui.previewPageSizeDisclosureButton, &QToolButton::toggled,
                     ui.previewPageSizeDisclosureButton,
                     [button = ui.previewPageSizeDisclosureButton](bool on) {
                         button->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
                     });

    // Left without text or position here; updatePageSizeDisplayLabel fills it in and places it
    // beside the page.
    ui.currentPageSizeDisplayLabel = new QLabel(window);
    ui.currentPageSizeDisplayLabel->setObjectName(QStringLiteral("currentPageSizeDisplayLabel"));
    // Small print, so that the size of the largest papers fits beside the page.
    QFont small = ui.currentPageSizeDisplayLabel->font();
    // A 12-point font becomes 10.2 points.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    ui.currentPageSizeDisplayLabel->setFont(small);
    ui.currentPageSizeDisplayLabel->setAccessibleDescription(QObject::tr("Size of the paper"));

    // Children created later stack above earlier ones, so the strip, built first, is raised to
    // stay on top of every control.
    ui.navBar->raise();
    // Returned by value; the struct only holds pointers, and the widgets themselves stay owned by
    // the window.
    return ui;
}
