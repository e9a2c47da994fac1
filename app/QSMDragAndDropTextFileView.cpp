/*
 * Drops on this view land in a well that accepts only local files passing the loading rules. A
 * drag's files are examined once and split into acceptable and refused ones; the acceptable list
 * is cached in m_fileURLsForCurrentDrag until the drag leaves or drops, or a new drag enters. That
 * cache sets the accept or ignore answer on every drag event and drives paintEvent, which
 * highlights the well and stacks one mark per refused item. Dropping one existing file reads it on
 * a QSMBackgroundWork worker, then finishReading tells the delegate and shows the elided file name
 * and Clear button. Several files go to the delegate unread, and clear() cancels pending reads.
 */
#include "QSMDragAndDropTextFileView.h"

#include "QSMAppLog.h"
#include "QSMDocumentLoadingRules.h"
#include "QSMViewExtension.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <algorithm>

namespace {

// Gap between the Clear button and the view's bottom and right edges.
constexpr int ClearButtonMargin = 14;
// Inset of the dashed rounded well from each edge of the view.
constexpr int WellInset = 6;
// Room kept free between the information line and the well's border on each side.
constexpr int InfoLabelSideMargin = WellInset + 12;

// Only local files take part in a drag; everything else on the pasteboard is ignored.
QList<QUrl> fileURLsOf(const QMimeData *data)
{
    QList<QUrl> files;
    // Null data, or data with no URLs, gives an empty list.
    if (!data || !data->hasUrls())
        return files;
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            files.append(url);
    }
    return files;
}

// Gives nullopt when the loader returns nothing; otherwise the loader's attributed string is
// passed through as is.
std::optional<QSMAttributedString> readDocument(const QUrl &url)
{
    const std::optional<QSMLoadedDocument> document =
        QSMDocumentLoadingRules::load(url, QSMDocumentCaller::DropWell, nullptr);
    return document ? document->attributedString : std::nullopt;
}

} // namespace

QSMDragAndDropTextFileView::QSMDragAndDropTextFileView(QWidget *parent)
    : QSMView(parent), m_reading(this, QSMBackgroundWork::Keep::EveryJob)
{
    setUpOnInstantiating();
}

void QSMDragAndDropTextFileView::setUpOnInstantiating()
{
    setAcceptDrops(true);

    // The idle hint shows until a document is read and again after clear().
    m_infoLabel = new QLabel(QString::fromLatin1(IdleHint), this);
    m_infoLabel->setObjectName(QStringLiteral("infoLabel"));
    m_infoLabel->adjustSize();

    m_clearButton = new QPushButton(tr("Clear"), this);
    m_clearButton->setObjectName(QStringLiteral("clearButton"));
    m_clearButton->adjustSize();
    // Hidden and disabled until a read succeeds.
    m_clearButton->hide();
    m_clearButton->setEnabled(false);
    connect(m_clearButton, &QPushButton::clicked, this, &QSMDragAndDropTextFileView::clearButtonAction);
}

bool QSMDragAndDropTextFileView::isAcceptableFileURL(const QUrl &url)
{
    return QSMDocumentLoadingRules::isAcceptableDroppedFileURL(url);
}

// Only the first call of a drag looks at the data; later calls answer from the cache, and an empty
// cached list means a refused drag. Example: dragging a.txt and b.png, where only a.txt passes,
// caches [a.txt] and answers true, and a drop then reads only a.txt.
bool QSMDragAndDropTextFileView::canTheResourceBeDraggedIn(const QMimeData *data)
{
    if (m_fileURLsForCurrentDrag)
        return !m_fileURLsForCurrentDrag->isEmpty();
    QList<QUrl> accepted;
    const QList<QUrl> files = fileURLsOf(data);
    for (const QUrl &url : files) {
        if (isAcceptableFileURL(url))
            accepted.append(url);
    }
    m_fileURLsForCurrentDrag = accepted;
    return !accepted.isEmpty();
}

void QSMDragAndDropTextFileView::updateDraggingItemsForDrag(const QMimeData *data)
{
    // Fills the cache if needed, so the dereference below always has a value.
    canTheResourceBeDraggedIn(data);
    m_refusedDraggingItems.clear();
    // Refused items are the local files missing from the accepted list; non-local URLs were
    // already dropped by fileURLsOf, so they are never marked. With a.txt and b.png, where only
    // a.txt passes, this gives one refused item and one valid item.
    const QList<QUrl> files = fileURLsOf(data);
    for (const QUrl &url : files) {
        if (!m_fileURLsForCurrentDrag->contains(url))
            m_refusedDraggingItems.append(url);
    }
    m_numberOfValidItemsForDrop = m_fileURLsForCurrentDrag->size();
    update();
}

