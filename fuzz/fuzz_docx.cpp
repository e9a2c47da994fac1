/*
 * Drives the DOCX reader with fuzzer input and checks that its different ways of reading one
 * package agree. For every package, the text read whole must keep its format ranges inside the
 * text. That text must also equal, position by position, both the pieces delivered while reading
 * and the chunks counted on a thread pool. For built packages, the element-tree rules must also
 * count the same indented paragraphs and hard line breaks as the single pass of the reader.
 * Packages the reader can't open are passed over, but every mismatch is printed to stderr and the
 * process is aborted, so the fuzzer records it as a crash.
 */
#include "QSMDocxElementRules.h"
#include "QSMDocxMetaData.h"
#include "QSMDocxTextReader.h"
#include "QSMStringExtension.h"
#include "QSMZipArchive.h"

#include <QBuffer>
#include <QLoggingCategory>
#include <QMap>
#include <QMutex>
#include <QThreadPool>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Two kinds of input. Bytes that start like a ZIP archive are read as a DOCX package, which puts
// the archive reading and the size limits under test. Anything else becomes the main document part
// of a package made here (after a NUL, the rest is the styles part), so that the XML readers see
// mutated XML instead of archives whose checksums no longer match.
namespace {

QByteArray packageWithParts(const QByteArray &document, const QByteArray &styles)
{
    // The error object is only initialized and finalized here; the calls on this path are not
    // checked for failure.
    zip_error_t error;
    zip_error_init(&error);
    // The package is written into an empty in-memory source.
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Keeping an extra reference lets the buffer outlive zip_close, which would otherwise free it,
    // so the finished archive can be read back below.
    zip_source_keep(buffer);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    const auto add = [archive](const char *name, const QByteArray &bytes) {
        // With freep 0, libzip does not take ownership of the bytes; the caller's arrays are still
        // alive when zip_close reads them.
        zip_source_t *part = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t index = zip_file_add(archive, name, part, 0);
        // The parts are stored without compression, so the reader's XML parsing is tested directly
        // instead of the decompression.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    };
    add("word/document.xml", document);
    // A null styles array, as passed when the input has no NUL, means the package has no styles
    // part.
    if (!styles.isNull())
        add("word/styles.xml", styles);
    // Closing writes the whole archive into the kept buffer source.
    zip_close(archive);

    QByteArray package;
    zip_stat_t stat;
    // The size comes from the finished source, and the whole archive is read in a single call; if
    // stat or open fails, the package stays empty.
    if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
        package.resize(qsizetype(stat.size));
        zip_source_read(buffer, package.data(), stat.size);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return package;
}

void checkText(const QSMAttributedString &text)
{
    // Each character-format range must be non-empty and lie within the text. For example, with a
    // text of length 10, a range with start 8 and length 3 ends at 11 and aborts.
    for (const auto &range : text.characterFormats()) {
        if (range.start < 0 || range.length <= 0 || range.start + range.length > text.length()) {
            std::fprintf(stderr, "character format outside the text\n");
            std::abort();
        }
    }
    for (const auto &paragraph : text.paragraphFormats()) {
        // A paragraph format may start at the text's length, for a last paragraph that is empty,
        // but not after it.
        if (paragraph.start < 0 || paragraph.start > text.length()) {
            std::fprintf(stderr, "paragraph format outside the text\n");
            std::abort();
        }
    }
}

// The one pass over the main document part counts what the rules on its element tree count.
void compareStructureCounts(const QByteArray &document, const QByteArray &package)
{
    QString error;
    // Both the element tree and the package have to parse; if either fails, the input has nothing
    // to compare and is skipped.
    const auto tree = QSMDocxElementRules::parseMainDocument(document, &error);
    const auto opened = QSMDocxPackage::openData(package, &error);
    if (!tree || !opened)
        return;
    QSMCountingOptions options = QSMCountingOptions::current();
    // Two minimum sentence counts are tried, so the paragraph rules that depend on the minimum are
    // checked both with the limit off and with it on.
    for (const qint64 minimum : {0, 2}) {
        options.minNumberOfSentencesForParagraph = minimum;
        const QSMTextCounter counter(options);
        QSMDocxTextReader::StructureRules rules;
        rules.minimumSentences = minimum;
        // The one-pass reader counts sentences with the same counter that the tree rules get
        // through the options, so both apply the same minimum.
        rules.countSentences = [&counter](QStringView text) { return counter.numberOfSentences(text); };
        // QBuffer needs a non-const array, so the reader gets a copy of the part.
        QByteArray bytes = document;
        QBuffer part(&bytes);
        part.open(QIODevice::ReadOnly);
        const auto body = QSMDocxTextReader::bodyFromMainPart(
            part, *opened, QStringLiteral("word/document.xml"), rules, &error);
        if (!body)
            return;
        // The tree rules use the same options as the reader, so any difference in the counts comes
        // from the two ways of walking the document.
        const quint64 indented = QSMDocxElementRules::indentedParagraphs(*tree, options);
        const quint64 breaks = QSMDocxElementRules::hardLineBreaks(*tree);
        if (body->indentedParagraphs != indented || body->hardLineBreaks != breaks) {
            std::fprintf(
                stderr, "one pass counted %llu indented paragraphs and %llu breaks, the tree %llu and %llu\n",
                static_cast<unsigned long long>(body->indentedParagraphs),
                static_cast<unsigned long long>(body->hardLineBreaks),
                static_cast<unsigned long long>(indented), static_cast<unsigned long long>(breaks));
            std::abort();
        }
    }
}

// Read in pieces cut at every paragraph end, the text joins into the text read whole, with its
// formats.
void compareTextInPieces(const QByteArray &package, const QSMAttributedString &whole)
{
    QString error;
    const auto opened = QSMDocxPackage::openData(package, &error);
    if (!opened)
        return;
    const QString partName = opened->mainDocumentPartName();
    const auto part = opened->openPart(partName, QSMDocxPackage::kMaximumMainDocumentSize, &error);
    if (!part)
        return;
    QList<QSMAttributedString> pieces;
    // Every delivered piece is collected in order, and whatever text remains after the last
    // delivery is returned as body->text.
    const QSMDocxTextPieces take{1, [&pieces](QSMAttributedString &&piece) { pieces.append(piece); }};
    const auto body = QSMDocxTextReader::bodyFromMainPart(*part, *opened, partName, {}, &error, take);
    // Reading whole succeeded, so any failure when reading in pieces is a mismatch in its own
    // right.
    if (!body) {
        std::fprintf(stderr, "the text read whole but not in pieces: %s\n", qPrintable(error));
        std::abort();
    }
    pieces.append(body->text);
    qsizetype base = 0;
    for (qsizetype index = 0; index < pieces.size(); ++index) {
        const QSMAttributedString &piece = pieces[index];
        // Each piece must be the next slice of the whole text, and every piece but the last must
        // end at a paragraph end. For example, with whole "ab\ncd", the slices are "ab\n" at 0 and
        // then "cd" at 3.
        bool same = piece.string() == QStringView(whole.string()).mid(base, piece.length()) &&
                    (index + 1 == pieces.size() || piece.string().endsWith(u'\n'));
        // The text alone is not enough: at each position, the piece's character and paragraph
        // formats must match those of the whole text at the same offset.
        for (qsizetype at = 0; same && at < piece.length(); ++at) {
            same = piece.characterFormatAt(at) == whole.characterFormatAt(base + at) &&
                   piece.paragraphFormatAt(at) == whole.paragraphFormatAt(base + at);
        }
        if (!same) {
            std::fprintf(stderr, "piece %lld differs from the text read whole\n",
                         static_cast<long long>(index));
            std::abort();
        }
        base += piece.length();
    }
    // This catches pieces that are each correct but together stop before the end of the text.
    if (base != whole.length()) {
        std::fprintf(stderr, "the pieces are shorter than the text read whole\n");
        std::abort();
    }
}

// Read in chunks side by side, cut before every paragraph of the body, the main part gives what it
// gives read whole: the same error, or pieces that join into the same text with the same formats,
// and the same counts of the structure rules.
void compareChunksWithWhole(const QByteArray &package)
{
    QString error;
    const auto opened = QSMDocxPackage::openData(package, &error);
    if (!opened)
        return;
    const QString partName = opened->mainDocumentPartName();
    const QSMTextCounter counter(QSMCountingOptions::current());
    QSMDocxTextReader::StructureRules rules;
    // A minimum of 1 turns the sentence-based paragraph rules on for both reads.
    rules.minimumSentences = 1;
    rules.countSentences = [&counter](QStringView text) { return counter.numberOfSentences(text); };
    QString wholeError;
    // The part is opened twice because each read uses up its device, and the two reads must start
    // from the same bytes.
    const auto wholePart = opened->openPart(partName, QSMDocxPackage::kMaximumMainDocumentSize, &error);
    const auto part = opened->openPart(partName, QSMDocxPackage::kMaximumMainDocumentSize, &error);
    if (!wholePart || !part)
        return;
    // A failure here is not an early return: the chunked read must then fail too, with the same
    // message.
    const auto whole = QSMDocxTextReader::bodyFromMainPart(*wholePart, *opened, partName, rules, &wholeError);

    QMutex mutex;
    QMap<qsizetype, QSMAttributedString> pieces;
    // The length stands for the figures: the pieces' texts are compared below.
    const QSMDocxChunks chunks{1, QThreadPool::globalInstance(),
                               [&](qsizetype index, QSMAttributedString &&piece) {
                                   QSMTallierStats stats;
                                   stats.numberOfCharactersIncludingWhitespace = quint64(piece.length());
                                   const QMutexLocker locker(&mutex);
                                   pieces.insert(index, std::move(piece));
                                   return stats;
                               }};
    QString chunkedError;
    const auto chunked =
        QSMDocxTextReader::countedBodyFromMainPart(*part, *opened, partName, rules, &chunkedError, chunks);
    // Success and failure must agree, and so must the error text, including when both reads
    // succeed with an empty message.
    if (bool(chunked) != bool(whole) || chunkedError != wholeError) {
        std::fprintf(stderr, "read in chunks: %s; read whole: %s\n", qPrintable(chunkedError),
                     qPrintable(wholeError));
        std::abort();
    }
    if (!whole)
        return;
    QSMAttributedString joined;
    // Chunks are joined in index order; a missing index reads as an empty string, and the
    // comparison below then fails.
    for (qsizetype index = chunked->firstPiece; index < chunked->firstPiece + chunked->pieces; ++index) {
        const QSMAttributedString piece = pieces.value(index);
        // The paragraph format at the join point is set from the chunk's first position before the
        // chunk is appended, so that each chunk's first paragraph keeps its own format.
        joined.setParagraphFormat(joined.length(), piece.paragraphFormatAt(0));
        joined.append(piece);
    }
    // Each chunk's figures carry only its length, so the combined figures must equal the joined
    // length. This checks that the reader adds up per-chunk figures correctly.
    bool same = joined.string() == whole->text.string() &&
                chunked->figures.numberOfCharactersIncludingWhitespace == quint64(joined.length()) &&
                chunked->indentedParagraphs == whole->indentedParagraphs &&
                chunked->hardLineBreaks == whole->hardLineBreaks;
    for (qsizetype at = 0; same && at < joined.length(); ++at) {
        same = joined.characterFormatAt(at) == whole->text.characterFormatAt(at) &&
               joined.paragraphFormatAt(at) == whole->text.paragraphFormatAt(at);
    }
    if (!same) {
        std::fprintf(stderr, "the chunks differ from the text read whole\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Debug logging from every category is turned off for all runs.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // Without the ZIP module every package is refused, and nothing would be under test.
    QString reason;
    // The check runs once, before any input, so a build without the ZIP module fails immediately
    // instead of testing nothing.
    if (!QSMZipArchive::isAvailable(&reason)) {
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray package = bytes;
    // The input is taken as a ready-made package only when it starts with "PK"; all other input is
    // wrapped as XML parts.
    if (!bytes.startsWith("PK")) {
        const qsizetype separator = bytes.indexOf('\0');
        package = separator < 0 ? packageWithParts(bytes, {})
                                : packageWithParts(bytes.left(separator), bytes.mid(separator + 1));
        QString error;
        if (const auto document = QSMDocxElementRules::parseMainDocument(
                bytes.left(separator < 0 ? bytes.size() : separator), &error)) {
            for (const QSMDocxElement &body : document->elementsForName(u"w:body")) {
                for (const QSMDocxElement &paragraph : body.elementsForName(u"w:p")) {
                    const auto runs = QSMDocxMetaData::getAllRunsForParagraphElement(paragraph);
                    // The two run helpers must agree: runs that are judged to have no text may not
                    // produce any text.
                    if (!QSMDocxMetaData::doRunElementsHaveText(runs) &&
                        !QSMDocxMetaData::allTextForRuns(runs).isEmpty()) {
                        std::fprintf(stderr, "runs without text gave text\n");
                        std::abort();
                    }
                }
            }
        }
        // Only built packages have a known main-part XML to compare against its tree, so packages
        // given as input skip this check.
        compareStructureCounts(bytes.left(separator < 0 ? bytes.size() : separator), package);
    }
    QString error;
    const auto text = QSMDocxTextReader::attributedStringFromDocxData(package, &error);
    if (text) {
        checkText(*text);
        compareTextInPieces(package, *text);
    } else if (error.isEmpty()) {
        std::fprintf(stderr, "no text and no error\n");
        std::abort();
    }
    // This runs even when the whole read failed, because the chunked read must then fail with the
    // same error.
    compareChunksWithWhole(package);
    return 0;
}
