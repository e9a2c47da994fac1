/*
 * Keeps a small XML element tree, parsed with a filter that decides which children to keep, and
 * builds the figures of an extracted DOCX package from it and from the main document part.
 * initWithQSMDocXUnzipper first reads the optional extended properties into that tree to get the
 * page count. It then opens the extracted main part and the original package, and hands both to
 * the chunked text reader. The reader's counted body supplies the text figures, indented
 * paragraphs and hard line breaks. The static run helpers read runs and their text from a
 * paragraph element.
 */
#include "QSMDocxMetaData.h"

#include "QSMDocXUnzipper.h"
#include "QSMDocxTextReader.h"
#include "QSMFigureCounting.h"
#include "QSMStringExtension.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Elements

QList<QSMDocxElement> QSMDocxElement::elementsForName(QStringView qualifiedName) const
{
    // Only direct children are searched, and names are compared with their prefix. A run written
    // as "x:r" under another prefix is therefore not found by "w:r".
    QList<QSMDocxElement> found;
    for (const QSMDocxElement &child : children) {
        if (child.name == qualifiedName)
            found.append(child);
    }
    return found;
}

const QSMDocxElement *QSMDocxElement::firstElementForName(QStringView qualifiedName) const
{
    const auto it =
        std::find_if(children.cbegin(), children.cend(),
                     [qualifiedName](const QSMDocxElement &child) { return child.name == qualifiedName; });
    // The pointer refers into `children` and stays valid only while that list is not changed.
    return it == children.cend() ? nullptr : &*it;
}

bool QSMDocxElement::hasAttribute(QStringView qualifiedName) const
{
    return std::any_of(attributes.cbegin(), attributes.cend(),
                       [qualifiedName](const QXmlStreamAttribute &attribute) {
                           return attribute.qualifiedName() == qualifiedName;
                       });
}

QString QSMDocxElement::stringValue() const
{
    // All character data of an element is already in `text`, so its own text comes before every
    // child's. For example, <a>x<b>y</b>z</a> gives "xzy".
    QString value = text;
    for (const QSMDocxElement &child : children)
        value += child.stringValue();
    return value;
}

namespace {
// Writes each element's text before its children, in the same order stringValue() uses. Attributes
// are written by their qualified names.
void writeElement(QXmlStreamWriter &writer, const QSMDocxElement &element)
{
    writer.writeStartElement(element.name);
    for (const QXmlStreamAttribute &attribute : element.attributes)
        writer.writeAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
    if (!element.text.isEmpty())
        writer.writeCharacters(element.text);
    for (const QSMDocxElement &child : element.children)
        writeElement(writer, child);
    writer.writeEndElement();
}
} // namespace

QString QSMDocxElement::xmlString() const
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    writeElement(writer, *this);
    return xml;
}

std::optional<QSMDocxElement> QSMDocxElement::parse(const QByteArray &xml, const Filter &keep, QString *error)
{
    QXmlStreamReader reader(xml);
    // Open kept elements, innermost last; each is moved into its parent when it ends.
    QList<QSMDocxElement> open;
    std::optional<QSMDocxElement> root;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Refusing the declaration keeps any entity it defines from being expanded.
            reader.raiseError(QStringLiteral("document type declarations are not allowed"));
            break;
        case QXmlStreamReader::StartElement: {
            const QStringView name = reader.qualifiedName();
            // The root is always kept. The filter is asked only for its descendants, with the
            // depth the new element would have (open.size(): 1 for the root's children). A refused
            // element is consumed with its whole subtree, so its end tag never reaches the
            // EndElement case.
            if (!open.isEmpty() && !keep(open.last(), int(open.size()), name)) {
                reader.skipCurrentElement();
                break;
            }
            open.append(QSMDocxElement{name.toString(), reader.attributes(), {}, {}});
            break;
        }
        case QXmlStreamReader::Characters:
            // Character data outside the root (open is empty) is dropped. Whitespace between
            // children is added to the parent's text.
            if (!open.isEmpty())
                open.last().text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            QSMDocxElement element = open.takeLast();
            if (open.isEmpty())
                root = std::move(element);
            else
                open.last().children.append(std::move(element));
            break;
        }
        default:
            break;
        }
    }
    // Without a reader error, a missing root still fails with its own message.
    if (reader.hasError() || !root) {
        if (error) {
            *error = reader.hasError()
                         ? QStringLiteral("%1 (line %2)").arg(reader.errorString()).arg(reader.lineNumber())
                         : QStringLiteral("the document has no root element");
        }
        return std::nullopt;
    }
    return root;
}

