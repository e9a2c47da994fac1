#include "QSMLineMeasurer.h"

#include <QImage>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>
#include <QtConcurrent>
#include <algorithm>
#include <numeric>

namespace {

constexpr double kDotsPerMeterAt72Dpi = 72.0 / 0.0254;
// Width of one step of a paragraph's indent level, as Qt's text document uses it.
constexpr double kIndentWidth = 40.0;
// A line is never laid out narrower than this, so text always advances.
constexpr double kMinimumLineWidth = 1.0;

QTextOption optionFor(const QTextBlockFormat &format)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(format.layoutDirection());
    if (format.hasProperty(QTextFormat::TabPositions))
        option.setTabs(format.tabPositions());
    return option;
}

// Paragraphs longer than this are laid out a piece at a time, each piece starting where the
// previous piece's last line started, so that the layout's time and memory stay in proportion to a
// piece (one layout of a text without break opportunities takes time in the square of its length).
// A line's breaks depend on the text from its start, and on the text before it through the scripts
// and directions that neutral characters (spaces, digits, emoji) take from their neighbours: each
// piece is laid out after the text just before it, ended by a line separator and not counted. (The
// separator does cut the joining of a word's letters where a word longer than a line is broken.)
constexpr qsizetype kContextLength = 128;
// Qt shapes text in items of at most 4096 code units: a piece fits in one.
constexpr qsizetype kPieceLength = 4096 - kContextLength;
// Each line of text without break opportunities is found by measuring the text up to the piece's
// end: after such text, pieces are short.
constexpr qsizetype kUnbreakablePieceLength = 512;
// How far back from a piece's length limit a break opportunity is looked for.
constexpr qsizetype kBreakSearchLength = 256;
// Text after the limit that the break rules may look at to decide a break at the limit.
constexpr qsizetype kBreakLookahead = 16;
// Wide enough for any context on one line.
constexpr double kContextLineWidth = 1e6;

struct Cut
{
    qsizetype end = 0;
    bool atBreakOpportunity = false;
};

// Where to end a piece cut near `limit` (start < limit < text.size()): at the last line break
// opportunity not after the limit, or else at the last grapheme boundary, never inside a
// character.
Cut pieceEnd(QStringView text, qsizetype start, qsizetype limit)
{
    const qsizetype windowStart = std::max(start + 1, limit - kBreakSearchLength);
    const qsizetype windowEnd = std::min(text.size(), limit + kBreakLookahead);
    const QStringView window = text.sliced(windowStart, windowEnd - windowStart);
    for (const auto type : {QTextBoundaryFinder::Line, QTextBoundaryFinder::Grapheme}) {
        QTextBoundaryFinder finder(type, window.data(), window.size());
        finder.setPosition(limit - windowStart);
        // The window's start is a boundary of the finder's own, not necessarily of the text.
        const qsizetype boundary = finder.isAtBoundary() ? finder.position() : finder.toPreviousBoundary();
        if (boundary > 0)
            return {windowStart + boundary, type == QTextBoundaryFinder::Line};
    }
    return {text[limit - 1].isHighSurrogate() ? limit - 1 : limit, false};
}

// The character formats of a paragraph, handed out piece by piece as the pieces move on.
class PieceFormats
{
public:
    explicit PieceFormats(const QList<QTextLayout::FormatRange> &formats) : m_formats(formats) {}

    // The formats of [from, to), relative to from; from never goes back between calls.
    QList<QTextLayout::FormatRange> of(qsizetype from, qsizetype to)
    {
        while (m_next < m_formats.size() && m_formats[m_next].start + m_formats[m_next].length <= from)
            ++m_next;
        QList<QTextLayout::FormatRange> piece;
        for (qsizetype i = m_next; i < m_formats.size() && m_formats[i].start < to; ++i) {
            const qsizetype begin = std::max<qsizetype>(m_formats[i].start, from);
            const qsizetype end = std::min<qsizetype>(m_formats[i].start + m_formats[i].length, to);
            piece.append({int(begin - from), int(end - begin), m_formats[i].format});
        }
        return piece;
    }

private:
    const QList<QTextLayout::FormatRange> &m_formats;
    qsizetype m_next = 0;
};

