/*
 * Tests a DOCX reading pipeline by building packages in memory with libzip and checking what the
 * text reader, the package and part reader and the metadata extraction give for them. Where
 * fixture and corpus documents are present, they are checked too. Helpers in the anonymous
 * namespace build ZIP bytes, wrap body markup in a main document part, and patch ZIP header fields
 * to give entries false sizes. The test class writes its inputs into a sandbox folder and, in
 * initTestCase, points the temporary directory below it, so that cleanup can check after every
 * test that extraction left nothing behind. Several tests read the main part both whole and in
 * chunks or pieces, and require the same text, formats and figures from each.
 */
#include "QSMDocXUnzipper.h"
#include "QSMDocxElementRules.h"
#include "QSMDocxMetaData.h"
#include "QSMDocxTextReader.h"
#include "QSMFigureCounting.h"
#include "QSMStringExtension.h"
#include "QSMUserDefaultsController.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>
#include <QMap>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <zip.h>

#include <functional>

namespace {

// The WordprocessingML main namespace URI that documentXml binds to the chosen prefix; rows that
// need a prefix bound to another URI write their own root element instead.
constexpr auto kMainNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// One entry of a package to be zipped: name is the path inside the archive and may hold ".." or a
// leading "/", as the badInput rows use; data is the entry's raw bytes.
struct Part
{
    QString name;
    QByteArray data;
};

// Writes a ZIP archive with the parts, deflated or stored, and returns its bytes.
QByteArray makeZip(const QList<Part> &parts, zip_int32_t compression = ZIP_CM_DEFLATE)
{
    // libzip writes to a path, so the archive goes to a file in a folder of its own; the folder
    // and the file are deleted when dir goes out of scope, after the bytes have been read back.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("package.zip")));
    int code = 0;
    // ZIP_CREATE with ZIP_TRUNCATE gives an empty archive even if the path already held one.
    zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    for (const Part &part : parts) {
        // The last argument 0 tells libzip not to free the buffer, so each part's data must stay
        // alive until zip_close; parts is held by const reference for the whole call, which keeps
        // the data alive.
        zip_source_t *source =
            zip_source_buffer(archive, part.data.constData(), zip_uint64_t(part.data.size()), 0);
        // Entry names are stored as UTF-8 and flagged as such; names such as "../evil.txt" are
        // passed to libzip just as given.
        const zip_int64_t index =
            zip_file_add(archive, part.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // Compression is set per entry. ZIP_CM_STORE keeps the data bytes unchanged in the
        // archive, which lets chunksReadAsTheWhole patch sizes that match raw byte counts.
        zip_set_file_compression(archive, zip_uint64_t(index), compression, 0);
    }
    // zip_close is where libzip reads the sources and writes the archive, so it must come before
    // the file is read back.
    zip_close(archive);
    QFile file(QFile::decodeName(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Wraps body markup in a document root with a body element. With a prefix other than "w", every
// "w:" in the body is rewritten, attribute names included, so paragraph("x") under "ns0" becomes
// <ns0:p><ns0:r><ns0:t>x</ns0:t></ns0:r></ns0:p>. The markup-compatibility namespace is declared
// as well, so that rows using mc:AlternateContent parse.
QByteArray documentXml(const QString &body, const QString &prefix = QStringLiteral("w"))
{
    QString xml = body;
    // The replacement is textual, so a "w:" inside text content would be rewritten as well.
    if (prefix != u"w")
        xml.replace(QStringLiteral("w:"), prefix + u':');
    // %1 is the prefix, %2 the namespace and %3 the body; a single arg call with three strings
    // fills them in one pass, so a "%" inside the body is not taken as a placeholder.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                          "<%1:document xmlns:%1=\"%2\" "
                          "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
                          "<%1:body>%3</%1:body></%1:document>")
        .arg(prefix, QLatin1StringView(kMainNamespace), xml)
        .toUtf8();
}

// Builds the extended properties part with a fixed template and word count. pages is inserted as
// given, so a row can pass malformed, repeated or empty Pages markup. The default gives 3 pages,
// which textFiguresAndPages expects.
QByteArray appXml(const QString &pages = QStringLiteral("<Pages>3</Pages>"))
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Properties "
               "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
               "<Template>Normal.dotm</Template>%1<Words>99</Words></Properties>")
        .arg(pages)
        .toUtf8();
}

// Builds a minimal package: the main part at word/document.xml, extended properties with 3 pages,
// and any extra parts appended after them, all deflated.
QByteArray docx(const QString &body, const QList<Part> &extra = {})
{
    QList<Part> parts = {{QStringLiteral("word/document.xml"), documentXml(body)},
                         {QStringLiteral("docProps/app.xml"), appXml()}};
    parts += extra;
    return makeZip(parts);
}

// properties is markup placed before the single run, usually a w:pPr; paragraph("x") alone gives
// <w:p><w:r><w:t>x</w:t></w:r></w:p>. The text is inserted unescaped, so rows use it to put broken
// markup such as "a</w:r>" into a paragraph.
QString paragraph(const QString &text, const QString &properties = {})
{
    return QStringLiteral("<w:p>%1<w:r><w:t>%2</w:t></w:r></w:p>").arg(properties, text);
}

// Sets a 32-bit field of an entry, at these offsets in its local and its central header.
void patchEntryField(QByteArray &zipBytes, const QByteArray &name, qsizetype localOffset,
                     qsizetype centralOffset, quint32 value)
{
    // Writes value low byte first, as ZIP headers store it: 0x01020304 becomes the bytes 04 03 02
    // 01.
    const auto patchAt = [&](qsizetype offset) {
        for (int i = 0; i < 4; ++i)
            zipBytes[offset + i] = char((value >> (8 * i)) & 0xff);
    };
    // Local file headers start with "PK\x03\x04" and hold the name at offset 30; every header
    // whose name bytes start with name is patched, and the search resumes 4 bytes past each hit.
    for (qsizetype at = zipBytes.indexOf("PK\x03\x04"); at >= 0;
         at = zipBytes.indexOf("PK\x03\x04", at + 4)) {
        if (zipBytes.mid(at + 30, name.size()) == name)
            patchAt(at + localOffset);
    }
    // Central directory headers start with "PK\x01\x02" and hold the name at offset 46; patching
    // both headers means a reader sees the same false value whichever header it trusts.
    for (qsizetype at = zipBytes.indexOf("PK\x01\x02"); at >= 0;
         at = zipBytes.indexOf("PK\x01\x02", at + 4)) {
        if (zipBytes.mid(at + 46, name.size()) == name)
            patchAt(at + centralOffset);
    }
}

// Sets the declared uncompressed size of an entry, in its local and its central header.
void patchDeclaredSize(QByteArray &zipBytes, const QByteArray &name, quint32 size)
{
    // In the ZIP format the uncompressed size sits at offset 22 of the local header and at offset
    // 24 of the central header.
    patchEntryField(zipBytes, name, 22, 24, size);
}

// A main document with nine nested entities, each made of ten copies of the one before, so &lol9;
// would expand to 10^8 copies of "lol". badInput expects a main part holding it to be refused with
// a message about document type declarations.
const QByteArray billionLaughs =
    "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
    "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
    "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
    "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
    "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
    "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
    "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
    "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
    "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">]>"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r>"
    "<w:t>&lol9;</w:t></w:r></w:p></w:body></w:document>";

// Every file below the folder, relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    // Hidden and system entries are included so that dot files or links left in the temporary
    // directory also fail cleanup's check.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    // Sorting gives a stable order to compare against an expected list.
    files.sort();
    return files;
}

} // namespace

// The DOCX text reader, the package extraction and the DOCX figures, on packages built here and on
// real documents.
class DocxTest : public QObject
{
    Q_OBJECT

private:
    // Created once for the whole test run. Inputs are written here, and initTestCase points TMPDIR
    // at its tmp subfolder, so extraction folders land below it too. QTemporaryDir deletes the
    // folder together with the test object.
    QTemporaryDir m_sandbox;

    // Figures of a package given as bytes, through the extraction as the application uses it.
    std::optional<QSMDocxMetaData> metaDataFor(const QByteArray &bytes, QString *error = nullptr,
                                               const QString &fileName = QStringLiteral("Essay.docx"))
    {
        // Writes to a fixed name in the sandbox. A failed open or a short write gives nullopt
        // without setting error, which callers see as a failed QVERIFY.
        const QString path = QDir(m_sandbox.path()).filePath(fileName);
        QFile::remove(path);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return std::nullopt;
        file.close();
        // Runs the same steps as the application: extract to a temporary folder, build the
        // metadata from the extracted parts, then delete the folder. The cleanup runs whether or
        // not metadata came back, so cleanup() finds the temporary directory empty.
        QSMDocXUnzipper unzipper;
        unzipper.unzipDocXFile(QUrl::fromLocalFile(path));
        auto metaData = QSMDocxMetaData::initWithQSMDocXUnzipper(unzipper, error);
        unzipper.cleanUpAndInvalidateInstance();
        QFile::remove(path);
        return metaData;
    }

