#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Finds where the paragraphs directly in the body of a DOCX main document part start, in its UTF-8
// bytes, without parsing the XML: just enough of a tokenizer to follow the nesting of elements
// (comments, CDATA sections, processing instructions and quoted attribute values are stepped over).
// It expects the root element's first child to be "w:body"; anything it does not follow (another
// encoding, a document type declaration, another first child) makes the part Unsupported.
//
// It agrees with an XML parser on well-formed XML only: a reader of the pieces it cuts parses each
// of them and must not trust a piece that is not well-formed.
class QSMDocxParagraphScanner
{
public:
    enum class Event
    {
        // The data seen so far is scanned; call again with more.
        NeedMore,
        // A start tag "w:p" directly in the body, other than the first, begins at paragraphStart().
        ParagraphStart,
        // The body's end tag ends just before position().
        BodyEnd,
        Unsupported,
    };

    // Scans `data` (the bytes seen so far, which only grow at their end between calls, until
    // dropFront()) from where the last call stopped.
    Event scan(QByteArrayView data);
    // The bytes before `count` were taken away from the front of the data.
    void dropFront(qsizetype count);

    qsizetype position() const { return m_position; }
    qsizetype paragraphStart() const { return m_paragraphStart; }
    // Once the body's start tag is scanned: the bytes from the start of the part to its end, and the
    // end tags that close the body and the root.
    const QByteArray &head() const { return m_head; }
    const QByteArray &closingTags() const { return m_closingTags; }

private:
    Event startTag(QByteArrayView data, qsizetype at, qsizetype end);
    static bool declaresUtf8(QByteArrayView declaration);

    qsizetype m_position = 0;
    qsizetype m_paragraphStart = -1;
    // Elements open at the position: the root is level 1, the body level 2.
    int m_level = 0;
    bool m_started = false;
    bool m_rootSeen = false;
    bool m_bodyOpen = false;
    bool m_paragraphSeen = false;
    QByteArray m_rootName;
    QByteArray m_head;
    QByteArray m_closingTags;
};
