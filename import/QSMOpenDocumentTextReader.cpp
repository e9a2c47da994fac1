/*
 * Reads OpenDocument text, either a zipped package or a single flat XML file, into one attributed
 * string of paragraphs with fonts, weights, slants and indents. For a package, readPackage checks
 * the manifest, the mimetype and content.xml. It then runs one PartReader over styles.xml and
 * another over content.xml, both filling the same StyleSheet. PartReader streams the XML once: it
 * records font faces, styles and list indents, and builds paragraphs from the body. Notes and text
 * boxes nested in a paragraph are held on a stack and written after their host paragraph. Styles
 * are resolved through their parent chains when a paragraph or span starts.
 */
#include "QSMOpenDocumentTextReader.h"

#include "QSMDocxTextReader.h"

#include <QFont>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <list>
#include <vector>

namespace {

// Elements and attributes are matched by namespace URI, so the prefixes a file uses do not matter.
constexpr QStringView kOfficeNamespace = u"urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr QStringView kTextNamespace = u"urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr QStringView kStyleNamespace = u"urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr QStringView kFoNamespace = u"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0";
constexpr QStringView kSvgNamespace = u"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0";
constexpr QStringView kDrawNamespace = u"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";

// Bounds that no real document reaches: a run of spaces, a font size, a margin (22 inches) and
// the depth of style inheritance.
constexpr qint64 kMaximumSpaceRun = 4096;
constexpr double kMaximumPointSize = 1638.0;
constexpr double kMaximumMargin = 1584.0;
// chain() follows at most this many parent links, so a long inheritance list is cut off at its
// most specific 32 styles.
constexpr int kMaximumStyleDepth = 32;

// The %1 is filled with a short reason, such as "it has no content.xml".
const QString kNotAPackage = QStringLiteral("The file is not an OpenDocument text document (%1).");

// error may be null; callers pass nullptr where a failure should pass silently.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// A linear scan in which both namespace and local name must match exactly; an absent attribute
// gives an empty view, which callers treat as unset.
QStringView attribute(const QXmlStreamAttributes &attributes, QStringView ns, QStringView name)
{
    for (const QXmlStreamAttribute &a : attributes) {
        if (a.namespaceUri() == ns && a.name() == name)
            return a.value();
    }
    return {};
}

// A length in points, from a value such as "1.27cm", "0.5in", "12pt" or "3mm".
std::optional<double> points(QStringView value)
{
    // Suffixes are tried in this order, and a bare number or unknown unit gives nullopt. Examples:
    // "1.27cm" is 1.27 × 72 / 2.54 = 36 pt; "0.5in" is 36 pt; "12px" is 9 pt.
    static const std::pair<QStringView, double> units[] = {{u"pt", 1.0},         {u"in", 72.0},
                                                           {u"cm", 72.0 / 2.54}, {u"mm", 72.0 / 25.4},
                                                           {u"pc", 12.0},        {u"px", 0.75}};
    value = value.trimmed();
    for (const auto &[unit, factor] : units) {
        if (!value.endsWith(unit, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const double number = value.chopped(unit.size()).toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return std::nullopt;
        // Every length, font sizes included, is clamped to ±kMaximumMargin here;
        // readTextProperties then applies the smaller font bound.
        return std::clamp(number * factor, -kMaximumMargin, kMaximumMargin);
    }
    return std::nullopt;
}

// Each member is optional; an unset one lets the value from a lower layer (default style, parent
// style, enclosing span) show through.
struct TextProperties
{
    std::optional<QString> fontName; // a font face declaration's name
    std::optional<QString> fontFamily;
    std::optional<double> pointSize;
    // A size relative to the inherited one, in percent; it only takes effect in overlay().
    std::optional<double> sizePercent;
    std::optional<bool> bold;
    std::optional<bool> italic;

    // Applies a higher layer onto this one, field by field.
    void overlay(const TextProperties &other)
    {
        // Name and family are replaced together. A layer that names only a font face clears an
        // inherited family, so charFormat looks the face up instead of keeping the old family.
        if (other.fontName || other.fontFamily) {
            fontName = other.fontName;
            fontFamily = other.fontFamily;
        }
        if (other.pointSize) {
            pointSize = other.pointSize;
        } else if (other.sizePercent && pointSize) {
            pointSize = std::min(*pointSize * *other.sizePercent / 100.0, kMaximumPointSize);
        }
        if (other.bold)
            bold = other.bold;
        if (other.italic)
            italic = other.italic;
    }
    // Used by runFormat to tell whether the cached character format still fits.
    friend bool operator==(const TextProperties &, const TextProperties &) = default;
};

// Indents in points, which end up on the QTextBlockFormat of a paragraph.
struct ParagraphProperties
{
    std::optional<double> left;
    std::optional<double> right;
    std::optional<double> textIndent;

    // Later layers win for each margin they set; unset ones leave the lower value.
    void overlay(const ParagraphProperties &other)
    {
        if (other.left)
            left = other.left;
        if (other.right)
            right = other.right;
        if (other.textIndent)
            textIndent = other.textIndent;
    }
};

// parent names a style of the same family and is looked up in the same table.
struct Style
{
    QString parent;
    TextProperties text;
    ParagraphProperties paragraph;
};

// Names are cut to 256 characters. A size is either a percentage or a length, and non-positive or
// unreadable ones are left unset.
TextProperties readTextProperties(const QXmlStreamAttributes &attributes)
{
    TextProperties properties;
    if (const QStringView name = attribute(attributes, kStyleNamespace, u"font-name"); !name.isEmpty())
        properties.fontName = name.left(256).toString();
    if (const QStringView family = attribute(attributes, kFoNamespace, u"font-family"); !family.isEmpty())
        properties.fontFamily = family.left(256).toString();
    const QStringView size = attribute(attributes, kFoNamespace, u"font-size").trimmed();
    if (size.endsWith(u'%')) {
        bool ok = false;
        const double percent = size.chopped(1).toDouble(&ok);
        if (ok && percent > 0 && std::isfinite(percent))
            properties.sizePercent = percent;
    } else if (const auto value = points(size); value && *value > 0) {
        properties.pointSize = std::min(*value, kMaximumPointSize);
    }
    // "bold" or a numeric weight of 600 and up is bold; "normal" gives toInt() 0 and sets an
    // explicit false that overrides inherited bold.
    if (const QStringView weight = attribute(attributes, kFoNamespace, u"font-weight"); !weight.isEmpty())
        properties.bold = weight == u"bold" || weight.toInt() >= 600;
    // Any other non-empty value, such as "normal", sets an explicit non-italic.
    if (const QStringView style = attribute(attributes, kFoNamespace, u"font-style"); !style.isEmpty())
        properties.italic = style == u"italic" || style == u"oblique";
    return properties;
}

// The shorthand margin sets both sides first, so margin-left and margin-right override it,
// whatever order they have in the file.
ParagraphProperties readParagraphProperties(const QXmlStreamAttributes &attributes)
{
    ParagraphProperties properties;
    if (const auto all = points(attribute(attributes, kFoNamespace, u"margin"))) {
        properties.left = all;
        properties.right = all;
    }
    if (const auto left = points(attribute(attributes, kFoNamespace, u"margin-left")))
        properties.left = left;
    if (const auto right = points(attribute(attributes, kFoNamespace, u"margin-right")))
        properties.right = right;
    if (const auto indent = points(attribute(attributes, kFoNamespace, u"text-indent")))
        properties.textIndent = indent;
    return properties;
}

// Styles of both families with their inheritance, the default styles and the font faces.
class StyleSheet
{
public:
    // Maps a face's style:name to its family. A quoted family such as "'Serif Face'" loses its
    // matching quotes and becomes Serif Face.
    void addFontFace(const QXmlStreamAttributes &attributes)
    {
        QString family = attribute(attributes, kSvgNamespace, u"font-family").left(256).toString();
        if (family.size() >= 2 && (family.front() == u'\'' || family.front() == u'"') &&
            family.back() == family.front())
            family = family.mid(1, family.size() - 2);
        m_fontFaces.insert(attribute(attributes, kStyleNamespace, u"name").toString(), family);
    }

    // Only the paragraph family's default style is kept, and other default styles are discarded.
    // Named styles are kept only for the paragraph and text families. A later style with the same
    // name replaces the earlier one, so automatic styles read from content.xml override names from
    // styles.xml.
    void addStyle(bool isDefault, const QString &family, const QString &name, Style style)
    {
        QHash<QString, Style> &styles = family == u"paragraph" ? m_paragraphStyles : m_textStyles;
        if (isDefault) {
            if (family == u"paragraph")
                m_defaultParagraphStyle = std::move(style);
            return;
        }
        if (family == u"paragraph" || family == u"text")
            styles.insert(name, std::move(style));
    }

    // Keyed by list style name and the level number as written in the file, counted from 1.
    void addListLevel(const QString &listStyle, int level, const ParagraphProperties &properties)
    {
        m_listLevels.insert({listStyle, level}, properties);
    }

    // Gives all-unset properties when the style or level is unknown.
    ParagraphProperties listLevel(const QString &listStyle, int level) const
    {
        return m_listLevels.value({listStyle, level});
    }

    // Starts from the default paragraph style, then overlays the named style's chain from the most
    // general to the most specific.
    TextProperties paragraphText(const QString &paragraphStyle) const
    {
        TextProperties properties = m_defaultParagraphStyle.text;
        for (const Style *style : chain(m_paragraphStyles, paragraphStyle))
            properties.overlay(style->text);
        return properties;
    }

    ParagraphProperties paragraph(const QString &paragraphStyle) const
    {
        ParagraphProperties properties = m_defaultParagraphStyle.paragraph;
        for (const Style *style : chain(m_paragraphStyles, paragraphStyle))
            properties.overlay(style->paragraph);
        return properties;
    }

    // base is the enclosing span's or paragraph's properties; the text style's chain is laid over
    // it.
    TextProperties span(const TextProperties &base, const QString &textStyle) const
    {
        TextProperties properties = base;
        for (const Style *style : chain(m_textStyles, textStyle))
            properties.overlay(style->text);
        return properties;
    }

    // An explicit family wins. Otherwise a face name is resolved through m_fontFaces, falling back
    // to the name itself. Unset properties leave the format untouched, so the document's defaults
    // apply.
    QTextCharFormat charFormat(const TextProperties &properties) const
    {
        QTextCharFormat format;
        std::optional<QString> family = properties.fontFamily;
        if (!family && properties.fontName)
            family = m_fontFaces.value(*properties.fontName, *properties.fontName);
        if (family && !family->isEmpty())
            format.setFontFamilies(QStringList{*family});
        if (properties.pointSize)
            format.setFontPointSize(*properties.pointSize);
        if (properties.bold)
            format.setFontWeight(*properties.bold ? QFont::Bold : QFont::Normal);
        if (properties.italic)
            format.setFontItalic(*properties.italic);
        return format;
    }

private:
    // The style and its ancestors, the most general first; stops at cycles and unknown names.
    static std::vector<const Style *> chain(const QHash<QString, Style> &styles, const QString &name)
    {
        std::vector<const Style *> found;
        QString current = name;
        // An empty name, which marks a style without a parent, ends the walk.
        while (!current.isEmpty() && found.size() < kMaximumStyleDepth) {
            const auto it = styles.constFind(current);
            // Pointer comparison catches loops: with A → B → A, found holds A and B, and the
            // second A ends the walk.
            if (it == styles.cend() || std::find(found.cbegin(), found.cend(), &*it) != found.cend())
                break;
            found.push_back(&*it);
            current = it->parent;
        }
        // The walk collected the most specific style first; reversing lets each overlay apply the
        // more specific style later, so it wins.
        std::reverse(found.begin(), found.end());
        return found;
    }

    // Font face name to family name, filled by addFontFace.
    QHash<QString, QString> m_fontFaces;
    QHash<QString, Style> m_paragraphStyles;
    QHash<QString, Style> m_textStyles;
    // Label-alignment indents per list style and level, from readListStyle.
    QHash<std::pair<QString, int>, ParagraphProperties> m_listLevels;
    // Fallback beneath every paragraph style; starts all unset when no default style is read.
    Style m_defaultParagraphStyle;
};

// One paragraph being read, and the paragraphs of notes and text boxes anchored in it, which follow
// it in the text.
struct OpenParagraph
{
    // The paragraph's own text; anchored paragraphs are kept apart and only joined in
    // endParagraph.
    QSMAttributedString text;
    QTextBlockFormat format;
    // Text properties from the paragraph style, the base for spans opened directly inside it.
    TextProperties paragraphRun;
    // A collapsed space waiting for the next visible character, so trailing whitespace is never
    // written.
    bool pendingSpace = false;
    // Finished nested paragraphs in document order, each with its own block format.
    std::list<std::pair<QSMAttributedString, QTextBlockFormat>> anchored;
};

// Reads an XML part once, without recursion: font faces and styles wherever they are, and the body
// text when the part has one.
class PartReader
{
public:
    // Keeps a reference to styles, which must outlive the reader. Styles it reads are added to
    // that shared sheet.
    PartReader(const QByteArray &bytes, StyleSheet &styles) : m_xml(bytes), m_styles(styles) {}

    // Runs the reader to the end and returns false with a message when the XML is malformed or has
    // a DTD.
    bool read(QString *error)
    {
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::DTD:
                // raiseError makes atEnd() true, so the loop stops at the declaration.
                m_xml.raiseError(QStringLiteral("document type declarations are not allowed"));
                break;
            case QXmlStreamReader::StartElement:
                startElement();
                break;
            case QXmlStreamReader::EndElement:
                endElement();
                break;
            case QXmlStreamReader::Characters:
                // Character data counts only inside an open paragraph of the body; text between
                // paragraphs is dropped.
                if (!m_paragraphs.empty() && m_inBody)
                    characters(m_xml.text());
                break;
            default:
                break;
            }
        }
        if (m_xml.hasError()) {
            setError(error, QStringLiteral("The document's text could not be read: %1 (line %2).")
                                .arg(m_xml.errorString())
                                .arg(m_xml.lineNumber()));
            return false;
        }
        return true;
    }

    // True once an office:text inside office:body has been seen; for flat XML this tells a text
    // document from other content.
    bool hasBody() const { return m_sawBody; }
    // Moves the result out, so it is meant to be called once, after read().
    QSMAttributedString takeResult() { return std::move(m_result); }

private:
    void startElement()
    {
        const QStringView ns = m_xml.namespaceUri();
        const QStringView name = m_xml.name();
        if (ns == kOfficeNamespace) {
            // office:text counts as the body only inside office:body.
            if (name == u"text" && m_inOfficeBody) {
                m_inBody = m_sawBody = true;
            } else if (name == u"body") {
                m_inOfficeBody = true;
            } else if (name == u"annotation" || name == u"forms" || name == u"scripts" ||
                       name == u"master-styles" || name == u"settings" || name == u"meta") {
                // skipCurrentElement consumes up to the element's end, so annotations, forms,
                // scripts, settings and metadata give no text, and endElement never sees their end
                // tags.
                m_xml.skipCurrentElement();
            }
            return;
        }
        // Styles are taken wherever they stand, including the automatic styles inside content.xml.
        if (ns == kStyleNamespace) {
            if (name == u"font-face")
                m_styles.addFontFace(m_xml.attributes());
            else if (name == u"style" || name == u"default-style")
                readStyle(name == u"default-style");
            return;
        }
        if (ns == kTextNamespace && name == u"list-style") {
            readListStyle();
            return;
        }
        // Everything below concerns body content only.
        if (!m_inBody)
            return;
        if (ns == kTextNamespace)
            startTextElement(name);
        else if (ns == kSvgNamespace && (name == u"title" || name == u"desc"))
            m_xml.skipCurrentElement();
        else if (ns == kDrawNamespace && name == u"image")
            m_xml.skipCurrentElement();
    }

    void startTextElement(QStringView name)
    {
        const QXmlStreamAttributes attributes = m_xml.attributes();
        if (name == u"p" || name == u"h") {
            // Headings are read as ordinary paragraphs with their style.
            startParagraph(attribute(attributes, kTextNamespace, u"style-name").toString());
        } else if (name == u"span") {
            // A span inherits from the innermost open span, or else from the current paragraph's
            // run.
            const TextProperties base = m_spans.empty() ? currentParagraphRun() : m_spans.back();
            m_spans.push_back(
                m_styles.span(base, attribute(attributes, kTextNamespace, u"style-name").toString()));
        } else if (name == u"s") {
            bool ok = false;
            const qint64 count = attribute(attributes, kTextNamespace, u"c").toLongLong(&ok);
            // text:s stands for c spaces. A missing or unreadable count gives 1, and the count is
            // clamped to 1–4096; c="0" also gives 1.
            appendLiteral(QString(qsizetype(std::clamp<qint64>(ok ? count : 1, 1, kMaximumSpaceRun)), u' '));
        } else if (name == u"tab") {
            appendLiteral(QStringLiteral("\t"));
        } else if (name == u"line-break") {
            // A line break becomes U+2028, a line separator that stays inside the paragraph rather
            // than starting a new one.
            appendLiteral(QStringLiteral("\u2028"));
        } else if (name == u"list") {
            QString style = attribute(attributes, kTextNamespace, u"style-name").toString();
            // A nested list without its own style name uses the enclosing list's style; the depth
            // of m_lists is the level.
            if (style.isEmpty() && !m_lists.empty())
                style = m_lists.back();
            m_lists.push_back(style);
        } else if (name == u"tracked-changes" || name == u"number" || name == u"ruby-text" ||
                   name == u"sequence-decls" || name == u"variable-decls" || name == u"user-field-decls" ||
                   name == u"dde-connection-decls" || name == u"alphabetical-index-mark" ||
                   name == u"toc-mark" || name == u"user-index-mark") {
            // Tracked changes, list number labels, ruby text, declarations and index marks are
            // skipped whole, so none of their text appears.
            m_xml.skipCurrentElement();
        }
    }

    void endElement()
    {
        const QStringView ns = m_xml.namespaceUri();
        const QStringView name = m_xml.name();
        if (ns == kOfficeNamespace && name == u"text")
            m_inBody = false;
        else if (ns == kOfficeNamespace && name == u"body")
            m_inOfficeBody = false;
        // Ends outside the body, or outside the text namespace, have no effect on paragraphs,
        // spans or lists.
        if (!m_inBody || ns != kTextNamespace)
            return;
        if (name == u"p" || name == u"h")
            endParagraph();
        else if (name == u"span" && !m_spans.empty())
            m_spans.pop_back();
        else if (name == u"list" && !m_lists.empty())
            m_lists.pop_back();
    }

    // Reads a style's direct children only, skipping each after taking its attributes.
    // readNextStartElement stops at the style's own end tag, so endElement never sees it.
    void readStyle(bool isDefault)
    {
        const QXmlStreamAttributes attributes = m_xml.attributes();
        const QString family = attribute(attributes, kStyleNamespace, u"family").toString();
        const QString name = attribute(attributes, kStyleNamespace, u"name").toString();
        Style style;
        style.parent = attribute(attributes, kStyleNamespace, u"parent-style-name").toString();
        while (m_xml.readNextStartElement()) {
            if (m_xml.namespaceUri() == kStyleNamespace && m_xml.name() == u"text-properties")
                style.text = readTextProperties(m_xml.attributes());
            else if (m_xml.namespaceUri() == kStyleNamespace && m_xml.name() == u"paragraph-properties")
                style.paragraph = readParagraphProperties(m_xml.attributes());
            m_xml.skipCurrentElement();
        }
        m_styles.addStyle(isDefault, family, name, std::move(style));
    }

    // The indents of each level of a list style, where the label is aligned by margins.
    void readListStyle()
    {
        const QString name = attribute(m_xml.attributes(), kStyleNamespace, u"name").toString();
        while (m_xml.readNextStartElement()) {
            bool ok = false;
            const int level = attribute(m_xml.attributes(), kTextNamespace, u"level").toInt(&ok);
            while (m_xml.readNextStartElement()) {
                if (m_xml.namespaceUri() == kStyleNamespace && m_xml.name() == u"list-level-properties") {
                    while (m_xml.readNextStartElement()) {
                        if (ok && m_xml.namespaceUri() == kStyleNamespace &&
                            m_xml.name() == u"list-level-label-alignment")
                            m_styles.addListLevel(name, level, readParagraphProperties(m_xml.attributes()));
                        m_xml.skipCurrentElement();
                    }
                } else {
                    m_xml.skipCurrentElement();
                }
            }
        }
    }

    // All unset outside any paragraph.
    TextProperties currentParagraphRun() const
    {
        return m_paragraphs.empty() ? TextProperties() : m_paragraphs.back().paragraphRun;
    }

    // List indents for the current nesting depth come first (depth 1 for the outermost list), and
    // the paragraph style overrides them.
    void startParagraph(const QString &styleName)
    {
        OpenParagraph paragraph;
        ParagraphProperties properties;
        if (!m_lists.empty())
            properties = m_styles.listLevel(m_lists.back(), int(m_lists.size()));
        properties.overlay(m_styles.paragraph(styleName));
        if (properties.left)
            paragraph.format.setLeftMargin(*properties.left);
        if (properties.right)
            paragraph.format.setRightMargin(*properties.right);
        if (properties.textIndent)
            paragraph.format.setTextIndent(*properties.textIndent);
        paragraph.paragraphRun = m_styles.paragraphText(styleName);
        m_paragraphs.push_back(std::move(paragraph));
        // Records how many spans are open, so spans opened inside this paragraph can be dropped
        // when it ends.
        m_spanDepths.push_back(m_spans.size());
    }

    void endParagraph()
    {
        if (m_paragraphs.empty())
            return;
        OpenParagraph paragraph = std::move(m_paragraphs.back());
        m_paragraphs.pop_back();
        // Drops spans opened inside this paragraph even when their end tags were never reached;
        // min guards against a stack already shorter.
        m_spans.resize(std::min(m_spans.size(), m_spanDepths.back()));
        m_spanDepths.pop_back();

        // The paragraph comes first, followed by the paragraphs anchored in it, in order.
        std::list<std::pair<QSMAttributedString, QTextBlockFormat>> finished;
        finished.emplace_back(std::move(paragraph.text), paragraph.format);
        finished.splice(finished.end(), paragraph.anchored);
        // Inside another paragraph, a note or text box moves with its own anchored paragraphs into
        // the host's list. With paragraph A holding note N, the output is A, then N.
        if (!m_paragraphs.empty()) {
            m_paragraphs.back().anchored.splice(m_paragraphs.back().anchored.end(), finished);
            return;
        }
        for (auto &[text, format] : finished) {
            // A newline goes between top-level paragraphs, none before the first; an empty
            // paragraph still yields an empty line.
            if (m_paragraphCount++ > 0)
                m_result.append(QStringLiteral("\n"));
            // The block format is set at the offset where this paragraph's text begins.
            m_result.setParagraphFormat(m_result.length(), format);
            m_result.append(text);
        }
    }

    // The properties of the innermost span, or of the paragraph, are turned into a format once;
    // runs with equal properties reuse the cached one.
    QTextCharFormat runFormat()
    {
        const TextProperties run = m_spans.empty() ? currentParagraphRun() : m_spans.back();
        if (!m_cachedFormat || m_cachedRun != run) {
            m_cachedRun = run;
            m_cachedFormat = m_styles.charFormat(run);
        }
        return *m_cachedFormat;
    }

    // Character data: each run of spaces, tabs and line ends is one space, none at the start of a
    // paragraph, and the last is only written once something follows it.
    void characters(QStringView text)
    {
        OpenParagraph &paragraph = m_paragraphs.back();
        QString collapsed;
        collapsed.reserve(text.size());
        for (const QChar c : text) {
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
                if (!paragraph.text.isEmpty() || !collapsed.isEmpty())
                    paragraph.pendingSpace = true;
                continue;
            }
            if (paragraph.pendingSpace) {
                collapsed.append(u' ');
                paragraph.pendingSpace = false;
            }
            collapsed.append(c);
        }
        if (!collapsed.isEmpty())
            paragraph.text.append(collapsed, runFormat());
    }

