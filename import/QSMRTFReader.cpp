#include "QSMRTFReader.h"

#include "QSMCodePageDecoder.h"
#include "QSMImportLog.h"

#include <QCoreApplication>
#include <QFont>
#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// What a control word does once it is looked up; applyKeyword switches over it.
enum class Action
{
    ParagraphBreak,
    LineBreak,
    Tab,
    Character,
    ResetParagraph,
    ResetCharacter,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Hidden,
    FontSize,
    Font,
    DefaultFont,
    FontCharset,
    FontCodePage,
    DocumentCodePage,
    LeftIndent,
    RightIndent,
    FirstLineIndent,
    AlignLeft,
    AlignRight,
    AlignCenter,
    AlignJustify,
    Unicode,
    UnicodeSkipCount,
    Binary,
    FontTable,
    SkipDestination,
};

struct Keyword
{
    Action action;
    // The character of Action::Character, the code page of \ansi, \mac, \pc and \pca.
    int value = 0;
};

// The control words the parser acts on, built once on first use; any other word is consumed with
// its parameter and ignored. Several words (sect, page, cell) all end a paragraph, and words
// mapped to SkipDestination drop their whole group, such as headers, footnotes, pictures and field
// instructions.
const std::unordered_map<std::string_view, Keyword> &keywords()
{
    static const std::unordered_map<std::string_view, Keyword> table = {
        {"par", {Action::ParagraphBreak}},
        {"sect", {Action::ParagraphBreak}},
        {"page", {Action::ParagraphBreak}},
        {"cell", {Action::ParagraphBreak}},
        {"nestcell", {Action::ParagraphBreak}},
        {"line", {Action::LineBreak}},
        {"tab", {Action::Tab}},
        {"emdash", {Action::Character, 0x2014}},
        {"endash", {Action::Character, 0x2013}},
        {"emspace", {Action::Character, 0x2003}},
        {"enspace", {Action::Character, 0x2002}},
        {"qmspace", {Action::Character, 0x2005}},
        {"bullet", {Action::Character, 0x2022}},
        {"lquote", {Action::Character, 0x2018}},
        {"rquote", {Action::Character, 0x2019}},
        {"ldblquote", {Action::Character, 0x201c}},
        {"rdblquote", {Action::Character, 0x201d}},
        {"zwj", {Action::Character, 0x200d}},
        {"zwnj", {Action::Character, 0x200c}},
        {"ltrmark", {Action::Character, 0x200e}},
        {"rtlmark", {Action::Character, 0x200f}},
        {"pard", {Action::ResetParagraph}},
        {"plain", {Action::ResetCharacter}},
        {"b", {Action::Bold}},
        {"i", {Action::Italic}},
        {"ul", {Action::Underline}},
        {"uld", {Action::Underline}},
        {"uldb", {Action::Underline}},
        {"ulw", {Action::Underline}},
        {"ulth", {Action::Underline}},
        {"ulwave", {Action::Underline}},
        {"ulnone", {Action::UnderlineNone}},
        {"v", {Action::Hidden}},
        {"fs", {Action::FontSize}},
        {"f", {Action::Font}},
        {"deff", {Action::DefaultFont}},
        {"fcharset", {Action::FontCharset}},
        {"cpg", {Action::FontCodePage}},
        {"ansicpg", {Action::DocumentCodePage}},
        {"ansi", {Action::DocumentCodePage, 1252}},
        {"mac", {Action::DocumentCodePage, 10000}},
        {"pc", {Action::DocumentCodePage, 437}},
        {"pca", {Action::DocumentCodePage, 850}},
        {"li", {Action::LeftIndent}},
        {"lin", {Action::LeftIndent}},
        {"ri", {Action::RightIndent}},
        {"rin", {Action::RightIndent}},
        {"fi", {Action::FirstLineIndent}},
        {"ql", {Action::AlignLeft}},
        {"qr", {Action::AlignRight}},
        {"qc", {Action::AlignCenter}},
        {"qj", {Action::AlignJustify}},
        {"qd", {Action::AlignJustify}},
        {"u", {Action::Unicode}},
        {"uc", {Action::UnicodeSkipCount}},
        {"bin", {Action::Binary}},
        {"fonttbl", {Action::FontTable}},
        {"colortbl", {Action::SkipDestination}},
        {"stylesheet", {Action::SkipDestination}},
        {"info", {Action::SkipDestination}},
        {"header", {Action::SkipDestination}},
        {"headerl", {Action::SkipDestination}},
        {"headerr", {Action::SkipDestination}},
        {"headerf", {Action::SkipDestination}},
        {"footer", {Action::SkipDestination}},
        {"footerl", {Action::SkipDestination}},
        {"footerr", {Action::SkipDestination}},
        {"footerf", {Action::SkipDestination}},
        {"footnote", {Action::SkipDestination}},
        {"annotation", {Action::SkipDestination}},
        {"pict", {Action::SkipDestination}},
        {"nonshppict", {Action::SkipDestination}},
        {"objdata", {Action::SkipDestination}},
        {"fldinst", {Action::SkipDestination}},
        {"listtable", {Action::SkipDestination}},
        {"listoverridetable", {Action::SkipDestination}},
        {"revtbl", {Action::SkipDestination}},
        {"rsidtbl", {Action::SkipDestination}},
        {"filetbl", {Action::SkipDestination}},
        {"xe", {Action::SkipDestination}},
        {"tc", {Action::SkipDestination}},
        {"pntxta", {Action::SkipDestination}},
        {"pntxtb", {Action::SkipDestination}},
        {"private", {Action::SkipDestination}},
        {"do", {Action::SkipDestination}},
    };
    return table;
}