// ---------------------------------------------------------------------------------------------
// Figures

namespace {

constexpr qint64 kMaximumExtendedPropertiesSize = 4 * 1024 * 1024;
// Bytes of the main part read as one chunk: enough that a chunk's own set-up (its head read again)
// is small beside it, few enough that the chunks keep every core busy and take little memory.
constexpr qint64 kChunkSize = 192 * 1024;

// The whole file, refused when it is larger than the limit; `partName` names it in messages.
std::optional<QByteArray> readBoundedFile(const QString &path, const QString &partName, qint64 maximumSize,
                                          QString *error)
{
    // `error` is written without a null test, so callers must pass a string.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The part %1 cannot be read: %2").arg(partName, file.errorString());
        return std::nullopt;
    }
    if (file.size() > maximumSize) {
        *error = QStringLiteral("The part %1 is larger than %2 MB.").arg(partName).arg(maximumSize >> 20);
        return std::nullopt;
    }
    return file.readAll();
}

// The integer at the start of the text after leading whitespace; 0 when there is none or it is
// negative.
quint64 leadingInteger(const QString &text)
{
    // Only ASCII digits are taken, after an optional sign. For example, " 12 pages" gives 12, "+7"
    // gives 7, "-3" gives 0, and "abc" gives 0 because the empty prefix fails to convert. A number
    // beyond the qint64 range also fails and gives 0.
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == u'+' || trimmed[end] == u'-'))
        ++end;
    while (end < trimmed.size() && trimmed[end].isDigit() && trimmed[end].unicode() < 0x80)
        ++end;
    bool ok = false;
    const qint64 value = trimmed.left(end).toLongLong(&ok);
    return ok && value > 0 ? quint64(value) : 0;
}

} // namespace

std::optional<QSMDocxElement> QSMDocxMetaData::parseExtendedPropertiesXML(const QByteArray &xml,
                                                                          QString *error)
{
    // Keeps depth 1 only: the root and its direct children. Grandchildren are skipped, so their
    // text is not part of any child's stringValue().
    return QSMDocxElement::parse(
        xml, [](const QSMDocxElement &, int depth, QStringView) { return depth == 1; }, error);
}