struct PieceLines
{
    qint64 lines = 0;
    // Where the piece's last line starts, relative to the piece.
    qsizetype lastLineStart = 0;
};

// Lays out [start, end) of the paragraph after its context (the text before it, ended by a line
// separator) and counts the piece's lines; with `lineStarts`, gives where each line starts,
// relative to the piece.
PieceLines layOutPiece(QStringView paragraph, qsizetype start, qsizetype end,
                       const QList<QTextLayout::FormatRange> &formats, const QTextOption &option,
                       const QTextBlockFormat &block, double textWidth,
                       QList<qsizetype> *lineStarts = nullptr)
{
    qsizetype contextStart = std::max<qsizetype>(0, start - kContextLength);
    if (paragraph[contextStart].isLowSurrogate())
        ++contextStart;
    const qsizetype context = start > contextStart ? start - contextStart + 1 : 0;
    QString text;
    text.reserve(context + end - start);
    if (context > 0)
        text.append(paragraph.sliced(contextStart, start - contextStart)).append(QChar::LineSeparator);
    text.append(paragraph.sliced(start, end - start));
    // NEL separates lines inside a paragraph, as U+2028 does.
    text.replace(QChar(0x0085), QChar::LineSeparator);
    QList<QTextLayout::FormatRange> shifted = formats;
    if (context > 0) {
        for (QTextLayout::FormatRange &range : shifted)
            range.start += int(context);
    }

    const double sides = block.leftMargin() + block.rightMargin() + block.indent() * kIndentWidth;
    QTextLayout layout(text, QSMLineMeasurer::defaultFont(), QSMLineMeasurer::layoutDevice());
    layout.setTextOption(option);
    layout.setFormats(shifted);
    layout.setCacheEnabled(false);
    PieceLines piece;
    layout.beginLayout();
    QTextLine line = layout.createLine();
    for (; line.isValid() && line.textStart() < context; line = layout.createLine())
        line.setLineWidth(kContextLineWidth);
    for (; line.isValid(); line = layout.createLine()) {
        const double firstLineIndent = start == 0 && piece.lines == 0 ? block.textIndent() : 0.0;
        line.setLineWidth(std::max(kMinimumLineWidth, textWidth - sides - firstLineIndent));
        piece.lastLineStart = line.textStart() - context;
        ++piece.lines;
        if (lineStarts)
            lineStarts->append(piece.lastLineStart);
    }
    layout.endLayout();
    return piece;
}

// A paragraph's character formats (relative to the paragraph), its block format and the width its
// lines are laid out at.
struct ParagraphLayout
{
    QList<QTextLayout::FormatRange> formats;
    QTextBlockFormat blockFormat;
    double textWidth = 0.0;
};

// A paragraph longer than a piece, as its pieces are laid out.
struct LongParagraph
{
    QStringView text;
    const ParagraphLayout &layout;
    QTextOption option;
};

// Walks the paragraph's lines from a line start, a piece at a time: hands the start of each line
// to `visit`, in order, until `visit` returns false or the paragraph ends.
template <typename Visit> void walkLines(const LongParagraph &paragraph, qsizetype start, Visit visit)
{
    const QStringView text = paragraph.text;
    PieceFormats formats(paragraph.layout.formats);
    QList<qsizetype> lineStarts;
    qsizetype length = kPieceLength;
    for (;;) {
        const bool lastPiece = text.size() - start <= length;
        const Cut cut = lastPiece ? Cut{text.size(), true} : pieceEnd(text, start, start + length);
        lineStarts.clear();
        const PieceLines piece =
            layOutPiece(text, start, cut.end, formats.of(start, cut.end), paragraph.option,
                        paragraph.layout.blockFormat, paragraph.layout.textWidth, &lineStarts);
        if (!lastPiece && piece.lastLineStart == 0) {
            // The piece is one line (a very wide page): try again with a longer piece.
            length *= 2;
            continue;
        }
        // The piece's last line may go on in the text after the piece: it is laid out again there.
        const qsizetype finished = lastPiece ? lineStarts.size() : lineStarts.size() - 1;
        for (qsizetype i = 0; i < finished; ++i) {
            if (!visit(start + lineStarts[i]))
                return;
        }
        if (lastPiece)
            return;
        start += piece.lastLineStart;
        length = cut.atBreakOpportunity ? kPieceLength : kUnbreakablePieceLength;
    }
}

