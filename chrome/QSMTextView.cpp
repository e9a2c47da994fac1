#include "QSMTextView.h"

#include "QSMBlockLayout.h"
#include "QSMFragmentMimeData.h"
#include "QSMSteppedPaste.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMutex>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWaitCondition>

#ifdef __GLIBC__
#include <malloc.h>
#endif

struct QSMTextView::ReadDocument
{
    QMutex mutex;
    QWaitCondition ready;
    bool done = false;
    std::unique_ptr<QTextDocument> document;
};

namespace {

// The document a paste of this HTML makes, or null where the reading is left to the editor: HTML
// that loads style sheets.
std::unique_ptr<QTextDocument> documentForPaste(const QString &html, const QFont &font,
                                                const QString &styleSheet)
{
    if (html.contains(u"<link", Qt::CaseInsensitive) || html.contains(u"@import", Qt::CaseInsensitive))
        return nullptr;
    return QSMSteppedPaste::documentOfHtml(html, font, styleSheet);
}

} // namespace

QSMTextView::QSMTextView(QWidget *parent) : QTextEdit(parent)
{
    m_reading.setMaxThreadCount(1);
    useBlockLayout();
    // An emptied document is plain again, whatever it held.
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (!blockLayout() && document()->isEmpty())
            QMetaObject::invokeMethod(this, &QSMTextView::useBlockLayout, Qt::QueuedConnection);
    });
}

QSMTextView::~QSMTextView() = default;

void QSMTextView::mapLargeBuffers()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

QSMBlockLayout *QSMTextView::blockLayout() const
{
    return qobject_cast<QSMBlockLayout *>(document()->documentLayout());
}

void QSMTextView::useBlockLayout()
{
    if (blockLayout() || !QSMBlockLayout::canLayOut(document()))
        return;
    auto *layout = new QSMBlockLayout(document());
    layout->setPaintDevice(viewport());
    // Switched on the next turn: the layout is not replaced while it reports a change.
    connect(layout, &QSMBlockLayout::unsupportedContent, this, &QSMTextView::useFrameLayout,
            Qt::QueuedConnection);
    connect(layout, &QSMBlockLayout::contentMoved, this, &QSMTextView::keepContentInPlace);
    document()->setDocumentLayout(layout);
}

void QSMTextView::useFrameLayout()
{
    if (!blockLayout() || QSMBlockLayout::canLayOut(document()))
        return;
    // Without a layout of its own the document makes Qt's when it is next asked for one. Dropping
    // ours is kept quiet: the editor would otherwise ask for the new layout while it is being made
    // and hear of it twice.
    {
        const QSignalBlocker quiet(document());
        document()->setDocumentLayout(nullptr);
    }
    document()->documentLayout()->setPaintDevice(viewport());
}

void QSMTextView::keepContentInPlace(qreal bottom, qreal delta)
{
    QScrollBar *bar = verticalScrollBar();
    if (bar->value() < bottom)
        return;
    // Whole pixels on the bar; the fractions add up for the next move.
    m_unscrolled += delta;
    const int pixels = qRound(m_unscrolled);
    m_unscrolled -= pixels;
    bar->setValue(bar->value() + pixels);
}

bool QSMTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return source && !source->formats().isEmpty() && QTextEdit::canInsertFromMimeData(source);
}

QMimeData *QSMTextView::createMimeDataFromSelection() const
{
    const QTextCursor selection = textCursor();
    if (selection.selectionEnd() - selection.selectionStart() <= SteppedPasteCharacters)
        return QTextEdit::createMimeDataFromSelection();
    return new QSMFragmentMimeData(QTextDocumentFragment(selection));
}

void QSMTextView::insertFromMimeData(const QMimeData *source)
{
    if (!source || source->formats().isEmpty())
        return;
    // What comes next goes after what is being pasted.
    finishPaste();
    if (const auto *copied = qobject_cast<const QSMFragmentMimeData *>(source); copied && acceptRichText()) {
        const std::shared_ptr<const QSMFragmentMimeData::Copy> copy = copied->copy();
        readForPaste(
            [copy] {
                auto document = std::make_unique<QTextDocument>();
                const QMutexLocker lock(&copy->reading);
                QTextCursor(document.get()).insertFragment(copy->fragment);
                return document;
            },
            [this, copy] {
                const QMutexLocker lock(&copy->reading);
                textCursor().insertFragment(copy->fragment);
            });
        return;
    }
    // Markdown and the editor's own rich text go in as Qt puts them.
    if (source->formats().constFirst() == u"text/markdown" ||
        (acceptRichText() && source->hasFormat(QStringLiteral("application/x-qrichtext")))) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    if (acceptRichText() && source->hasHtml()) {
        const QString html = source->html();
        if (html.size() <= SteppedPasteCharacters) {
            QTextEdit::insertFromMimeData(source);
            return;
        }
        readForPaste(
            [html, font = document()->defaultFont(), styleSheet = document()->defaultStyleSheet()] {
                return documentForPaste(html, font, styleSheet);
            },
            // Lists, tables, images and linked style sheets go in as Qt puts them.
            [this, html] {
                QMimeData data;
                data.setHtml(html);
                QTextEdit::insertFromMimeData(&data);
            });
        return;
    }
    const QString text = source->text();
    if (text.size() > SteppedPasteCharacters)
        pasteInSteps(std::make_unique<QSMSteppedPaste>(textCursor(), text));
    else
        QTextEdit::insertFromMimeData(source);
}

