/*
 * Implements the paragraph scanner. scan() resumes at m_position over a buffer that only grows,
 * jumps from '<' to '<', and steps over comments, CDATA sections and processing instructions.
 * Start and end tags move m_level, and startTag() records the root name and builds the head and
 * closing tags when the body opens. Whenever data runs out, m_position is left on the unfinished
 * markup so that the next call rescans it. dropFront() shifts the stored offsets after the caller
 * trims the buffer.
 */
#include "QSMDocxParagraphScanner.h"

#include <cstring>

namespace {

// The head is copied in front of every piece: a root element with more than this in front of its
// body is read whole.
constexpr qsizetype kMaximumHeadSize = 64 * 1024;

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The index of `needle` in `data` from `from`, -1 when it is not there.
qsizetype find(QByteArrayView data, QByteArrayView needle, qsizetype from)
{
    return data.indexOf(needle, from);
}

// The end ('>') of the tag whose name starts at `from`, stepping over quoted attribute values; -1
// when the data ends first.
qsizetype tagEnd(QByteArrayView data, qsizetype from)
{
    // Quoted attribute values are skipped as a whole, so a '>' inside one does not end the tag. An
    // unclosed quote gives -1, like a missing '>'.
    const char *bytes = data.data();
    const qsizetype size = data.size();
    for (qsizetype at = from; at < size; ++at) {
        const char c = bytes[at];
        if (c == '>')
            return at;
        if (c == '"' || c == '\'') {
            const void *close = std::memchr(bytes + at + 1, c, size_t(size - at - 1));
            if (!close)
                return -1;
            at = static_cast<const char *>(close) - bytes;
        }
    }
    return -1;
}

} // namespace

bool QSMDocxParagraphScanner::declaresUtf8(QByteArrayView declaration)
{
    // Without an encoding pseudo-attribute the declaration defaults to UTF-8. For example,
    // encoding = 'UTF-8' skips the spaces and '=' (8 is the length of "encoding") and matches
    // case-insensitively. An unquoted value, or a value such as "UTF-16", gives false.
    const qsizetype key = declaration.indexOf("encoding");
    if (key < 0)
        return true;
    qsizetype at = key + 8;
    while (at < declaration.size() && (isXmlSpace(declaration[at]) || declaration[at] == '='))
        ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return false;
    const qsizetype close = declaration.indexOf(declaration[at], at + 1);
    return close > at &&
           declaration.sliced(at + 1, close - at - 1).compare("utf-8", Qt::CaseInsensitive) == 0;
}

QSMDocxParagraphScanner::Event QSMDocxParagraphScanner::scan(QByteArrayView data)
{
    if (!m_started) {
        // Three bytes are needed to test for the UTF-8 byte order mark.
        if (data.size() < 3)
            return Event::NeedMore;
        m_started = true;
        if (data.startsWith("\xEF\xBB\xBF"))
            m_position = 3;
        // Other encodings are for the parser to find out.
        if (data[m_position] != '<' && !isXmlSpace(data[m_position]))
            return Event::Unsupported;
        // A '<' followed by a zero byte, as in little-endian UTF-16, is refused.
        if (data[m_position] == '<' && data[m_position + 1] == '\0')
            return Event::Unsupported;
    }
    const char *bytes = data.data();
    const qsizetype size = data.size();
    for (;;) {
        const void *found = std::memchr(bytes + m_position, '<', size_t(size - m_position));
        if (!found) {
            m_position = size;
            return Event::NeedMore;
        }
        const qsizetype at = static_cast<const char *>(found) - bytes;
        // Left on the '<', so markup that is cut off is scanned again once more data comes.
        m_position = at;
        // Enough to tell the kinds of markup apart.
        if (size - at < 9)
            return Event::NeedMore;
        const QByteArrayView rest = data.sliced(at);
        if (rest.startsWith("<!--")) {
            const qsizetype end = find(data, "-->", at + 4);
            if (end < 0)
                return Event::NeedMore;
            m_position = end + 3;
        } else if (rest.startsWith("<![CDATA[")) {
            const qsizetype end = find(data, "]]>", at + 9);
            if (end < 0)
                return Event::NeedMore;
            m_position = end + 3;
        } else if (rest.startsWith("<!")) {
            return Event::Unsupported;
        } else if (rest.startsWith("<?")) {
            const qsizetype end = find(data, "?>", at + 2);
            if (end < 0)
                return Event::NeedMore;
            // Only a declaration before the root is checked. The whitespace test keeps names such
            // as "<?xml-stylesheet" from being taken as the declaration.
            if (!m_rootSeen && rest.startsWith("<?xml") && isXmlSpace(rest[5]) &&
                !declaresUtf8(data.sliced(at, end - at)))
                return Event::Unsupported;
            m_position = end + 2;
        } else if (rest.startsWith("</")) {
            const qsizetype end = tagEnd(data, at + 2);
            if (end < 0)
                return Event::NeedMore;
            m_position = end + 1;
            // An end tag with no element open is refused.
            if (--m_level < 0)
                return Event::Unsupported;
            // The level is back to 1 (only the root open), so this was the body's end tag. The
            // position is just past its '>'.
            if (m_bodyOpen && m_level == 1)
                return Event::BodyEnd;
        } else {
            const qsizetype end = tagEnd(data, at + 1);
            if (end < 0)
                return Event::NeedMore;
            m_position = end + 1;
            // NeedMore from startTag() means nothing to report, and scanning continues.
            const Event event = startTag(data, at, end);
            if (event != Event::NeedMore)
                return event;
        }
    }
}

QSMDocxParagraphScanner::Event QSMDocxParagraphScanner::startTag(QByteArrayView data, qsizetype at,
                                                                 qsizetype end)
{
    qsizetype nameEnd = at + 1;
    // The name ends at whitespace, at the '/' of an empty-element tag, or at the tag's end.
    while (nameEnd < end && !isXmlSpace(data[nameEnd]) && data[nameEnd] != '/')
        ++nameEnd;
    const QByteArrayView name = data.sliced(at + 1, nameEnd - at - 1);
    const bool empty = data[end - 1] == '/';
    Event event = Event::NeedMore;
    if (m_level == 0) {
        // A second root, or an empty root, cannot hold a body and is refused.
        if (m_rootSeen || empty)
            return Event::Unsupported;
        m_rootSeen = true;
        m_rootName = name.toByteArray();
    } else if (m_level == 1) {
        // The root's first child must be a non-empty "w:body", and everything up to the end of its
        // start tag must fit in 64 KiB.
        if (m_bodyOpen || empty || name != "w:body" || end + 1 > kMaximumHeadSize)
            return Event::Unsupported;
        m_bodyOpen = true;
        // The head is copied, so later dropFront() calls do not touch it. The closing tags come
        // from the recorded root name: a root "w:document" gives "</w:body></w:document>".
        m_head = data.first(end + 1).toByteArray();
        m_closingTags = "</w:body></" + m_rootName + '>';
    } else if (m_level == 2 && name == "w:p") {
        // The first body paragraph is never reported, because the first chunk already starts with
        // the head. Each later one is reported at its '<'.
        if (m_paragraphSeen) {
            m_paragraphStart = at;
            event = Event::ParagraphStart;
        }
        m_paragraphSeen = true;
    }
    // Empty-element tags never open a level.
    if (!empty)
        ++m_level;
    return event;
}

void QSMDocxParagraphScanner::dropFront(qsizetype count)
{
    // Both offsets become relative to the trimmed buffer's new front. A stale paragraphStart can
    // go negative.
    m_position -= count;
    m_paragraphStart -= count;
}
