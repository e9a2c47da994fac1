#include "QSMDocxTextReader.h"

#include "QSMDocXUnzipper.h"
#include "QSMDocxParagraphScanner.h"
#include "QSMZipArchive.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>
#include <QtConcurrent>

#include <algorithm>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Package access

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

bool looksLikeCompoundFile(const QByteArray &head)
{
    static const QByteArray compoundFileSignature = QByteArray::fromHex("d0cf11e0a1b11ae1");
    return head.startsWith(compoundFileSignature);
}

const QString notAPackageMessage = QStringLiteral("The file is not a DOCX package (%1).");

// The archive could not be opened: it is no package, or packages cannot be read at all.
QString notAPackageOrNoSupport(const QString &reason)
{
    QString missing;
    return QSMZipArchive::isAvailable(&missing) ? notAPackageMessage.arg(reason) : missing;
}

const QString encryptedMessage =
    QStringLiteral("The file is an encrypted DOCX package or a document in the older Word format.");

// Joins a relationship target to the folder of its source part; rejects names that leave the
// package root.
std::optional<QString> resolvePartName(const QString &sourceFolder, const QString &target)
{
    QStringList segments;
    const bool absolute = target.startsWith(u'/');
    if (!absolute && !sourceFolder.isEmpty())
        segments = sourceFolder.split(u'/', Qt::SkipEmptyParts);
    for (const QString &segment : target.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u".")
            continue;
        if (segment == u"..") {
            if (segments.isEmpty())
                return std::nullopt;
            segments.removeLast();
            continue;
        }
        segments.append(segment);
    }
    if (segments.isEmpty())
        return std::nullopt;
    return segments.join(u'/');
}

QString folderOf(const QString &partName)
{
    const qsizetype slash = partName.lastIndexOf(u'/');
    return slash < 0 ? QString() : partName.left(slash);
}

QString relationshipsPartName(const QString &sourcePartName)
{
    if (sourcePartName.isEmpty())
        return QStringLiteral("_rels/.rels");
    const QString folder = folderOf(sourcePartName);
    const QString name = sourcePartName.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + name +
           QStringLiteral(".rels");
}

} // namespace

QSMDocxPackage::QSMDocxPackage(std::shared_ptr<const QSMZipArchive> archive) : m_archive(std::move(archive))
{
}

std::optional<QSMDocxPackage> QSMDocxPackage::openFile(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        setError(error, QStringLiteral("The file does not exist."));
        return std::nullopt;
    }
    if (info.isDir()) {
        setError(error, notAPackageMessage.arg(QStringLiteral("it is a folder")));
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("The file could not be opened: %1").arg(file.errorString()));
        return std::nullopt;
    }
    if (file.size() == 0) {
        setError(error, notAPackageMessage.arg(QStringLiteral("it is empty")));
        return std::nullopt;
    }
    if (looksLikeCompoundFile(file.read(8))) {
        setError(error, encryptedMessage);
        return std::nullopt;
    }
    file.close();

    QString reason;
    std::shared_ptr<const QSMZipArchive> archive = QSMZipArchive::openFile(path, &reason);
    if (!archive) {
        setError(error, notAPackageOrNoSupport(reason));
        return std::nullopt;
    }
    return QSMDocxPackage(std::move(archive));
}

std::optional<QSMDocxPackage> QSMDocxPackage::openData(const QByteArray &data, QString *error)
{
    if (data.isEmpty()) {
        setError(error, notAPackageMessage.arg(QStringLiteral("it is empty")));
        return std::nullopt;
    }
    if (looksLikeCompoundFile(data)) {
        setError(error, encryptedMessage);
        return std::nullopt;
    }
    QString reason;
    std::shared_ptr<const QSMZipArchive> archive = QSMZipArchive::openData(data, &reason);
    if (!archive) {
        setError(error, notAPackageOrNoSupport(reason));
        return std::nullopt;
    }
    return QSMDocxPackage(std::move(archive));
}

bool QSMDocxPackage::contains(const QString &partName) const
{
    return m_archive->indexOf(partName, Qt::CaseInsensitive) >= 0;
}

QSMDocxPartDevice::QSMDocxPartDevice(std::unique_ptr<QSMZipEntry> entry, QString partName, qint64 maximumSize)
    : m_entry(std::move(entry)), m_partName(std::move(partName)), m_maximumSize(maximumSize)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

QSMDocxPartDevice::~QSMDocxPartDevice() = default;

qint64 QSMDocxPartDevice::readData(char *data, qint64 maximumSize)
{
    // A failed read ends the part: readers see its end and ask failure() why.
    if (!m_failure.isEmpty())
        return 0;
    const qint64 count = m_entry->read(data, maximumSize);
    if (count < 0) {
        m_failure = QStringLiteral("The part %1 is damaged: %2").arg(m_partName, m_entry->errorString());
        return 0;
    }
    m_read += count;
    if (m_read > m_maximumSize) {
        m_failure =
            QStringLiteral("The part %1 is larger than %2 MB.").arg(m_partName).arg(m_maximumSize >> 20);
        return 0;
    }
    return count;
}

std::unique_ptr<QSMDocxPartDevice> QSMDocxPackage::openPart(const QString &partName, qint64 maximumSize,
                                                            QString *error) const
{
    const qint64 index = m_archive->indexOf(partName, Qt::CaseInsensitive);
    if (index < 0) {
        setError(error, QStringLiteral("The package has no part %1.").arg(partName));
        return nullptr;
    }
    bool readable = false;
    const std::optional<quint64> size = m_archive->declaredSize(index, &readable);
    if (!readable) {
        setError(error, QStringLiteral("The part %1 is damaged.").arg(partName));
        return nullptr;
    }
    if (size && *size > quint64(maximumSize)) {
        setError(error,
                 QStringLiteral("The part %1 is larger than %2 MB.").arg(partName).arg(maximumSize >> 20));
        return nullptr;
    }
    QString reason;
    std::unique_ptr<QSMZipEntry> entry = m_archive->openEntry(index, &reason);
    if (!entry) {
        setError(error, QStringLiteral("The part %1 cannot be read: %2").arg(partName, reason));
        return nullptr;
    }
    return std::unique_ptr<QSMDocxPartDevice>(new QSMDocxPartDevice(std::move(entry), partName, maximumSize));
}

bool QSMDocxPackage::copyPart(const QString &partName, qint64 maximumSize, QIODevice &destination,
                              QString *error) const
{
    const std::unique_ptr<QSMDocxPartDevice> part = openPart(partName, maximumSize, error);
    if (!part)
        return false;
    constexpr qint64 chunkSize = 64 * 1024;
    std::unique_ptr<char[]> chunk(new char[chunkSize]);
    for (;;) {
        const qint64 count = part->read(chunk.get(), chunkSize);
        if (count <= 0)
            break;
        if (destination.write(chunk.get(), count) != count) {
            setError(error, QStringLiteral("The part %1 could not be written: %2")
                                .arg(partName, destination.errorString()));
            return false;
        }
    }
    if (!part->failure().isEmpty()) {
        setError(error, part->failure());
        return false;
    }
    return true;
}

