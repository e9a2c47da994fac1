/*
 * Drives one row of the multi-document sheet. Its widgets are built lazily: a title band with
 * separators, a busy bar, a failure label and a tallier panel, all laid out by hand whenever the
 * row view resizes. count() runs once: routes to .docx go to the tallier by URL, and other
 * documents are loaded on a background worker and their text handed to the tallier. Success hides
 * the busy bar, shows the panel and passes the tallier model to the delegate. Failure shows the
 * message and, if the delegate handles it, tells the delegate. Rows with no document take
 * prepopulated totals instead. The row's state can be exported as HTML, as rich text or as a
 * screen-reader sentence.
 */
#include "QSMDisplayStatsOfDocumentTableViewCellController.h"

#include "QSMAppLog.h"
#include "QSMDocumentLoadingRules.h"
#include "QSMView.h"
#include "QSMViewExtension.h"
#include "TallierViewController.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QTextDocument>

namespace {

// This height is added to the fitted panel for the title and its separator lines, so a panel
// fitted to 89 gives a row of 120.
constexpr int TitleAndSeparatorsHeight = 31;
constexpr int InitialRowHeight = 120;

} // namespace

QSMDisplayStatsOfDocumentTableViewCellController::QSMDisplayStatsOfDocumentTableViewCellController(
    QObject *parent)
    : QObject(parent), m_reading(this)
{
}

QSMDisplayStatsOfDocumentTableViewCellController::~QSMDisplayStatsOfDocumentTableViewCellController()
{
    qCDebug(qsmAppLog, "Dealloc called");
}

// Methods that need the widgets call this first. loadView() sets m_view before viewDidLoad() runs,
// so view() calls made during viewDidLoad() (through setTitle()) do not build a second view.
QWidget *QSMDisplayStatsOfDocumentTableViewCellController::view()
{
    if (!m_view) {
        loadView();
        viewDidLoad();
    }
    return m_view;
}

void QSMDisplayStatsOfDocumentTableViewCellController::loadView()
{
    m_view = new QWidget;
    m_view->resize(RowWidth, InitialRowHeight);
    m_titleBackgroundColorView = new QSMView(m_view);
    m_titleLineSeparatorTop = new QFrame(m_view);
    m_titleLineSeparatorTop->setFrameShape(QFrame::HLine);
    m_titleLineSeparatorTop->setFrameShadow(QFrame::Sunken);
    m_titleLineSeparatorTop->setFixedHeight(2);
    m_titleLineSeparatorBottom = new QFrame(m_view);
    m_titleLineSeparatorBottom->setFrameShape(QFrame::HLine);
    m_titleLineSeparatorBottom->setFrameShadow(QFrame::Sunken);
    m_titleLineSeparatorBottom->setFixedHeight(2);
    m_titleLabel = new QLabel(m_view);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    // Fixing the title's height from its size hint gives frameDidChange() a stable height;
    // makeTitleBold() renews it after the font grows.
    m_titleLabel->setFixedHeight(m_titleLabel->sizeHint().height());
    m_titleLabel->hide();
    m_activityIndicator = new QProgressBar(m_view);
    m_activityIndicator->setObjectName(QStringLiteral("activityIndicator"));
    // A 0-to-0 range puts QProgressBar into its busy, indeterminate mode.
    m_activityIndicator->setRange(0, 0);
    m_activityIndicator->setTextVisible(false);
    m_activityIndicator->setFixedSize(120, 10);
    m_activityIndicator->setAccessibleName(tr("Counting progress"));
    m_titleLineSeparatorTop->setAccessibleName(tr("Separator"));
    m_titleLineSeparatorBottom->setAccessibleName(tr("Separator"));
    m_titleBackgroundColorView->setAccessibleName(tr("Title band"));
    m_failureLabel = new QLabel(tr(FailedToCountMessage), m_view);
    m_failureLabel->setObjectName(QStringLiteral("failureLabel"));
    m_failureLabel->setAlignment(Qt::AlignCenter);
    m_failureLabel->hide();

    m_tallierViewController = new TallierViewController(this);
    // Stacked from the top, so that fitting the panel to its labels keeps them in view.
    m_tallierViewController->setLabelPositionPolicy(1);
    QWidget *panel = m_tallierViewController->view();
    // The panel becomes a child of the row view and takes the row's full width.
    panel->setParent(m_view);
    panel->resize(RowWidth, panel->height());
}

void QSMDisplayStatsOfDocumentTableViewCellController::viewDidLoad()
{
    // The panel stays hidden until figures arrive; accessibleText() reads a hidden panel as still
    // counting.
    m_tallierViewController->view()->hide();
    m_tallierViewController->tallier().setFormattedStringStyle(TallierModel::ShortStyle);
    m_titleBackgroundColorView->setBackgroundColor(m_view->palette().color(QPalette::Window));
    m_tallierViewController->setLayoutDelegate(this);
    if (m_documentURL.isValid())
        setTitle(m_documentURL.fileName());
    // From here on, each resize of the row view relayouts its children through eventFilter().
    m_view->installEventFilter(this);
    frameDidChange();
}