// Where a line starts depends on every line before it, but lines laid out from two starts in a
// paragraph soon start at the same places, and from a common start on they are the same lines. A
// paragraph of several segments is laid out on every core, each segment from a break opportunity a
// little before it as if a line started there, and the segments' lines are joined from the first
// start they share with the lines of the text before them; where they share none within the
// segment, the paragraph's lines are walked on from the text before it.
constexpr qsizetype kSegmentLength = 16 * kPieceLength;

// The segments' starts: the paragraph's start and break opportunities about kSegmentLength apart.
QList<qsizetype> segmentStarts(QStringView text)
{
    QList<qsizetype> starts{0};
    for (qsizetype limit = kSegmentLength; limit + kSegmentLength <= text.size(); limit += kSegmentLength) {
        const Cut cut = pieceEnd(text, limit - kBreakSearchLength, limit);
        if (cut.atBreakOpportunity && cut.end > starts.back())
            starts.append(cut.end);
    }
    return starts;
}

// Where a segment's lines are laid out from: a piece before its start, at a break opportunity, so
// that by the segment's start they mostly start where the paragraph's lines do.
qsizetype leadIn(QStringView text, const QList<qsizetype> &segments, qsizetype i)
{
    if (i == 0)
        return 0;
    const qsizetype limit = segments[i] - kPieceLength;
    const Cut cut = pieceEnd(text, limit - kBreakSearchLength, limit);
    return cut.atBreakOpportunity ? cut.end : segments[i];
}

// The lines of a segment laid out from its lead-in: where each starts, up to and with the first
// start in the next segment.
struct SegmentLines
{
    QList<qsizetype> starts;
    // The walk reached the end of the paragraph.
    bool toTheEnd = true;
};

qint64 layOutSegments(const LongParagraph &paragraph, const QList<qsizetype> &segments)
{
    // The last segment ends after the empty line that follows a final line separator.
    const qsizetype end = paragraph.text.size() + 1;
    const auto segmentEnd = [&](qsizetype i) { return i + 1 < segments.size() ? segments[i + 1] : end; };
    QList<qsizetype> indexes(segments.size());
    std::iota(indexes.begin(), indexes.end(), 0);
    const QList<SegmentLines> laidOut =
        QtConcurrent::blockingMapped(indexes, [&paragraph, &segments, segmentEnd](qsizetype i) {
            SegmentLines lines;
            walkLines(paragraph, leadIn(paragraph.text, segments, i), [&](qsizetype start) {
                lines.starts.append(start);
                lines.toTheEnd = start < segmentEnd(i);
                return lines.toTheEnd;
            });
            return lines;
        });

    // `at` is where a line of the paragraph starts, with every line before it counted.
    qint64 lines = 0;
    qsizetype at = 0;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (at >= segmentEnd(i))
            continue;
        const SegmentLines &segment = laidOut[i];
        const auto shared = [&segment](qsizetype start) {
            const auto found = std::lower_bound(segment.starts.cbegin(), segment.starts.cend(), start);
            return found != segment.starts.cend() && *found == start ? found - segment.starts.cbegin() : -1;
        };
        qsizetype index = shared(at);
        bool toTheEnd = false;
        if (index < 0) {
            toTheEnd = true;
            walkLines(paragraph, at, [&](qsizetype start) {
                index = shared(start);
                if (index >= 0 || start >= segmentEnd(i)) {
                    at = start;
                    toTheEnd = false;
                    return false;
                }
                ++lines;
                return true;
            });
            if (toTheEnd)
                return lines;
            if (index < 0)
                continue;
        }
        // From a shared start on, the segment's lines are the paragraph's.
        if (segment.toTheEnd)
            return lines + segment.starts.size() - index;
        lines += segment.starts.size() - 1 - index;
        at = segment.starts.back();
    }
    return lines;
}