std::optional<QByteArray> QSMDocxPackage::readPart(const QString &partName, qint64 maximumSize,
                                                   QString *error) const
{
    // Grows with what comes out, never with what the archive's headers claim.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!copyPart(partName, maximumSize, buffer, error))
        return std::nullopt;
    return bytes;
}

std::optional<QString> QSMDocxPackage::relatedPartName(const QString &sourcePartName,
                                                       QStringView relationshipType) const
{
    const auto rels = readPart(relationshipsPartName(sourcePartName), kMaximumAuxiliaryPartSize, nullptr);
    if (!rels)
        return std::nullopt;
    QXmlStreamReader xml(*rels);
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD)
            return std::nullopt;
        if (token != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const QStringView type = attributes.value(QLatin1StringView("Type"));
        if (!type.endsWith(relationshipType) || !type.chopped(relationshipType.size()).endsWith(u'/'))
            continue;
        if (attributes.value(QLatin1StringView("TargetMode")) == u"External")
            continue;
        return resolvePartName(folderOf(sourcePartName),
                               attributes.value(QLatin1StringView("Target")).toString());
    }
    return std::nullopt;
}

QString QSMDocxPackage::mainDocumentPartName() const
{
    if (const auto name = relatedPartName(QString(), u"officeDocument"); name && contains(*name))
        return *name;
    return QStringLiteral("word/document.xml");
}

// ---------------------------------------------------------------------------------------------
// Document reading

namespace {

constexpr QStringView kMainNamespace = u"http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr QStringView kStrictMainNamespace = u"http://purl.oclc.org/ooxml/wordprocessingml/main";
constexpr QStringView kMarkupCompatibilityNamespace =
    u"http://schemas.openxmlformats.org/markup-compatibility/2006";

// Word's own limits: font sizes up to 1638 pt, indents within 22 inches.
constexpr int kMaximumHalfPoints = 3276;
constexpr double kMaximumIndentTwips = 31680.0;

bool isMainNamespace(QStringView uri)
{
    return uri == kMainNamespace || uri == kStrictMainNamespace;
}

struct RunProperties
{
    std::optional<QString> font;
    std::optional<double> pointSize;
    std::optional<bool> bold;
    std::optional<bool> italic;

    void overlay(const RunProperties &other)
    {
        if (other.font)
            font = other.font;
        if (other.pointSize)
            pointSize = other.pointSize;
        if (other.bold)
            bold = other.bold;
        if (other.italic)
            italic = other.italic;
    }
    friend bool operator==(const RunProperties &, const RunProperties &) = default;
};

// A set value and an unset one hash apart: 0 for unset, the value's hash plus one otherwise.
template <typename T> size_t hashOfOptional(const std::optional<T> &value)
{
    return value ? qHash(*value) + 1 : 0;
}

size_t qHash(const RunProperties &properties, size_t seed = 0)
{
    return qHashMulti(seed, hashOfOptional(properties.font), hashOfOptional(properties.pointSize),
                      hashOfOptional(properties.bold), hashOfOptional(properties.italic));
}

struct ParagraphProperties
{
    std::optional<double> left;
    std::optional<double> right;
    std::optional<double> firstLine;
    std::optional<double> hanging;

    void overlay(const ParagraphProperties &other)
    {
        if (other.left)
            left = other.left;
        if (other.right)
            right = other.right;
        if (other.firstLine || other.hanging) {
            firstLine = other.firstLine;
            hanging = other.hanging;
        }
    }
    friend bool operator==(const ParagraphProperties &, const ParagraphProperties &) = default;
};

size_t qHash(const ParagraphProperties &properties, size_t seed = 0)
{
    return qHashMulti(seed, hashOfOptional(properties.left), hashOfOptional(properties.right),
                      hashOfOptional(properties.firstLine), hashOfOptional(properties.hanging));
}

struct Style
{
    QString basedOn;
    RunProperties run;
    ParagraphProperties paragraph;
};

// Reads the children of the element the reader stands on, up to its end element. `visit` is called
// for each direct child start element and must consume it (read it to its end or skip it).
template <typename Visit> void forEachChild(QXmlStreamReader &xml, Visit &&visit)
{
    while (xml.readNextStartElement())
        visit();
}

// The value of the attribute with this namespace and local name; null when there is none. Unlike
// QXmlStreamAttributes::value(), it needs no strings made for the names.
QStringView attributeValue(const QXmlStreamAttributes &attributes, QStringView ns, QStringView name)
{
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.name() == name && attribute.namespaceUri() == ns)
            return attribute.value();
    }
    return {};
}

std::optional<bool> toggleValue(const QXmlStreamReader &xml, QStringView ns)
{
    const QStringView value = attributeValue(xml.attributes(), ns, u"val");
    if (value.isNull())
        return true;
    return !(value == u"false" || value == u"0" || value == u"off");
}

std::optional<double> twipsAttribute(const QXmlStreamAttributes &attributes, QStringView ns, QStringView name)
{
    const QStringView value = attributeValue(attributes, ns, name);
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const double twips = value.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return std::clamp(twips, -kMaximumIndentTwips, kMaximumIndentTwips) / 20.0;
}

RunProperties readRunProperties(QXmlStreamReader &xml, QString *characterStyle = nullptr)
{
    RunProperties properties;
    forEachChild(xml, [&] {
        const QStringView ns = xml.namespaceUri();
        const QStringView name = xml.name();
        if (!isMainNamespace(ns)) {
            xml.skipCurrentElement();
            return;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        if (name == u"rFonts") {
            QStringView family = attributeValue(attributes, ns, u"ascii");
            if (family.isEmpty())
                family = attributeValue(attributes, ns, u"hAnsi");
            if (!family.isEmpty())
                properties.font = family.left(256).toString();
        } else if (name == u"sz") {
            bool ok = false;
            const int halfPoints = attributeValue(attributes, ns, u"val").toInt(&ok);
            if (ok && halfPoints > 0)
                properties.pointSize = std::min(halfPoints, kMaximumHalfPoints) / 2.0;
        } else if (name == u"b") {
            properties.bold = toggleValue(xml, ns);
        } else if (name == u"i") {
            properties.italic = toggleValue(xml, ns);
        } else if (name == u"rStyle" && characterStyle) {
            *characterStyle = attributeValue(attributes, ns, u"val").toString();
        }
        xml.skipCurrentElement();
    });
    return properties;
}

ParagraphProperties readIndentation(const QXmlStreamReader &xml, QStringView ns)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    ParagraphProperties properties;
    properties.left = twipsAttribute(attributes, ns, u"start");
    if (!properties.left)
        properties.left = twipsAttribute(attributes, ns, u"left");
    properties.right = twipsAttribute(attributes, ns, u"end");
    if (!properties.right)
        properties.right = twipsAttribute(attributes, ns, u"right");
    properties.hanging = twipsAttribute(attributes, ns, u"hanging");
    if (!properties.hanging)
        properties.firstLine = twipsAttribute(attributes, ns, u"firstLine");
    return properties;
}

// The "w:ind" children of a paragraph's "w:pPr" as the indented-paragraph rule sees them: by
// qualified names, the first one deciding.
struct IndentationMarkup
{
    bool present = false;
    bool startOrLeft = false;
    bool firstLine = false;
    bool hanging = false;
    // The "w:pPr" element with its "w:ind" children, written out for the debug log only.
    QString xml;