bool QSMDisplayStatsOfDocumentTableViewCellController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize)
        frameDidChange();
    return QObject::eventFilter(watched, event);
}

void QSMDisplayStatsOfDocumentTableViewCellController::setTitle(const std::optional<QString> &title)
{
    // An empty optional clears the title; the label is shown either way.
    m_title = title.value_or(QString());
    view();
    m_titleLabel->setText(m_title);
    m_titleLabel->show();
}

void QSMDisplayStatsOfDocumentTableViewCellController::count()
{
    if (m_startedTheCount) {
        qCDebug(qsmAppLog, "already counted!");
        return;
    }
    // The flag is set before any asynchronous work, so a second call returns at once even while
    // the first count is still running.
    m_startedTheCount = true;
    view();
    // The completion may run after this row is deleted; the QPointer is null then and the callback
    // does nothing.
    QPointer<QSMDisplayStatsOfDocumentTableViewCellController> self(this);
    const QSMDocumentRoute route =
        QSMDocumentLoadingRules::routeForURL(m_documentURL, QSMDocumentCaller::MultipleDocumentWindow);
    // A document the service cannot count ends the row as one that cannot be read.
    connect(m_tallierViewController, &TallierViewController::asyncCountOperationFailed, this,
            &QSMDisplayStatsOfDocumentTableViewCellController::failCount);
    // Documents routed as .docx files go to the tallier by URL and skip the loader.
    if (route == QSMDocumentRoute::DocxFile) {
        m_tallierViewController->asyncUpdateStatsDocXFileURL(m_documentURL, [self] {
            if (self)
                self->finishCount();
        });
        return;
    }
    // Documents are read on a worker so that twenty rows do not hold the window up; each row
    // hands its text to its own panel as soon as it has it.
    const QUrl url = m_documentURL;
    // Only the URL is captured by value into the worker job; the result callback then hands the
    // text to this row's panel.
    m_reading.start(
        [url] {
            return QSMDocumentLoadingRules::load(url, QSMDocumentCaller::MultipleDocumentWindow, nullptr);
        },
        [this](const std::optional<QSMLoadedDocument> &document) {
            // A document that failed to load, or that loaded without attributed text, ends the row
            // as unreadable.
            if (document && document->attributedString)
                countAttributedString(*document->attributedString);
            else
                failCount();
        });
}

void QSMDisplayStatsOfDocumentTableViewCellController::countAttributedString(
    const QSMAttributedString &string)
{
    QPointer<QSMDisplayStatsOfDocumentTableViewCellController> self(this);
    // This is the same QPointer guard as in count(): a row deleted before the tallier finishes is
    // not touched.
    m_tallierViewController->asyncUpdateStatsWithAttributedString(string, [self] {
        if (self)
            self->finishCount();
    });
}

void QSMDisplayStatsOfDocumentTableViewCellController::finishCount()
{
    // The delegate receives the tallier's own model after the panel is visible; refitting the row
    // is left to the delegate.
    m_activityIndicator->hide();
    m_tallierViewController->view()->show();
    if (m_delegate)
        m_delegate->displayStatsCellControllerFinishedCountingWithResults(this,
                                                                          m_tallierViewController->tallier());
}

void QSMDisplayStatsOfDocumentTableViewCellController::failCount()
{
    // failCount() can be reached from the tallier's failure signal and from the reading path; the
    // flag stops any repeat report from logging, relaying out or calling the delegate again.
    if (m_failedToCount)
        return;
    m_failedToCount = true;
    qCCritical(qsmAppLog, "Could not count %s", qUtf8Printable(m_documentURL.toString()));
    m_activityIndicator->hide();
    m_failureLabel->show();
    frameDidChange();
    // The failure callback is optional, so the delegate is asked first whether it handles it.
    if (m_delegate && m_delegate->respondsToDisplayStatsCellControllerFailedToCount())
        m_delegate->displayStatsCellControllerFailedToCount(this);
}

QSize QSMDisplayStatsOfDocumentTableViewCellController::fittingSize()
{
    view();
    QWidget *panel = m_tallierViewController->view();
    // The width is kept while adjustViewHeightToFitVisibleLabels() resizes the panel; the row
    // height is the new panel height plus TitleAndSeparatorsHeight.
    const int width = panel->width();
    m_tallierViewController->adjustViewHeightToFitVisibleLabels();
    return {width, panel->height() + TitleAndSeparatorsHeight};
}

void QSMDisplayStatsOfDocumentTableViewCellController::sizeToFit()
{
    const QSize size = fittingSize();
    // The height is stored so the table can use it after resizing the view itself; the resize here
    // also relayouts through eventFilter().
    m_fittedHeight = size.height();
    m_view->resize(size);
}

