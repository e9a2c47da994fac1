/*
 * Implements text with formats as a QString plus two sorted lists: character format ranges and
 * paragraph format starts. Equal neighbouring runs are merged and redundant paragraph entries are
 * dropped. Lookups binary-search these lists. Conversion from a QTextDocument joins blocks with LF
 * and strips inline objects from character formats. Conversion back walks paragraphs with
 * QSMParagraphs::forEach and inserts text run by run. terminatorLengthAt defines the terminators
 * that forEach splits on.
 */
#include "QSMAttributedString.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace QSMParagraphs {
qsizetype terminatorLengthAt(QStringView text, qsizetype index)
{
    // The index must lie within the text. For "a\r\nb", index 1 gives 2 and index 2 gives 1.
    const char16_t c = text[index].unicode();
    if (c == u'\r')
        return (index + 1 < text.size() && text[index + 1] == u'\n') ? 2 : 1;
    return (c == u'\n' || c == u'\u2029') ? 1 : 0;
}
} // namespace QSMParagraphs

namespace {

// Inline objects (images) keep their replacement character but lose the object: laying a document
// out loads an image straight from the path in its name, which in text from elsewhere can be a
// pipe or a device that never ends.
QTextCharFormat withoutObject(QTextCharFormat format)
{
    // A format with no object and no image name is returned untouched; otherwise its object type
    // and image properties are cleared.
    if (format.objectType() == QTextFormat::NoObject && !format.hasProperty(QTextFormat::ImageName))
        return format;
    format.setObjectType(QTextFormat::NoObject);
    format.clearProperty(QTextFormat::ImageName);
    format.clearProperty(QTextFormat::ImageWidth);
    format.clearProperty(QTextFormat::ImageHeight);
    format.clearProperty(QTextFormat::ImageQuality);
    return format;
}

} // namespace

QSMAttributedString::QSMAttributedString(const QString &text, const QTextCharFormat &format)
{
    append(text, format);
}

QTextBlockFormat QSMAttributedString::paragraphFormatAt(qsizetype offset) const
{
    // upper_bound finds the first entry starting after the offset, so the one before it applies.
    // With entries at 0 and 10, offset 10 takes the second and offset 9 the first; before any
    // entry the default format applies.
    auto it = std::upper_bound(m_paragraphFormats.cbegin(), m_paragraphFormats.cend(), offset,
                               [](qsizetype value, const ParagraphFormat &p) { return value < p.start; });
    if (it == m_paragraphFormats.cbegin())
        return {};
    return std::prev(it)->format;
}

QTextCharFormat QSMAttributedString::characterFormatAt(qsizetype offset) const
{
    auto it =
        std::upper_bound(m_characterFormats.cbegin(), m_characterFormats.cend(), offset,
                         [](qsizetype value, const QTextLayout::FormatRange &r) { return value < r.start; });
    if (it == m_characterFormats.cbegin())
        return {};
    const auto &range = *std::prev(it);
    // A range counts only within its length: with a range over [5,8), offset 9 finds it by start
    // but lies past its end, so the result is empty.
    return offset < range.start + range.length ? range.format : QTextCharFormat();
}

void QSMAttributedString::append(const QString &text, const QTextCharFormat &format)
{
    if (text.isEmpty())
        return;
    const qsizetype start = m_text.size();
    m_text += text;
    // Text without format properties adds no range, so unformatted text is only the gaps between
    // ranges.
    if (format.properties().isEmpty())
        return;
    if (!m_characterFormats.isEmpty()) {
        auto &last = m_characterFormats.last();
        // Appending "ab" then "cd" in one equal format gives a single range of length 4. An
        // unformatted run between them breaks adjacency, so no merge happens.
        if (last.start + last.length == start && last.format == format) {
            last.length += text.size();
            return;
        }
    }
    // QTextLayout::FormatRange holds start and length as int.
    m_characterFormats.append({static_cast<int>(start), static_cast<int>(text.size()), format});
}

void QSMAttributedString::append(const QSMAttributedString &other)
{
    // base shifts the other string's paragraph starts into this string's offsets.
    const qsizetype base = m_text.size();
    qsizetype done = 0;
    for (const auto &range : other.m_characterFormats) {
        // Gaps between the other string's ranges are appended without a format, so each range
        // keeps its position relative to base.
        if (range.start > done)
            append(other.m_text.mid(done, range.start - done));
        append(other.m_text.mid(range.start, range.length), range.format);
        done = range.start + range.length;
    }
    append(other.m_text.mid(done));
    for (const auto &paragraph : other.m_paragraphFormats)
        setParagraphFormat(base + paragraph.start, paragraph.format);
}