    // The main part read in chunks of `chunkSize` bytes gives what it gives read whole: the same
    // error, or pieces that join into the same text with the same formats, and the same figures.
    // Returns whether it was read in more than one chunk without being read whole again.
    static bool compareChunksWithWhole(const QByteArray &package, qint64 chunkSize)
    {
        // error collects only failures to open the package or the part; the two readings report
        // into wholeError and chunkedError, which must match.
        QString error;
        const auto opened = QSMDocxPackage::openData(package, &error);
        if (!opened)
            return false;
        // The main part's name comes from the opened package, so a part named by the relationships
        // is read the same way by both readings.
        const QString partName = opened->mainDocumentPartName();
        const QSMCountingOptions options = QSMCountingOptions::current();
        const QSMTextCounter counter(options);
        QSMDocxTextReader::StructureRules rules;
        // A two-sentence minimum with the counter from the current options, so the chunked reading
        // must apply the sentence rule per paragraph just as the whole reading does.
        rules.minimumSentences = 2;
        rules.countSentences = [&counter](QStringView text) { return counter.numberOfSentences(text); };

        QString wholeError;
        // The part is opened separately for each reading, so each reading starts from the part's
        // first byte.
        const auto wholePart = opened->openPart(partName, QSMDocxPackage::kMaximumMainDocumentSize, &error);
        const auto whole =
            wholePart ? QSMDocxTextReader::bodyFromMainPart(*wholePart, *opened, partName, rules, &wholeError)
                      : std::nullopt;

        QMutex mutex;
        QMap<qsizetype, QSMAttributedString> pieces;
        // Pieces are counted on the global thread pool. The callback computes a piece's stats
        // before taking the lock, so counting can run in parallel, and it stores the piece by
        // index because pieces may finish out of order. The stats it returns are handed back to
        // the reader.
        const QSMDocxChunks chunks{chunkSize, QThreadPool::globalInstance(),
                                   [&](qsizetype index, QSMAttributedString &&piece) {
                                       const QSMTallierStats stats = QSMFigureCounting::statsOfPiece(piece);
                                       const QMutexLocker locker(&mutex);
                                       pieces.insert(index, std::move(piece));
                                       return stats;
                                   }};
        QString chunkedError;
        const auto part = opened->openPart(partName, QSMDocxPackage::kMaximumMainDocumentSize, &error);
        const auto chunked = part ? QSMDocxTextReader::countedBodyFromMainPart(*part, *opened, partName,
                                                                               rules, &chunkedError, chunks)
                                  : std::nullopt;

        // QCOMPARE returns without a value on failure, which does not compile in a function
        // returning bool, so the checks run in an immediately called void lambda. A failure ends
        // only the lambda, and callers can check QTest::currentTestFailed.
        [&] {
            QCOMPARE(bool(chunked), bool(whole));
            QCOMPARE(chunkedError, wholeError);
            if (!whole)
                return;
            QCOMPARE(chunked->indentedParagraphs, whole->indentedParagraphs);
            QCOMPARE(chunked->hardLineBreaks, whole->hardLineBreaks);
            QSMAttributedString joined;
            // Only the pieces the chunked reading delivered are joined, indexes firstPiece to
            // firstPiece + pieces - 1, in order.
            for (qsizetype index = chunked->firstPiece; index < chunked->firstPiece + chunked->pieces;
                 ++index) {
                // Each piece is counted on its own, in its own first paragraph format.
                const QSMAttributedString piece = pieces.value(index);
                // Setting the paragraph format at the current end before appending gives the
                // piece's first character the format the piece starts with, so the formats can be
                // compared character by character below.
                joined.setParagraphFormat(joined.length(), piece.paragraphFormatAt(0));
                joined.append(piece);
            }
            QCOMPARE(joined.string(), whole->text.string());
            // Both formats are checked at every character, so a cut that moves a format boundary
            // by one character fails here.
            for (qsizetype at = 0; at < joined.length(); ++at) {
                QCOMPARE(joined.characterFormatAt(at), whole->text.characterFormatAt(at));
                QCOMPARE(joined.paragraphFormatAt(at), whole->text.paragraphFormatAt(at));
            }
            // The chunked figures must equal the whole text's stats exactly, so counting pieces
            // separately must not split or double any word, sentence or paragraph at a cut.
            QSMTallierStats expected = QSMFigureCounting::statsOfAttributedString(whole->text);
            QCOMPARE(chunked->figures, expected);
        }();
        // True only when the pieces start at 0 and there is more than one of them;
        // chunksReadAsTheWhole compares this with its inChunks column.
        return chunked && chunked->firstPiece == 0 && chunked->pieces > 1;
    }