    bool indents() const { return present && (startOrLeft || (firstLine && !hanging)); }
    bool indentsByFirstLineOnly() const { return present && !startOrLeft && firstLine && !hanging; }
};

QString startTag(const QXmlStreamReader &xml, bool empty)
{
    QString tag = u'<' + xml.qualifiedName().toString();
    for (const QXmlStreamAttribute &attribute : xml.attributes())
        tag += QStringLiteral(" %1=\"%2\"")
                   .arg(attribute.qualifiedName().toString(), attribute.value().toString().toHtmlEscaped());
    return tag + (empty ? QStringLiteral("/>") : QStringLiteral(">"));
}

void noteIndentation(const QXmlStreamReader &xml, IndentationMarkup &markup, bool keepXml)
{
    if (xml.qualifiedName() != u"w:ind")
        return;
    if (keepXml)
        markup.xml += startTag(xml, true);
    if (markup.present)
        return;
    markup.present = true;
    const QXmlStreamAttributes attributes = xml.attributes();
    const auto has = [&attributes](QStringView name) {
        return std::any_of(attributes.cbegin(), attributes.cend(),
                           [name](const QXmlStreamAttribute &a) { return a.qualifiedName() == name; });
    };
    markup.startOrLeft = has(u"w:start") || has(u"w:left");
    markup.firstLine = has(u"w:firstLine");
    markup.hanging = has(u"w:hanging");
}

// `dropCap` is set when the paragraph is the dropped capital letter of the next one. With
// `indentation`, the "w:ind" children are noted for the indented-paragraph rule.
ParagraphProperties readParagraphProperties(QXmlStreamReader &xml, QString *paragraphStyle = nullptr,
                                            bool *dropCap = nullptr, IndentationMarkup *indentation = nullptr,
                                            bool keepXml = false)
{
    ParagraphProperties properties;
    if (indentation && keepXml)
        indentation->xml = startTag(xml, false);
    forEachChild(xml, [&] {
        if (indentation)
            noteIndentation(xml, *indentation, keepXml);
        const QStringView ns = xml.namespaceUri();
        if (isMainNamespace(ns)) {
            if (xml.name() == u"ind") {
                properties = readIndentation(xml, ns);
            } else if (xml.name() == u"pStyle" && paragraphStyle) {
                *paragraphStyle = attributeValue(xml.attributes(), ns, u"val").toString();
            } else if (xml.name() == u"framePr" && dropCap) {
                const QStringView type = attributeValue(xml.attributes(), ns, u"dropCap");
                *dropCap = type == u"drop" || type == u"margin";
            }
        }
        xml.skipCurrentElement();
    });
    if (indentation && keepXml)
        indentation->xml += QStringLiteral("</w:pPr>");
    return properties;
}

// Document defaults and paragraph and character styles of the styles part.
class StyleSheet
{
public:
    void read(const QByteArray &bytes)
    {
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::DTD)
                xml.raiseError(QStringLiteral("document type declarations are not allowed"));
            if (token != QXmlStreamReader::StartElement || !isMainNamespace(xml.namespaceUri()))
                continue;
            if (xml.name() == u"rPrDefault" || xml.name() == u"pPrDefault")
                readDefaults(xml);
            else if (xml.name() == u"style")
                readStyle(xml);
        }
        if (xml.hasError())
            *this = StyleSheet();
    }

    RunProperties runPropertiesFor(const QString &paragraphStyle, const QString &characterStyle) const
    {
        RunProperties properties = m_defaultRun;
        for (const Style *style : chain(paragraphStyle.isEmpty() ? m_defaultParagraphStyle : paragraphStyle))
            properties.overlay(style->run);
        for (const Style *style : chain(characterStyle))
            properties.overlay(style->run);
        return properties;
    }

    ParagraphProperties paragraphPropertiesFor(const QString &paragraphStyle) const
    {
        ParagraphProperties properties = m_defaultParagraph;
        for (const Style *style : chain(paragraphStyle.isEmpty() ? m_defaultParagraphStyle : paragraphStyle))
            properties.overlay(style->paragraph);
        return properties;
    }

private:
    void readDefaults(QXmlStreamReader &xml)
    {
        forEachChild(xml, [&] {
            if (isMainNamespace(xml.namespaceUri()) && xml.name() == u"rPr")
                m_defaultRun = readRunProperties(xml);
            else if (isMainNamespace(xml.namespaceUri()) && xml.name() == u"pPr")
                m_defaultParagraph = readParagraphProperties(xml);
            else
                xml.skipCurrentElement();
        });
    }

    void readStyle(QXmlStreamReader &xml)
    {
        const QString ns = xml.namespaceUri().toString();
        const QXmlStreamAttributes attributes = xml.attributes();
        const QString type = attributes.value(ns, QStringLiteral("type")).toString();
        const QString identifier = attributes.value(ns, QStringLiteral("styleId")).toString();
        const QStringView defaultValue = attributes.value(ns, QStringLiteral("default"));
        const bool isDefault = defaultValue == u"1" || defaultValue == u"true" || defaultValue == u"on";
        Style style;
        forEachChild(xml, [&] {
            if (!isMainNamespace(xml.namespaceUri())) {
                xml.skipCurrentElement();
            } else if (xml.name() == u"basedOn") {
                style.basedOn = xml.attributes().value(ns, QStringLiteral("val")).toString();
                xml.skipCurrentElement();
            } else if (xml.name() == u"rPr") {
                style.run = readRunProperties(xml);
            } else if (xml.name() == u"pPr") {
                style.paragraph = readParagraphProperties(xml);
            } else {
                xml.skipCurrentElement();
            }
        });
        if (type != u"paragraph" && type != u"character")
            return;
        if (type == u"paragraph" && isDefault && m_defaultParagraphStyle.isEmpty())
            m_defaultParagraphStyle = identifier;
        m_styles.insert(identifier, style);
    }

    // The style and its ancestors, the most general first; stops at cycles and unknown names.
    std::vector<const Style *> chain(const QString &identifier) const
    {
        constexpr std::size_t maximumDepth = 32;
        std::vector<const Style *> styles;
        QString current = identifier;
        while (!current.isEmpty() && styles.size() < maximumDepth) {
            const auto it = m_styles.constFind(current);
            if (it == m_styles.cend() || std::find(styles.cbegin(), styles.cend(), &*it) != styles.cend())
                break;
            styles.push_back(&*it);
            current = it->basedOn;
        }
        std::reverse(styles.begin(), styles.end());
        return styles;
    }

    QHash<QString, Style> m_styles;
    RunProperties m_defaultRun;
    ParagraphProperties m_defaultParagraph;
    QString m_defaultParagraphStyle;
};

QTextBlockFormat blockFormat(const ParagraphProperties &properties)
{
    QTextBlockFormat format;
    if (properties.left)
        format.setLeftMargin(*properties.left);
    if (properties.right)
        format.setRightMargin(*properties.right);
    if (properties.firstLine)
        format.setTextIndent(*properties.firstLine);
    else if (properties.hanging)
        format.setTextIndent(-*properties.hanging);
    return format;
}

