/*
 * Turns a QSMAttributedString into RTF bytes. Writer::run walks the text once. It writes a \pard
 * group when a paragraph's format changes and a \plain group when a run's character controls
 * change, then the escaped characters, all into m_body. Font families get table indexes as the
 * body first uses them, so the header and font table can only be built after the body is done;
 * they are then put in front of it. The default family always holds index 0, which the header's
 * \deff0 names.
 */
#include "QSMRTFWriter.h"

#include <QFont>
#include <QHash>
#include <QStringList>
#include <cmath>

namespace {

const QString kDefaultFamily = QStringLiteral("Helvetica");

// Only the first listed family is written; an empty list or an empty first name falls back to the
// default family.
QString familyOf(const QTextCharFormat &format)
{
    const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    return kDefaultFamily;
}

// RTF sizes are in half points: 10.5 pt gives 21, and a tiny positive size such as 0.2 pt still
// gives 1. An unset or non-positive size gives 24, that is 12 pt.
int halfPointsOf(const QTextCharFormat &format)
{
    const double points = format.fontPointSize();
    return points > 0 ? std::max(1, int(std::lround(points * 2))) : 24;
}

// Points to twentieths of a point, rounded: 1.5 pt gives 30 twips, 0.02 pt gives 0.
int twips(double points)
{
    return int(std::lround(points * 20));
}

void appendNumber(QByteArray &out, const char *keyword, qint64 value)
{
    out += keyword;
    out += QByteArray::number(value);
}

// Characters of a font name: ASCII as is (without the characters RTF reserves), Latin-1 as \'hh.
void appendFontName(QByteArray &out, const QString &name)
{
    for (QChar c : name) {
        const char16_t unit = c.unicode();
        // These would end the font table entry (the ';') or open, close or escape a group, so they
        // are dropped.
        if (unit == u';' || unit == u'{' || unit == u'}' || unit == u'\\' || unit < 0x20)
            continue;
        if (unit < 0x80) {
            out += char(unit);
        } else if (unit >= 0xa0 && unit <= 0xff) {
            out += "\\'";
            // Two lowercase hex digits: é (0xe9) gives \'e9. Units 0x80–0x9f and above 0xff become
            // '?'.
            out += QByteArray::number(unit, 16).rightJustified(2, '0');
        } else {
            out += '?';
        }
    }
}

bool isPlainASCII(char16_t unit)
{
    return unit >= 0x20 && unit < 0x7f && unit != u'\\' && unit != u'{' && unit != u'}';
}

// Builds the body and, alongside it, the font table: m_families gives the table order and
// m_fontIndexes finds a family's index without a search.
class Writer
{
public:
    explicit Writer(const QSMAttributedString &string) : m_string(string) {}

    QByteArray run();

private:
    int fontIndex(const QString &family);
    QByteArray characterFormatControls(const QTextCharFormat &format);
    void writeParagraphFormat(const QTextBlockFormat &format);
    void writeCharacter(char16_t unit);