    // Spaces, tabs and line separators from elements are written as they are, not collapsed. A
    // space pending from earlier text goes first, and outside a paragraph nothing is written.
    void appendLiteral(const QString &text)
    {
        if (m_paragraphs.empty())
            return;
        OpenParagraph &paragraph = m_paragraphs.back();
        QString literal = text;
        if (paragraph.pendingSpace) {
            literal.prepend(u' ');
            paragraph.pendingSpace = false;
        }
        paragraph.text.append(literal, runFormat());
    }

    QXmlStreamReader m_xml;
    StyleSheet &m_styles;
    QSMAttributedString m_result;
    // Counts the paragraphs written to m_result, to place the separating newlines.
    qint64 m_paragraphCount = 0;
    // Set between the start and end of office:body; office:text only counts as the body while it
    // is set.
    bool m_inOfficeBody = false;
    bool m_inBody = false;
    bool m_sawBody = false;
    // Stack of open paragraphs; more than one when a note or text box paragraph opens inside
    // another.
    std::vector<OpenParagraph> m_paragraphs;
    // For each open paragraph, the size of m_spans when it started.
    std::vector<std::size_t> m_spanDepths;
    std::vector<TextProperties> m_spans;
    // Stack of list style names, one per open text:list.
    std::vector<QString> m_lists;
    TextProperties m_cachedRun;
    std::optional<QTextCharFormat> m_cachedFormat;
};