qint64 layOutLines(QStringView text, const ParagraphLayout &paragraph)
{
    const QTextBlockFormat &block = paragraph.blockFormat;
    QTextOption option = optionFor(block);
    if (text.size() <= kPieceLength)
        return std::max<qint64>(
            layOutPiece(text, 0, text.size(), paragraph.formats, option, block, paragraph.textWidth).lines,
            1);

    // The direction of the whole paragraph, not of a piece's first letters.
    if (option.textDirection() == Qt::LayoutDirectionAuto)
        option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    const LongParagraph longParagraph{text, paragraph, option};
    const QList<qsizetype> segments = segmentStarts(text);
    if (segments.size() > 1)
        return std::max<qint64>(layOutSegments(longParagraph, segments), 1);
    qint64 lines = 0;
    walkLines(longParagraph, 0, [&lines](qsizetype) {
        ++lines;
        return true;
    });
    return std::max<qint64>(lines, 1);
}

qint64 countParagraphLines(QStringView paragraph, qsizetype offset, const QSMAttributedString &string,
                           qsizetype &formatIndex, double textWidth)
{
    if (paragraph.isEmpty())
        return 1;

    const auto &formats = string.characterFormats();
    QList<QTextLayout::FormatRange> ranges;
    const qsizetype end = offset + paragraph.size();
    while (formatIndex < formats.size() && formats[formatIndex].start + formats[formatIndex].length <= offset)
        ++formatIndex;
    for (qsizetype i = formatIndex; i < formats.size() && formats[i].start < end; ++i) {
        const qsizetype from = std::max<qsizetype>(formats[i].start, offset);
        const qsizetype to = std::min<qsizetype>(formats[i].start + formats[i].length, end);
        ranges.append({static_cast<int>(from - offset), static_cast<int>(to - from), formats[i].format});
    }

    return layOutLines(paragraph, {ranges, string.paragraphFormatAt(offset), textWidth});
}

} // namespace

QFont QSMLineMeasurer::defaultFont()
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(12.0);
    return font;
}

QPaintDevice *QSMLineMeasurer::layoutDevice()
{
    thread_local QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(kDotsPerMeterAt72Dpi));
        image.setDotsPerMeterY(qRound(kDotsPerMeterAt72Dpi));
        return image;
    }();
    return &device;
}

namespace {

qint64 countLinesOfRange(const QSMAttributedString &string, double textWidth, qsizetype begin, qsizetype end)
{
    const QStringView text = QStringView(string.string()).sliced(begin, end - begin);
    const auto &formats = string.characterFormats();
    // The first format that does not end before the range.
    qsizetype formatIndex = std::partition_point(formats.cbegin(), formats.cend(),
                                                 [begin](const QTextLayout::FormatRange &range) {
                                                     return range.start + range.length <= begin;
                                                 }) -
                            formats.cbegin();
    qint64 lines = 0;
    qint64 lastParagraphLines = 0;
    QSMParagraphs::forEach(text, [&](qsizetype from, qsizetype to) {
        lastParagraphLines =
            countParagraphLines(text.sliced(from, to - from), begin + from, string, formatIndex, textWidth);
        lines += lastParagraphLines;
    });
    // A text that ends in a line separator (U+2028, NEL) leaves an empty line after it, which the
    // layout counts and which does not count, as after a final paragraph terminator.
    if (!text.isEmpty() && (text.back() == QChar::LineSeparator || text.back() == QChar(0x0085)) &&
        lastParagraphLines > 1)
        --lines;
    return lines;
}

} // namespace

qint64 QSMLineMeasurer::countLines(const QSMAttributedString &string, double textWidth)
{
    return countLinesOfRange(string, textWidth, 0, string.length());
}

qint64 QSMLineMeasurer::countLines(const QSMAttributedString &string, double textWidth, qsizetype begin,
                                   qsizetype end)
{
    return countLinesOfRange(string, textWidth, begin, end);
}