    static void compareWithElementTreeRules(const QSMDocxMetaData &metaData, const QSMDocXUnzipper &unzipper)
    {
        // The element tree rules read the extracted main part from the unzipper's folder, so this
        // must run before the unzipper cleans up.
        QFile part(unzipper.documentXMLURL().toLocalFile());
        QVERIFY(part.open(QIODevice::ReadOnly));
        QString error;
        const auto tree = QSMDocxElementRules::parseMainDocument(part.readAll(), &error);
        // A main part the tree parser refuses is not compared; only parts it can parse have their
        // one-pass counts checked against the tree rules.
        if (!tree)
            return;
        // The indented paragraph count is taken under the sentence minimum currently set, which
        // both sides read from the same options.
        QCOMPARE(metaData.numberOfIndentedParagraphs(),
                 QSMDocxElementRules::indentedParagraphs(*tree, QSMCountingOptions::current()));
        QCOMPARE(metaData.numberOfHardLineBreaks(), QSMDocxElementRules::hardLineBreaks(*tree));
    }

private slots:
    void initTestCase()
    {
        // Outside ctest the folder is not set, and an empty name would be the current folder.
        if (const QString config = qEnvironmentVariable("QSM_TEST_CONFIG_DIR"); !config.isEmpty())
            QDir(config).removeRecursively();
        QVERIFY(m_sandbox.isValid());
        // Private directories are made below the sandbox, so that the tests can see everything that
        // is written.
        const QString tmp = QDir(m_sandbox.path()).filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(tmp));
        // On Unix QDir::tempPath follows TMPDIR, and the comparison after this checks that it does
        // before any extraction runs.
        qputenv("TMPDIR", QFile::encodeName(tmp));
        QCOMPARE(QDir::tempPath(), tmp);
        // The user defaults are configured after the config folder has been cleared and TMPDIR has
        // been set.
        QSMUserDefaultsController::configureUserDefaultsOnApplicationLaunch();
    }

    // Runs after every test function and every data row, undoing the two settings that tests
    // change: the sentence minimum and the logging filter rules.
    void cleanup()
    {
        QSMUserDefaultsController::setMinNumberOfSentencesForParagraphCount(0);
        QLoggingCategory::setFilterRules(QString());
        // Nothing may stay behind in the temporary directory.
        QCOMPARE(filesBelow(QDir::tempPath()), QStringList());
        // filesBelow lists only files, so this second check also catches folders left empty.
        QCOMPARE(QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // Each row gives body markup, the namespace prefix to write it with, and the expected text.
    // Paragraphs are joined by "\n" with none after the last; w:br and w:cr become U+2028; and a
    // page break splits a paragraph only when text lies on both sides of it.
    void bodyText_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("expected");
        const QString w = QStringLiteral("w");

        QTest::newRow("paragraphs, none after the last")
            << paragraph(QStringLiteral("One")) + paragraph(QStringLiteral("Two")) << w
            << QStringLiteral("One\nTwo");
        QTest::newRow("empty paragraphs")
            << QStringLiteral("<w:p/>") + paragraph(QStringLiteral("A")) + QStringLiteral("<w:p/>") << w
            << QStringLiteral("\nA\n");
        QTest::newRow("tab, line break, carriage return, non-breaking hyphen, symbol")
            << QStringLiteral(
                   "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/><w:t>d</w:t>"
                   "<w:noBreakHyphen/><w:t>e</w:t><w:sym w:font=\"Symbol\" w:char=\"03B1\"/></w:r></w:p>")
            << w << QStringLiteral("a\tb\u2028c\u2028d\u2011e\u03b1");
        QTest::newRow("page break inside a paragraph ends it")
            << QStringLiteral("<w:p><w:r><w:t>end</w:t><w:br w:type=\"page\"/><w:t>start</w:t></w:r></w:p>")
            << w << QStringLiteral("end\nstart");
        QTest::newRow("page break at a paragraph start adds nothing")
            << QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r><w:r><w:t>Chapter</w:t></w:r></w:p>")
            << w << QStringLiteral("Chapter");
        QTest::newRow("page break at a paragraph end adds nothing")
            << QStringLiteral("<w:p><w:r><w:t>end</w:t></w:r><w:r><w:br w:type=\"page\"/></w:r></w:p>") +
                   paragraph(QStringLiteral("next"))
            << w << QStringLiteral("end\nnext");
        QTest::newRow("table cells are paragraphs")
            << QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"0\"/></w:tblPr><w:tr><w:tc><w:tcPr/>") +
                   paragraph(QStringLiteral("A")) + paragraph(QStringLiteral("B")) +
                   QStringLiteral("</w:tc><w:tc>") + paragraph(QStringLiteral("C")) +
                   QStringLiteral("</w:tc></w:tr></w:tbl>") + paragraph(QStringLiteral("D"))
            << w << QStringLiteral("A\nB\nC\nD");
        QTest::newRow("deleted and moved-away text left out, inserted text kept")
            << QStringLiteral(
                   "<w:p><w:r><w:t xml:space=\"preserve\">keep </w:t></w:r><w:del><w:r><w:delText>gone"
                   "</w:delText><w:t>gone</w:t></w:r></w:del><w:ins><w:r><w:t>new</w:t></w:r></w:ins>"
                   "<w:moveFrom><w:r><w:t>moved</w:t></w:r></w:moveFrom></w:p>")
            << w << QStringLiteral("keep new");
        // The complex field shows its result "7" and hides its " PAGE " instruction, and the
        // simple field shows its content "today", so the text is "7today".
        QTest::newRow("fields give their result")
            << QStringLiteral(
                   "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE "
                   "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t>"
                   "</w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:fldSimple w:instr=\"DATE\"><w:r>"
                   "<w:t>today</w:t></w:r></w:fldSimple></w:p>")
            << w << QStringLiteral("7today");
        // The inner field lies inside the outer field's instructions, so its result "inner" is
        // hidden with them; only the outer result "shown" and the "!" after the field remain.
        QTest::newRow("a field inside field instructions is hidden")
            << QStringLiteral(
                   "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/><w:fldChar w:fldCharType=\"begin\"/>"
                   "<w:fldChar w:fldCharType=\"separate\"/><w:t>inner</w:t><w:fldChar "
                   "w:fldCharType=\"end\"/><w:fldChar w:fldCharType=\"separate\"/><w:t>shown</w:t>"
                   "<w:fldChar w:fldCharType=\"end\"/><w:t>!</w:t></w:r></w:p>")
            << w << QStringLiteral("shown!");
        QTest::newRow("drawings, text boxes and compatibility fallbacks left out")
            << QStringLiteral(
                   "<w:p><w:r><w:t>body</w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\">"
                   "<w:drawing><w:txbxContent><w:p><w:r><w:t>box</w:t></w:r></w:p></w:txbxContent>"
                   "</w:drawing></mc:Choice><mc:Fallback><w:pict><w:t>pict</w:t></w:pict></mc:Fallback>"
                   "</mc:AlternateContent></w:r></w:p>")
            << w << QStringLiteral("body");
        QTest::newRow("any namespace prefix")
            << paragraph(QStringLiteral("x")) + paragraph(QStringLiteral("y")) << QStringLiteral("ns0")
            << QStringLiteral("x\ny");
        // The unpreserved "  a " is trimmed to "a" and "\tc" to "c", while the preserved " b "
        // keeps its spaces, giving "a b c".
        QTest::newRow("whitespace at the ends of unpreserved text is markup")
            << QStringLiteral(
                   "<w:p><w:r><w:t>  a </w:t><w:t xml:space=\"preserve\"> b </w:t><w:t>\tc</w:t></w:r></w:p>")
            << w << QStringLiteral("a b c");
        // Note references are numbered in order of appearance: footnote id 2 becomes "1", endnote
        // id 1 becomes "i", and footnote id 3 becomes "2". The reference with customMarkFollows
        // adds nothing, and the "*" comes from the text after it. The soft hyphen stays in as
        // U+00AD.
        QTest::newRow("soft hyphen and note references")
            << QStringLiteral(
                   "<w:p><w:r><w:t>co</w:t><w:softHyphen/><w:t>op</w:t><w:footnoteReference w:id=\"2\"/>"
                   "<w:endnoteReference w:id=\"1\"/><w:footnoteReference w:id=\"3\"/>"
                   "<w:footnoteReference w:customMarkFollows=\"1\" w:id=\"4\"/><w:t>*</w:t></w:r></w:p>")
            << w << QStringLiteral("co\u00adop1i2*");
        // The dropped capital "D" is a paragraph of its own in the markup but is joined to the
        // next one, so three paragraphs give two lines.
        QTest::newRow("a dropped capital joins its paragraph")
            << paragraph(QStringLiteral("D"),
                         QStringLiteral("<w:pPr><w:framePr w:dropCap=\"drop\" w:lines=\"3\"/></w:pPr>")) +
                   paragraph(QStringLiteral("rop cap.")) + paragraph(QStringLiteral("Next."))
            << w << QStringLiteral("Drop cap.\nNext.");
        QTest::newRow("line feeds inside text do not split paragraphs")
            << QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">a\nb</w:t></w:r></w:p>") << w
            << QStringLiteral("a b");
        // An empty body must still give a text, the empty string, and not an error.
        QTest::newRow("no body") << QString() << w << QString();
    }

    void bodyText()
    {
        QFETCH(QString, body);
        QFETCH(QString, prefix);
        QFETCH(QString, expected);
        QString error;
        // The package holds only the main part, so the text reader must not need the extended
        // properties.
        const auto text = QSMDocxTextReader::attributedStringFromDocxData(
            makeZip({{QStringLiteral("word/document.xml"), documentXml(body, prefix)}}), &error);
        QVERIFY2(text, qPrintable(error));
        QCOMPARE(text->string(), expected);
    }

    // Paragraphs in bold and plain runs, indented and not, with a dropped capital, a page break
    // inside a paragraph, a table and a field: what a cut between pieces must keep whole.
    static QString mixedBody(int repeats)
    {
        // Each repeat holds two indented paragraphs, one with w:left and one with w:firstLine, and
        // two hard breaks, a page break and a plain w:br, all outside its table;
        // longDocumentCountedWhileRead relies on those counts.
        QString body;
        for (int i = 0; i < repeats; ++i) {
            // arg(i) makes each repeat's first word differ ("Ge0:1", "Ge1:1" and so on), so a
            // piece taken from the wrong repeat does not match the whole text.
            body +=
                QStringLiteral("<w:p><w:pPr><w:ind w:left=\"720\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr>"
                               "<w:t>Ge%1:1</w:t></w:r><w:r><w:t xml:space=\"preserve\"> In the beginning "
                               "was the word, and the word was long enough to wrap.</w:t></w:r></w:p>")
                    .arg(i) +
                paragraph(QStringLiteral("I"),
                          QStringLiteral("<w:pPr><w:framePr w:dropCap=\"drop\" w:lines=\"3\"/></w:pPr>")) +
                paragraph(QStringLiteral("n a dropped capital. Two sentences here.")) +
                QStringLiteral("<w:p><w:r><w:rPr><w:i/><w:sz w:val=\"30\"/></w:rPr><w:t>end</w:t>"
                               "<w:br w:type=\"page\"/><w:t>start</w:t><w:br/><w:t>line</w:t></w:r></w:p>"
                               "<w:tbl><w:tr><w:tc>") +
                paragraph(QStringLiteral("Cell.")) + QStringLiteral("</w:tc></w:tr></w:tbl><w:p/>") +
                QStringLiteral("<w:p><w:pPr><w:ind w:firstLine=\"360\"/></w:pPr><w:r><w:fldChar "
                               "w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
                               "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r>"
                               "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
        }
        return body;
    }

    // Read in pieces, the text is the text read whole, cut after paragraph ends, with the formats
    // of the whole text; the figures of the pieces add up to the whole text's.
    void textInPieces()
    {
        const QByteArray package =
            makeZip({{QStringLiteral("word/document.xml"), documentXml(mixedBody(3))}});
        QString error;
        const auto whole = QSMDocxTextReader::attributedStringFromDocxData(package, &error);
        QVERIFY2(whole, qPrintable(error));
        const QSMTallierStats wholeStats = QSMFigureCounting::statsOfAttributedString(*whole);
        const auto opened = QSMDocxPackage::openData(package, &error);
        QVERIFY(opened);
        // A piece length of 1 lets a piece end at the first paragraph end it reaches, while 60
        // makes pieces gather several paragraphs, so both kinds of cut are tried.
        for (const qsizetype pieceLength : {1, 60}) {
            QList<QSMAttributedString> pieces;
            // Completed pieces arrive through the callback. Text still pending when the reading
            // ends comes back in body->text, so it is appended as the last piece below.
            const QSMDocxTextPieces take{pieceLength,
                                         [&pieces](QSMAttributedString &&piece) { pieces.append(piece); }};
            const auto part = opened->openPart(QStringLiteral("word/document.xml"),
                                               QSMDocxPackage::kMaximumMainDocumentSize, &error);
            QVERIFY(part);
            const auto body = QSMDocxTextReader::bodyFromMainPart(
                *part, *opened, QStringLiteral("word/document.xml"), {}, &error, take);
            QVERIFY2(body, qPrintable(error));
            // Three repeats give many paragraphs, so more than three pieces shows that cutting
            // took place.
            QVERIFY(pieces.size() > 3);
            pieces.append(body->text);
            QSMTallierStats sum;
            qsizetype base = 0;
            for (qsizetype index = 0; index < pieces.size(); ++index) {
                const QSMAttributedString &piece = pieces[index];
                QCOMPARE(piece.string(), whole->string().mid(base, piece.length()));
                if (index + 1 < pieces.size())
                    QVERIFY(piece.length() >= pieceLength && piece.string().endsWith(u'\n'));
                for (qsizetype at = 0; at < piece.length(); ++at) {
                    QCOMPARE(piece.characterFormatAt(at), whole->characterFormatAt(base + at));
                    QCOMPARE(piece.paragraphFormatAt(at), whole->paragraphFormatAt(base + at));
                }
                // The sum of the per-piece stats must equal the whole text's stats, which holds
                // only if no word, sentence or paragraph is counted across a cut.
                sum += QSMFigureCounting::statsOfAttributedString(piece);
                base += piece.length();
            }
            QCOMPARE(base, whole->length());
            QCOMPARE(sum, wholeStats);
        }
    }

    void chunksReadAsTheWhole_data()
    {
        // damaged marks a package whose stored sizes are patched to half the part. inChunks is the
        // result expected from compareChunksWithWhole with a chunk size of one.
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("inChunks");
        const QString formatted =
            QStringLiteral("<w:p><w:pPr><w:ind w:left=\"720\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr>"
                           "<w:t>Ge1:1</w:t></w:r><w:r><w:t xml:space=\"preserve\"> In the beginning. "
                           "Was the word.</w:t></w:r></w:p>"
                           "<w:p><w:r><w:rPr><w:i/><w:sz w:val=\"30\"/></w:rPr><w:t>end</w:t>"
                           "<w:br w:type=\"page\"/><w:t>start</w:t><w:br/><w:t>line</w:t></w:r></w:p>"
                           "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Cell.</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
                           "<w:p/><w:p><w:pPr><w:ind w:firstLine=\"360\"/></w:pPr><w:r><w:fldChar "
                           "w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
                           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r>"
                           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
        const QString notes =
            paragraph(QStringLiteral("Noted.")) +
            QStringLiteral("<w:p><w:r><w:t>A</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/>"
                           "</w:r><w:r><w:endnoteReference w:id=\"2\"/></w:r></w:p>");
        const QString fieldAcrossParagraphs =
            QStringLiteral("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>TOC"
                           "</w:instrText></w:r></w:p>") +
            paragraph(QStringLiteral("hidden")) +
            QStringLiteral("<w:p><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>shown</w:t>"
                           "</w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
        const QString dropCap =
            paragraph(QStringLiteral("I"), QStringLiteral("<w:pPr><w:framePr w:dropCap=\"drop\"/></w:pPr>")) +
            paragraph(QStringLiteral("n a dropped capital."));
        // Comments, CDATA, an escaped "&lt;w:p&gt;", a processing instruction, and attribute
        // values holding ">" and "/" all contain text that looks like a paragraph tag, so any
        // cutting must step over them.
        const QString markupToStepOver =
            QStringLiteral("<!-- <w:p> --><w:p><w:r><w:t><![CDATA[<w:p>]]> a &lt;w:p&gt;</w:t></w:r></w:p>"
                           "<?pi <w:p>?><w:p w:rsidR=\"a>b\" w:rsidP='\"/'><w:r><w:t>q</w:t></w:r></w:p>");

        QTest::newRow("formats, tables, breaks, fields")
            << documentXml(formatted.repeated(4)) << false << true;
        QTest::newRow("notes numbered on") << documentXml(notes.repeated(4)) << false << true;
        QTest::newRow("text outside paragraphs")
            << documentXml(paragraph(QStringLiteral("a")) + QStringLiteral("<w:r><w:t>b</w:t></w:r>") +
                           paragraph(QStringLiteral("c")))
            << false << true;
        QTest::newRow("markup that holds tags") << documentXml(markupToStepOver.repeated(3)) << false << true;
        QTest::newRow("field across paragraphs") << documentXml(fieldAcrossParagraphs) << false << false;
        QTest::newRow("dropped capital") << documentXml(dropCap.repeated(2)) << false << false;
        QTest::newRow("other prefix") << documentXml(formatted, QStringLiteral("x")) << false << false;
        QTest::newRow("prefix bound again")
            << documentXml(paragraph(QStringLiteral("a")) +
                           QStringLiteral("<w:p xmlns:w=\"urn:other\"><w:r><w:t>b</w:t></w:r></w:p>") +
                           paragraph(QStringLiteral("c")))
            << false << false;
        QTest::newRow("not well-formed after the first cut")
            << documentXml(formatted + paragraph(QStringLiteral("a</w:r>"))) << false << false;
        // Dropping the last 30 bytes removes the closing tags, so both readings must report the
        // same error for a part that ends early.
        QTest::newRow("cut short") << documentXml(formatted.repeated(2)).chopped(30) << false << false;
        // Replacing the document's closing tag leaves the body closed but the document ill-formed
        // after it; the row expects the reading to stay in chunks and still agree with reading
        // whole.
        QTest::newRow("what follows the body is not read")
            << documentXml(formatted.repeated(2)).replace("</w:document>", "</w:body><oops") << false << true;
        // The byte 0xE5 followed by "(" is not valid UTF-8, and it sits in a comment after the
        // body.
        QTest::newRow("bytes after the body that are not UTF-8")
            << documentXml(formatted.repeated(2)).replace("</w:document>", "<!-- \xe5( --></w:document>")
            << false << false;
        // The declaration is changed to ISO-8859-1 and the two UTF-8 bytes of "é" become one
        // Latin-1 byte, so the part decodes correctly only under the declared encoding.
        QByteArray latin1 = documentXml(formatted.repeated(2) + paragraph(QStringLiteral("caf\u00e9")));
        latin1.replace("UTF-8", "ISO-8859-1").replace("caf\xc3\xa9", "caf\xe9");
        QTest::newRow("another encoding") << latin1 << false << false;
        const QString utf16 =
            QString::fromUtf8(documentXml(formatted.repeated(2)).replace("UTF-8", "UTF-16"));
        // The two damaged rows have their sizes halved, so reading stops partway with an error:
        // once where the XML read so far is well-formed, and once after a malformed paragraph
        // placed after 20 repeats.
        QTest::newRow("failing after well-formed XML")
            << documentXml(formatted.repeated(200)) << true << false;
        QTest::newRow("failing after XML that is not")
            << documentXml(formatted.repeated(20) + paragraph(QStringLiteral("a</w:r>")) +
                           formatted.repeated(180))
            << true << false;
        // The same document with its declaration changed, written as the string's raw UTF-16 code
        // units after the byte order mark FF FE.
        QTest::newRow("UTF-16") << QByteArray("\xff\xfe") +
                                       QByteArray(reinterpret_cast<const char *>(utf16.utf16()),
                                                  utf16.size() * 2)
                                << false << false;
    }

    // Read in chunks side by side, the main part gives what it gives read whole, also where the
    // chunks cannot be trusted and it is read whole again.
    void chunksReadAsTheWhole()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, damaged);
        QFETCH(bool, inChunks);
        // Debug output of the docx category is switched off for these large readings; cleanup
        // resets the rules.
        QLoggingCategory::setFilterRules(QStringLiteral("com.QSM.docx.debug=false"));
        // Stored, not deflated, so the part's raw bytes lie in the archive and halving the
        // declared sizes cuts the data exactly at half.
        QByteArray package = makeZip({{QStringLiteral("word/document.xml"), document}}, ZIP_CM_STORE);
        // A stored part whose headers claim half its size: reading stops half-way with an error.
        if (damaged) {
            patchDeclaredSize(package, "word/document.xml", quint32(document.size() / 2));
            // In the ZIP format offsets 18 and 20 hold the compressed size in the local and
            // central headers; for a stored entry the compressed and uncompressed sizes are equal,
            // so both are halved.
            patchEntryField(package, "word/document.xml", 18, 20, quint32(document.size() / 2));
        }
        QCOMPARE(compareChunksWithWhole(package, 1), inChunks);
    }

    // Damaged compressed data: the read that meets the damage gives none of what it decoded, so
    // reading in large steps can fail before an XML error that reading whole meets first. Wherever
    // the damage is, both readings report the same error.
    void damagedCompressedPartReadAsTheWhole()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("com.QSM.docx.debug=false"));
        // Seeded, so every run builds the same package and a failing offset can be reproduced.
        QRandomGenerator random(7);
        // The first paragraph is not well-formed, so reading whole meets an XML error near the
        // start. The 3000 random base-36 numbers after it compress poorly, which keeps the
        // deflated data long enough for offsets up to 19500.
        QString body = paragraph(QStringLiteral("a</w:r>"));
        for (int i = 0; i < 3000; ++i)
            body += paragraph(QString::number(random.generate64(), 36));
        const QByteArray intact = makeZip({{QStringLiteral("word/document.xml"), documentXml(body)}});
        // 17 is the length of "word/document.xml"; the first match is the name in the local
        // header, so offsets are counted from just after it, near where the entry's compressed
        // data begins.
        const qsizetype data = intact.indexOf("word/document.xml") + 17;
        // 39 positions, from 500 to 19500 bytes in; each takes a fresh copy of the intact package
        // and inverts 64 bytes.
        for (qsizetype offset = 500; offset < 20000; offset += 500) {
            QByteArray package = intact;
            for (qsizetype at = data + offset; at < data + offset + 64; ++at)
                package[at] = char(~package[at]);
            compareChunksWithWhole(package, 1);
            // compareChunksWithWhole only records a failed comparison, so the failure is checked
            // here and reported with its offset.
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("damage at %1 bytes into the part").arg(offset)));
        }
    }

    // A document long enough to be counted in pieces while it is read has the figures of its
    // whole text.
    void longDocumentCountedWhileRead()
    {
        QSMUserDefaultsController::setMinNumberOfSentencesForParagraphCount(0);
        QLoggingCategory::setFilterRules(QStringLiteral("com.QSM.docx.debug=false"));
        // 1600 repeats make a text of more than 192K characters, checked below, which is long
        // enough to be counted in pieces while it is read.
        const QByteArray package = docx(mixedBody(1600));
        QString error;
        const auto text = QSMDocxTextReader::attributedStringFromDocxData(package, &error);
        QVERIFY2(text, qPrintable(error));
        QVERIFY(text->length() > 3 * 64 * 1024);
        const auto metaData = metaDataFor(package, &error);
        QVERIFY2(metaData, qPrintable(error));
        QSMTallierStats expected = QSMFigureCounting::statsOfAttributedString(*text);
        // The stats of the text alone carry no structure counts, so they are set by hand: each
        // repeat has two indented paragraphs and two hard breaks outside its table, and 1600 × 2 =
        // 3200 of each.
        expected.numberOfIndentedParagraphs = 3200;
        expected.numberOfHardLineBreaks = 3200;
        QCOMPARE(metaData->figures().stats, expected);
    }

    void fontsSizesAndIndents()
    {
        // LoopA and LoopB are based on each other, so style resolution has to stop on the cycle;
        // the other styles give a default font and size, a Normal indent, an inherited heading,
        // and an italic character style.
        const QByteArray styles =
            "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
            "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Liberation Serif\"/><w:sz w:val=\"22\"/>"
            "</w:rPr></w:rPrDefault></w:docDefaults>"
            "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:pPr><w:ind "
            "w:left=\"720\"/>"
            "</w:pPr></w:style>"
            "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:basedOn w:val=\"Normal\"/><w:rPr><w:b/>"
            "<w:sz w:val=\"32\"/></w:rPr></w:style>"
            "<w:style w:type=\"paragraph\" w:styleId=\"LoopA\"><w:basedOn w:val=\"LoopB\"/></w:style>"
            "<w:style w:type=\"paragraph\" w:styleId=\"LoopB\"><w:basedOn w:val=\"LoopA\"/></w:style>"
            "<w:style w:type=\"character\" w:styleId=\"Emphasis\"><w:rPr><w:i/></w:rPr></w:style>"
            "</w:styles>";
        const QString body =
            paragraph(QStringLiteral("plain")) +
            paragraph(QStringLiteral("Head"),
                      QStringLiteral("<w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>")) +
            QStringLiteral("<w:p><w:pPr><w:ind w:start=\"1440\" w:end=\"720\" w:hanging=\"360\"/></w:pPr>"
                           "<w:r><w:rPr><w:rFonts w:ascii=\"DejaVu Sans\"/><w:b/><w:i/><w:sz w:val=\"48\"/>"
                           "</w:rPr><w:t>direct</w:t></w:r><w:r><w:rPr><w:b w:val=\"0\"/></w:rPr><w:t>x</w:t>"
                           "</w:r></w:p>") +
            paragraph(QStringLiteral("first"),
                      QStringLiteral("<w:pPr><w:ind w:firstLine=\"720\"/></w:pPr>")) +
            paragraph(QStringLiteral("loop"), QStringLiteral("<w:pPr><w:pStyle w:val=\"LoopA\"/></w:pPr>")) +
            QStringLiteral(
                "<w:p><w:r><w:rPr><w:rStyle w:val=\"Emphasis\"/></w:rPr><w:t>em</w:t></w:r></w:p>");
        QString error;
        const auto text = QSMDocxTextReader::attributedStringFromDocxData(
            makeZip({{QStringLiteral("word/document.xml"), documentXml(body)},
                     {QStringLiteral("word/styles.xml"), styles}}),
            &error);
        QVERIFY2(text, qPrintable(error));
        QCOMPARE(text->string(), QStringLiteral("plain\nHead\ndirectx\nfirst\nloop\nem"));

        const auto at = [&](const char *word) { return text->string().indexOf(QLatin1StringView(word)); };
        QTextCharFormat plain = text->characterFormatAt(at("plain"));
        QCOMPARE(plain.fontFamilies().toStringList(), QStringList{QStringLiteral("Liberation Serif")});
        // w:sz is in half-points, so 22 gives 11 pt; w:ind is in twentieths of a point, so
        // Normal's 720 gives the 36 pt margin that "plain" inherits.
        QCOMPARE(plain.fontPointSize(), 11.0);
        // Nothing sets w:b on the plain text, so it carries no weight property at all rather than
        // a normal weight.
        QVERIFY(!plain.hasProperty(QTextFormat::FontWeight));
        QCOMPARE(text->paragraphFormatAt(at("plain")).leftMargin(), 36.0);

        const QTextCharFormat head = text->characterFormatAt(at("Head"));
        // Heading1 sets size 32, which is 16 pt, and bold, and inherits Normal's 36 pt indent
        // through w:basedOn.
        QCOMPARE(head.fontPointSize(), 16.0);
        QCOMPARE(head.fontWeight(), int(QFont::Bold));
        QCOMPARE(text->paragraphFormatAt(at("Head")).leftMargin(), 36.0);

        const QTextCharFormat direct = text->characterFormatAt(at("direct"));
        QCOMPARE(direct.fontFamilies().toStringList(), QStringList{QStringLiteral("DejaVu Sans")});
        QCOMPARE(direct.fontPointSize(), 24.0);
        QCOMPARE(direct.fontWeight(), int(QFont::Bold));
        QVERIFY(direct.fontItalic());
        // The run after "direct" turns bold off with w:val="0", so the "x" at offset 6 has normal
        // weight.
        QCOMPARE(text->characterFormatAt(at("directx") + 6).fontWeight(), int(QFont::Normal));
        const QTextBlockFormat indented = text->paragraphFormatAt(at("direct"));
        // w:start 1440 gives 72 pt, w:end 720 gives 36 pt, and w:hanging 360 gives a text indent
        // of -18 pt.
        QCOMPARE(indented.leftMargin(), 72.0);
        QCOMPARE(indented.rightMargin(), 36.0);
        QCOMPARE(indented.textIndent(), -18.0);
        // The direct w:firstLine of 720 gives a 36 pt first-line indent, while the left margin
        // still comes from Normal.
        QCOMPARE(text->paragraphFormatAt(at("first")).textIndent(), 36.0);
        QCOMPARE(text->paragraphFormatAt(at("first")).leftMargin(), 36.0);
        // The cyclic styles add nothing, so "loop" keeps the default 11 pt.
        QCOMPARE(text->characterFormatAt(at("loop")).fontPointSize(), 11.0);
        QVERIFY(text->characterFormatAt(at("em")).fontItalic());
    }

    void mainPartNamedByRelationships()
    {
        // The package relationship names /word/document2.xml as the main part, and there is no
        // word/document.xml, so both readers must follow the relationship.
        const QByteArray rels =
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "officeDocument\" Target=\"/word/document2.xml\"/></Relationships>";
        const QByteArray bytes =
            makeZip({{QStringLiteral("_rels/.rels"), rels},
                     {QStringLiteral("word/document2.xml"),
                      documentXml(paragraph(QStringLiteral("Elsewhere. Indeed."),
                                            QStringLiteral("<w:pPr><w:ind w:left=\"0\"/></w:pPr>")))},
                     {QStringLiteral("docProps/app.xml"), appXml()}});
        QString error;
        const auto text = QSMDocxTextReader::attributedStringFromDocxData(bytes, &error);
        QVERIFY2(text, qPrintable(error));
        QCOMPARE(text->string(), QStringLiteral("Elsewhere. Indeed."));
        const auto metaData = metaDataFor(bytes, &error);
        QVERIFY2(metaData, qPrintable(error));
        QCOMPARE(metaData->numberOfWords(), 2u);
        // w:left of 0 still counts as an indented paragraph.
        QCOMPARE(metaData->numberOfIndentedParagraphs(), 1u);
    }

    void indentedParagraphs_data()
    {
        // The rows fix the rules. w:left, w:start or w:firstLine make a paragraph count, even at
        // 0; w:hanging alone, w:hanging beside w:firstLine, or w:right alone do not. The paragraph
        // also needs a direct run holding w:t, even an empty one, and paragraphs in tables are not
        // visited.
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("minimumSentences");
        QTest::addColumn<int>("expected");
        // Builds a paragraph with one w:ind carrying the given attributes and, by default, one run
        // holding one sentence.
        const auto indented = [](const QString &ind,
                                 const QString &runs = QStringLiteral("<w:r><w:t>Text.</w:t></w:r>")) {
            return QStringLiteral("<w:p><w:pPr><w:ind %1/></w:pPr>%2</w:p>").arg(ind, runs);
        };
        QTest::newRow("w:left 0 counts") << indented(QStringLiteral("w:left=\"0\"")) << 0 << 1;
        QTest::newRow("w:start counts")
            << indented(QStringLiteral("w:start=\"720\" w:hanging=\"360\"")) << 0 << 1;
        QTest::newRow("w:hanging alone does not") << indented(QStringLiteral("w:hanging=\"360\"")) << 0 << 0;
        QTest::newRow("w:firstLine with w:hanging does not")
            << indented(QStringLiteral("w:firstLine=\"360\" w:hanging=\"360\"")) << 0 << 0;
        QTest::newRow("w:firstLine alone counts") << indented(QStringLiteral("w:firstLine=\"0\"")) << 0 << 1;
        QTest::newRow("w:right alone does not") << indented(QStringLiteral("w:right=\"720\"")) << 0 << 0;
        QTest::newRow("no runs") << indented(QStringLiteral("w:left=\"720\""), QString()) << 0 << 0;
        QTest::newRow("runs without w:t")
            << indented(QStringLiteral("w:left=\"720\""), QStringLiteral("<w:r><w:tab/></w:r>")) << 0 << 0;
        QTest::newRow("an empty w:t is text")
            << indented(QStringLiteral("w:left=\"720\""), QStringLiteral("<w:r><w:t/></w:r>")) << 0 << 1;
        QTest::newRow("runs only inside a hyperlink")
            << indented(QStringLiteral("w:left=\"720\""),
                        QStringLiteral("<w:hyperlink><w:r><w:t>Link.</w:t></w:r></w:hyperlink>"))
            << 0 << 0;
        QTest::newRow("no paragraph properties") << paragraph(QStringLiteral("Text.")) << 0 << 0;
        QTest::newRow("paragraph properties without w:ind")
            << paragraph(QStringLiteral("Text."), QStringLiteral("<w:pPr><w:jc w:val=\"center\"/></w:pPr>"))
            << 0 << 0;
        QTest::newRow("table paragraphs are not visited")
            << QStringLiteral("<w:tbl><w:tr><w:tc>") + indented(QStringLiteral("w:left=\"720\"")) +
                   QStringLiteral("</w:tc></w:tr></w:tbl>")
            << 0 << 0;
        // With a minimum of 2 the one-sentence paragraph is not counted, while two sentences split
        // over two runs are, so sentences are counted over the whole paragraph.
        QTest::newRow("one sentence below a minimum of two")
            << indented(QStringLiteral("w:left=\"720\"")) << 2 << 0;
        QTest::newRow("two sentences over runs meet a minimum of two")
            << indented(QStringLiteral("w:left=\"720\""),
                        QStringLiteral("<w:r><w:t>One. </w:t></w:r><w:r><w:t>Two.</w:t></w:r>"))
            << 2 << 1;
        QTest::newRow("several paragraphs")
            << indented(QStringLiteral("w:left=\"1\"")) + paragraph(QStringLiteral("x")) +
                   indented(QStringLiteral("w:firstLine=\"1\""))
            << 0 << 2;
    }

    void indentedParagraphs()
    {
        QFETCH(QString, body);
        QFETCH(int, minimumSentences);
        QFETCH(int, expected);
        // The minimum is a user default that the metadata reads; cleanup sets it back to 0.
        QSMUserDefaultsController::setMinNumberOfSentencesForParagraphCount(quint64(minimumSentences));
        QString error;
        const auto metaData = metaDataFor(docx(body), &error);
        QVERIFY2(metaData, qPrintable(error));
        QCOMPARE(metaData->numberOfIndentedParagraphs(), quint64(expected));
    }

    void sentenceMinimumIsLogged()
    {
        // The expected messages are debug messages, so the category is switched on. ignoreMessage
        // also fails the test if a message does not appear.
        QLoggingCategory::setFilterRules(QStringLiteral("com.QSM.docx.debug=true"));
        QSMUserDefaultsController::setMinNumberOfSentencesForParagraphCount(2);
        QTest::ignoreMessage(
            QtDebugMsg,
            "Not counting paragraph. Min # of sentences required is 2 and sentence count in paragraph is 1");
        QVERIFY(metaDataFor(docx(paragraph(QStringLiteral("Only one."),
                                           QStringLiteral("<w:pPr><w:ind w:left=\"720\"/></w:pPr>")))));
        QSMUserDefaultsController::setMinNumberOfSentencesForParagraphCount(0);
        // With no minimum, a first-line indent is logged with the paragraph properties markup
        // exactly as written.
        QTest::ignoreMessage(QtDebugMsg, "First line: <w:pPr><w:ind w:firstLine=\"720\"/></w:pPr>");
        QVERIFY(metaDataFor(docx(paragraph(QStringLiteral("Only one."),
                                           QStringLiteral("<w:pPr><w:ind w:firstLine=\"720\"/></w:pPr>")))));
    }

    void hardLineBreaks_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("expected");
        // Every w:br counts, whatever its type, in paragraphs directly in the body; w:cr and
        // paragraph ends do not, and breaks inside tables or hyperlinks are not visited.
        QTest::newRow("two in one run and one in another")
            << QStringLiteral("<w:p><w:r><w:t>a</w:t><w:br/><w:t>b</w:t><w:br/></w:r></w:p><w:p><w:r><w:br/"
                              "></w:r></w:p>")
            << 3;
        QTest::newRow("page and column breaks count")
            << QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/><w:br w:type=\"column\"/></w:r></w:p>") << 2;
        QTest::newRow("paragraph ends do not count")
            << paragraph(QStringLiteral("a")) + paragraph(QStringLiteral("b")) +
                   paragraph(QStringLiteral("c"))
            << 0;
        QTest::newRow("carriage returns do not count")
            << QStringLiteral("<w:p><w:r><w:cr/></w:r></w:p>") << 0;
        QTest::newRow("breaks in tables and hyperlinks are not visited")
            << QStringLiteral("<w:tbl><w:tr><w:tc><w:p><w:r><w:br/></w:r></w:p></w:tc></w:tr></w:tbl>"
                              "<w:p><w:hyperlink><w:r><w:br/></w:r></w:hyperlink></w:p>")
            << 0;
    }

    void hardLineBreaks()
    {
        QFETCH(QString, body);
        QFETCH(int, expected);
        QString error;
        const auto metaData = metaDataFor(docx(body), &error);
        QVERIFY2(metaData, qPrintable(error));
        QCOMPARE(metaData->numberOfHardLineBreaks(), quint64(expected));
    }

    void textFiguresAndPages()
    {
        QString error;
        const auto metaData =
            metaDataFor(docx(paragraph(QStringLiteral("Hello world. Second sentence here.")) +
                             paragraph(QStringLiteral("Next paragraph."))),
                        &error);
        QVERIFY2(metaData, qPrintable(error));
        // The 3 pages come from appXml's default.
        QCOMPARE(metaData->numberOfPages(), 3u);
        // Worked figures: 5 + 2 words and 2 + 1 sentences. The two paragraphs have 34 and 15
        // characters, which gives 50 with the "\n" between them, and 44 without that "\n" and the
        // 5 spaces.
        QCOMPARE(metaData->numberOfWords(), 7u);
        QCOMPARE(metaData->numberOfSentences(), 3u);
        QCOMPARE(metaData->numberOfParagraphs(), 2u);
        QCOMPARE(metaData->numberOfCharactersWithWhitespace(), 50u);
        QCOMPARE(metaData->numberOfCharacters(), 44u);
        QCOMPARE(metaData->numberOfLines(), 2u);
        // The extended properties root has three children: Template, Pages and Words.
        QCOMPARE(metaData->documentStatsXML().name, QStringLiteral("Properties"));
        QCOMPARE(metaData->documentStatsXML().children.size(), 3);
    }

    void pageCount_data()
    {
        QTest::addColumn<QString>("pages");
        QTest::addColumn<int>("expected");
        // The page count comes from the first Pages element. Leading spaces and trailing text are
        // ignored, so " 7 pages" gives 7, while a non-number, a negative number or no element
        // gives 0.
        QTest::newRow("number") << QStringLiteral("<Pages>12</Pages>") << 12;
        QTest::newRow("spaces and trailing text") << QStringLiteral("<Pages> 7 pages</Pages>") << 7;
        QTest::newRow("not a number") << QStringLiteral("<Pages>many</Pages>") << 0;
        QTest::newRow("negative") << QStringLiteral("<Pages>-3</Pages>") << 0;
        QTest::newRow("missing") << QString() << 0;
        QTest::newRow("first of two") << QStringLiteral("<Pages>4</Pages><Pages>5</Pages>") << 4;
    }

    void pageCount()
    {
        QFETCH(QString, pages);
        QFETCH(int, expected);
        // No error output is asked for; only the page count is checked.
        const auto metaData =
            metaDataFor(makeZip({{QStringLiteral("word/document.xml"), documentXml(QString())},
                                 {QStringLiteral("docProps/app.xml"), appXml(pages)}}));
        QVERIFY(metaData);
        QCOMPARE(metaData->numberOfPages(), quint64(expected));
    }

    // Extended properties are optional; without them the document is counted with no page count.
    void missingExtendedPropertiesGiveNoPageCount()
    {
        QString error;
        const auto metaData = metaDataFor(
            makeZip({{QStringLiteral("word/document.xml"), documentXml(paragraph(QStringLiteral("x y")))}}),
            &error);
        QVERIFY2(metaData, qPrintable(error));
        QCOMPARE(metaData->numberOfWords(), 2u);
        QCOMPARE(metaData->numberOfPages(), 0u);
        // Without app.xml the stats XML has no children.
        QCOMPARE(metaData->documentStatsXML().children.size(), 0);

        // A corpus document whose properties hold no page count. The row is skipped when the
        // corpus is absent, after the built package has already been checked.
        const QString real = QStringLiteral(QSM_CORPUS_DIR "/docx/poi/61787.docx");
        if (!QFileInfo::exists(real))
            QSKIP("The document corpus is not available");
        QSMDocXUnzipper unzipper;
        unzipper.unzipDocXFile(QUrl::fromLocalFile(real));
        const auto realMetaData = QSMDocxMetaData::initWithQSMDocXUnzipper(unzipper, &error);
        QVERIFY2(realMetaData, qPrintable(error));
        QVERIFY(realMetaData->numberOfWords() > 0);
        QCOMPARE(realMetaData->numberOfPages(), 0u);
    }

    // A refused part is named in the error, never the temporary path it would have had.
    void refusedPartsAreNamed_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<QString>("expectedError");
        // 5 MiB of comment text pushes app.xml past its 4 MB limit.
        QByteArray bigProperties = appXml();
        bigProperties.insert(bigProperties.indexOf("<Words>"),
                             "<Comments>" + QByteArray(5 * 1024 * 1024, 'x') + "</Comments>");
        QTest::newRow("extended properties over 4 MB")
            << makeZip({{QStringLiteral("word/document.xml"), documentXml(paragraph(QStringLiteral("x")))},
                        {QStringLiteral("docProps/app.xml"), bigProperties}})
            << QStringLiteral("The part docProps/app.xml is larger than 4 MB.");
        // 17 MiB passes the 16 MB limit for a part, and the row expects the 16 MB message.
        QByteArray hugeProperties = appXml();
        hugeProperties.insert(hugeProperties.indexOf("<Words>"),
                              "<Comments>" + QByteArray(17 * 1024 * 1024, 'x') + "</Comments>");
        QTest::newRow("extended properties over the part limit")
            << makeZip({{QStringLiteral("word/document.xml"), documentXml(paragraph(QStringLiteral("x")))},
                        {QStringLiteral("docProps/app.xml"), hugeProperties}})
            << QStringLiteral("The part docProps/app.xml is larger than 16 MB.");
        // The header claims a small part; what comes out of it is over the limit.
        QByteArray bomb = makeZip({{QStringLiteral("word/document.xml"),
                                    documentXml(QString()) + QByteArray(129 * 1024 * 1024, ' ')},
                                   {QStringLiteral("docProps/app.xml"), appXml()}});
        // 129 MiB of spaces deflate to little and the patched header claims 100 bytes, so only
        // decompressing shows that the main part is over its 128 MB limit.
        patchDeclaredSize(bomb, "word/document.xml", 100);
        QTest::newRow("main part over the limit")
            << bomb << QStringLiteral("The part word/document.xml is larger than 128 MB.");
        QTest::newRow("main part missing") << makeZip({{QStringLiteral("docProps/app.xml"), appXml()}})
                                           << QStringLiteral("The package has no part word/document.xml.");
    }

    void refusedPartsAreNamed()
    {
        QFETCH(QByteArray, package);
        QFETCH(QString, expectedError);
        QString error;
        // A metadata failure logs a critical message; the regular expression matches its fixed
        // start and accepts any error after it.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral(
                                                "^Couldn't create QSMDocXMetaDataObject. Error: ")));
        QVERIFY(!metaDataFor(package, &error));
        QVERIFY2(error.contains(expectedError), qPrintable(error));
        // The error must name the part inside the package, not the extraction path under the
        // temporary directory.
        QVERIFY2(!error.contains(QDir::tempPath()), qPrintable(error));
    }

    // Folders left behind by a process that has ended are removed; those of running processes,
    // other names and links are not.
    void staleExtractionFoldersAreRemoved()
    {
        QProcess finished;
        // Starts a process and waits for it, so that its id belongs to a process that has ended.
        finished.start(QStringLiteral("true"));
        QVERIFY(finished.waitForFinished());
        // QProcess reports 0 when no process is running, in which case 999999 is used as the id of
        // an ended process.
        const qint64 deadPid = finished.processId() ? finished.processId() : 999999;
        const QDir temporary(QDir::tempPath());
        // Extraction folders are named QSMDocX-<pid>-<suffix>; the three names cover an ended
        // process, this process, and a name outside that pattern.
        const QString stale = QStringLiteral("QSMDocX-%1-abcdef").arg(deadPid);
        const QString ours = QStringLiteral("QSMDocX-%1-abcdef").arg(QCoreApplication::applicationPid());
        const QString other = QStringLiteral("QSMDocXother");
        for (const QString &name : {stale, ours, other}) {
            QVERIFY(temporary.mkpath(name + QStringLiteral("/Essay/word")));
            QFile part(temporary.filePath(name + QStringLiteral("/Essay/word/document.xml")));
            QVERIFY(part.open(QIODevice::WriteOnly));
        }
        const QString target = QDir(m_sandbox.path()).filePath(QStringLiteral("kept"));
        QVERIFY(QDir().mkpath(target));
        // A symbolic link named for the ended process points at a folder in the sandbox; removal
        // must leave both the link and its target.
        const QString link = temporary.filePath(QStringLiteral("QSMDocX-%1-link").arg(deadPid));
        QVERIFY(QFile::link(target, link));

        // Exactly one folder, the ended process's, is removed.
        QCOMPARE(QSMDocXUnzipper::removeStaleExtractionFolders(), 1);
        QVERIFY(!temporary.exists(stale));
        QVERIFY(temporary.exists(ours));
        QVERIFY(temporary.exists(other));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo::exists(target));
        // The kept folders and the link are removed by hand so that cleanup finds the temporary
        // directory empty.
        for (const QString &name : {ours, other})
            QVERIFY(QDir(temporary.filePath(name)).removeRecursively());
        QVERIFY(QFile::remove(link));
    }

    void extractionIntoPrivateDirectory_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("folder");
        // The extraction folder is the file name without its last extension: "my.essay.docx" gives
        // "my.essay", a name without an extension is used whole, and "...docx", which would leave
        // a name made only of dots, gives "document".
        QTest::newRow("ordinary name") << QStringLiteral("Essay.docx") << QStringLiteral("Essay");
        QTest::newRow("several dots") << QStringLiteral("my.essay.docx") << QStringLiteral("my.essay");
        QTest::newRow("no extension") << QStringLiteral("Essay") << QStringLiteral("Essay");
        QTest::newRow("name that would climb out") << QStringLiteral("...docx") << QStringLiteral("document");
    }

    void extractionIntoPrivateDirectory()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, folder);
        const QString path = QDir(m_sandbox.path()).filePath(fileName);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An extra font table part checks that parts besides the main part and the properties are
        // extracted and located.
        file.write(
            docx(paragraph(QStringLiteral("x")), {{QStringLiteral("word/fontTable.xml"), "<w:fonts/>"}}));
        file.close();
        {
            QSMDocXUnzipper unzipper;
            unzipper.unzipDocXFile(QUrl::fromLocalFile(path));
            // Using an unzipper again replaces its directory.
            unzipper.unzipDocXFile(QUrl::fromLocalFile(path));
            // parent is the private directory made for this extraction, directly under the
            // temporary directory.
            const QString parent = unzipper.parentDirectoryForCleanUp().toLocalFile();
            QCOMPARE(QFileInfo(parent).absolutePath(), QDir::tempPath());
            const QFileDevice::Permissions permissions = QFileInfo(parent).permissions();
            // In Qt's permission flags, 0x7000 are the owner bits and 0x0077 the group and other
            // bits. Masking with 0x7077 drops the user bits and requires owner read, write and
            // execute, with nothing for group or others.
            QCOMPARE(permissions & 0x7077,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            // Only the three extracted parts are on disk, so the second unzip left no trace of the
            // first.
            QCOMPARE(
                filesBelow(QDir::tempPath()),
                (QStringList{
                    QFileInfo(parent).fileName() + u'/' + folder + QStringLiteral("/docProps/app.xml"),
                    QFileInfo(parent).fileName() + u'/' + folder + QStringLiteral("/word/document.xml"),
                    QFileInfo(parent).fileName() + u'/' + folder + QStringLiteral("/word/fontTable.xml")}));
            QCOMPARE(unzipper.documentXMLURL().toLocalFile(),
                     parent + u'/' + folder + QStringLiteral("/word/document.xml"));
            QCOMPARE(unzipper.fontTableXMLURL().toLocalFile(),
                     parent + u'/' + folder + QStringLiteral("/word/fontTable.xml"));
            QCOMPARE(unzipper.documentInfoXMLURL().toLocalFile(),
                     parent + u'/' + folder + QStringLiteral("/docProps/app.xml"));
            QCOMPARE(unzipper.originalUnzippedDocXFileURL(), QUrl::fromLocalFile(path));
            // Only one row cleans up explicitly. After cleanUpAndInvalidateInstance the folder is
            // gone, but the URL getters still return values.
            if (fileName == u"Essay.docx") {
                unzipper.cleanUpAndInvalidateInstance();
                QVERIFY(!QFileInfo::exists(parent));
                QVERIFY(!unzipper.documentXMLURL().isEmpty());
            }
        }
        // The rest are removed when the unzipper goes away; cleanup() checks that.
        QFile::remove(path);
    }

    void badInput_data()
    {
        // make builds the input at a path, so a row can write bytes or create a folder.
        // expectedError is part of the text reader's error, empty for rows that must succeed.
        // givesFigures is whether the metadata extraction succeeds.
        QTest::addColumn<std::function<void(const QString &)>>("make");
        QTest::addColumn<QString>("expectedError");
        QTest::addColumn<bool>("givesFigures");
        // The bytes are captured by value into the returned function, because the rows run it
        // after this data function's locals are gone.
        const auto write = [](const QByteArray &bytes) -> std::function<void(const QString &)> {
            return [bytes](const QString &path) {
                QFile file(path);
                file.open(QIODevice::WriteOnly);
                file.write(bytes);
            };
        };
        const QByteArray good = docx(paragraph(QStringLiteral("Some text here.")));
        QByteArray absurd = good;
        // A declared uncompressed size of 0xfffffff0, just under 4 GiB, must be refused as larger
        // than the limit.
        patchDeclaredSize(absurd, "word/document.xml", 0xfffffff0u);
        // An eight-byte header followed by 4096 zero bytes, which the reader must report as an
        // encrypted package.
        QByteArray encryptedPackage = QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(4096, '\0');

        QTest::newRow("empty file") << write({}) << QStringLiteral("empty") << false;
        QTest::newRow("truncated zip")
            << write(good.left(good.size() / 2)) << QStringLiteral("not a DOCX package") << false;
        QTest::newRow("plain text") << write("just some text") << QStringLiteral("not a DOCX package")
                                    << false;
        QTest::newRow("folder named .docx")
            << std::function<void(const QString &)>([](const QString &path) { QDir().mkpath(path); })
            << QStringLiteral("folder") << false;
        QTest::newRow("encrypted package") << write(encryptedPackage) << QStringLiteral("encrypted") << false;
        QTest::newRow("entry claiming an absurd size")
            << write(absurd) << QStringLiteral("larger than") << false;
        QTest::newRow("zip without the main part")
            << write(makeZip({{QStringLiteral("docProps/app.xml"), appXml()}}))
            << QStringLiteral("has no part") << false;
        // The text reader refuses the document type declaration in the main part, yet the metadata
        // still gives figures, which must then count no words.
        QTest::newRow("entity expansion in the main part")
            << write(makeZip({{QStringLiteral("word/document.xml"), billionLaughs},
                              {QStringLiteral("docProps/app.xml"), appXml()}}))
            << QStringLiteral("document type declarations are not allowed") << true;
        // With the declaration in app.xml, the text reader, which reads only the main part,
        // succeeds, while the metadata extraction fails.
        QTest::newRow("entity expansion in the extended properties")
            << write(makeZip(
                   {{QStringLiteral("word/document.xml"), documentXml(paragraph(QStringLiteral("x")))},
                    {QStringLiteral("docProps/app.xml"), billionLaughs}}))
            << QString() << false;
        // Entries whose names point above the package root or to an absolute path; the package
        // must still read, and badInput checks that none of them was written outside the
        // extraction folder.
        QTest::newRow("entries named outside the package")
            << write(makeZip(
                   {{QStringLiteral("../evil.txt"), "evil"},
                    {QStringLiteral("/tmp/evil-absolute.txt"), "evil"},
                    {QStringLiteral("word/../../evil2.txt"), "evil"},
                    {QStringLiteral("word/document.xml"), documentXml(paragraph(QStringLiteral("ok")))},
                    {QStringLiteral("docProps/app.xml"), appXml()}}))
            << QString() << true;
    }

    void badInput()
    {
        QFETCH(std::function<void(const QString &)>, make);
        QFETCH(QString, expectedError);
        QFETCH(bool, givesFigures);
        const QString path = QDir(m_sandbox.path()).filePath(QStringLiteral("input/Bad.docx"));
        // The input folder is removed and made again for each row, so the file count below sees
        // only this row's input.
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        make(path);

        QString error;
        const auto text = QSMDocxTextReader::attributedStringFromDocxFile(path, &error);
        if (expectedError.isEmpty()) {
            QVERIFY2(text, qPrintable(error));
        } else {
            QVERIFY(!text);
            QVERIFY2(error.contains(expectedError), qPrintable(error));
        }

        QSMDocXUnzipper unzipper;
        unzipper.unzipDocXFile(QUrl::fromLocalFile(path));
        QString metaError;
        const auto metaData = QSMDocxMetaData::initWithQSMDocXUnzipper(unzipper, &metaError);
        QCOMPARE(bool(metaData), givesFigures);
        // A failure must come with an error, and a success where the text reader failed must count
        // 0 words, as in the entity expansion row.
        if (!metaData)
            QVERIFY(!metaError.isEmpty());
        else if (!text)
            QCOMPARE(metaData->numberOfWords(), 0u);
        // Everything extracted lies under word/ or docProps/ of an extraction folder, so names
        // with ".." or an absolute path left no file elsewhere in the temporary directory.
        for (const QString &file : filesBelow(QDir::tempPath()))
            QVERIFY2(file.contains(u"/word/") || file.contains(u"/docProps/"), qPrintable(file));
        // The input folder holds only the input file, or nothing when the input is itself a
        // folder.
        QCOMPARE(filesBelow(QFileInfo(path).absolutePath()).size(), QFileInfo(path).isDir() ? 0 : 1);
        QVERIFY(!QFileInfo::exists(QDir(m_sandbox.path()).filePath(QStringLiteral("evil.txt"))));
        // The absolute entry's own path must not have been created.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/evil-absolute.txt")));
        unzipper.cleanUpAndInvalidateInstance();
    }

    void readingStopsAtTheLimit_data()
    {
        QTest::addColumn<quint32>("declaredSize");
        // One header declares the true 16 MiB and can be refused against the 1 MiB limit; the
        // other claims 100 bytes and is stopped while decompressing, reported as too large or as
        // damaged.
        QTest::newRow("honest header") << quint32(16 * 1024 * 1024);
        QTest::newRow("header claiming a small part") << quint32(100);
    }

    void readingStopsAtTheLimit()
    {
        QFETCH(quint32, declaredSize);
        QByteArray bomb =
            makeZip({{QStringLiteral("word/document.xml"), QByteArray(16 * 1024 * 1024, '\0')}});
        // 16 MiB of zero bytes deflate to less than 100 KiB.
        QVERIFY(bomb.size() < 100 * 1024);
        patchDeclaredSize(bomb, "word/document.xml", declaredSize);
        QString error;
        const auto package = QSMDocxPackage::openData(bomb, &error);
        QVERIFY2(package, qPrintable(error));
        const auto part = package->readPart(QStringLiteral("word/document.xml"), 1024 * 1024, &error);
        QVERIFY(!part);
        QVERIFY2(error.contains(u"larger than") || error.contains(u"damaged"), qPrintable(error));
    }

    void zipEncryptedEntry()
    {
        const QByteArray document = documentXml(paragraph(QStringLiteral("secret")));
        // The package is built directly with libzip because its one entry, the main part, must be
        // encrypted.
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("locked.docx")));
        int code = 0;
        zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        const zip_int64_t index = zip_file_add(
            archive, "word/document.xml",
            zip_source_buffer(archive, document.constData(), zip_uint64_t(document.size()), 0), 0);
        // libzip reports a failure when it cannot encrypt, so the unfinished archive is discarded
        // and the test is skipped.
        if (zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, "password") != 0) {
            zip_discard(archive);
            QSKIP("libzip was built without encryption");
        }
        QCOMPARE(zip_close(archive), 0);
        QString error;
        QVERIFY(!QSMDocxTextReader::attributedStringFromDocxFile(QFile::decodeName(path), &error));
        // The entry exists but cannot be decrypted, and the error must say that it cannot be read.
        QVERIFY2(error.contains(u"cannot be read"), qPrintable(error));
    }

    void agreesWithAWordProcessorsPlainText_data()
    {
        QTest::addColumn<QString>("document");
        const QDir data(QStringLiteral(QSM_TEST_DATA_DIR));
        for (const QString &name : data.entryList({QStringLiteral("*.docx")}))
            QTest::newRow(qPrintable(name)) << data.filePath(name);
    }

    // Each fixture was made by a word processor, and the .txt beside it is that program's own
    // plain-text export of it.
    void agreesWithAWordProcessorsPlainText()
    {
        QFETCH(QString, document);
        // chopped(5) removes ".docx", so "X.docx" is compared with "X.txt".
        QFile expectedFile(document.chopped(5) + QStringLiteral(".txt"));
        QVERIFY(expectedFile.open(QIODevice::ReadOnly));
        QString expected = QString::fromUtf8(expectedFile.readAll());
        // A leading byte order mark and Windows line ends in the export are removed, so only the
        // text is compared.
        if (expected.startsWith(QChar(0xfeff)))
            expected.remove(0, 1);
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QString error;
        const auto text = QSMDocxTextReader::attributedStringFromDocxFile(document, &error);
        QVERIFY2(text, qPrintable(error));
        // The export writes line breaks as line feeds.
        QCOMPARE(QString(text->string()).replace(QChar(0x2028), u'\n'),
                 expected.chopped(expected.endsWith(u'\n') ? 1 : 0));
    }

    void corpus_data()
    {
        QTest::addColumn<QString>("document");
        const QString corpus = QStringLiteral(QSM_CORPUS_DIR "/docx");
        if (!QFileInfo(corpus).isDir())
            QSKIP("The document corpus is not available");
        QDirIterator it(corpus, {QStringLiteral("*.docx")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QTest::newRow(qPrintable(QDir(corpus).relativeFilePath(path))) << path;
        }
    }

    // Every real document gives figures or a clear error.
    void corpus()
    {
        QFETCH(QString, document);
        QString error;
        const auto text = QSMDocxTextReader::attributedStringFromDocxFile(document, &error);
        // Either a text comes back or an error that says why not.
        QVERIFY(text || !error.isEmpty());

        QSMDocXUnzipper unzipper;
        unzipper.unzipDocXFile(QUrl::fromLocalFile(document));
        QString metaError;
        const auto metaData = QSMDocxMetaData::initWithQSMDocXUnzipper(unzipper, &metaError);
        QVERIFY(metaData || !metaError.isEmpty());
        if (metaData && text) {
            // Characters with whitespace must equal the length of the reader's text, so both paths
            // see the same text, and there must be no more words than characters.
            QCOMPARE(metaData->numberOfCharactersWithWhitespace(), quint64(text->length()));
            QVERIFY(metaData->numberOfWords() <= metaData->numberOfCharacters());
        }
        if (metaData)
            compareWithElementTreeRules(*metaData, unzipper);
        QFile file(document);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray package = file.readAll();
        // A one-byte and a 4096-byte chunk size are both checked against reading whole; the return
        // value is ignored, since a real document may or may not end up cut.
        for (const qint64 chunkSize : {1, 4096})
            compareChunksWithWhole(package, chunkSize);
    }

    // The one pass over the main part counts what the rules on its element tree count, on
    // documents put together at random from the markup those rules must tell apart.
    void countsAgreeWithTheElementTreeRules()
    {
        // Run shapes the counts must tell apart: text with and without sentences, breaks of both
        // kinds, empty text, field instructions, a hyperlink, an insertion, a deletion, and a
        // compatibility block with a break in its fallback.
        const QStringList runs = {
            QStringLiteral("<w:r><w:t>One. Two.</w:t></w:r>"),
            QStringLiteral("<w:r><w:t xml:space=\"preserve\"> Three </w:t><w:br/></w:r>"),
            QStringLiteral("<w:r><w:br w:type=\"page\"/><w:br/></w:r>"),
            QStringLiteral("<w:r><w:tab/></w:r>"),
            QStringLiteral("<w:r><w:t/></w:r>"),
            QStringLiteral("<w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText>PAGE</w:instrText>"
                           "<w:t>hidden.</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"),
            QStringLiteral("<w:hyperlink><w:r><w:t>Link.</w:t><w:br/></w:r></w:hyperlink>"),
            QStringLiteral("<w:ins><w:r><w:t>Inserted.</w:t></w:r></w:ins>"),
            QStringLiteral("<w:del><w:r><w:delText>Gone.</w:delText><w:br/></w:r></w:del>"),
            QStringLiteral("<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:r><w:t>A.</w:t></w:r>"
                           "</mc:Choice><mc:Fallback><w:r><w:br/></w:r></mc:Fallback></mc:AlternateContent>"),
            QStringLiteral("<w:r><w:rPr><w:b/></w:rPr><w:t>Bold! Yes?</w:t></w:r>"),
        };
        // Property variants: none, indents that count and ones that do not, a w:ind after another
        // w:ind, a second w:pPr, and a right indent with a style.
        const QStringList properties = {
            QString(),
            QStringLiteral("<w:pPr><w:ind w:left=\"0\"/></w:pPr>"),
            QStringLiteral("<w:pPr><w:ind w:start=\"720\" w:hanging=\"360\"/></w:pPr>"),
            QStringLiteral("<w:pPr><w:ind w:firstLine=\"360\"/></w:pPr>"),
            QStringLiteral("<w:pPr><w:ind w:firstLine=\"360\" w:hanging=\"1\"/></w:pPr>"),
            QStringLiteral("<w:pPr><w:ind w:hanging=\"360\"/><w:ind w:left=\"1\"/></w:pPr>"),
            QStringLiteral("<w:pPr><w:jc w:val=\"center\"/></w:pPr><w:pPr><w:ind w:left=\"1\"/></w:pPr>"),
            QStringLiteral("<w:pPr><w:pStyle w:val=\"Quote\"/><w:ind w:right=\"5\"/></w:pPr>"),
        };
        // A fixed seed makes every run build the same 60 documents.
        QRandomGenerator random(20261217);
        const auto pick = [&random](const QStringList &list) { return list[random.bounded(list.size())]; };
        for (int round = 0; round < 60; ++round) {
            QString body;
            const int paragraphs = random.bounded(1, 8);
            for (int i = 0; i < paragraphs; ++i) {
                QString content;
                const int runCount = random.bounded(0, 4);
                for (int r = 0; r < runCount; ++r)
                    content += pick(runs);
                // 0 puts the properties after the runs, 1 puts the paragraph in a table cell, 2
                // puts it in a content control, and 3 to 5 give a plain paragraph with the
                // properties first.
                const int placement = random.bounded(6);
                const QString p = placement == 0 ? content + pick(properties) : pick(properties) + content;
                if (placement == 1)
                    body += QStringLiteral("<w:tbl><w:tr><w:tc><w:p>%1</w:p></w:tc></w:tr></w:tbl>").arg(p);
                else if (placement == 2)
                    body +=
                        QStringLiteral("<w:sdt><w:sdtContent><w:p>%1</w:p></w:sdtContent></w:sdt>").arg(p);
                else
                    body += QStringLiteral("<w:p>%1</w:p>").arg(p);
            }
            // The minimum is 0, 1 or 2 sentences, so the sentence rule is tried both off and on.
            const int minimum = random.bounded(3);
            QSMUserDefaultsController::setMinNumberOfSentencesForParagraphCount(quint64(minimum));
            const QString fileName = QStringLiteral("Random.docx");
            const QString path = QDir(m_sandbox.path()).filePath(fileName);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(docx(body));
            file.close();
            QSMDocXUnzipper unzipper;
            unzipper.unzipDocXFile(QUrl::fromLocalFile(path));
            QString error;
            const auto metaData = QSMDocxMetaData::initWithQSMDocXUnzipper(unzipper, &error);
            QVERIFY2(metaData, qPrintable(error));
            compareWithElementTreeRules(*metaData, unzipper);
            // On failure the minimum and the body are logged, so the failing document can be built
            // again.
            if (QTest::currentTestFailed())
                qWarning("minimum %d, body %s", minimum, qPrintable(body));
            QFile::remove(path);
        }
    }

    // Markup the text reader does not read as body text still counts by the rules' qualified names,
    // and a "body" closing inside the body does not end it.
    void structureCountsFollowQualifiedNames_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<quint64>("indented");
        QTest::addColumn<quint64>("breaks");
        // One paragraph with a first-line indent, two sentences and one hard break, which gives
        // counts of 1 and 1 when the structure rules apply to it.
        const QString content = QStringLiteral("<w:p><w:pPr><w:ind w:firstLine=\"1\"/></w:pPr>"
                                               "<w:r><w:t>One. Two.</w:t><w:br/></w:r></w:p>");
        // The w prefix is bound to another namespace URI, yet the expected counts are still 1 and
        // 1.
        QTest::newRow("w prefix of another namespace")
            << QStringLiteral("<w:document xmlns:w=\"urn:other\"><w:body>%1</w:body></w:document>")
                   .arg(content)
                   .toUtf8()
            << quint64(1) << quint64(1);
        // A w:body element inside a paragraph must not end the body, so the paragraph after it
        // still counts.
        QTest::newRow("body closing inside the body")
            << documentXml(QStringLiteral("<w:p><w:body/></w:p>") + content) << quint64(1) << quint64(1);
    }

    void structureCountsFollowQualifiedNames()
    {
        QFETCH(QByteArray, document);
        QFETCH(quint64, indented);
        QFETCH(quint64, breaks);
        // A minimum of two sentences, which the content's "One. Two." meets.
        QSMUserDefaultsController::setMinNumberOfSentencesForParagraphCount(2);
        const QString path = QDir(m_sandbox.path()).filePath(QStringLiteral("Odd.docx"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(makeZip({{QStringLiteral("word/document.xml"), document}}));
        file.close();
        QSMDocXUnzipper unzipper;
        unzipper.unzipDocXFile(QUrl::fromLocalFile(path));
        QString error;
        const auto metaData = QSMDocxMetaData::initWithQSMDocXUnzipper(unzipper, &error);
        // Set back to 0 before any check can return early; cleanup also does this.
        QSMUserDefaultsController::setMinNumberOfSentencesForParagraphCount(0);
        QVERIFY2(metaData, qPrintable(error));
        QCOMPARE(metaData->numberOfIndentedParagraphs(), indented);
        QCOMPARE(metaData->numberOfHardLineBreaks(), breaks);
        compareWithElementTreeRules(*metaData, unzipper);
    }
};

// Creates the application object and runs the private slots in the order they are declared, each
// data row in turn.
QTEST_MAIN(DocxTest)
#include "tst_docx.moc"