// Where the current group's text goes: into the result, into the font table entry being read, or
// nowhere. Subgroups copy it, so everything nested in a skipped group is skipped too.
enum class Destination
{
    Text,
    FontTable,
    Skip
};

enum class Alignment
{
    Left,
    Right,
    Center,
    Justify
};

// Compared as a whole, which lets it key the format cache and tell when the last built format
// still holds.
struct CharacterState
{
    int font = -1; // -1: the document's default font
    // Half points as \fs gives them: 24 is 12 points, also the size \fs resets to without a
    // parameter.
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool hidden = false;
    friend auto operator<=>(const CharacterState &, const CharacterState &) = default;
};

// Indents in twips, a twentieth of a point; blockFormat turns them into points.
struct ParagraphState
{
    int leftTwips = 0;
    int rightTwips = 0;
    int firstLineTwips = 0;
    Alignment alignment = Alignment::Left;
};

// Everything a group restores when it closes; each subgroup starts with a full copy of its
// parent's.
struct GroupState
{
    Destination destination = Destination::Text;
    int unicodeSkipCount = 1;
    CharacterState character;
    ParagraphState paragraph;
};

// A font table entry: its decoded family name and the code page that text in this font is decoded
// in.
struct FontEntry
{
    QString family;
    int codePage = 0; // 0: the document's code page
};

