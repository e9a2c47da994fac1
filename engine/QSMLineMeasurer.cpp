#include "QSMLineMeasurer.h"

#include <QImage>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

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

qint64 layOutLines(QString text, const QSMCountingCache::ParagraphLayout &paragraph)
{
    // NEL separates lines inside a paragraph, as U+2028 does.
    text.replace(QChar(0x0085), QChar::LineSeparator);
    const QTextBlockFormat &block = paragraph.blockFormat;
    const double sides = block.leftMargin() + block.rightMargin() + block.indent() * kIndentWidth;

    QTextLayout layout(text, QSMLineMeasurer::defaultFont(), QSMLineMeasurer::layoutDevice());
    layout.setTextOption(optionFor(block));
    layout.setFormats(paragraph.formats);
    layout.setCacheEnabled(false);
    qint64 lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        const double firstLineIndent = lines == 0 ? block.textIndent() : 0.0;
        line.setLineWidth(std::max(kMinimumLineWidth, paragraph.textWidth - sides - firstLineIndent));
        ++lines;
    }
    layout.endLayout();
    return std::max<qint64>(lines, 1);
}

qint64 countParagraphLines(QStringView paragraph, qsizetype offset, const QSMAttributedString &string,
                           qsizetype &formatIndex, double textWidth, QSMCountingCache *cache)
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

    QSMCountingCache::ParagraphLayout layout{ranges, string.paragraphFormatAt(offset), textWidth, 0};
    const QString text = paragraph.toString();
    if (cache) {
        if (const auto lines = cache->paragraphLines(text, layout))
            return *lines;
    }
    layout.lines = layOutLines(text, layout);
    if (cache)
        cache->insertParagraphLines(text, layout);
    return layout.lines;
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

qint64 countLinesOfRange(const QSMAttributedString &string, double textWidth, qsizetype begin, qsizetype end,
                         QSMCountingCache *cache)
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
        lastParagraphLines = countParagraphLines(text.sliced(from, to - from), begin + from, string,
                                                 formatIndex, textWidth, cache);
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

qint64 QSMLineMeasurer::countLines(const QSMAttributedString &string, double textWidth,
                                   QSMCountingCache *cache)
{
    return countLinesOfRange(string, textWidth, 0, string.length(), cache);
}

qint64 QSMLineMeasurer::countLines(const QSMAttributedString &string, double textWidth, qsizetype begin,
                                   qsizetype end)
{
    return countLinesOfRange(string, textWidth, begin, end, nullptr);
}
