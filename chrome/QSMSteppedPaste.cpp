#include "QSMSteppedPaste.h"

#include "QSMBlockLayout.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

// The HTML reader asks its document for style sheets and images; this one has none.
class QSMDocumentWithoutResources : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return QByteArray(); }
};

} // namespace

QSMSteppedPaste::QSMSteppedPaste(const QTextCursor &cursor, QString text, QObject *parent,
                                 qsizetype pieceCharacters)
    : QObject(parent), m_cursor(cursor), m_text(std::move(text)),
      m_pieceCharacters(std::max<qsizetype>(2, pieceCharacters)), m_end(m_text.size())
{
    m_next.setSingleShot(true);
    connect(&m_next, &QTimer::timeout, this, [this] { step(StepMilliseconds); });
}

QSMSteppedPaste::QSMSteppedPaste(const QTextCursor &cursor, std::unique_ptr<QTextDocument> source,
                                 QObject *parent, qsizetype pieceCharacters)
    : QObject(parent), m_cursor(cursor), m_source(std::move(source)),
      m_pieceCharacters(std::max<qsizetype>(2, pieceCharacters)), m_end(m_source->characterCount() - 1)
{
    m_next.setSingleShot(true);
    connect(&m_next, &QTimer::timeout, this, [this] { step(StepMilliseconds); });
}

QSMSteppedPaste::~QSMSteppedPaste() = default;

bool QSMSteppedPaste::canCut(const QTextDocument *source)
{
    // What the block layout lays out is plain blocks of text: no lists, tables, frames or objects.
    return QSMBlockLayout::canLayOut(source);
}

std::unique_ptr<QTextDocument> QSMSteppedPaste::documentOfHtml(const QString &html, const QFont &font,
                                                               const QString &styleSheet)
{
    QSMDocumentWithoutResources resources;
    resources.setDefaultFont(font);
    resources.setDefaultStyleSheet(styleSheet);
    const QTextDocumentFragment fragment = QTextDocumentFragment::fromHtml(html, &resources);
    auto source = std::make_unique<QTextDocument>();
    QTextCursor(source.get()).insertFragment(fragment);
    return source;
}

void QSMSteppedPaste::start()
{
    if (m_started || m_finished)
        return;
    m_started = true;
    if (m_cursor.isNull() || m_position == m_end) {
        end();
        return;
    }
    m_cursor.beginEditBlock();
    // The selection goes first: plain text takes the format the cursor has once it is gone.
    m_cursor.removeSelectedText();
    m_format = m_cursor.charFormat();
    insertPieces(StepMilliseconds);
    m_cursor.endEditBlock();
    m_revision = m_cursor.document()->revision();
    if (m_position == m_end)
        end();
    else
        m_next.start(0);
}

void QSMSteppedPaste::finish()
{
    if (m_finished)
        return;
    if (!m_started) {
        start();
        if (m_finished)
            return;
    }
    m_next.stop();
    step(-1);
}

void QSMSteppedPaste::step(qint64 milliseconds)
{
    QTextDocument *document = m_cursor.document();
    if (m_cursor.isNull() || !document || document->availableRedoSteps() > 0) {
        // Undone meanwhile (the first step cleared what there was to redo), or the document is gone.
        end();
        return;
    }
    // Joined to the paste's undo step unless something else was done since.
    if (document->revision() == m_revision)
        m_cursor.joinPreviousEditBlock();
    else
        m_cursor.beginEditBlock();
    insertPieces(milliseconds);
    m_cursor.endEditBlock();
    m_revision = document->revision();
    if (m_position == m_end)
        end();
    else
        m_next.start(0);
}

// Pieces while the turn lasts less than the given time, or all of them (-1).
void QSMSteppedPaste::insertPieces(qint64 milliseconds)
{
    QElapsedTimer step;
    step.start();
    do
        insertNextPiece();
    while (m_position < m_end && (milliseconds < 0 || step.elapsed() < milliseconds));
}

void QSMSteppedPaste::insertNextPiece()
{
    const bool first = m_position == 0;
    const QTextDocumentFragment piece = m_source ? nextDocumentPiece() : nextPlainPiece();
    // A fragment of plain text takes the cursor's format, which after a piece is the end of that
    // piece's: every piece gets the one the first had.
    if (!m_source && !first)
        m_cursor.setCharFormat(m_format);
    m_cursor.insertFragment(piece);
}

QTextDocumentFragment QSMSteppedPaste::nextPlainPiece()
{
    qsizetype cut = std::min(m_end, m_position + m_pieceCharacters);
    // A CR LF is one line end; cut apart it would be two.
    if (cut < m_end && m_text.at(cut - 1) == u'\r' && m_text.at(cut) == u'\n')
        ++cut;
    const QTextDocumentFragment piece =
        QTextDocumentFragment::fromPlainText(m_text.sliced(m_position, cut - m_position));
    m_position = cut;
    return piece;
}

QTextDocumentFragment QSMSteppedPaste::nextDocumentPiece()
{
    qsizetype cut = std::min(m_end, m_position + m_pieceCharacters);
    if (cut < m_end) {
        // Before the separator of the block that holds the limit, where that is past the start.
        const qsizetype separator = m_source->findBlock(int(cut)).position() - 1;
        if (separator > m_position)
            cut = separator;
    }
    QTextCursor selection(m_source.get());
    selection.setPosition(int(m_position));
    selection.setPosition(int(cut), QTextCursor::KeepAnchor);
    m_position = cut;
    return QTextDocumentFragment(selection);
}

void QSMSteppedPaste::end()
{
    m_finished = true;
    m_next.stop();
    m_text.clear();
    m_source.reset();
    Q_EMIT finished();
}