// The font table holds at most this many numbers; an entry for a number already present still
// replaces the old one.
constexpr int kMaximumFonts = 4096;
constexpr qsizetype kMaximumFontNameBytes = 1024;
// Decoders and formats are cached, and a cache that reaches its limit is emptied entirely before
// the next entry is added.
constexpr int kMaximumCachedDecoders = 32;
constexpr int kMaximumCachedFormats = 256;
// Longer control words are consumed but never looked up.
constexpr qsizetype kMaximumKeywordLength = 32;
// Pending text bytes are decoded at the latest when this many have gathered (at an ASCII byte, so
// that no double-byte character is cut).
constexpr qsizetype kFlushThreshold = 64 * 1024;
// Text without any ASCII byte is cut here all the same, so that no decoding step grows unbounded.
constexpr qsizetype kForcedFlushThreshold = 1024 * 1024;
// Twips for 22 inches, the widest margin a page takes; larger values are clamped.
constexpr int kMaximumTwips = 31680;
// \fs is clamped to 1 to 3276 half points, that is 0.5 to 1638 points.
constexpr int kMaximumHalfPoints = 3276;

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A byte that stands for itself in text: no group, control, line end or other control character.
bool isPlainTextByte(char c)
{
    return static_cast<unsigned char>(c) >= 0x20 && c != '{' && c != '}' && c != '\\';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns -1 for any byte that is not a hex digit, which ends a \' escape early.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads one document in a single call to run; m_data is a view, so the bytes must outlive the
// parser.
class Parser
{
public:
    explicit Parser(QByteArrayView data) : m_data(data) {}

    QSMAttributedString run();

private:
    void openGroup();
    void closeGroup();
    void readControl();
    void readControlWord();
    void readHexByte();
    void applyKeyword(std::string_view word, bool hasParameter, int parameter);
    void textByte(char byte);
    void textBytes(QByteArrayView bytes);

    // The innermost group; callers reach it only while at least one group is open.
    GroupState &state() { return m_groups.back(); }
    // Text reaches the result only in a text destination and outside hidden (\v) text.
    bool emitsText() const
    {
        return m_groups.back().destination == Destination::Text && !m_groups.back().character.hidden;
    }
    // Consumes one fallback character of the last \uN; true when the token is to be dropped.
    bool skipsFallback();

    void flushText();
    void appendText(const QString &text);
    void breakParagraph();
    void finishFontEntry();
    const QSMCodePageDecoder &decoder(int codePage);
    int codePageForText() const;
    const QTextCharFormat &characterFormat();
    QTextBlockFormat blockFormat() const;

    QByteArrayView m_data;
    qsizetype m_position = 0;

    std::vector<GroupState> m_groups;
    // Keywords inside such groups change the deepest kept group, and closing them restores
    // nothing.
    int m_overflowDepth = 0; // groups opened beyond the maximum depth
    int m_fallbackToSkip = 0;

    // The code page of text whose font has none; set by \ansicpg, \ansi, \mac, \pc and \pca.
    int m_documentCodePage = QSMCodePageDecoder::kWindowsLatin1;
    int m_defaultFont = 0;
    std::map<int, FontEntry> m_fonts;
    std::map<int, std::unique_ptr<QSMCodePageDecoder>> m_decoders;

    // The font table entry being read: its number from \f, its code page from \fcharset or \cpg,
    // and the raw name bytes up to ';'.
    int m_fontEntryNumber = 0;
    int m_fontEntryCodePage = 0;
    QByteArray m_fontEntryName;

    // Text bytes not yet decoded, all of them in the code page m_pendingCodePage.
    QByteArray m_pendingBytes;
    int m_pendingCodePage = 0;

    // Formats are shared between runs of equal state, which keeps them cheap to build and compare.
    std::map<CharacterState, QTextCharFormat> m_formats;
    // The format last handed out and the state it was built for; m_formatValid false forces a
    // rebuild after the fonts change.
    CharacterState m_formatState;
    QTextCharFormat m_format;
    bool m_formatValid = false;

    QSMAttributedString m_result;
    // Where the current paragraph starts in the result; breakParagraph formats the result from
    // here on.
    qsizetype m_paragraphStart = 0;
    // The paragraph format in force when text was last appended, used for a last paragraph without
    // \par.
    QTextBlockFormat m_lastTextParagraphFormat;
};

// Line ends outside control symbols are dropped, as RTF writers wrap lines freely; the closing
// brace that empties the stack ends parsing, so bytes after the document are ignored.
QSMAttributedString Parser::run()
{
    m_groups.reserve(64);
    const qsizetype size = m_data.size();
    while (m_position < size) {
        const char c = m_data[m_position];
        switch (c) {
        case '{':
            ++m_position;
            openGroup();
            break;
        case '}':
            ++m_position;
            closeGroup();
            if (m_groups.empty()) {
                m_position = size;
                continue;
            }
            break;
        case '\\':
            readControl();
            break;
        case '\r':
        case '\n':
            ++m_position;
            break;
        default: {
            // A run of plain bytes goes to textBytes in one call, while a single control byte goes
            // to textByte, which keeps only a tab.
            const qsizetype start = m_position++;
            if (m_groups.empty() || skipsFallback())
                break;
            if (static_cast<unsigned char>(c) < 0x20) {
                textByte(c);
                break;
            }
            while (m_position < size && isPlainTextByte(m_data[m_position]))
                ++m_position;
            textBytes(m_data.sliced(start, m_position - start));
            break;
        }
        }
    }
    if (!m_groups.empty())
        qCDebug(qsmImportLog) << "RTF document ends inside" << m_groups.size() << "open groups";
    // An unclosed font table still records the entry it was reading.
    if (!m_groups.empty() && m_groups.back().destination == Destination::FontTable)
        finishFontEntry();
    flushText();
    // The last paragraph may end without \par, after the groups that set its format have closed:
    // it keeps the format its text was written in.
    if (m_result.length() > m_paragraphStart)
        m_result.setParagraphFormat(m_paragraphStart, m_lastTextParagraphFormat);
    return std::move(m_result);
}

// A fallback never spans a brace, and pending text is decoded before the state it was gathered
// under is copied.
void Parser::openGroup()
{
    m_fallbackToSkip = 0;
    flushText();
    // Beyond kMaximumGroupDepth only a counter rises, and the matching closing brace lowers it
    // again.
    if (m_groups.size() >= size_t(QSMRTFReader::kMaximumGroupDepth)) {
        ++m_overflowDepth;
        return;
    }
    if (m_groups.empty())
        m_groups.emplace_back();
    else
        m_groups.push_back(m_groups.back());
}

void Parser::closeGroup()
{
    m_fallbackToSkip = 0;
    flushText();
    if (m_overflowDepth > 0) {
        --m_overflowDepth;
        return;
    }
    // A closing brace with no group open is ignored.
    if (m_groups.empty())
        return;
    const Destination closing = m_groups.back().destination;
    m_groups.pop_back();
    // A font table's last entry may lack its ';', so closing the table records it.
    if (closing == Destination::FontTable)
        finishFontEntry();
}

bool Parser::skipsFallback()
{
    if (m_fallbackToSkip <= 0)
        return false;
    --m_fallbackToSkip;
    return true;
}

// A backslash at the very end of the data ends parsing; a letter starts a control word, \' a hex
// byte and anything else a two-byte control symbol.
void Parser::readControl()
{
    const qsizetype size = m_data.size();
    if (m_position + 1 >= size) {
        m_position = size;
        return;
    }
    const char next = m_data[m_position + 1];
    if (isLetter(next)) {
        ++m_position;
        readControlWord();
        return;
    }
    if (next == '\'') {
        m_position += 2;
        readHexByte();
        return;
    }
    // Each control symbol counts as one fallback character.
    m_position += 2;
    if (m_groups.empty() || skipsFallback())
        return;
    switch (next) {
    case '\\':
    case '{':
    case '}':
        // Escaped braces and backslashes join the pending bytes, decoded in the current code page.
        textByte(next);
        break;
    case '~':
        flushText();
        appendText(QString(QChar(0x00a0)));
        break;
    case '_':
        flushText();
        appendText(QString(QChar(0x2011)));
        break;
    case '\r':
    case '\n':
        breakParagraph();
        break;
    // \* marks a destination that may be unknown; its whole group is skipped.
    case '*':
        flushText();
        state().destination = Destination::Skip;
        break;
    default:
        // \- (optional hyphen), \| and \: (index entries) leave no text.
        break;
    }
}

// Takes at most two hex digits: \'e9 gives the byte 0xe9, decoded later in the text's code page.
// With no digit nothing is emitted and the next byte is read as ordinary text.
void Parser::readHexByte()
{
    const qsizetype size = m_data.size();
    int value = 0;
    int digits = 0;
    while (digits < 2 && m_position < size) {
        const int digit = hexValue(m_data[m_position]);
        if (digit < 0)
            break;
        value = value * 16 + digit;
        ++digits;
        ++m_position;
    }
    if (digits == 0 || m_groups.empty() || skipsFallback())
        return;
    textByte(static_cast<char>(value));
}

// Letters make the word; a '-' counts only when a digit follows it; the digits form the parameter;
// one space after them is a delimiter and is consumed.
void Parser::readControlWord()
{
    const qsizetype size = m_data.size();
    const qsizetype start = m_position;
    while (m_position < size && isLetter(m_data[m_position]))
        ++m_position;
    const qsizetype length = m_position - start;

    bool negative = false;
    if (m_position + 1 < size && m_data[m_position] == '-' && isDigit(m_data[m_position + 1])) {
        negative = true;
        ++m_position;
    }
    bool hasParameter = false;
    qint64 parameter = 0;
    while (m_position < size && isDigit(m_data[m_position])) {
        hasParameter = true;
        // Absurd parameters are clamped, their remaining digits still consumed.
        parameter = std::min<qint64>(parameter * 10 + (m_data[m_position] - '0'), qint64(1) << 40);
        ++m_position;
    }
    if (m_position < size && m_data[m_position] == ' ')
        ++m_position;

    if (negative)
        parameter = -parameter;
    // Then fitted into an int, so \fs99999999999 becomes the int maximum here and 3276 half points
    // in applyKeyword.
    parameter =
        std::clamp<qint64>(parameter, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());

    if (m_groups.empty())
        return;
    const std::string_view word(m_data.data() + start, size_t(length));
    // A negative or missing parameter skips nothing, and no more bytes than remain are skipped.
    if (word == "bin") {
        // Binary data is skipped whatever the destination; it may count as one fallback character.
        m_position += std::min<qint64>(std::max<qint64>(parameter, 0), size - m_position);
        skipsFallback();
        return;
    }
    if (skipsFallback())
        return;
    // Over-long words are consumed but ignored.
    if (length > kMaximumKeywordLength)
        return;
    applyKeyword(word, hasParameter, static_cast<int>(parameter));
}

void Parser::applyKeyword(std::string_view word, bool hasParameter, int parameter)
{
    const auto found = keywords().find(word);
    if (found == keywords().end())
        return;
    const Keyword keyword = found->second;
    GroupState &group = state();
    if (group.destination == Destination::Skip)
        return;
    // "\b" and "\b1" switch a property on, "\b0" switches it off.
    const bool on = !hasParameter || parameter != 0;

    if (group.destination == Destination::FontTable) {
        // Paragraph controls never belong to a font table: its closing brace is missing.
        if (keyword.action == Action::ParagraphBreak || keyword.action == Action::ResetParagraph) {
            finishFontEntry();
            group.destination = Destination::Text;
        }
    }
    // Inside a font table only the font number, charset and code page matter; nested destinations
    // there are skipped, any other control is ignored.
    if (group.destination == Destination::FontTable) {
        switch (keyword.action) {
        case Action::Font:
            finishFontEntry();
            m_fontEntryNumber = parameter;
            return;
        case Action::FontCharset:
            // A charset that maps to no code page leaves the entry's code page as it was.
            if (const int codePage = QSMCodePageDecoder::codePageForCharset(parameter))
                m_fontEntryCodePage = codePage;
            return;
        case Action::FontCodePage:
            m_fontEntryCodePage = parameter;
            return;
        case Action::SkipDestination:
            group.destination = Destination::Skip;
            return;
        default:
            return;
        }
    }

    // Everything below may change the format or the code page of text gathered so far.
    flushText();
    switch (keyword.action) {
    case Action::ParagraphBreak:
        // So \par inside a skipped or hidden group adds no break.
        if (emitsText())
            breakParagraph();
        break;
    case Action::LineBreak:
        if (emitsText())
            appendText(QString(QChar(0x2028)));
        break;
    case Action::Tab:
        if (emitsText())
            appendText(QStringLiteral("\t"));
        break;
    case Action::Character:
        if (emitsText())
            appendText(QString(QChar(char16_t(keyword.value))));
        break;
    case Action::ResetParagraph:
        group.paragraph = ParagraphState();
        break;
    case Action::ResetCharacter:
        group.character = CharacterState();
        break;
    case Action::Bold:
        group.character.bold = on;
        break;
    case Action::Italic:
        group.character.italic = on;
        break;
    case Action::Underline:
        group.character.underline = on;
        break;
    case Action::UnderlineNone:
        group.character.underline = false;
        break;
    case Action::Hidden:
        group.character.hidden = on;
        break;
    case Action::FontSize:
        // \fs without a parameter returns to 12 points; \fs0 becomes the smallest size, one half
        // point.
        group.character.halfPoints = hasParameter ? std::clamp(parameter, 1, kMaximumHalfPoints) : 24;
        break;
    case Action::Font:
        group.character.font = parameter;
        break;
    // The default font changes the family of every later format, so cached formats are dropped.
    case Action::DefaultFont:
        m_defaultFont = parameter;
        m_formatValid = false;
        m_formats.clear();
        break;
    case Action::DocumentCodePage:
        // \ansicpg0 or \ansicpg without a parameter keeps the current code page.
        if (keyword.value != 0)
            m_documentCodePage = keyword.value;
        else if (hasParameter && parameter > 0)
            m_documentCodePage = parameter;
        break;
    case Action::LeftIndent:
        group.paragraph.leftTwips = std::clamp(parameter, -kMaximumTwips, kMaximumTwips);
        break;
    case Action::RightIndent:
        group.paragraph.rightTwips = std::clamp(parameter, -kMaximumTwips, kMaximumTwips);
        break;
    case Action::FirstLineIndent:
        group.paragraph.firstLineTwips = std::clamp(parameter, -kMaximumTwips, kMaximumTwips);
        break;
    case Action::AlignLeft:
        group.paragraph.alignment = Alignment::Left;
        break;
    case Action::AlignRight:
        group.paragraph.alignment = Alignment::Right;
        break;
    case Action::AlignCenter:
        group.paragraph.alignment = Alignment::Center;
        break;
    case Action::AlignJustify:
        group.paragraph.alignment = Alignment::Justify;
        break;
    case Action::Unicode: {
        if (!hasParameter)
            break;
        const int unit = parameter < 0 ? parameter + 0x10000 : parameter;
        if (emitsText() && unit > 0 && unit <= 0xffff)
            appendText(QString(QChar(char16_t(unit))));
        // The fallback is armed even when nothing was emitted, so hidden or skipped text drops its
        // fallback too.
        m_fallbackToSkip = group.unicodeSkipCount;
        break;
    }
    case Action::UnicodeSkipCount:
        group.unicodeSkipCount = std::clamp(parameter, 0, 255);
        break;
    case Action::FontTable:
        group.destination = Destination::FontTable;
        m_fontEntryName.clear();
        m_fontEntryCodePage = 0;
        break;
    case Action::SkipDestination:
        group.destination = Destination::Skip;
        break;
    case Action::FontCharset:
    case Action::FontCodePage:
    case Action::Binary:
        break;
    }
}

// In a font table bytes build the entry's name, up to kMaximumFontNameBytes, and ';' ends the
// entry. In text a tab is appended at once, other control bytes are dropped and every other byte
// waits to be decoded.
void Parser::textByte(char byte)
{
    GroupState &group = state();
    if (group.destination == Destination::FontTable) {
        if (byte == ';')
            finishFontEntry();
        else if (m_fontEntryName.size() < kMaximumFontNameBytes)
            m_fontEntryName.append(byte);
        return;
    }
    if (!emitsText())
        return;
    if (byte == '\t') {
        flushText();
        appendText(QStringLiteral("\t"));
        return;
    }
    if (static_cast<unsigned char>(byte) < 0x20)
        return;
    const int codePage = codePageForText();
    // One decode call takes one code page, so bytes in another code page are decoded first.
    if (!m_pendingBytes.isEmpty() && codePage != m_pendingCodePage)
        flushText();
    // After 64 KiB a flush waits for an ASCII byte, so a lead byte is never parted from its trail
    // byte; after 1 MiB it happens regardless.
    if (m_pendingBytes.size() >= kForcedFlushThreshold ||
        (m_pendingBytes.size() >= kFlushThreshold && static_cast<unsigned char>(byte) < 0x80))
        flushText();
    m_pendingCodePage = codePage;
    m_pendingBytes.append(byte);
}

// The same as textByte for a run of bytes without controls, braces or backslashes, which all share
// one code page; only the first byte decides whether an ASCII flush point is reached.
void Parser::textBytes(QByteArrayView bytes)
{
    if (state().destination == Destination::FontTable) {
        for (char byte : bytes)
            textByte(byte);
        return;
    }
    if (!emitsText())
        return;
    const int codePage = codePageForText();
    if (!m_pendingBytes.isEmpty() && codePage != m_pendingCodePage)
        flushText();
    if (m_pendingBytes.size() >= kForcedFlushThreshold ||
        (m_pendingBytes.size() >= kFlushThreshold && static_cast<unsigned char>(bytes.front()) < 0x80))
        flushText();
    m_pendingCodePage = codePage;
    m_pendingBytes.append(bytes);
}

void Parser::flushText()
{
    if (m_pendingBytes.isEmpty())
        return;
    appendText(decoder(m_pendingCodePage).decode(m_pendingBytes));
    m_pendingBytes.clear();
}

// Every piece of text records the paragraph format then in force, which run gives to a last
// paragraph without \par.
void Parser::appendText(const QString &text)
{
    m_result.append(text, characterFormat());
    m_lastTextParagraphFormat = blockFormat();
}

// The paragraph gets the format in force at its break, from m_paragraphStart on; the LF is
// appended after it and the next paragraph starts behind the LF.
void Parser::breakParagraph()
{
    flushText();
    m_result.setParagraphFormat(m_paragraphStart, blockFormat());
    appendText(QStringLiteral("\n"));
    m_paragraphStart = m_result.length();
}

// A name that is empty after trimming records nothing. The name is decoded in the entry's code
// page, or the document's if it has none; the stored code page stays 0 then, so later text follows
// the document code page at that time. Formats are rebuilt because a family may have changed.
void Parser::finishFontEntry()
{
    const QByteArray name = m_fontEntryName.trimmed();
    if (!name.isEmpty() && (m_fonts.size() < size_t(kMaximumFonts) || m_fonts.count(m_fontEntryNumber))) {
        const int codePage = m_fontEntryCodePage ? m_fontEntryCodePage : m_documentCodePage;
        m_fonts[m_fontEntryNumber] = {decoder(codePage).decode(name), m_fontEntryCodePage};
    }
    m_fontEntryName.clear();
    m_fontEntryCodePage = 0;
    m_formatValid = false;
    m_formats.clear();
}

// Decoders are made on demand, one per code page; adding one to a full cache destroys all others,
// so callers use the returned reference at once.
const QSMCodePageDecoder &Parser::decoder(int codePage)
{
    auto found = m_decoders.find(codePage);
    if (found != m_decoders.end())
        return *found->second;
    if (m_decoders.size() >= size_t(kMaximumCachedDecoders))
        m_decoders.clear();
    return *m_decoders.emplace(codePage, std::make_unique<QSMCodePageDecoder>(codePage)).first->second;
}

int Parser::codePageForText() const
{
    // A group without its own \f uses the default font from \deff.
    const int font = m_groups.back().character.font >= 0 ? m_groups.back().character.font : m_defaultFont;
    const auto found = m_fonts.find(font);
    if (found != m_fonts.end() && found->second.codePage != 0)
        return found->second.codePage;
    return m_documentCodePage;
}

// Returns the last format when the state is unchanged, else a cached one for the state, else
// builds one; the reference stays valid only until the next call. With no group open the last
// state is reused.
const QTextCharFormat &Parser::characterFormat()
{
    const CharacterState &current = m_groups.empty() ? m_formatState : m_groups.back().character;
    if (m_formatValid && current == m_formatState)
        return m_format;
    m_formatState = current;
    m_formatValid = true;
    if (const auto cached = m_formats.find(current); cached != m_formats.end()) {
        m_format = cached->second;
        return m_format;
    }
    m_format = QTextCharFormat();
    // A font number missing from the table leaves the family unset.
    const auto font = m_fonts.find(current.font >= 0 ? current.font : m_defaultFont);
    if (font != m_fonts.end())
        m_format.setFontFamilies({font->second.family});
    // Half points become points: \fs21 gives 10.5 points.
    m_format.setFontPointSize(current.halfPoints / 2.0);
    if (current.bold)
        m_format.setFontWeight(QFont::Bold);
    if (current.italic)
        m_format.setFontItalic(true);
    if (current.underline)
        m_format.setFontUnderline(true);
    if (m_formats.size() >= size_t(kMaximumCachedFormats))
        m_formats.clear();
    m_formats.emplace(current, m_format);
    return m_format;
}

// Twips become points by dividing by 20: \li720 gives a 36-point left margin. Zero indents and
// left alignment leave their properties unset.
QTextBlockFormat Parser::blockFormat() const
{
    QTextBlockFormat format;
    if (m_groups.empty())
        return format;
    const ParagraphState &paragraph = m_groups.back().paragraph;
    if (paragraph.leftTwips != 0)
        format.setLeftMargin(paragraph.leftTwips / 20.0);
    if (paragraph.rightTwips != 0)
        format.setRightMargin(paragraph.rightTwips / 20.0);
    if (paragraph.firstLineTwips != 0)
        format.setTextIndent(paragraph.firstLineTwips / 20.0);
    switch (paragraph.alignment) {
    case Alignment::Left:
        break;
    case Alignment::Right:
        format.setAlignment(Qt::AlignRight);
        break;
    case Alignment::Center:
        format.setAlignment(Qt::AlignHCenter);
        break;
    case Alignment::Justify:
        format.setAlignment(Qt::AlignJustify);
        break;
    }
    return format;
}

} // namespace

bool QSMRTFReader::isRTF(QByteArrayView bytes)
{
    // A case-sensitive check of the signature only; the rest is not validated here.
    return bytes.startsWith("{\\rtf");
}

// Size and signature are checked before parsing; once parsing starts a result is always returned,
// even for malformed input, which yields whatever text could be read.
std::optional<QSMAttributedString> QSMRTFReader::read(QByteArrayView rtf, QString *error)
{
    const auto fail = [error](const char *message) -> std::optional<QSMAttributedString> {
        if (error)
            *error = QCoreApplication::translate("QSMRTFReader", message);
        return std::nullopt;
    };
    if (rtf.size() > kMaximumSize)
        return fail("The RTF document is too large to be read (more than 512 MB).");
    if (!isRTF(rtf))
        return fail("The data is not an RTF document.");
    return Parser(rtf).run();
}
