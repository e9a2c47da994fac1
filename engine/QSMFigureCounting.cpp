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

struct Piece
{
    qsizetype begin = 0;
    qsizetype end = 0;
};

// The text cut after paragraph terminators into about one piece per core, none shorter than
// MinimumPieceLength; a short text stays whole.
QList<Piece> piecesOfWholeParagraphs(QStringView text)
{
    const qsizetype length = text.size();
    const qsizetype pieceLength =
        std::max<qsizetype>(MinimumPieceLength, length / std::max(1, QThread::idealThreadCount()) + 1);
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

QSMTallierStats statsOfAttributedString(const QSMAttributedString &string, QSMCountingCache *cache,
                                        std::stop_token stop)
{
    const QString &text = string.string();
    const QSMTextCounter counter(QSMCountingOptions::current());
    const double textWidth = QSMExtension::lineMeasuringTextWidth();

    if (cache) {
        const qint64 lines = QSMLineMeasurer::countLines(string, textWidth, cache);
        const QSMTextCounts counts = counter.countAll(text, cache);
        cache->endCount();
        return statsFrom(counts, text.size(), lines);
    }

    const QList<Piece> pieces = piecesOfWholeParagraphs(text);
    if (pieces.size() == 1)
        return statsFrom(counter.countAll(text), text.size(), QSMLineMeasurer::countLines(string, textWidth));

    QFuture<QSMTextCounts> textCounts =
        QtConcurrent::run([&counter, &text] { return counter.countAll(text); });
    const qint64 lines = QtConcurrent::blockingMappedReduced(
        pieces,
        [&string, textWidth, stop](const Piece &piece) {
            return stop.stop_requested()
                       ? qint64(0)
                       : QSMLineMeasurer::countLines(string, textWidth, piece.begin, piece.end);
        },
        [](qint64 &sum, qint64 pieceLines) { sum += pieceLines; });
    return statsFrom(textCounts.result(), text.size(), lines);
}

} // namespace QSMFigureCounting