void QSMAttributedString::setParagraphFormat(qsizetype offset, const QTextBlockFormat &format)
{
    // Entries at or after the offset are removed, so a later setting overrides them and the list
    // stays sorted.
    while (!m_paragraphFormats.isEmpty() && m_paragraphFormats.last().start >= offset)
        m_paragraphFormats.removeLast();
    // A format equal to the one already in effect adds no entry.
    if (!m_paragraphFormats.isEmpty() && m_paragraphFormats.last().format == format)
        return;
    // With no entries, paragraphFormatAt already returns the default format, so a leading default
    // needs none.
    if (m_paragraphFormats.isEmpty() && format.properties().isEmpty())
        return;
    m_paragraphFormats.append({offset, format});
}

QSMAttributedString QSMAttributedString::fromTextDocument(const QTextDocument &document)
{
    QSMAttributedString result;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // LF goes between blocks, never after the last one.
        if (block != document.begin())
            result.append(QStringLiteral("\n"));
        // The block format is set at the block's start. fromTextBlock sets it again at its own 0,
        // which lands on the same offset and is deduplicated.
        result.setParagraphFormat(result.length(), block.blockFormat());
        result.append(fromTextBlock(block));
    }
    return result;
}

QSMAttributedString QSMAttributedString::fromTextBlock(const QTextBlock &block)
{
    QSMAttributedString result;
    result.setParagraphFormat(0, block.blockFormat());
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid())
            result.append(fragment.text(), withoutObject(fragment.charFormat()));
    }
    return result;
}

void QSMAttributedString::toTextDocument(QTextDocument &document) const
{
    // After clear() the document still holds one empty block, which the first paragraph reuses.
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    qsizetype range = 0;
    bool firstParagraph = true;
    // Inserts the text of [from, to) run by run, in the formats of the ranges that cover it.
    auto insertRuns = [&](qsizetype from, qsizetype to) {
        while (from < to) {
            // range only moves forward across all calls, because paragraphs are visited in order.
            // Ranges ending at or before from are skipped.
            while (range < m_characterFormats.size() &&
                   m_characterFormats[range].start + m_characterFormats[range].length <= from)
                ++range;
            const bool inRange = range < m_characterFormats.size() && m_characterFormats[range].start <= from;
            // A run ends at the end of its covering range or, in a gap, at the next range's start,
            // capped at to. A range over [2,5) in text [0,8) gives runs [0,2) plain, [2,5)
            // formatted and [5,8) plain.
            const qsizetype runEnd = inRange ? std::min<qsizetype>(to, m_characterFormats[range].start +
                                                                           m_characterFormats[range].length)
                                     : range < m_characterFormats.size()
                                         ? std::min<qsizetype>(to, m_characterFormats[range].start)
                                         : to;
            cursor.insertText(m_text.mid(from, runEnd - from),
                              inRange ? m_characterFormats[range].format : QTextCharFormat());
            from = runEnd;
        }
    };
    auto addParagraph = [&](qsizetype begin, qsizetype end) {
        // The first paragraph formats the existing block instead of inserting a new one.
        if (firstParagraph)
            cursor.setBlockFormat(paragraphFormatAt(begin));
        else
            cursor.insertBlock(paragraphFormatAt(begin));
        firstParagraph = false;
        insertRuns(begin, end);
    };
    qsizetype next = 0;
    QSMParagraphs::forEach(m_text, [&](qsizetype begin, qsizetype end) {
        addParagraph(begin, end);
        // next is where text after this paragraph's terminator starts. For "a\n", forEach visits
        // (0,1) and next becomes 2, the length, and the last character is a terminator, so an
        // empty block follows. For "a", next is 1 but no terminator ends the text.
        next = end + (end < m_text.size() ? QSMParagraphs::terminatorLengthAt(m_text, end) : 0);
    });
    // A final terminator opens an empty last block, as it does in a text editor.
    if (!m_text.isEmpty() && next == m_text.size() &&
        QSMParagraphs::terminatorLengthAt(m_text, m_text.size() - 1))
        addParagraph(next, next);
    // The edit block groups all the insertions into one edit of the document.
    cursor.endEditBlock();
}
