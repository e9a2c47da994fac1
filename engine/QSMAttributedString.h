#pragma once

#include <QList>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextLayout>

class QTextBlock;
class QTextDocument;

// Text with character and paragraph formats: the value that every reader produces and that the
// statistics engine counts and measures.
//
// The plain text is kept exactly as read: no folding of no-break spaces, paragraph breaks as LF
// (or whatever terminator the source had), U+2028 kept. Character formats are ranges over the
// text; runs without a format are set in the default font (Helvetica 12 pt). A paragraph format
// applies to every paragraph that starts at or after its offset, up to the next one.
class QSMAttributedString
{
public:
    struct ParagraphFormat
    {
        qsizetype start = 0;
        QTextBlockFormat format;
        friend bool operator==(const ParagraphFormat &, const ParagraphFormat &) = default;
    };

    QSMAttributedString() = default;
    explicit QSMAttributedString(const QString &text, const QTextCharFormat &format = {});

    const QString &string() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }

    // Sorted, non-overlapping ranges; text outside every range has no format of its own.
    const QList<QTextLayout::FormatRange> &characterFormats() const { return m_characterFormats; }
    // Sorted by start.
    const QList<ParagraphFormat> &paragraphFormats() const { return m_paragraphFormats; }

    // The paragraph format in effect for a paragraph starting at the offset.
    QTextBlockFormat paragraphFormatAt(qsizetype offset) const;
    // The character format in effect at the offset (empty outside every range).
    QTextCharFormat characterFormatAt(qsizetype offset) const;

    // Appends text in the given character format (merged with the previous run when equal).
    void append(const QString &text, const QTextCharFormat &format = {});
    void append(const QSMAttributedString &other);
    // Paragraphs from the offset on (until the next paragraph format) use this format.
    void setParagraphFormat(qsizetype offset, const QTextBlockFormat &format);

    // Conversions to and from Qt's rich-text document. Blocks become paragraphs separated by LF.
    static QSMAttributedString fromTextDocument(const QTextDocument &document);
    // One block of a document, without its separator.
    static QSMAttributedString fromTextBlock(const QTextBlock &block);
    void toTextDocument(QTextDocument &document) const;

    friend bool operator==(const QSMAttributedString &, const QSMAttributedString &) = default;

private:
    QString m_text;
    QList<QTextLayout::FormatRange> m_characterFormats;
    QList<ParagraphFormat> m_paragraphFormats;
};

// Paragraph terminators of the counting rules: LF, CR, CR LF and U+2029.
namespace QSMParagraphs {
// Length of the paragraph terminator at the index (2 for CR LF, 1 for the others), 0 when none.
qsizetype terminatorLengthAt(QStringView text, qsizetype index);

// Calls visit(begin, end) for every paragraph: its text without the terminator. The empty text has
// no paragraph, and a final terminator does not open another one.
template <typename Visit> void forEach(QStringView text, Visit &&visit)
{
    qsizetype begin = 0;
    qsizetype index = 0;
    const qsizetype length = text.size();
    while (index < length) {
        const qsizetype terminator = terminatorLengthAt(text, index);
        if (terminator == 0) {
            ++index;
            continue;
        }
        visit(begin, index);
        index += terminator;
        begin = index;
    }
    if (begin < length)
        visit(begin, length);
}
} // namespace QSMParagraphs