void QSMDisplayStatsOfDocumentTableViewCellController::displayPrepopulatedStats(const QSMTallierStats &stats)
{
    view();
    // This is for rows with no document: the figures go in directly, without a count, and the busy
    // bar is hidden.
    m_tallierViewController->updateInterfaceWithPrepopulatedStats(stats);
    m_activityIndicator->hide();
    m_tallierViewController->view()->show();
}

void QSMDisplayStatsOfDocumentTableViewCellController::makeTitleBold()
{
    view();
    QFont bold = m_titleLabel->font();
    bold.setPointSize(13);
    bold.setBold(true);
    m_titleLabel->setFont(bold);
    // The bold 13-point font needs a taller fixed height, which frameDidChange() then applies to
    // the title's frame.
    m_titleLabel->setFixedHeight(m_titleLabel->sizeHint().height());
    frameDidChange();
}

QString QSMDisplayStatsOfDocumentTableViewCellController::htmlRepresentation() const
{
    // A failed row exports its HTML-escaped title in bold, followed by the failure message.
    if (m_failedToCount)
        return QStringLiteral("<strong>%1</strong></br>%2")
            .arg(m_title.toHtmlEscaped(), tr(FailedToCountMessage));
    return m_tallierViewController ? m_tallierViewController->htmlRepresentationWithTitle(m_title, false)
                                   : QString();
}

std::optional<QSMAttributedString>
QSMDisplayStatsOfDocumentTableViewCellController::attributedStringRepresentation() const
{
    if (m_failedToCount) {
        QTextDocument document;
        // QTextDocument is given <br> in place of </br> so the message comes out on its own line
        // before conversion to attributed text.
        document.setHtml(htmlRepresentation().replace(QLatin1String("</br>"), QLatin1String("<br>")));
        return QSMAttributedString::fromTextDocument(document);
    }
    if (!m_tallierViewController)
        return std::nullopt;
    return m_tallierViewController->attributedStringRepresentationWithTitle(m_title);
}

QString QSMDisplayStatsOfDocumentTableViewCellController::accessibleText() const
{
    QStringList parts;
    if (!m_title.isEmpty())
        parts << m_title;
    if (m_failedToCount) {
        parts << tr(FailedToCountMessage);
    } else if (!m_tallierViewController || m_tallierViewController->view()->isHidden()) {
        parts << tr("counting");
    } else {
        for (const QLabel *label : m_tallierViewController->visibleTextfieldsForLayout()) {
            // Bullet characters (U+2022) and surrounding spaces are stripped and labels left empty
            // are skipped, so a label "• 1,234 words" is read as "1,234 words".
            const QString figure = label->text().remove(QChar(0x2022)).trimmed();
            if (!figure.isEmpty())
                parts << figure;
        }
    }
    return parts.join(QLatin1String(", "));
}

void QSMDisplayStatsOfDocumentTableViewCellController::frameDidChange()
{
    // This is called from viewDidLoad(), from resizes and from state changes; it returns quietly
    // before the view is built or if the panel is gone.
    if (!m_view || !m_tallierViewController)
        return;
    // Frames below are in top-down widget coordinates of the row: the panel fills the bottom, the
    // title sits 4 points under the top, between two separator lines on a background band.
    const int width = m_view->width();
    const int height = m_view->height();
    QWidget *panel = m_tallierViewController->view();
    const int panelHeight = panel->height();
    // Take a 120-high row with an 80-high panel: the panel takes y 40 to 119, the 2-high bottom
    // separator sits at y 37, a 1-point gap is left at y 39, and the band spans y 2 to 38.
    panel->setGeometry(0, height - panelHeight, width, panelHeight);
    QSMExtension::setCenter(m_activityIndicator, QPointF(width * 0.5, height * 0.5));
    // The failure message takes exactly the panel's rectangle, replacing the figures in place.
    m_failureLabel->setGeometry(0, height - panelHeight, width, panelHeight);
    const int titleHeight = m_titleLabel->height();
    m_titleLabel->setGeometry(0, 4, width, titleHeight);
    const int bottomSeparatorHeight = m_titleLineSeparatorBottom->height();
    m_titleLineSeparatorBottom->setGeometry(0, height - panelHeight - 1 - bottomSeparatorHeight, width,
                                            bottomSeparatorHeight);
    m_titleLineSeparatorTop->setGeometry(0, 0, width, m_titleLineSeparatorTop->height());
    const int bandBottom = panelHeight + 1 + bottomSeparatorHeight;
    m_titleBackgroundColorView->setGeometry(0, 2, width, height - bandBottom);
    // Lowering the band keeps it behind the title and the bottom separator it overlaps.
    m_titleBackgroundColorView->lower();
}