// The prefix also matches template, master and web variants of a text document; trimming allows a
// trailing line end.
bool isTextDocumentType(QByteArrayView mimetype)
{
    // Text documents, their templates, master documents and web pages kept as text documents.
    return mimetype.trimmed().startsWith("application/vnd.oasis.opendocument.text");
}

// The checks run in order: encryption, mimetype, then content.xml. Styles are read before the
// content, so the content's automatic styles can build on them.
std::optional<QSMAttributedString> readPackage(const QSMDocxPackage &package, QString *error)
{
    const auto manifest = package.readPart(QStringLiteral("META-INF/manifest.xml"),
                                           QSMDocxPackage::kMaximumAuxiliaryPartSize, nullptr);
    // The manifest is searched as raw bytes, and a missing or unreadable manifest skips the check.
    if (manifest && manifest->contains("encryption-data")) {
        setError(error, QStringLiteral("The document is protected by a password."));
        return std::nullopt;
    }
    // A missing mimetype part skips the check; a wrong one is reported with at most its first 100
    // bytes.
    const auto mimetype = package.readPart(QStringLiteral("mimetype"), 256, nullptr);
    if (mimetype && !isTextDocumentType(*mimetype)) {
        setError(error,
                 kNotAPackage.arg(QStringLiteral("it holds %1").arg(QString::fromUtf8(mimetype->left(100)))));
        return std::nullopt;
    }
    if (!package.contains(QStringLiteral("content.xml"))) {
        setError(error, kNotAPackage.arg(QStringLiteral("it has no content.xml")));
        return std::nullopt;
    }
    StyleSheet styles;
    if (const auto bytes = package.readPart(QStringLiteral("styles.xml"),
                                            QSMDocxPackage::kMaximumAuxiliaryPartSize, nullptr)) {
        // The document is still read when its styles are damaged; its text is set in the default font.
        StyleSheet stylesOnly;
        if (PartReader(*bytes, stylesOnly).read(nullptr))
            styles = std::move(stylesOnly);
    }
    // Here error is passed on, so the reason a content part cannot be read reaches the caller.
    const auto content =
        package.readPart(QStringLiteral("content.xml"), QSMDocxPackage::kMaximumMainDocumentSize, error);
    if (!content)
        return std::nullopt;
    // The same sheet is used, so content.xml's styles are added to those from styles.xml, or
    // replace them.
    PartReader reader(*content, styles);
    if (!reader.read(error))
        return std::nullopt;
    return reader.takeResult();
}

} // namespace

