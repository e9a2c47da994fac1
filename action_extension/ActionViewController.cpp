/*
 * Builds the action extension's popup in code: a title, a container of statistic labels, a
 * separator line and a Done button, all placed in bottom-up coordinates through m_frames. The
 * constructor sets up preferences and creates the widgets. viewDidLoad colours the backgrounds,
 * picks the short label style and counts the rich text of the first input item. Each
 * repositionLabels pass sizes the container to the visible labels and stacks them from its top. It
 * then centres them, puts the button at the bottom, the container just above the button and the
 * title in the space left. viewDidAppear snaps the container's children to whole points, and Done
 * completes the request through the extension context.
 */
#include "ActionViewController.h"

#include "QSMUserDefaultsController.h"
#include "QSMWidgetTag.h"

#include <QApplication>
#include <QPalette>
#include <QTextCursor>
#include <QTextDocument>
#include <array>
#include <cmath>

namespace {

// The definition's initial frames.
constexpr int RootWidth = 320;
constexpr int TitleHeight = 22;
constexpr int LabelWidth = 260;
constexpr int LabelHeight = 17;
constexpr int DoneButtonWidth = 90;
constexpr int DoneButtonHeight = 32;

// The fit: the space after each label, and what the view needs besides the container.
constexpr double SpaceAfterLabel = 11;
constexpr double SpaceBesidesContainer = 11;
// The stack: the first label's top below the container's top, and the gap between labels.
constexpr double FirstLabelTopInset = 5.5 - 2;
constexpr double SingleLabelRaise = 2;
constexpr double LabelGap = 10;

// The short label style with a bullet.
constexpr qint64 ShortLabelStyle = 1;
// Any value but 0 lays the visible labels out with stackLabelsVertically().
constexpr qint64 StackedLabels = 1;

// No fragment gives nullopt, which is passed on as "no text"; otherwise the fragment is inserted
// into a fresh document so it can be converted as a whole.
std::optional<QSMAttributedString> attributedStringOf(const std::optional<QTextDocumentFragment> &fragment)
{
    if (!fragment)
        return std::nullopt;
    QTextDocument document;
    QTextCursor(&document).insertFragment(*fragment);
    return QSMAttributedString::fromTextDocument(document);
}

} // namespace

// Preferences are configured before any widget exists; the view is handed to the base class at the
// end of loadInterfaceDefinition.
ActionViewController::ActionViewController(QObject *parent) : TallierViewController(parent)
{
    QSMUserDefaultsController::configureUserDefaultsOnApplicationLaunch();
    loadInterfaceDefinition();
}

ActionViewController::~ActionViewController() = default;

void ActionViewController::loadInterfaceDefinition()
{
    auto *root = new QSMView();
    root->setObjectName(nibName());
    root->setAccessibleName(QStringLiteral("Quillsum statistics"));
    // Starting size only, 320 × (22 + 17 + 32 + 22) = 320 × 93; the host later sizes the popup
    // from the preferred content size.
    root->resize(RootWidth, TitleHeight + LabelHeight + DoneButtonHeight + 2 * int(SpaceAfterLabel));

    m_titleLabel = new QLabel(QStringLiteral("Quillsum"), root);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_titleLabel->font();
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    m_titleLabel->setAccessibleName(m_titleLabel->text());
    m_titleLabel->resize(RootWidth, TitleHeight);

    m_containerView = new QSMView(root);
    m_containerView->setAccessibleName(QStringLiteral("Figures"));
    // Room for one label and its trailing space, 17 + 11 = 28, until
    // adjustViewHeightToFitVisibleLabels resizes it.
    m_containerView->resize(RootWidth, LabelHeight + int(SpaceAfterLabel));
    for (int index = 0; index < NumberOfLabels; ++index) {
        auto *label = new QLabel(m_containerView);
        label->resize(LabelWidth, LabelHeight);
        // Tags start at 1, so the label at index 0 is registered as tag 1.
        setTextFieldForTag(index + 1, label);
    }

    m_lineBottom = new QFrame(root);
    m_lineBottom->setFrameShape(QFrame::HLine);
    m_lineBottom->setFrameShadow(QFrame::Sunken);
    m_lineBottom->resize(RootWidth, 1);
    m_lineBottom->setAccessibleName(QStringLiteral("Separator"));

    m_doneButton = new QPushButton(QStringLiteral("Done"), root);
    m_doneButton->setAccessibleName(m_doneButton->text());
    m_doneButton->setDefault(true);
    m_doneButton->resize(DoneButtonWidth, DoneButtonHeight);
    connect(m_doneButton, &QPushButton::clicked, this, &ActionViewController::doneButtonAction);

    setLabelPositionPolicy(StackedLabels);
    setView(root);
}

void ActionViewController::viewDidLoad()
{
    TallierViewController::viewDidLoad();

    const QColor windowBackgroundColor = QApplication::palette().color(QPalette::Window);
    static_cast<QSMView *>(view())->setBackgroundColor(windowBackgroundColor);
    m_containerView->setBackgroundColor(windowBackgroundColor);
    for (QLabel *label : allTextfieldsForLayout()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, windowBackgroundColor);
        label->setPalette(palette);
        // A QLabel paints its Window palette colour only with autoFillBackground on, so without
        // this the new colour would not show.
        label->setAutoFillBackground(true);
    }

    // The style is set before the first update so the first figures already use it.
    tallier().setFormattedStringStyle(ShortLabelStyle);

    std::optional<QTextDocumentFragment> text;
    // Only the first input item is read; a missing context, an empty item list or an item without
    // rich text all end as no text.
    if (const QSMExtensionContext *context = extensionContext(); context && !context->inputItems().isEmpty())
        text = context->inputItems().constFirst().attributedContentText();
    updateStatsWithAttributedString(attributedStringOf(text));
}