void QSMDragAndDropTextFileView::dragEnterEvent(QDragEnterEvent *event)
{
    // Every drag that enters is examined afresh: a refused one gets neither a move, nor a leave,
    // nor a drop that would reset the last answer.
    m_fileURLsForCurrentDrag.reset();
    // Kept so paintEvent can draw the refusal marks under the pointer.
    m_dragPosition = event->position().toPoint();
    updateDraggingItemsForDrag(event->mimeData());
    // Answered from the cache that updateDraggingItemsForDrag has just filled.
    if (canTheResourceBeDraggedIn(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void QSMDragAndDropTextFileView::dragMoveEvent(QDragMoveEvent *event)
{
    m_dragPosition = event->position().toPoint();
    if (canTheResourceBeDraggedIn(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    // The marks follow the pointer, so the view repaints on a move only when there are marks to
    // draw.
    if (!m_refusedDraggingItems.isEmpty())
        update();
}

void QSMDragAndDropTextFileView::dragLeaveEvent(QDragLeaveEvent *event)
{
    // Drops the cache so the well is painted idle again.
    concludeDragOperation();
    event->accept();
}

void QSMDragAndDropTextFileView::dropEvent(QDropEvent *event)
{
    // performDragOperation runs only for an acceptable drag.
    const bool accepted =
        canTheResourceBeDraggedIn(event->mimeData()) && performDragOperation(event->mimeData());
    if (accepted) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    // Runs after accepted and refused drops alike.
    concludeDragOperation();
}

bool QSMDragAndDropTextFileView::performDragOperation(const QMimeData *data)
{
    if (!canTheResourceBeDraggedIn(data))
        return false;
    const QList<QUrl> urls = *m_fileURLsForCurrentDrag;
    // Only a single file is read here; it must still exist on disk, or the drop is refused.
    if (urls.size() == 1) {
        const QUrl url = urls.constFirst();
        if (!QFileInfo::exists(url.toLocalFile()))
            return false;
        _doPerformDragWithDraggedInURL(url);
        return true;
    }
    // With no delegate, several files are dropped without effect, yet the drop still counts as
    // accepted.
    if (m_delegate)
        m_delegate->dragAndDropTextFileViewDidDragAndDropFileURLs(this, urls);
    return true;
}

void QSMDragAndDropTextFileView::concludeDragOperation()
{
    m_fileURLsForCurrentDrag.reset();
    m_refusedDraggingItems.clear();
    m_numberOfValidItemsForDrop = 0;
    update();
}

void QSMDragAndDropTextFileView::simulateDraggedInFileURL(const QUrl &url)
{
    // Skips the type tests and the existence check of a real drop.
    _doPerformDragWithDraggedInURL(url);
}

void QSMDragAndDropTextFileView::_doPerformDragWithDraggedInURL(const QUrl &url)
{
    // The optional callback is made only when the delegate opts in.
    if (m_delegate && m_delegate->respondsToWillBeginAttemptToCreateAttributedString())
        m_delegate->dragAndDropTextFileViewWillBeginAttemptToCreateAttributedStringFromFileURL(this, url);

    // Each document is read on a worker; the answer comes back to this view on the main thread, in
    // the order the reads finish.
    m_reading.start([url] { return readDocument(url); },
                    [this, url](const std::optional<QSMAttributedString> &string,
                                QSMBackgroundWork::Ticket reading) { finishReading(reading, url, string); },
                    QString::fromLatin1(ReadingThreadName));
}

void QSMDragAndDropTextFileView::finishReading(QSMBackgroundWork::Ticket reading, const QUrl &url,
                                               const std::optional<QSMAttributedString> &string)
{
    // On failure the delegate is told and the suffix is logged, but the well keeps its previous
    // name and button state.
    if (!string) {
        if (m_delegate)
            m_delegate->dragAndDropTextFileViewDidFailToCreateAttributedStringFromFileURL(this, url);
        qCCritical(qsmAppLog, "couldn't get text from the file. File type may be unsupported. %s",
                   qUtf8Printable(QFileInfo(url.path()).suffix()));
        return;
    }
    if (m_delegate)
        m_delegate->dragAndDropTextFileViewCreatedAttributedString(this, *string, url);
    // The delegate may have cleared the well in the meantime.
    if (!m_reading.isCurrent(reading))
        return;
    m_clearButton->show();
    m_clearButton->setEnabled(true);
    // Set only for a read that is still current, which is why clear() cancels before it resets the
    // name.
    m_currentFileName = url.fileName();
    showCurrentFileName();
}

void QSMDragAndDropTextFileView::showCurrentFileName()
{
    // A name too long for the well loses its middle, so that its start and its extension show.
    const QString prefix = QString::fromLatin1(CurrentFileFormat).arg(QString());
    const QFontMetrics metrics(m_infoLabel->font());
    const int room = width() - 2 * InfoLabelSideMargin - metrics.horizontalAdvance(prefix);
    // A view narrower than the margins and prefix gives negative room, clamped to 0.
    const QString name = metrics.elidedText(m_currentFileName, Qt::ElideMiddle, std::max(room, 0));
    m_infoLabel->setText(QString::fromLatin1(CurrentFileFormat).arg(name));
    // The full name appears as a tooltip only when it was shortened.
    m_infoLabel->setToolTip(name == m_currentFileName ? QString() : m_currentFileName);
    m_infoLabel->adjustSize();
    centreInfoLabelHorizontally();
}

void QSMDragAndDropTextFileView::clearButtonAction()
{
    clear();
}

void QSMDragAndDropTextFileView::clear()
{
    // Cancels pending reads first, so finishReading's currency check rejects them and they cannot
    // show a name after the reset.
    m_reading.cancel();
    m_clearButton->hide();
    m_clearButton->setEnabled(false);
    if (m_delegate)
        m_delegate->dragAndDropTextFileViewDidPressClearButton(this);
    m_currentFileName.clear();
    m_infoLabel->setToolTip(QString());
    m_infoLabel->setText(QString::fromLatin1(IdleHint));
    m_infoLabel->adjustSize();
    const QPointF centre = QSMExtension::center(m_infoLabel);
    // Centres the label horizontally again while keeping its vertical centre.
    QSMExtension::setCenter(m_infoLabel, QPointF(width() * 0.5, centre.y()));
}

void QSMDragAndDropTextFileView::centreInfoLabelHorizontally()
{
    // Half-pixel offsets are truncated by the int conversion.
    m_infoLabel->move(int(width() * 0.5 - m_infoLabel->width() * 0.5), m_infoLabel->y());
}

void QSMDragAndDropTextFileView::layOutClearButton()
{
    // Puts the button in the bottom-right corner, inset by ClearButtonMargin.
    m_clearButton->move(width() - m_clearButton->width() - ClearButtonMargin,
                        height() - m_clearButton->height() - ClearButtonMargin);
}

void QSMDragAndDropTextFileView::resizeEvent(QResizeEvent *event)
{
    QSMView::resizeEvent(event);
    // The name is elided again for the new width before the label is centred.
    if (!m_currentFileName.isEmpty())
        showCurrentFileName();
    // The label sits in the middle of the well; its horizontal centring follows the rules above.
    m_infoLabel->move(m_infoLabel->x(), int(height() * 0.5 - m_infoLabel->height() * 0.5));
    centreInfoLabelHorizontally();
    layOutClearButton();
}

void QSMDragAndDropTextFileView::paintEvent(QPaintEvent *event)
{
    QSMView::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Dragging means a cache exists and accepting means it is non-empty, so a refused drag is
    // drawn like the idle well in the Mid colour.
    const bool dragging = m_fileURLsForCurrentDrag.has_value();
    const bool accepting = dragging && !m_fileURLsForCurrentDrag->isEmpty();
    const QColor edge = accepting ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid);
    QPainterPath well;
    well.addRoundedRect(QRectF(rect()).adjusted(WellInset, WellInset, -WellInset, -WellInset), 10, 10);
    if (accepting)
        painter.fillPath(well, QColor(edge.red(), edge.green(), edge.blue(), 28));
    painter.setPen(QPen(edge, 2, Qt::DashLine));
    painter.drawPath(well);

    // Each refused item of an accepted drag is marked with the refusal image under the pointer.
    if (accepting && !m_refusedDraggingItems.isEmpty()) {
        const QPixmap refused = QIcon(QStringLiteral(":/DraggingNotAllowedImage"))
                                    .pixmap(QSize(RefusedItemImageSize, RefusedItemImageSize));
        // Marks start 12 pixels right of and below the pointer, and each next one steps by a third
        // of the image size, 16 pixels for 50.
        QPoint origin = m_dragPosition + QPoint(12, 12);
        for (qsizetype index = 0; index < m_refusedDraggingItems.size(); ++index) {
            painter.drawPixmap(QRect(origin, QSize(RefusedItemImageSize, RefusedItemImageSize)), refused);
            origin += QPoint(RefusedItemImageSize / 3, RefusedItemImageSize / 3);
        }
    }
}