void QSMTextView::finishPaste()
{
    // Held keys handled at the end may start another paste; that one is finished too.
    while (m_pasting) {
        if (m_beingRead) {
            const std::shared_ptr<ReadDocument> result = m_beingRead->result;
            {
                QMutexLocker lock(&result->mutex);
                while (!result->done)
                    result->ready.wait(&result->mutex);
            }
            documentRead(result);
        } else if (m_paste) {
            m_paste->finish();
        }
    }
}

void QSMTextView::pasteInSteps(std::unique_ptr<QSMSteppedPaste> paste)
{
    m_paste = std::move(paste);
    // A child, so that one let go while it emits goes with the view at the latest.
    m_paste->setParent(this);
    connect(m_paste.get(), &QSMSteppedPaste::finished, this, &QSMTextView::pasteFinished);
    if (!m_pasting) {
        m_pasting = true;
        Q_EMIT pastingChanged(true);
    }
    m_paste->start();
}

void QSMTextView::readForPaste(std::function<std::unique_ptr<QTextDocument>()> read,
                               std::function<void()> insertAtOnce)
{
    m_pasting = true;
    Q_EMIT pastingChanged(true);
    const auto result = std::make_shared<ReadDocument>();
    m_beingRead = Reading{result, textCursor(), std::move(insertAtOnce)};
    const QPointer<QSMTextView> self(this);
    m_reading.start([self, result, read = std::move(read)]() mutable {
        std::unique_ptr<QTextDocument> document = read();
        if (document)
            document->moveToThread(QCoreApplication::instance()->thread());
        {
            const QMutexLocker lock(&result->mutex);
            result->document = std::move(document);
            result->done = true;
        }
        result->ready.wakeAll();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result, read = std::exchange(read, nullptr)] {
                if (self)
                    self->documentRead(result);
            },
            Qt::QueuedConnection);
    });
}

void QSMTextView::documentRead(const std::shared_ptr<ReadDocument> &result)
{
    // Already taken when the paste was finished at once.
    if (!m_beingRead || m_beingRead->result != result)
        return;
    const Reading reading = *std::exchange(m_beingRead, std::nullopt);
    std::unique_ptr<QTextDocument> source;
    {
        const QMutexLocker lock(&result->mutex);
        source = std::move(result->document);
    }
    if (source && QSMSteppedPaste::canCut(source.get())) {
        pasteInSteps(std::make_unique<QSMSteppedPaste>(reading.at, std::move(source)));
        return;
    }
    setTextCursor(reading.at);
    reading.insertAtOnce();
    pasteFinished();
}

void QSMTextView::pasteFinished()
{
    // Still emitting when it ends within start() or finish().
    if (m_paste)
        m_paste.release()->deleteLater();
    m_pasting = false;
    ensureCursorVisible();
    Q_EMIT pastingChanged(false);
    while (!m_pasting && !m_heldInput.empty()) {
        const std::unique_ptr<QEvent> event = std::move(m_heldInput.front());
        m_heldInput.erase(m_heldInput.begin());
        QCoreApplication::sendEvent(this, event.get());
    }
}

bool QSMTextView::holdsInput(QEvent *event)
{
    if (!m_pasting)
        return false;
    m_heldInput.emplace_back(event->clone());
    event->accept();
    return true;
}

void QSMTextView::keyPressEvent(QKeyEvent *event)
{
    if (!holdsInput(event))
        QTextEdit::keyPressEvent(event);
}

void QSMTextView::keyReleaseEvent(QKeyEvent *event)
{
    if (!holdsInput(event))
        QTextEdit::keyReleaseEvent(event);
}

void QSMTextView::inputMethodEvent(QInputMethodEvent *event)
{
    if (!holdsInput(event))
        QTextEdit::inputMethodEvent(event);
}
