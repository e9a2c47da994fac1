#include "QSMFigureCounting.h"

#include "QSMAttributedStringExtension.h"
#include "QSMLineMeasurer.h"
#include "QSMStringExtension.h"

#include <QThread>
#include <QtConcurrent>
#include <algorithm>

namespace {

// Below this a piece is not worth a thread of its own.
constexpr qsizetype MinimumPieceLength = 64 * 1024;
// Pieces per core, so that a core that others slow down does not hold up the count.
constexpr int PiecesPerCore = 4;

struct Piece
{
    qsizetype begin = 0;
    qsizetype end = 0;
};

// The text cut after paragraph terminators into a few pieces per core, none shorter than
// MinimumPieceLength; a short text stays whole.
QList<Piece> piecesOfWholeParagraphs(QStringView text)
{
    const qsizetype length = text.size();
    const qsizetype pieceLength = std::max<qsizetype>(
        MinimumPieceLength, length / (PiecesPerCore * std::max(1, QThread::idealThreadCount())) + 1);
    if (length <= pieceLength)
        return {{0, length}};
    QList<Piece> pieces;
    qsizetype begin = 0;
    QSMParagraphs::forEach(text, [&](qsizetype, qsizetype paragraphEnd) {
        const qsizetype next = paragraphEnd < length
                                   ? paragraphEnd + QSMParagraphs::terminatorLengthAt(text, paragraphEnd)
                                   : length;
        if (next - begin >= pieceLength && next < length) {
            pieces.append({begin, next});
            begin = next;
        }
    });
    pieces.append({begin, length});
    return pieces;
}

thread_local QThreadPool *pieceWorkers = nullptr;

// The figures of a piece of whole paragraphs, which add up to the text's.
struct PieceFigures
{
    QSMTextCounts counts;
    qint64 lines = 0;

    PieceFigures &operator+=(const PieceFigures &other)
    {
        counts.words += other.counts.words;
        counts.charactersNotIncludingWhiteSpace += other.counts.charactersNotIncludingWhiteSpace;
        counts.sentences += other.counts.sentences;
        counts.hardLineBreaks += other.counts.hardLineBreaks;
        counts.paragraphs += other.counts.paragraphs;
        counts.indentedParagraphs += other.counts.indentedParagraphs;
        lines += other.lines;
        return *this;
    }
};

QSMTallierStats statsFrom(const QSMTextCounts &counts, qsizetype length, qint64 lines)
{
    return {static_cast<quint64>(counts.words),
            static_cast<quint64>(counts.charactersNotIncludingWhiteSpace),
            static_cast<quint64>(length),
            static_cast<quint64>(counts.sentences),
            static_cast<quint64>(lines),
            static_cast<quint64>(counts.hardLineBreaks),
            static_cast<quint64>(counts.paragraphs),
            static_cast<quint64>(counts.indentedParagraphs)};
}

} // namespace

namespace QSMFigureCounting {

QSMTallierStats statsOfPiece(const QSMAttributedString &string)
{
    const QString &text = string.string();
    const QSMTextCounter counter(QSMCountingOptions::current());
    return statsFrom(counter.countAll(text), text.size(),
                     QSMLineMeasurer::countLines(string, QSMExtension::lineMeasuringTextWidth()));
}

QSMTallierStats statsOfAttributedString(const QSMAttributedString &string, std::stop_token stop)
{
    const QString &text = string.string();
    const QList<Piece> pieces = piecesOfWholeParagraphs(text);
    if (pieces.size() == 1)
        return statsOfPiece(string);
    const QSMTextCounter counter(QSMCountingOptions::current());
    const double textWidth = QSMExtension::lineMeasuringTextWidth();

    // Paragraph terminators end words, sentences and lines whatever surrounds them, so every figure
    // of the text is the sum of its pieces'.
    const PieceFigures figures = QtConcurrent::blockingMappedReduced(
        PieceWorkers::current(), pieces,
        [&string, &counter, textWidth, stop](const Piece &piece) {
            if (stop.stop_requested())
                return PieceFigures();
            const QStringView text =
                QStringView(string.string()).sliced(piece.begin, piece.end - piece.begin);
            return PieceFigures{counter.countAll(text),
                                QSMLineMeasurer::countLines(string, textWidth, piece.begin, piece.end)};
        },
        [](PieceFigures &sum, const PieceFigures &piece) { sum += piece; });
    return statsFrom(figures.counts, text.size(), figures.lines);
}

PieceWorkers::PieceWorkers(QThreadPool *pool) : m_previous(pieceWorkers)
{
    pieceWorkers = pool;
}

PieceWorkers::~PieceWorkers()
{
    pieceWorkers = m_previous;
}

QThreadPool *PieceWorkers::current()
{
    return pieceWorkers ? pieceWorkers : QThreadPool::globalInstance();
}

} // namespace QSMFigureCounting