void ActionViewController::repositionLabels()
{
    // Nothing to lay out until the container and Done button exist; the QPointers are null before
    // loading and after the widgets are deleted.
    if (!m_containerView || !m_doneButton)
        return;
    TallierViewController::repositionLabels();
    // The base class's placement runs first; fitting and stacking then set each label's vertical
    // place, and the loop below overrides only the horizontal one.
    adjustViewHeightToFitVisibleLabels();

    for (QLabel *label : allTextfieldsForLayout()) {
        const double width = label->parentWidget() ? label->parentWidget()->width() : 0.0;
        // Centre x is floor(parent width / 2): in a 320-wide container a 260-wide label gets
        // centre 160 and origin x 30; its stacked y is kept, floored.
        m_frames.setCenter(label, {std::floor(width * 0.5), std::floor(m_frames.center(label).y())});
    }

    const double rootWidth = view()->width();
    const double buttonHeight = m_doneButton->height();
    // A centre y of half the button's height puts its bottom edge on the root's bottom (origin y
    // 0).
    m_frames.setCenter(m_doneButton, {rootWidth * 0.5, buttonHeight * 0.5});
    // With the 32-point button, buttonTop is 32: the container starts at y 32 and the one-point
    // line covers y 31 to 32, directly beneath the container.
    const double buttonTop = m_frames.frameOrigin(m_doneButton).y() + buttonHeight;
    m_frames.setFrameOrigin(m_containerView, {0, std::floor(buttonTop)});
    m_frames.setFrameOrigin(m_lineBottom, {0, std::floor(buttonTop - 1)});
    // Must come last: the title's place depends on the container's final origin and height.
    placeTitleLabel();
}

void ActionViewController::placeTitleLabel()
{
    // Centred in the space above the container.
    QWidget *root = view();
    // The bottom-up y of the container's top edge, despite the name.
    const double containerTop = m_frames.frameOrigin(m_containerView).y() + m_containerView->height();
    const double space = root->height() - containerTop;
    m_titleLabel->resize(root->width(), m_titleLabel->height());
    m_frames.setFrameOrigin(
        m_titleLabel, {0, std::floor(containerTop + std::max(0.0, (space - m_titleLabel->height()) * 0.5))});
}

void ActionViewController::adjustViewHeightToFitVisibleLabels()
{
    if (!m_containerView || !m_doneButton || !m_titleLabel)
        return;
    // Starting from the view width keeps the container at least as wide as the view; only a wider
    // visible label widens it.
    double maxWidth = view()->width();
    double total = 0;
    for (const QLabel *label : visibleTextfieldsForLayout()) {
        // Each visible label adds its height plus 11: three 17-point labels give 84, and no
        // visible labels give a container 0 high.
        total += label->height() + SpaceAfterLabel;
        if (label->width() > maxWidth)
            maxWidth = label->width();
    }
    // setFrameSize keeps the container's bottom-up origin and its children's, so a taller
    // container grows upwards.
    m_frames.setFrameSize(m_containerView, {std::floor(maxWidth), std::floor(total)});
    // Stacking has to follow the resize because it reads the container's new height.
    stackLabelsVertically();
    // Three labels give 84 + 22 + 32 + 11 = 149; the host's observer resizes the popup only when
    // this size changes.
    setPreferredContentSize({maxWidth, m_containerView->height() + m_titleLabel->height() +
                                           m_doneButton->height() + SpaceBesidesContainer});
}

void ActionViewController::stackLabelsVertically()
{
    const QList<QLabel *> &labels = visibleTextfieldsForLayout();
    const qsizetype count = labels.size();
    double previousY = 0;
    for (qsizetype index = 0; index < count; ++index) {
        QLabel *label = labels.at(index);
        const QWidget *superview = label->parentWidget();
        const double superWidth = superview ? superview->width() : 0.0;
        const double superHeight = superview ? superview->height() : 0.0;
        const double width = label->width();
        const double height = label->height();
        // A lone visible label is centred and raised 2 points: in a 28-high container its centre y
        // is floor(14) + 2 = 16.
        if (index == 0 && count == 1) {
            m_frames.setCenter(
                label, {std::floor(superWidth * 0.5), std::floor(superHeight * 0.5) + SingleLabelRaise});
            continue;
        }
        // The first label hangs 3.5 below the container's top and each next one drops by its
        // height plus 10: with a 56-high container the y values are 35, then floor(35 − 27) = 8.
        const double y = index == 0 ? std::floor(superHeight - height - FirstLabelTopInset)
                                    : std::floor(previousY - (height + LabelGap));
        m_frames.setFrameOrigin(label, {std::floor(superWidth * 0.5 - width * 0.5), y});
        previousY = y;
    }
}

void ActionViewController::viewDidAppear()
{
    // Re-setting each origin floored replaces any stored half-point origin with the whole-point
    // one the widget already sits at, so later reads agree with the geometry.
    if (!m_containerView)
        return;
    // Only direct widget children of the container are snapped.
    for (QObject *child : m_containerView->children()) {
        if (auto *subview = qobject_cast<QWidget *>(child)) {
            const QPointF origin = m_frames.frameOrigin(subview);
            m_frames.setFrameOrigin(subview, {std::floor(origin.x()), std::floor(origin.y())});
        }
    }
}

void ActionViewController::doneButtonAction()
{
    // Ends the request with no items and no completion handler; without a context the button does
    // nothing.
    if (QSMExtensionContext *context = extensionContext())
        context->completeRequestReturningItems({}, nullptr);
}
