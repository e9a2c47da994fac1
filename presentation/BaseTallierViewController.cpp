/*
 * Runs the panel's eight statistic labels. view() loads a view once, and viewDidLoad() records
 * each label's bottom-up origin as a layout slot and hooks preference changes and view resizes.
 * updateArray() turns the preferences into hidden flags and a visible list sorted by tag.
 * repositionLabels() then places that list either in the captured slots or in a stack from the top
 * of the parent, and informs the layout delegate. setView and the eight label setters must come
 * before the first call of view().
 */
#include "BaseTallierViewController.h"

#include "QSMBottomUpGeometry.h"
#include "QSMDistributedNotificationCenter.h"
#include "QSMUserDefaultsController.h"
#include "QSMWidgetTag.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// Space between two stacked labels and below the last one after fitting the view.
constexpr double StackGap = 11.0;
// Example for adjustViewHeightToFitVisibleLabels: with the last label's bottom-up y at 20 and the
// view 200 tall, the new height is floor(200 + 5.5 - 20) = 185, so that label ends 5 above the
// bottom.
constexpr double FitMargin = 5.5;

// The default view: the labels one under the other, in outlet order, from the top left.
constexpr int DefaultViewWidth = 300;
constexpr int DefaultLabelLeft = 20;
constexpr int DefaultLabelTop = 12;
constexpr int DefaultLabelWidth = 260;
constexpr int DefaultLabelHeight = 17;
// With these values the default view is 216 tall: the eighth label's bottom is at 12 + 7 × 25 + 17
// = 204, plus a margin of 12.
constexpr int DefaultLabelSpacing = 8;

} // namespace

BaseTallierViewController::BaseTallierViewController(QObject *parent) : QObject(parent), m_view(this) {}

BaseTallierViewController::~BaseTallierViewController() = default;

QWidget *BaseTallierViewController::view()
{
    // The flag is set before loading, so a call to view() from inside loadView or viewDidLoad
    // returns the view without loading it again.
    if (!m_viewLoaded) {
        m_viewLoaded = true;
        // A view handed over with setView is used as it is; loadView builds one only when none was
        // given.
        if (!m_view)
            loadView();
        viewDidLoad();
    }
    return m_view;
}

void BaseTallierViewController::setView(QWidget *view)
{
    // viewDidLoad captures positions and installs the resize filter on the view it finds, so a
    // view replaced later would miss both.
    Q_ASSERT_X(!m_viewLoaded, "BaseTallierViewController::setView", "the view is already loaded");
    m_view = view;
}

void BaseTallierViewController::setTextFieldForTag(int tag, QLabel *label)
{
    using Setter = void (BaseTallierViewController::*)(QLabel *);
    // Indexed by tag minus one, so this order defines the tags: the word count is 1 and the
    // indented paragraphs are 8.
    constexpr std::array<Setter, NumberOfLabels> setters = {
        &BaseTallierViewController::setWordCountTextField,
        &BaseTallierViewController::setCharacterCountTextField,
        &BaseTallierViewController::setCharacterCountTextFieldIncludingWhiteSpace,
        &BaseTallierViewController::setNumberOfSentecesTextField,
        &BaseTallierViewController::setNumberOfLinesTextField,
        &BaseTallierViewController::setNumberOfHardLineBreaksTextField,
        &BaseTallierViewController::setNumberOfParagraphsTextField,
        &BaseTallierViewController::setNumberOfIndentedParagraphsTextField,
    };
    Q_ASSERT(tag >= 1 && tag <= NumberOfLabels);
    // The tag also decides the layout order, because updateArray sorts the visible labels by it.
    QSMExtension::setTag(label, tag);
    (this->*setters[size_t(tag - 1)])(label);
}

void BaseTallierViewController::loadView()
{
    auto *view = new QWidget();
    int top = DefaultLabelTop;
    for (int index = 0; index < NumberOfLabels; ++index) {
        auto *label = new QLabel(view);
        label->setGeometry(DefaultLabelLeft, top, DefaultLabelWidth, DefaultLabelHeight);
        setTextFieldForTag(index + 1, label);
        // Each label starts 25 below the previous one: at 12, 37, 62 and so on.
        top += DefaultLabelHeight + DefaultLabelSpacing;
    }
    // Ends the view DefaultLabelTop below the last label's bottom, undoing the spacing added after
    // it.
    view->resize(DefaultViewWidth, top + DefaultLabelTop - DefaultLabelSpacing);
    m_view = view;
}