QTextCharFormat charFormat(const RunProperties &properties)
{
    QTextCharFormat format;
    if (properties.font)
        format.setFontFamilies(QStringList{*properties.font});
    if (properties.pointSize)
        format.setFontPointSize(*properties.pointSize);
    if (properties.bold)
        format.setFontWeight(*properties.bold ? QFont::Bold : QFont::Normal);
    if (properties.italic)
        format.setFontItalic(*properties.italic);
    return format;
}

// One format value per distinct run style and paragraph layout: formats are implicitly shared, so
// that every run of a style refers to the same format data, and equal formats compare at once.
class SharedFormats
{
public:
    const QTextCharFormat &charFormat(const RunProperties &properties)
    {
        return formatFor(m_charFormats, properties, &::charFormat);
    }
    const QTextBlockFormat &blockFormat(const ParagraphProperties &properties)
    {
        return formatFor(m_blockFormats, properties, &::blockFormat);
    }

private:
    // A document that sets a new style on nearly every run must not grow the tables without end.
    static constexpr qsizetype kMaximumFormats = 1024;

    template <typename Properties, typename Format>
    static const Format &formatFor(QHash<Properties, Format> &formats, const Properties &properties,
                                   Format (*make)(const Properties &))
    {
        if (const auto found = formats.constFind(properties); found != formats.cend())
            return *found;
        if (formats.size() >= kMaximumFormats)
            formats.clear();
        return *formats.insert(properties, make(properties));
    }

    QHash<RunProperties, QTextCharFormat> m_charFormats;
    QHash<ParagraphProperties, QTextBlockFormat> m_blockFormats;
};

// Walks the main document part once, without recursion, and collects the body text.
// The indented-paragraph and hard-line-break rules, fed with the elements of the main document
// part as they stream past. They look at fixed depths below the root (0): the first "w:body" (1),
// its "w:p" children (2), their "w:pPr" and "w:r" children (3) and the runs' "w:t" and "w:br" (4).
class StructureCounter
{
public:
    // With `deferredDebug`, debug messages are kept there instead of written.
    explicit StructureCounter(const QSMDocxTextReader::StructureRules &rules,
                              QStringList *deferredDebug = nullptr)
        : m_rules(rules), m_deferredDebug(deferredDebug)
    {
    }

    // An element that opens at this depth; says whether it is a paragraph's first "w:pPr", which
    // the caller reads with noteIndentation().
    bool startElement(QStringView qualifiedName, qsizetype depth)
    {
        switch (depth) {
        case 1:
            m_inBody = !m_bodySeen && qualifiedName == u"w:body";
            m_bodySeen = m_bodySeen || m_inBody;
            return false;
        case 2:
            m_inParagraph = m_inBody && qualifiedName == u"w:p";
            if (m_inParagraph) {
                m_hasProperties = false;
                m_runsHaveText = false;
                m_indentation = IndentationMarkup();
                m_runText.clear();
            }
            return false;
        case 3:
            m_inRun = m_inParagraph && qualifiedName == u"w:r";
            if (m_inParagraph && !m_hasProperties && qualifiedName == u"w:pPr") {
                m_hasProperties = true;
                return true;
            }
            return false;
        case 4:
            m_inRunText = m_inRun && qualifiedName == u"w:t";
            if (m_inRun && qualifiedName == u"w:br")
                ++m_hardLineBreaks;
            else if (m_inRunText)
                m_runsHaveText = true;
            return false;
        default:
            return false;
        }
    }

    // Character data at this depth; a run's "w:t" (at depth 4) holds the data at depth 5. Its text
    // comes here when the caller does not read the element itself.
    void characters(QStringView text, qsizetype depth)
    {
        if (m_inRunText && depth == 5)
            runText(text);
    }

    // The text of a run's "w:t" at depth 4.
    void runText(QStringView text)
    {
        if (m_inRun && m_rules.minimumSentences > 0 && (!m_hasProperties || m_indentation.indents()))
            m_runText += text;
    }

    IndentationMarkup &indentation() { return m_indentation; }

    void endElement(qsizetype depth)
    {
        if (depth == 3) {
            m_inRun = false;
        } else if (depth == 2 && m_inParagraph) {
            m_inParagraph = false;
            endParagraph();
        } else if (depth == 1) {
            m_inBody = false;
        }
    }

    quint64 indentedParagraphs() const { return m_indentedParagraphs; }
    quint64 hardLineBreaks() const { return m_hardLineBreaks; }

private:
    void endParagraph()
    {
        if (!m_hasProperties || !m_runsHaveText || !m_indentation.indents())
            return;
        if (m_rules.minimumSentences > 0) {
            const qint64 sentences = m_rules.countSentences ? m_rules.countSentences(m_runText) : 0;
            if (sentences < m_rules.minimumSentences) {
                if (qsmDocxLog().isDebugEnabled())
                    debug(QStringLiteral("Not counting paragraph. Min # of sentences required is %1 and "
                                         "sentence count in paragraph is %2")
                              .arg(m_rules.minimumSentences)
                              .arg(sentences));
                return;
            }
        }
        if (m_indentation.indentsByFirstLineOnly() && qsmDocxLog().isDebugEnabled())
            debug(QStringLiteral("First line: %1").arg(m_indentation.xml));
        ++m_indentedParagraphs;
    }

    void debug(const QString &message)
    {
        if (m_deferredDebug)
            m_deferredDebug->append(message);
        else
            qCDebug(qsmDocxLog, "%s", qUtf8Printable(message));
    }

    const QSMDocxTextReader::StructureRules &m_rules;
    QStringList *m_deferredDebug;
    bool m_bodySeen = false;
    bool m_inBody = false;
    bool m_inParagraph = false;
    bool m_inRun = false;
    // The last element opened at depth 4 is a run's "w:t".
    bool m_inRunText = false;
    bool m_hasProperties = false;
    bool m_runsHaveText = false;
    IndentationMarkup m_indentation;
    QString m_runText;
    quint64 m_indentedParagraphs = 0;
    quint64 m_hardLineBreaks = 0;
};

// The last footnote and endnote numbers given.
struct NoteNumbers
{
    qint64 footnotes = 0;
    qint64 endnotes = 0;
    bool any() const { return footnotes > 0 || endnotes > 0; }
};

class BodyReader
{
public:
    // Notes are numbered on from `notesBefore`, the numbers given in the text before the part read.
    // With `deferredDebug`, the rules' debug messages are kept there instead of written.
    BodyReader(QIODevice *device, const StyleSheet &styles, const QSMDocxTextReader::StructureRules &rules,
               const QSMDocxTextPieces &pieces, NoteNumbers notesBefore = {},
               QStringList *deferredDebug = nullptr)
        : m_xml(device), m_styles(styles), m_defaultParagraphRun(styles.runPropertiesFor({}, {})),
          m_defaultParagraph(styles.paragraphPropertiesFor({})), m_structure(rules, deferredDebug),
          m_pieces(pieces), m_notes(notesBefore)
    {
    }