    const QSMAttributedString &m_string;
    QStringList m_families{kDefaultFamily};
    QHash<QString, int> m_fontIndexes{{kDefaultFamily, 0}};
    QByteArray m_body;
};

// Returns a known family's index, or else appends the family, so indexes follow first use in the
// body.
int Writer::fontIndex(const QString &family)
{
    const auto found = m_fontIndexes.constFind(family);
    if (found != m_fontIndexes.cend())
        return *found;
    const int index = int(m_families.size());
    m_families.append(family);
    m_fontIndexes.insert(family, index);
    return index;
}

QByteArray Writer::characterFormatControls(const QTextCharFormat &format)
{
    // \plain resets every character property first, so only set properties need a control word,
    // and text that follows a bold run without \b is not bold.
    QByteArray controls = "\\plain";
    appendNumber(controls, "\\f", fontIndex(familyOf(format)));
    appendNumber(controls, "\\fs", halfPointsOf(format));
    // Weights above Medium count as bold, so DemiBold is written as \b.
    if (format.fontWeight() > QFont::Medium)
        controls += "\\b";
    if (format.fontItalic())
        controls += "\\i";
    if (format.fontUnderline())
        controls += "\\ul";
    // The space ends the last control word, so following text is not read as part of it.
    controls += ' ';
    return controls;
}

void Writer::writeParagraphFormat(const QTextBlockFormat &format)
{
    // \pard restores the default paragraph properties, so zero margins and left alignment need no
    // control word.
    m_body += "\\pard";
    if (const int left = twips(format.leftMargin()))
        appendNumber(m_body, "\\li", left);
    if (const int right = twips(format.rightMargin()))
        appendNumber(m_body, "\\ri", right);
    if (const int first = twips(format.textIndent()))
        appendNumber(m_body, "\\fi", first);
    const Qt::Alignment horizontal = format.alignment() & Qt::AlignHorizontal_Mask;
    // Only one alignment is written; right takes precedence over centre, and centre over justify.
    if (horizontal & Qt::AlignRight)
        m_body += "\\qr";
    else if (horizontal & Qt::AlignHCenter)
        m_body += "\\qc";
    else if (horizontal & Qt::AlignJustify)
        m_body += "\\qj";
    m_body += ' ';
}

void Writer::writeCharacter(char16_t unit)
{
    switch (unit) {
    case u'\\':
        m_body += "\\\\";
        return;
    case u'{':
        m_body += "\\{";
        return;
    case u'}':
        m_body += "\\}";
        return;
    case u'\t':
        m_body += "\\tab ";
        return;
    case 0x2028:
        m_body += "\\line ";
        return;
    default:
        break;
    }
    if (unit >= 0x20 && unit < 0x7f) {
        m_body += char(unit);
        return;
    }
    // \uN takes a signed 16-bit number; the units of a surrogate pair are written one by one.
    appendNumber(m_body, "\\u", qint16(unit));
    m_body += '?';
}

QByteArray Writer::run()
{
    const QString &text = m_string.string();
    const auto &ranges = m_string.characterFormats();
    qsizetype rangeIndex = 0;
    const QTextCharFormat noFormat;
    QTextCharFormat currentFormat;
    QByteArray currentControls;
    bool haveControls = false;
    bool paragraphStarts = true;
    QTextBlockFormat paragraphFormat;
    bool firstParagraph = true;
    m_body.reserve(text.size() + text.size() / 8 + 64);

    for (qsizetype i = 0; i < text.size();) {
        if (paragraphStarts) {
            // The format is read at the paragraph's first character and written only for the first
            // paragraph or on a change, because paragraph properties carry across \par until the
            // next \pard.
            const QTextBlockFormat format = m_string.paragraphFormatAt(i);
            if (firstParagraph || format != paragraphFormat)
                writeParagraphFormat(format);
            paragraphFormat = format;
            firstParagraph = false;
            paragraphStarts = false;
        }
        // Ranges are taken as ordered and not overlapping: the index only moves forward, past
        // ranges that end at or before i.
        while (rangeIndex < ranges.size() && ranges[rangeIndex].start + ranges[rangeIndex].length <= i)
            ++rangeIndex;
        // False when i lies in a gap before the next range or after the last one; such text gets
        // the default controls.
        const bool inRange = rangeIndex < ranges.size() && ranges[rangeIndex].start <= i;
        const QTextCharFormat &format = inRange ? ranges[rangeIndex].format : noFormat;
        // Comparing formats first skips rebuilding controls for unchanged runs. Comparing the
        // bytes then avoids repeating controls for formats that differ only in properties that are
        // not written.
        if (!haveControls || format != currentFormat) {
            const QByteArray controls = characterFormatControls(format);
            if (controls != currentControls)
                m_body += controls;
            currentControls = controls;
            currentFormat = format;
            haveControls = true;
        }
        // Write up to the end of the run or the next paragraph terminator.
        const qsizetype runEnd = inRange ? ranges[rangeIndex].start + ranges[rangeIndex].length
                                 : rangeIndex < ranges.size() ? ranges[rangeIndex].start
                                                              : text.size();
        // With one range covering 5..9 and i = 2, runEnd is 5, the start of the next range.
        while (i < runEnd) {
            // Printable ASCII other than the RTF specials is copied as it is, a stretch at a time.
            qsizetype plainEnd = i;
            while (plainEnd < runEnd && isPlainASCII(text[plainEnd].unicode()))
                ++plainEnd;
            if (plainEnd > i) {
                const qsizetype used = m_body.size();
                m_body.resize(used + (plainEnd - i));
                char *out = m_body.data() + used;
                for (; i < plainEnd; ++i)
                    *out++ = char(text[i].unicode());
                continue;
            }
            // A nonzero length means a terminator of that many units, all skipped. Breaking out
            // lets the outer loop write the next paragraph's format before any of its text.
            if (const qsizetype terminator = QSMParagraphs::terminatorLengthAt(text, i)) {
                m_body += "\\par\n";
                i += terminator;
                paragraphStarts = true;
                break;
            }
            writeCharacter(text[i].unicode());
            ++i;
        }
    }

    QByteArray document = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (qsizetype index = 0; index < m_families.size(); ++index) {
        appendNumber(document, "{\\f", index);
        document += "\\fnil ";
        appendFontName(document, m_families[index]);
        document += ";}";
    }
    document += "}\n";
    document += m_body;
    document += "}\n";
    return document;
}

} // namespace

QByteArray QSMRTFWriter::write(const QSMAttributedString &string)
{
    return Writer(string).run();
}