std::array<QLabel *, BaseTallierViewController::NumberOfLabels> BaseTallierViewController::outlets() const
{
    return {m_wordCountTextField,
            m_characterCountTextField,
            m_characterCountTextFieldIncludingWhiteSpace,
            m_numberOfSentecesTextField,
            m_numberOfLinesTextField,
            m_numberOfHardLineBreaksTextField,
            m_numberOfParagraphsTextField,
            m_numberOfIndentedParagraphsTextField};
}

void BaseTallierViewController::viewDidLoad()
{
    Q_ASSERT_X(m_view, "BaseTallierViewController::viewDidLoad", "no view");
    const auto labels = outlets();
    // This is only a debug check; with a null label the loops below would dereference it.
    Q_ASSERT_X(std::ranges::none_of(labels, [](const QLabel *label) { return label == nullptr; }),
               "BaseTallierViewController::viewDidLoad", "all eight labels must be set");

    m_labelPositions.clear();
    // These are slots indexed by visible position, not tied to the label they came from; see
    // placeLabelsAtCapturedPositions.
    for (const QLabel *label : labels)
        m_labelPositions.append(QSMBottomUpGeometry::frameOrigin(label));
    m_allTextfieldsForLayout = QList<QLabel *>(labels.begin(), labels.end());
    // Starting with all eight means the first updateArray measures the change in visible count
    // against eight.
    m_visibleTextfieldsForLayout = m_allTextfieldsForLayout;

    connect(QSMDistributedNotificationCenter::defaultCenter(),
            &QSMDistributedNotificationCenter::preferencesChanged, this, [this] {
                // A change of preferences rebuilds the visible list and moves the labels at once.
                updateArray();
                repositionLabels();
            });
    // The labels belong to the view's tree; once it is gone there is nothing left to lay out.
    connect(m_view, &QObject::destroyed, this, [this] {
        // The lists hold raw pointers; clearing them turns updateArray into a no-op instead of
        // touching deleted labels.
        m_visibleTextfieldsForLayout.clear();
        m_allTextfieldsForLayout.clear();
    });

    updateArray();

    // The size at load is the baseline for _ourViewsFrameDidChangeNotification, so a first resize
    // to the same size causes no layout.
    m_lastViewSize = m_view->size();
    m_view->installEventFilter(this);
}

void BaseTallierViewController::updateArray()
{
    // The lists are empty before viewDidLoad and after the view is destroyed; the label pointers
    // cannot be used then.
    if (m_allTextfieldsForLayout.isEmpty())
        return;
    using Preferences = QSMUserDefaultsController;
    const bool showCharacters = Preferences::isShowCharacterCountPreferenceOn();
    m_characterCountTextField->setHidden(!showCharacters);
    // The label for characters including white space is shown only when both character preferences
    // are on; the word-count label is never hidden here.
    m_characterCountTextFieldIncludingWhiteSpace->setHidden(
        !(showCharacters && Preferences::isShowCharacterCountIncludingWhitespacePreferenceOn()));
    m_numberOfSentecesTextField->setHidden(!Preferences::isShowSentencesCountPreferenceOn());
    m_numberOfLinesTextField->setHidden(!Preferences::isShowLineCountPreferenceOn());
    m_numberOfHardLineBreaksTextField->setHidden(!Preferences::isShowHardLineBreakCountPreferenceOn());
    m_numberOfParagraphsTextField->setHidden(!Preferences::isShowParagraphCountPreferenceOn());
    m_numberOfIndentedParagraphsTextField->setHidden(
        !Preferences::isShowHardIndentParagraphCountPreferenceOn());

    const qsizetype countBefore = m_visibleTextfieldsForLayout.size();
    // Labels that are still visible keep their place, newly shown ones are appended, and the sort
    // below restores tag order.
    m_visibleTextfieldsForLayout.removeIf([](const QLabel *label) { return label->isHidden(); });
    for (QLabel *label : std::as_const(m_allTextfieldsForLayout)) {
        if (!label->isHidden() && !m_visibleTextfieldsForLayout.contains(label))
            m_visibleTextfieldsForLayout.append(label);
    }
    // Example: visible tags [2, 5] with 3 newly shown become [2, 5, 3], then [2, 3, 5].
    std::ranges::stable_sort(m_visibleTextfieldsForLayout, std::less<>(),
                             [](const QLabel *label) { return QSMExtension::tag(label); });

    repositionLabels();

    // The delegate hears about a changed count only when the number of visible labels differs, and
    // only if it reports that it handles the call.
    if (m_visibleTextfieldsForLayout.size() != countBefore && m_layoutDelegate &&
        m_layoutDelegate->respondsToTallierViewControllerDidChangeVisibleLabelsCount())
        m_layoutDelegate->tallierViewControllerDidChangeVisibleLabelsCount();
}