    // What the text after the part read depends on, once read: whether the part ends inside a
    // field or with a dropped capital letter, and the notes numbered so far.
    bool endsInsideFieldOrDropCap() const { return !m_fields.empty() || m_dropCap; }
    NoteNumbers notes() const { return m_notes; }
    qint64 paragraphs() const { return m_paragraphs; }
    // The body is the root's child "w:body", and its first child a paragraph "w:p".
    bool bodyIsRootChild() const { return m_bodyIsRootChild; }
    bool bodyStartsWithParagraph() const { return m_bodyStartsWithParagraph; }

    std::optional<QSMDocxTextReader::Body> read(QString *error)
    {
        while (!m_xml.atEnd() && !m_bodyDone) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::DTD:
                m_xml.raiseError(QStringLiteral("document type declarations are not allowed"));
                break;
            case QXmlStreamReader::StartElement: {
                const qsizetype depth = m_depth;
                const bool firstProperties = m_structure.startElement(m_xml.qualifiedName(), depth);
                startElement(firstProperties, depth);
                // Elements read to their end inside startElement() do not stay open.
                if (m_xml.tokenType() == QXmlStreamReader::StartElement)
                    ++m_depth;
                break;
            }
            case QXmlStreamReader::EndElement:
                --m_depth;
                m_structure.endElement(m_depth);
                endElement();
                break;
            case QXmlStreamReader::Characters:
                m_structure.characters(m_xml.text(), m_depth);
                break;
            default:
                break;
            }
        }
        if (m_xml.hasError()) {
            setError(error, QStringLiteral("The document's text could not be read: %1 (line %2).")
                                .arg(m_xml.errorString())
                                .arg(m_xml.lineNumber()));
            return std::nullopt;
        }
        return QSMDocxTextReader::Body{std::move(m_result), m_structure.indentedParagraphs(),
                                       m_structure.hardLineBreaks()};
    }