std::optional<QSMDocxMetaData> QSMDocxMetaData::initWithQSMDocXUnzipper(const QSMDocXUnzipper &unzipper,
                                                                        QString *error)
{
    // Every failure is logged as well as returned.
    const auto fail = [error](const QString &why) -> std::optional<QSMDocxMetaData> {
        qCCritical(qsmDocxLog, "Couldn't create QSMDocXMetaDataObject. Error: %s", qUtf8Printable(why));
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QUrl infoURL = unzipper.documentInfoXMLURL();
    const QUrl documentURL = unzipper.documentXMLURL();
    // Empty URLs mean the unzipper has not extracted the package.
    if (infoURL.isEmpty() || documentURL.isEmpty())
        return fail(QStringLiteral("The package was not extracted."));

    // Extended properties are optional: without them there is no page count.
    QSMDocxMetaData metaData;
    // The refusal is checked before the file's existence, so a refused extended-properties part
    // fails the whole load.
    if (const QString refusal = unzipper.refusalOfPart(infoURL); !refusal.isEmpty())
        return fail(refusal);
    if (QFileInfo::exists(infoURL.toLocalFile())) {
        QString infoError;
        const auto bytes = readBoundedFile(infoURL.toLocalFile(), QStringLiteral("docProps/app.xml"),
                                           kMaximumExtendedPropertiesSize, &infoError);
        if (!bytes)
            return fail(infoError);
        const auto documentInfo = parseExtendedPropertiesXML(*bytes, &infoError);
        if (!documentInfo)
            return fail(QStringLiteral("The part docProps/app.xml cannot be read: %1").arg(infoError));
        metaData.m_documentStatsXML = std::move(*documentInfo);
        // Matched by the unprefixed qualified name "Pages".
        if (const QSMDocxElement *pages = metaData.m_documentStatsXML.firstElementForName(u"Pages"))
            metaData.m_figures.numberOfPages = leadingInteger(pages->stringValue());
    }

    // The main document part is read once, in steps: its text with its formats, and the counts of
    // its own rules.
    if (const QString refusal = unzipper.refusalOfPart(documentURL); !refusal.isEmpty())
        return fail(refusal);
    // The extracted main part is the device that is read. The original package supplies the styles
    // and relationships, and can reopen the main part if the chunked reading has to start over.
    QFile documentFile(documentURL.toLocalFile());
    if (!documentFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("The package has no part word/document.xml."));
    QString packageError;
    const auto package =
        QSMDocxPackage::openFile(unzipper.originalUnzippedDocXFileURL().toLocalFile(), &packageError);
    if (!package)
        return fail(packageError);

    const QSMCountingOptions options = QSMCountingOptions::current();
    const QSMTextCounter counter(options);
    QSMDocxTextReader::StructureRules rules;
    rules.minimumSentences = options.minNumberOfSentencesForParagraph;
    // The lambda refers to the local counter, which outlives the reading that calls it.
    rules.countSentences = [&counter](QStringView text) { return counter.numberOfSentences(text); };
    // The main part is read in chunks side by side, and the text of each is counted where it was
    // read (every figure of a text is the sum of its paragraphs').
    const QSMDocxChunks chunks{
        kChunkSize, QSMFigureCounting::PieceWorkers::current(),
        [](qsizetype, QSMAttributedString &&piece) { return QSMFigureCounting::statsOfPiece(piece); }};
    QString bodyError;
    // The piece index passed to the count function is ignored here.
    const auto body = QSMDocxTextReader::countedBodyFromMainPart(
        documentFile, *package, package->mainDocumentPartName(), rules, &bodyError, chunks);
    // A failed body is not a failure of the load: the figures stay zero, and any page count
    // already read is kept.
    if (!body) {
        qCCritical(qsmDocxLog, "Error loading attributed string: %s", qUtf8Printable(bodyError));
        qCCritical(qsmDocxLog, "Error creatinging main doc xml: %s", qUtf8Printable(bodyError));
        return metaData;
    }

    // The text figures by the one text-to-figures way; indented paragraphs and hard line breaks by
    // the main document part's own rules.
    metaData.m_figures.stats = body->figures;
    // These two figures replace the ones the text count produced, because they come from the
    // structure rules of the main part.
    metaData.m_figures.stats.numberOfIndentedParagraphs = body->indentedParagraphs;
    metaData.m_figures.stats.numberOfHardLineBreaks = body->hardLineBreaks;
    return metaData;
}

QList<QSMDocxElement> QSMDocxMetaData::getAllRunsForParagraphElement(const QSMDocxElement &paragraph)
{
    // Only runs that are direct children are returned; runs nested in other elements of the
    // paragraph are not.
    return paragraph.elementsForName(u"w:r");
}

bool QSMDocxMetaData::doRunElementsHaveText(const QList<QSMDocxElement> &runs)
{
    return std::any_of(runs.cbegin(), runs.cend(), &QSMDocxMetaData::doesRunElementHaveText);
}

bool QSMDocxMetaData::doesRunElementHaveText(const QSMDocxElement &run)
{
    // A run with an empty "w:t" still counts as having text.
    return run.firstElementForName(u"w:t") != nullptr;
}

QString QSMDocxMetaData::allTextForRuns(const QList<QSMDocxElement> &runs)
{
    QString text;
    for (const QSMDocxElement &run : runs) {
        for (const QSMDocxElement &t : run.elementsForName(u"w:t"))
            text += t.stringValue();
    }
    return text;
}