void BaseTallierViewController::repositionLabels()
{
    // Policy 0 uses the captured slots; any other value stacks the labels.
    if (m_labelPositionPolicy == 0)
        placeLabelsAtCapturedPositions();
    else
        stackLabelsVertically();
    // The delegate is told after every relayout, even when no label moved.
    if (m_layoutDelegate)
        m_layoutDelegate->tallierViewControllerDidRelayoutLabels();
}

// Example: with labels 1, 3 and 4 visible, label 3 takes label 2's captured origin and label 4
// takes label 3's. The remaining slots stay empty.
void BaseTallierViewController::placeLabelsAtCapturedPositions()
{
    // The captured positions are slots: the visible labels fill them from the first one on.
    for (qsizetype index = 0; index < m_visibleTextfieldsForLayout.size(); ++index)
        QSMBottomUpGeometry::setFrameOrigin(m_visibleTextfieldsForLayout.at(index),
                                            m_labelPositions.at(index));
}

void BaseTallierViewController::stackLabelsVertically()
{
    if (m_visibleTextfieldsForLayout.isEmpty())
        return;
    // The stack is measured against the first visible label's parent; without a parent, the width
    // and height count as 0.
    const QWidget *container = m_visibleTextfieldsForLayout.first()->parentWidget();
    const double width = container ? container->width() : 0.0;
    const double height = container ? container->height() : 0.0;
    const double centerX = width * 0.5;

    double y = 0.0;
    bool first = true;
    for (QLabel *label : std::as_const(m_visibleTextfieldsForLayout)) {
        const double labelWidth = label->width();
        const double labelHeight = label->height();
        // The first label's top touches the container's top, and each later one sits StackGap
        // below the previous one's bottom. Example: height 100 and labels 17 tall give y 83, then
        // 55, then 27. With width 300, a label 260 wide gets x 20.
        y = first ? std::floor(height - labelHeight) : std::floor(y - (labelHeight + StackGap));
        first = false;
        QSMBottomUpGeometry::setFrameOrigin(label, {std::floor(centerX - labelWidth * 0.5), y});
    }
}

void BaseTallierViewController::adjustViewHeightToFitVisibleLabels()
{
    if (!m_view)
        return;
    // The last visible label is the lowest one in a stack; with none visible, lastY is 0 and the
    // view only grows by the margin.
    const double lastY = m_visibleTextfieldsForLayout.isEmpty()
                             ? 0.0
                             : QSMBottomUpGeometry::frameOrigin(m_visibleTextfieldsForLayout.last()).y();
    const QSize newSize(m_view->width(), int(std::floor(m_view->height() + FitMargin - lastY)));
    // An unchanged size needs no resize and no relayout.
    if (newSize == m_view->size())
        return;
    m_view->resize(newSize);
    // A view that is not shown gets its resize event only when it is shown; lay out now.
    _ourViewsFrameDidChangeNotification();
}

void BaseTallierViewController::viewsFrameDidChange()
{
    // Widget geometry is in whole pixels already, so the subviews need no snapping.
    repositionLabels();
}

bool BaseTallierViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Only resize events of the view are acted on; the event is never consumed.
    if (watched == m_view && event->type() == QEvent::Resize)
        _ourViewsFrameDidChangeNotification();
    return QObject::eventFilter(watched, event);
}

void BaseTallierViewController::_ourViewsFrameDidChangeNotification()
{
    // Drops repeats, so the direct call from adjustViewHeightToFitVisibleLabels and the later
    // resize event for the same size lay out only once.
    if (m_view->size() == m_lastViewSize)
        return;
    m_lastViewSize = m_view->size();
    viewsFrameDidChange();
}