private:
    bool visible() const { return m_instructionFields == 0; }

    // A paragraph style with its ancestors applied. Paragraphs mostly come in runs of one style,
    // so the last one is kept.
    struct ResolvedStyle
    {
        QString name;
        ParagraphProperties paragraph;
        RunProperties run;
    };
    const ResolvedStyle &resolvedStyle(const QString &name)
    {
        if (!m_lastStyle || m_lastStyle->name != name)
            m_lastStyle = ResolvedStyle{name, m_styles.paragraphPropertiesFor(name),
                                        m_styles.runPropertiesFor(name, {})};
        return *m_lastStyle;
    }

    void startElement(bool firstParagraphProperties, qsizetype depth)
    {
        const QStringView ns = m_xml.namespaceUri();
        const QStringView name = m_xml.name();
        if (m_inBody && !m_bodyChildSeen && depth == m_bodyDepth + 1) {
            m_bodyChildSeen = true;
            m_bodyStartsWithParagraph =
                isMainNamespace(ns) && name == u"p" && m_xml.qualifiedName() == u"w:p";
        }
        if (firstParagraphProperties && (!isMainNamespace(ns) || name != u"pPr" || !m_inBody)) {
            // Markup the text does not read, but the indentation rule does.
            forEachChild(m_xml, [&] {
                noteIndentation(m_xml, m_structure.indentation(), qsmDocxLog().isDebugEnabled());
                m_xml.skipCurrentElement();
            });
            return;
        }
        if (ns == kMarkupCompatibilityNamespace && name == u"Fallback") {
            m_xml.skipCurrentElement();
            return;
        }
        if (!isMainNamespace(ns))
            return;
        if (!m_inBody) {
            m_inBody = name == u"body";
            m_bodyDepth = depth;
            m_bodyIsRootChild = m_inBody && depth == 1 && m_xml.qualifiedName() == u"w:body";
            return;
        }
        if (name == u"p") {
            startParagraph();
        } else if (name == u"pPr") {
            const ParagraphProperties direct =
                readParagraphProperties(m_xml, &m_paragraphStyle, &m_dropCap,
                                        firstParagraphProperties ? &m_structure.indentation() : nullptr,
                                        firstParagraphProperties && qsmDocxLog().isDebugEnabled());
            const ResolvedStyle &style = resolvedStyle(m_paragraphStyle);
            ParagraphProperties properties = style.paragraph;
            properties.overlay(direct);
            m_paragraphRun = style.run;
            m_paragraphFormat = m_formats.blockFormat(properties);
            m_result.setParagraphFormat(m_paragraphStart, m_paragraphFormat);
        } else if (name == u"r") {
            m_run = m_paragraphRun;
        } else if (name == u"rPr") {
            QString characterStyle;
            const RunProperties direct = readRunProperties(m_xml, &characterStyle);
            m_run = characterStyle.isEmpty() ? m_paragraphRun
                                             : m_styles.runPropertiesFor(m_paragraphStyle, characterStyle);
            m_run.overlay(direct);
        } else if (name == u"t") {
            const bool preserveSpace =
                m_xml.attributes().value(QLatin1StringView("xml:space")) == u"preserve";
            QString text = m_xml.readElementText(QXmlStreamReader::SkipChildElements);
            if (depth == 4)
                m_structure.runText(text);
            if (visible())
                append(textContent(text, preserveSpace));
        } else if (name == u"tab" || name == u"ptab") {
            append(QStringLiteral("\t"));
        } else if (name == u"br") {
            const QStringView type = attributeValue(m_xml.attributes(), ns, u"type");
            if (type == u"page" || type == u"column")
                breakParagraph();
            else
                append(QStringLiteral("\u2028"));
        } else if (name == u"cr") {
            append(QStringLiteral("\u2028"));
        } else if (name == u"noBreakHyphen") {
            append(QStringLiteral("\u2011"));
        } else if (name == u"softHyphen") {
            append(QStringLiteral("\u00ad"));
        } else if (name == u"footnoteReference" || name == u"endnoteReference") {
            noteReference(name == u"footnoteReference",
                          attributeValue(m_xml.attributes(), ns, u"customMarkFollows"));
        } else if (name == u"sym") {
            appendSymbol(attributeValue(m_xml.attributes(), ns, u"char"));
        } else if (name == u"fldChar") {
            fieldCharacter(attributeValue(m_xml.attributes(), ns, u"fldCharType"));
        } else if (isSkipped(name)) {
            m_xml.skipCurrentElement();
        }
    }

    void endElement()
    {
        // The body ends with its own end tag, not with that of a "body" nested in it.
        if (m_inBody && m_depth == m_bodyDepth)
            m_bodyDone = true;
    }

    static bool isSkipped(QStringView name)
    {
        static const QStringList skipped = {
            QStringLiteral("del"),     QStringLiteral("moveFrom"),        QStringLiteral("instrText"),
            QStringLiteral("delText"), QStringLiteral("delInstrText"),    QStringLiteral("drawing"),
            QStringLiteral("pict"),    QStringLiteral("object"),          QStringLiteral("sectPr"),
            QStringLiteral("tblPr"),   QStringLiteral("tblGrid"),         QStringLiteral("trPr"),
            QStringLiteral("tcPr"),    QStringLiteral("sdtPr"),           QStringLiteral("sdtEndPr"),
            QStringLiteral("rt"),      QStringLiteral("commentReference")};
        return std::any_of(skipped.cbegin(), skipped.cend(), [name](const QString &s) { return name == s; });
    }

    // The text of a w:t element. Without xml:space="preserve", the whitespace at its ends is
    // markup, not text; line feeds inside it never start a paragraph.
    static QString textContent(QString text, bool preserveSpace)
    {
        if (!preserveSpace) {
            const auto isMarkupSpace = [](QChar c) {
                return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
            };
            qsizetype begin = 0;
            qsizetype end = text.size();
            while (begin < end && isMarkupSpace(text[begin]))
                ++begin;
            while (end > begin && isMarkupSpace(text[end - 1]))
                --end;
            text = text.mid(begin, end - begin);
        }
        return text.replace(u'\n', u' ').replace(u'\r', u' ');
    }

    // A dropped capital letter stands in a paragraph of its own, which joins the next one.
    void startParagraph()
    {
        const bool joinsPrevious = m_dropCap;
        m_dropCap = false;
        if (m_paragraphs > 0 && !joinsPrevious) {
            m_result.append(QStringLiteral("\n"));
            if (m_pieces.take && m_result.length() >= m_pieces.pieceLength)
                m_pieces.take(std::exchange(m_result, QSMAttributedString()));
        }
        ++m_paragraphs;
        m_pendingBreak = false;
        if (!joinsPrevious)
            m_paragraphStart = m_result.length();
        m_paragraphStyle.clear();
        m_paragraphRun = m_defaultParagraphRun;
        m_run = m_paragraphRun;
        m_paragraphFormat = m_formats.blockFormat(m_defaultParagraph);
        m_result.setParagraphFormat(m_paragraphStart, m_paragraphFormat);
    }

    // Page and column breaks end the paragraph when text comes before and after them in it; at
    // the start or the end of a paragraph they add nothing.
    void breakParagraph() { m_pendingBreak = visible() && m_result.length() > m_paragraphStart; }

    // Notes are numbered in document order: footnotes 1, 2, 3…, endnotes i, ii, iii…, unless the
    // reference is followed by a mark of its own.
    void noteReference(bool footnote, QStringView customMarkFollows)
    {
        if (customMarkFollows == u"1" || customMarkFollows == u"true" || customMarkFollows == u"on")
            return;
        append(footnote ? QString::number(++m_notes.footnotes) : lowerRoman(++m_notes.endnotes));
    }

    static QString lowerRoman(qint64 number)
    {
        static const std::pair<qint64, const char *> numerals[] = {
            {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
            {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
        if (number >= 4000)
            return QString::number(number);
        QString text;
        for (const auto &[value, numeral] : numerals) {
            for (; number >= value; number -= value)
                text += QLatin1StringView(numeral);
        }
        return text;
    }

    void appendSymbol(QStringView code)
    {
        bool ok = false;
        const uint value = code.toUInt(&ok, 16);
        if (!ok || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return;
        append(QStringView(QChar::fromUcs4(char32_t(value))).toString());
    }

    void fieldCharacter(QStringView type)
    {
        if (type == u"begin") {
            m_fields.push_back(true);
            ++m_instructionFields;
        } else if (type == u"separate" && !m_fields.empty() && m_fields.back()) {
            m_fields.back() = false;
            --m_instructionFields;
        } else if (type == u"end" && !m_fields.empty()) {
            if (m_fields.back())
                --m_instructionFields;
            m_fields.pop_back();
        }
    }

    void append(const QString &text)
    {
        if (!visible() || text.isEmpty())
            return;
        if (m_pendingBreak) {
            m_pendingBreak = false;
            m_result.append(QStringLiteral("\n"));
            m_paragraphStart = m_result.length();
            m_result.setParagraphFormat(m_paragraphStart, m_paragraphFormat);
        }
        m_result.append(text, m_formats.charFormat(m_run));
    }

    QXmlStreamReader m_xml;
    const StyleSheet &m_styles;
    const RunProperties m_defaultParagraphRun;
    const ParagraphProperties m_defaultParagraph;
    QSMAttributedString m_result;
    StructureCounter m_structure;
    const QSMDocxTextPieces &m_pieces;
    // Elements open around the reader's position; the root is at depth 0.
    qsizetype m_depth = 0;

    bool m_inBody = false;
    qsizetype m_bodyDepth = 0;
    bool m_bodyDone = false;
    qint64 m_paragraphs = 0;
    bool m_pendingBreak = false;
    bool m_dropCap = false;
    NoteNumbers m_notes;
    bool m_bodyIsRootChild = false;
    bool m_bodyChildSeen = false;
    bool m_bodyStartsWithParagraph = false;
    qsizetype m_paragraphStart = 0;
    QString m_paragraphStyle;
    QTextBlockFormat m_paragraphFormat;
    RunProperties m_paragraphRun;
    RunProperties m_run;
    SharedFormats m_formats;
    std::optional<ResolvedStyle> m_lastStyle;
    // Open fields, innermost last: true while their instructions are read, false in their result.
    std::vector<bool> m_fields;
    qint64 m_instructionFields = 0;
};

} // namespace

std::optional<QSMAttributedString> QSMDocxTextReader::attributedStringFromDocxFile(const QString &path,
                                                                                   QString *error)
{
    const auto package = QSMDocxPackage::openFile(path, error);
    return package ? attributedStringFromPackage(*package, error) : std::nullopt;
}

std::optional<QSMAttributedString> QSMDocxTextReader::attributedStringFromDocxData(const QByteArray &data,
                                                                                   QString *error)
{
    const auto package = QSMDocxPackage::openData(data, error);
    return package ? attributedStringFromPackage(*package, error) : std::nullopt;
}

std::optional<QSMAttributedString>
QSMDocxTextReader::attributedStringFromPackage(const QSMDocxPackage &package, QString *error)
{
    const QString mainPart = package.mainDocumentPartName();
    const auto document = package.openPart(mainPart, QSMDocxPackage::kMaximumMainDocumentSize, error);
    if (!document)
        return std::nullopt;
    auto body = bodyFromMainPart(*document, package, mainPart, StructureRules(), error);
    if (!body)
        return std::nullopt;
    return std::move(body->text);
}

namespace {

StyleSheet stylesOfMainPart(const QSMDocxPackage &package, const QString &mainPartName)
{
    StyleSheet styles;
    const QString folder = folderOf(mainPartName);
    const QString stylesPart =
        package.relatedPartName(mainPartName, u"styles")
            .value_or((folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("styles.xml"));
    if (const auto bytes = package.readPart(stylesPart, QSMDocxPackage::kMaximumAuxiliaryPartSize, nullptr))
        styles.read(*bytes);
    return styles;
}

// Why the device stopped giving bytes early, when it is a part that did; empty otherwise.
QString failureOf(QIODevice &device)
{
    const auto *part = dynamic_cast<QSMDocxPartDevice *>(&device);
    return part ? part->failure() : QString();
}

bool isOverSizeLimit(QIODevice &device)
{
    const auto *part = dynamic_cast<QSMDocxPartDevice *>(&device);
    return part && part->isOverSizeLimit();
}

std::optional<QSMDocxTextReader::Body> readBody(QIODevice &mainPart, const StyleSheet &styles,
                                                const QSMDocxTextReader::StructureRules &rules,
                                                QString *error, const QSMDocxTextPieces &pieces)
{
    auto body = BodyReader(&mainPart, styles, rules, pieces).read(error);
    // A part cut short by its limit or by damage reads as XML that ends too early; say why.
    if (const QString failure = failureOf(mainPart); !failure.isEmpty()) {
        setError(error, failure);
        return std::nullopt;
    }
    return body;
}

// Counts running on a pool, each owning its piece; they are waited for before the counts go, so
// that none outlives what it refers to.
class PendingCounts
{
public:
    PendingCounts() = default;
    PendingCounts(const PendingCounts &) = delete;
    PendingCounts &operator=(const PendingCounts &) = delete;
    ~PendingCounts() { waitForAll(); }

    template <typename Function> void start(QThreadPool *pool, Function &&function)
    {
        m_counts.append(QtConcurrent::run(pool, std::forward<Function>(function)));
    }
    void waitForAll()
    {
        for (QFuture<QSMTallierStats> &count : m_counts)
            count.waitForFinished();
    }
    QSMTallierStats sum()
    {
        QSMTallierStats total;
        for (QFuture<QSMTallierStats> &count : m_counts)
            total += count.result();
        return total;
    }

private:
    QList<QFuture<QSMTallierStats>> m_counts;
};

// One chunk of the main part read and its text counted.
struct ChunkReading
{
    bool wellFormed = false;
    // Read without error, with the shape of a chunk (see ChunkedBody::readChunk()).
    bool usable = false;
    bool first = false;
    bool last = false;
    bool endsInsideFieldOrDropCap = false;
    // The last note numbers given at its end, and whether it gave any.
    NoteNumbers notes;
    bool numbersNotes = false;
    QSMTallierStats figures;
    quint64 indentedParagraphs = 0;
    quint64 hardLineBreaks = 0;
    // Kept when the chunk numbers notes, to be read again once the numbers before it are known.
    QByteArray xml;
    // The debug messages of its paragraphs, written when the chunk is taken, in document order.
    QStringList debug;
};

// The main part read in chunks cut before the body's paragraphs, each chunk read on the pool with
// the part's head (the root's and the body's start tags, with their namespace declarations) in
// front of it and the body's and the root's end tags after it, and its text counted there. Each
// chunk is read as if the text before it ended outside fields, without a dropped capital and
// without notes; the chunks are then taken in order, and one read with notes before it is read
// again with their numbers. Where that cannot give what a reading whole gives (another encoding, a
// chunk that is not well-formed, a field or a dropped capital across a cut, a part that fails), the
// reading in chunks gives up and the part is read whole.
class ChunkedBody
{
public:
    ChunkedBody(const StyleSheet &styles, const QSMDocxTextReader::StructureRules &rules,
                const QSMDocxChunks &chunks)
        : m_styles(styles), m_rules(rules), m_chunks(chunks),
          m_maximumInFlight(2 * std::max(1, chunks.pool->maxThreadCount()))
    {
    }
    ChunkedBody(const ChunkedBody &) = delete;
    ChunkedBody &operator=(const ChunkedBody &) = delete;
    ~ChunkedBody()
    {
        for (QFuture<ChunkReading> &chunk : m_readings)
            chunk.waitForFinished();
    }

    // Nothing when the part is to be read whole instead.
    std::optional<QSMDocxTextReader::CountedBody> read(QIODevice &device)
    {
        QSMDocxParagraphScanner scanner;
        QByteArray pending;
        bool atEnd = false;
        for (bool scanning = true; scanning;) {
            switch (scanner.scan(pending)) {
            case QSMDocxParagraphScanner::Event::Unsupported:
                return std::nullopt;
            case QSMDocxParagraphScanner::Event::ParagraphStart:
                if (const qsizetype cut = scanner.paragraphStart(); cut >= m_chunks.chunkSize) {
                    start(scanner, QByteArrayView(pending).first(cut), false);
                    pending.remove(0, cut);
                    scanner.dropFront(cut);
                    if (!takeFinished(m_maximumInFlight))
                        return std::nullopt;
                }
                break;
            case QSMDocxParagraphScanner::Event::BodyEnd: {
                // What follows the body is not parsed, as in a reading whole. But a reading whole
                // decodes the bytes it reads ahead, and fails on those that are not UTF-8: where
                // that may be, the part is read whole.
                const qsizetype bodyEnd = scanner.position();
                while (!atEnd && pending.size() - bodyEnd < kDecodedAhead) {
                    if (!readBlock(device, pending, atEnd) || !failureOf(device).isEmpty())
                        return std::nullopt;
                }
                const qsizetype ahead = std::min(pending.size() - bodyEnd, kDecodedAhead);
                if (!QByteArrayView(pending).sliced(bodyEnd, ahead).isValidUtf8())
                    return std::nullopt;
                pending.truncate(bodyEnd);
                scanning = false;
                break;
            }
            case QSMDocxParagraphScanner::Event::NeedMore:
                if (atEnd) {
                    scanning = false;
                    break;
                }
                if (!readBlock(device, pending, atEnd))
                    return std::nullopt;
                if (const QString failure = failureOf(device); !failure.isEmpty()) {
                    // Damaged compressed data loses the bytes decoded in the read that meets it, so
                    // how far a damaged part gets depends on the sizes of the reads: a reading whole
                    // may meet an XML error first. Only a part over its limit fails here for good.
                    if (isOverSizeLimit(device) && failsAsWhole(scanner, pending))
                        m_failure = failure;
                    return std::nullopt;
                }
                break;
            }
        }
        if (m_readings.isEmpty())
            return lone(pending);
        start(scanner, pending, true);
        if (!takeFinished(0))
            return std::nullopt;
        return m_body;
    }

    // Pieces handed to the count so far.
    qsizetype piecesStarted() const { return m_started; }
    // Why the part cannot be read, when it failed as it fails read whole; empty otherwise.
    QString failure() const { return m_failure; }

private:
    // Bytes read in a step, and how far beyond the body's end a reading whole may have decoded.
    static constexpr qint64 kBlockSize = 64 * 1024;
    static constexpr qsizetype kDecodedAhead = 64 * 1024;

    // Appends the device's next bytes; false when it cannot be read.
    static bool readBlock(QIODevice &device, QByteArray &pending, bool &atEnd)
    {
        const qsizetype size = pending.size();
        pending.resize(size + kBlockSize);
        const qint64 count = device.read(pending.data() + size, kBlockSize);
        pending.resize(size + std::max<qint64>(count, 0));
        atEnd = count <= 0;
        return count >= 0;
    }

    // The part passed its size limit before its body ended. Read whole, it fails the same
    // way when the XML before the failure is well-formed, and reports the XML's error otherwise.
    bool failsAsWhole(const QSMDocxParagraphScanner &scanner, const QByteArray &pending)
    {
        for (qsizetype index = m_taken; index < m_readings.size(); ++index) {
            if (!m_readings[index].result().wellFormed)
                return false;
        }
        QXmlStreamReader xml(m_readings.isEmpty() ? pending : scanner.head() + pending);
        while (!xml.atEnd())
            xml.readNext();
        return xml.error() == QXmlStreamReader::PrematureEndOfDocumentError;
    }

    // A part of one chunk: read on this thread.
    std::optional<QSMDocxTextReader::CountedBody> lone(const QByteArray &xml)
    {
        ChunkReading chunk = readChunk(xml, true, true, {}, m_started++);
        if (!chunk.usable)
            return std::nullopt;
        add(chunk);
        return m_body;
    }

    void start(const QSMDocxParagraphScanner &scanner, QByteArrayView bytes, bool last)
    {
        const bool first = m_readings.isEmpty();
        QByteArray xml;
        xml.reserve(bytes.size() + (first ? 0 : scanner.head().size()) +
                    (last ? 0 : scanner.closingTags().size()));
        if (!first)
            xml += scanner.head();
        xml += bytes;
        if (!last)
            xml += scanner.closingTags();
        m_readings.append(
            QtConcurrent::run(m_chunks.pool, [this, xml = std::move(xml), first, last, index = m_started++] {
                return readChunk(xml, first, last, {}, index);
            }));
    }

    // Takes the chunks read, in order, until at most `inFlight` are still being read; false when
    // the part is to be read whole instead.
    bool takeFinished(qsizetype inFlight)
    {
        while (m_readings.size() - m_taken > inFlight) {
            ChunkReading chunk = m_readings[m_taken].result();
            m_readings[m_taken] = QFuture<ChunkReading>();
            if (!chunk.usable || m_insideFieldOrDropCap)
                return false;
            if (chunk.numbersNotes && m_notes.any()) {
                chunk = readChunk(chunk.xml, chunk.first, chunk.last, m_notes, m_taken);
                if (!chunk.usable)
                    return false;
            } else if (!chunk.numbersNotes) {
                chunk.notes = m_notes;
            }
            add(chunk);
            ++m_taken;
        }
        return true;
    }

    void add(const ChunkReading &chunk)
    {
        for (const QString &message : chunk.debug)
            qCDebug(qsmDocxLog, "%s", qUtf8Printable(message));
        m_body.figures += chunk.figures;
        m_body.indentedParagraphs += chunk.indentedParagraphs;
        m_body.hardLineBreaks += chunk.hardLineBreaks;
        ++m_body.pieces;
        m_notes = chunk.notes;
        m_insideFieldOrDropCap = chunk.endsInsideFieldOrDropCap;
    }

    // A chunk is well-formed XML of its own. Unless it is the first, its body starts with a
    // paragraph, whose start writes the LF that ends the text before; unless it is the last, it
    // holds a paragraph, so that this LF is written.
    ChunkReading readChunk(const QByteArray &xml, bool first, bool last, NoteNumbers notesBefore,
                           qsizetype index) const
    {
        QBuffer device;
        device.setData(xml);
        device.open(QIODevice::ReadOnly);
        ChunkReading chunk;
        const QSMDocxTextPieces wholeChunk;
        BodyReader reader(&device, m_styles, m_rules, wholeChunk, notesBefore, &chunk.debug);
        std::optional<QSMDocxTextReader::Body> body = reader.read(nullptr);
        chunk.wellFormed = body.has_value();
        if (!body || !reader.bodyIsRootChild() || (!first && !reader.bodyStartsWithParagraph()) ||
            (!last && reader.paragraphs() == 0))
            return chunk;
        chunk.usable = true;
        chunk.first = first;
        chunk.last = last;
        chunk.endsInsideFieldOrDropCap = reader.endsInsideFieldOrDropCap();
        chunk.notes = reader.notes();
        chunk.numbersNotes =
            chunk.notes.footnotes > notesBefore.footnotes || chunk.notes.endnotes > notesBefore.endnotes;
        if (chunk.numbersNotes)
            chunk.xml = xml;
        chunk.indentedParagraphs = body->indentedParagraphs;
        chunk.hardLineBreaks = body->hardLineBreaks;
        if (!last)
            body->text.append(QStringLiteral("\n"));
        chunk.figures = m_chunks.count(index, std::move(body->text));
        return chunk;
    }

    const StyleSheet &m_styles;
    const QSMDocxTextReader::StructureRules &m_rules;
    const QSMDocxChunks &m_chunks;
    const qsizetype m_maximumInFlight;
    QList<QFuture<ChunkReading>> m_readings;
    qsizetype m_taken = 0;
    qsizetype m_started = 0;
    QSMDocxTextReader::CountedBody m_body;
    NoteNumbers m_notes;
    bool m_insideFieldOrDropCap = false;
    QString m_failure;
};

} // namespace

std::optional<QSMDocxTextReader::Body>
QSMDocxTextReader::bodyFromMainPart(QIODevice &mainPart, const QSMDocxPackage &package,
                                    const QString &mainPartName, const StructureRules &rules, QString *error,
                                    const QSMDocxTextPieces &pieces)
{
    return readBody(mainPart, stylesOfMainPart(package, mainPartName), rules, error, pieces);
}

std::optional<QSMDocxTextReader::CountedBody>
QSMDocxTextReader::countedBodyFromMainPart(QIODevice &mainPart, const QSMDocxPackage &package,
                                           const QString &mainPartName, const StructureRules &rules,
                                           QString *error, const QSMDocxChunks &chunks)
{
    const StyleSheet styles = stylesOfMainPart(package, mainPartName);
    qsizetype firstPiece = 0;
    std::unique_ptr<QSMDocxPartDevice> reopened;
    QIODevice *device = &mainPart;
    {
        ChunkedBody chunked(styles, rules, chunks);
        if (auto body = chunked.read(mainPart))
            return body;
        if (!chunked.failure().isEmpty()) {
            setError(error, chunked.failure());
            return std::nullopt;
        }
        firstPiece = chunked.piecesStarted();
        // Read whole, from the start again.
        if (mainPart.isSequential() || !mainPart.seek(0)) {
            reopened = package.openPart(mainPartName, QSMDocxPackage::kMaximumMainDocumentSize, error);
            if (!reopened)
                return std::nullopt;
            device = reopened.get();
        }
    }

    // Pieces of whole paragraphs are counted on the pool while the rest is read: long enough that a piece's
    // own set-up is small beside its counting, short enough that the first pieces are counted while most of
    // the document is still being read.
    constexpr qsizetype kPieceLength = 64 * 1024;
    PendingCounts counts;
    qsizetype index = firstPiece;
    const QSMDocxTextPieces pieces{
        kPieceLength, [&](QSMAttributedString &&piece) {
            counts.start(chunks.pool, [&chunks, index = index++, piece = std::move(piece)]() mutable {
                return chunks.count(index, std::move(piece));
            });
        }};
    auto body = readBody(*device, styles, rules, error, pieces);
    if (!body)
        return std::nullopt;
    CountedBody counted;
    counted.figures = chunks.count(index++, std::move(body->text)) + counts.sum();
    counted.indentedParagraphs = body->indentedParagraphs;
    counted.hardLineBreaks = body->hardLineBreaks;
    counted.firstPiece = firstPiece;
    counted.pieces = index - firstPiece;
    return counted;
}