// Any failure to open the package is reported with the same fixed message.
std::optional<QSMAttributedString> QSMOpenDocumentTextReader::attributedStringFromOdtFile(const QString &path,
                                                                                          QString *error)
{
    QString reason;
    const auto package = QSMDocxPackage::openFile(path, &reason);
    if (!package) {
        setError(error, kNotAPackage.arg(QStringLiteral("it is not a readable package")));
        return std::nullopt;
    }
    return readPackage(*package, error);
}

std::optional<QSMAttributedString>
QSMOpenDocumentTextReader::attributedStringFromOdtData(const QByteArray &data, QString *error)
{
    QString reason;
    const auto package = QSMDocxPackage::openData(data, &reason);
    if (!package) {
        setError(error, kNotAPackage.arg(QStringLiteral("it is not a readable package")));
        return std::nullopt;
    }
    return readPackage(*package, error);
}

// Styles and body share one part and one pass, and styles are looked up when a paragraph or span
// starts, so a style only applies when it was read before the paragraph or span that uses it.
std::optional<QSMAttributedString>
QSMOpenDocumentTextReader::attributedStringFromFlatXml(const QByteArray &xml, QString *error)
{
    StyleSheet styles;
    PartReader reader(xml, styles);
    if (!reader.read(error))
        return std::nullopt;
    // Well-formed XML without an office:text body is not a text document.
    if (!reader.hasBody()) {
        setError(error, kNotAPackage.arg(QStringLiteral("it has no text body")));
        return std::nullopt;
    }
    return reader.takeResult();
}

// A cheap sniff of the first 16384 bytes without parsing: the root element with the office prefix
// as written, the office namespace, and the text document mimetype must all appear.
bool QSMOpenDocumentTextReader::looksLikeFlatXml(QByteArrayView bytes)
{
    const QByteArrayView head = bytes.first(std::min<qsizetype>(bytes.size(), 16384));
    return head.contains("<office:document") &&
           head.contains("urn:oasis:names:tc:opendocument:xmlns:office:1.0") &&
           head.contains("application/vnd.oasis.opendocument.text");
}
