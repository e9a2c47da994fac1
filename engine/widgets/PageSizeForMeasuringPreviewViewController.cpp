/*
 * Builds and sizes a page surface: a scroll view shows a white page, and a text view sits between
 * the page's side margins and holds four sample paragraphs. The widgets are created lazily by
 * loadView, which builds only what is missing, so every public entry point calls it first and the
 * object can be used before anything is shown. setPreviewContentFrameSize sets the page and text
 * frames from a paper size and its insets, then magnifies the page to fit the scroll view. The
 * frames stay in points, and the page size is turned into inches for display.
 */
#include "PageSizeForMeasuringPreviewViewController.h"

#include "QSMPaper.h"
#include "QSMViewExtension.h"

// The scroll-view holder is bound to this controller, and the widgets themselves are built later
// by loadView.
PageSizeForMeasuringPreviewViewController::PageSizeForMeasuringPreviewViewController()
    : m_mainScrollView(this)
{
}

PageSizeForMeasuringPreviewViewController::~PageSizeForMeasuringPreviewViewController() = default;

QString PageSizeForMeasuringPreviewViewController::sampleText()
{
    // The paragraph is built once per process and then reused.
    static const QString paragraph =
        QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
                       "incididunt ut labore et "
                       "dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco "
                       "laboris nisi ut aliquip ex "
                       "ea commodo consequat. Duis aute irure dolor in reprehenderit in voluptate velit esse "
                       "cillum dolore eu "
                       "fugiat nulla pariatur. Excepteur sint occaecat cupidatat non proident, sunt in culpa "
                       "qui officia deserunt "
                       "mollit anim id est laborum.");
    QString text;
    // Each copy comes after a line feed, so the text starts with an empty line and contains four
    // newline characters in all.
    for (int i = 0; i < 4; ++i)
        text += QLatin1Char('\n') + paragraph;
    return text;
}

QSMScrollView *PageSizeForMeasuringPreviewViewController::view()
{
    // loadView only creates missing widgets, so calling it on every request is cheap and always
    // returns a built view.
    loadView();
    return m_mainScrollView;
}

void PageSizeForMeasuringPreviewViewController::loadView()
{
    // Each check is separate, so a widget that was deleted is rebuilt alone; the QPointer members
    // become null when their widget is deleted.
    if (!m_mainScrollView) {
        m_mainScrollView = new QSMScrollView();
        // The page is meant to be seen whole at a fixed magnification, not scrolled.
        m_mainScrollView->setDisableScrolling(true);
        m_mainScrollView->setMinMagnification(kMinMagnification);
    }
    if (!m_wrapperView) {
        m_wrapperView = new FlippedView();
        m_wrapperView->setBackgroundColor(QColor(Qt::white));
        // The page stays at zero size until setPreviewContentFrameSize gives it a paper size.
        m_wrapperView->resize(0, 0);
        m_mainScrollView->setDocumentView(m_wrapperView);
    }
    if (!m_previewTextView) {
        m_previewTextView = new QSMPageTextView(m_wrapperView);
        m_previewTextView->setAttributedString(QSMAttributedString(sampleText()));
        m_previewTextView->setPalette(QPalette(Qt::white));
        // The page is already in the scroll view's scene, so a new child is not shown with it.
        m_previewTextView->show();
        // With a width of 0 and an unbounded height, the text frame has no paper size yet; only
        // the width is changed later.
        m_textFrame = QRectF(0, 0, 0, QWIDGETSIZE_MAX);
    }
    QSMExtension::scrollToTop(m_mainScrollView);
}

void PageSizeForMeasuringPreviewViewController::setPreviewContentFrameSize(QSizeF size, double leftInset,
                                                                           double rightInset)
{
    // Margins that fill or exceed the paper would leave no text width. For example, on a 612-point
    // page, insets of 306 and 306 are refused and the earlier frames are kept.
    if (leftInset + rightInset >= size.width())
        return;
    loadView();
    m_wrapperFrame = QRectF(QPointF(0, 0), size);
    m_wrapperView->resize(size.toSize());
    // For example, W 612, L 72 and R 72 give a text frame at x 72 that is 468 points wide. The
    // frame keeps its earlier height.
    m_textFrame = QRectF(leftInset, 0, size.width() - (leftInset + rightInset), m_textFrame.height());
    // The layout width is set separately from the geometry, so lines wrap at the fractional frame
    // width; the geometry is rounded to whole pixels.
    m_previewTextView->setTextWidth(m_textFrame.width());
    // The widget spans the full page height, even though the text frame's height is left
    // unbounded.
    m_previewTextView->setGeometry(QRectF(m_textFrame.x(), 0, m_textFrame.width(), size.height()).toRect());
    // The scroll view is magnified so the whole page is visible, and then it scrolls back to the
    // top.
    m_mainScrollView->magnifyToFitRect(m_wrapperFrame);
    QSMExtension::scrollToTop(m_mainScrollView);
}

double PageSizeForMeasuringPreviewViewController::embeddedTextViewOffsetMagnifiedWidth()
{
    loadView();
    // For example, a scroll view 400 wide, magnification 0.5 and a page 612 points wide give 400 −
    // 306 = 94. The result is negative when the magnified page is wider than the view.
    return m_mainScrollView->width() - m_mainScrollView->magnification() * m_wrapperFrame.width();
}

QString PageSizeForMeasuringPreviewViewController::formattedPageSizeInInches()
{
    loadView();
    // The page's point sizes are converted to inches using the page widget's screen, and trailing
    // digits are then trimmed from each number.
    const QString width = TrimTrailingNumbersOffDecimal::trimTrailingNumbersOffFloatingPointNumber(
        QSMExtension::screenNumberToInch(m_wrapperView, m_wrapperFrame.width()));
    const QString height = TrimTrailingNumbersOffDecimal::trimTrailingNumbersOffFloatingPointNumber(
        QSMExtension::screenNumberToInch(m_wrapperView, m_wrapperFrame.height()));
    return QStringLiteral("%1 x %2 inches").arg(width, height);
}
