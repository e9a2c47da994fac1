/*
 * Builds OpenDocument text packages in memory and checks what the OpenDocument reader and the
 * importer make of them. contentXml and stylesXml fill fixed XML templates, odt zips them with a
 * mimetype entry through makeZip, and textOf runs the reader and folds any failure into the
 * returned string. The tests cover text extraction element by element together with the counts
 * that follow from it, style inheritance into character and block formats, flat single-file XML,
 * type detection and import routing, damaged or oversized packages, deep nesting, and two real
 * letters stored on disk.
 */
#include "QSMDocumentImporter.h"
#include "QSMDocumentLoadingRules.h"
#include "QSMOpenDocumentTextReader.h"
#include "QSMStringExtension.h"
#include "QSMURLExtension.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <zip.h>

namespace {

// Namespace declarations spliced into every root element so the office, style, text, table, draw,
// fo, svg and dc prefixes used in the test bodies resolve.
constexpr auto kNamespaces = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                             "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                             "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                             "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                             "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                             "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
                             "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
                             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";

// Wraps the body in office:text. It declares one font face, "Serif Face", whose family is
// Liberation Serif, and the formats test expects style:font-name to resolve through that face.
QByteArray contentXml(const QString &body, const QString &automaticStyles = {})
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<office:document-content %1 office:version=\"1.3\">"
               "<office:font-face-decls><style:font-face style:name=\"Serif Face\" "
               "svg:font-family=\"'Liberation Serif'\"/></office:font-face-decls>"
               "<office:automatic-styles>%2</office:automatic-styles>"
               "<office:body><office:text>%3</office:text></office:body></office:document-content>")
        .arg(QLatin1StringView(kNamespaces), automaticStyles, body)
        .toUtf8();
}

// The master page carries a header paragraph. No expected text contains it, so every test also
// checks that page headers are left out of the text.
QByteArray stylesXml(const QString &styles)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<office:document-styles %1><office:styles>%2</office:styles>"
                          "<office:master-styles><style:master-page style:name=\"Standard\">"
                          "<style:header><text:p>Header words never count</text:p></style:header>"
                          "</style:master-page></office:master-styles></office:document-styles>")
        .arg(QLatin1StringView(kNamespaces), styles)
        .toUtf8();
}

// One archive entry: the path inside the zip and its bytes.
struct Part
{
    QString name;
    QByteArray data;
};

// Writes the entries to a zip in a temporary directory and returns the finished file's bytes; the
// directory is removed when the function returns. zip_source_buffer is given freep 0, so libzip
// only borrows each part's bytes, which stay alive through zip_close because parts is held by the
// caller.
QByteArray makeZip(const QList<Part> &parts)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("package.zip")));
    int code = 0;
    zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    for (const Part &part : parts) {
        zip_source_t *source =
            zip_source_buffer(archive, part.data.constData(), zip_uint64_t(part.data.size()), 0);
        const zip_int64_t index =
            zip_file_add(archive, part.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // The mimetype entry is stored uncompressed, as OpenDocument packages lay it out.
        if (part.name == u"mimetype")
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    zip_close(archive);
    QFile file(QFile::decodeName(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Entries go in the order mimetype, content.xml, styles.xml, so mimetype is the first entry of the
// archive.
QByteArray odt(const QString &body, const QString &automaticStyles = {}, const QString &styles = {})
{
    return makeZip({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
                    {QStringLiteral("content.xml"), contentXml(body, automaticStyles)},
                    {QStringLiteral("styles.xml"), stylesXml(styles)}});
}

// On failure the error text is returned in place of the document text, so a QCOMPARE against the
// expected text fails and prints the reader's message.
QString textOf(const QByteArray &package)
{
    QString error;
    const auto text = QSMOpenDocumentTextReader::attributedStringFromOdtData(package, &error);
    if (!text)
        return QStringLiteral("<error: %1>").arg(error);
    return text->string();
}

} // namespace

class TestOpenDocument : public QObject
{
    Q_OBJECT

private slots:
    // Each feature with the text it must give and the figures that follow from it.
    void features_data()
    {
        // hardLines, paragraphs and indented are counted on the extracted string, so they check
        // how elements map to line separators, newlines and leading tabs.
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("words");
        QTest::addColumn<qint64>("sentences");
        QTest::addColumn<qint64>("hardLines");
        QTest::addColumn<qint64>("paragraphs");
        QTest::addColumn<qint64>("indented");

        // The text:number label is dropped, giving "Title" rather than "1.Title". The words are
        // Title, One, two and Three, so 4 in total.
        QTest::newRow("paragraphs and heading")
            << "<text:h text:outline-level=\"1\"><text:number>1.</text:number>Title</text:h>"
               "<text:p>One two.</text:p><text:p>Three.</text:p>"
            << "Title\nOne two.\nThree." << qint64(4) << qint64(3) << qint64(3) << qint64(3) << qint64(0);
        // Runs of markup whitespace collapse to one space and are trimmed at the paragraph ends,
        // leaving 3 words.
        QTest::newRow("markup spaces collapse")
            << "<text:p>\n   Spread \n  over   <text:span>lines</text:span>  </text:p>"
            << "Spread over lines" << qint64(3) << qint64(1) << qint64(1) << qint64(1) << qint64(0);
        // text:c="3" yields three spaces, and "b " followed by text:s yields two. text:line-break
        // becomes U+2028, which gives two hard lines while the paragraph count stays at 1.
        QTest::newRow("text:s, tab and line break")
            << "<text:p>a<text:s text:c=\"3\"/>b <text:s/>c<text:tab/>d<text:line-break/>e</text:p>"
            << QStringLiteral("a   b  c\td\u2028e") << qint64(5) << qint64(2) << qint64(2) << qint64(1)
            << qint64(0);
        // A leading tab is kept and makes the paragraph count as indented; the trailing space is
        // trimmed.
        QTest::newRow("indented by a tab")
            << "<text:p><text:tab/>Indented. </text:p>"
            << "\tIndented." << qint64(1) << qint64(1) << qint64(1) << qint64(1) << qint64(1);
        // List labels are not emitted, and a nested list item becomes its own line.
        QTest::newRow("list without labels")
            << "<text:list><text:list-item><text:number>1.</text:number><text:p>First</text:p></"
               "text:list-item>"
               "<text:list-item><text:list><text:list-item><text:p>Nested</text:p></text:list-item></"
               "text:list>"
               "</text:list-item></text:list>"
            << "First\nNested" << qint64(2) << qint64(2) << qint64(2) << qint64(2) << qint64(0);
        // Each table cell becomes a separate line.
        QTest::newRow("table cells")
            << "<table:table><table:table-row><table:table-cell><text:p>A1</text:p></table:table-cell>"
               "<table:table-cell><text:p>B1</text:p></table:table-cell></table:table-row></table:table>"
            << "A1\nB1" << qint64(2) << qint64(2) << qint64(2) << qint64(2) << qint64(0);
        // The citation "1" stays inline, making the word "Body1", and the note body becomes its
        // own paragraph after the paragraph that cites it. The words are Body1, text., The, note.
        // and Next., so 5.
        QTest::newRow("note follows its paragraph")
            << "<text:p>Body<text:note "
               "text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
               "<text:note-body><text:p>The note.</text:p></text:note-body></text:note> text.</text:p>"
               "<text:p>Next.</text:p>"
            << "Body1 text.\nThe note.\nNext." << qint64(5) << qint64(3) << qint64(3) << qint64(3)
            << qint64(0);
        // A text box's paragraph is placed after the paragraph that holds the frame, and an
        // image's title and description contribute no text.
        QTest::newRow("text box and picture")
            << "<text:p>Caption <draw:frame><draw:text-box><text:p>Boxed words</text:p></draw:text-box>"
               "</draw:frame><draw:frame><draw:image><svg:title>alt</svg:title><svg:desc>picture of a cat"
               "</svg:desc></draw:image></draw:frame>here</text:p>"
            << "Caption here\nBoxed words" << qint64(4) << qint64(2) << qint64(2) << qint64(2) << qint64(0);
        // Deleted regions inside text:tracked-changes and office:annotation comments are dropped,
        // and change markers add nothing, so only "Kept new words" remains.
        QTest::newRow("tracked changes and comments")
            << "<text:tracked-changes><text:changed-region text:id=\"c1\"><text:deletion>"
               "<text:p>Deleted words</text:p></text:deletion></text:changed-region></text:tracked-changes>"
               "<text:p>Kept<text:change text:change-id=\"c1\"/> <text:change-start "
               "text:change-id=\"c2\"/>new"
               "<text:change-end text:change-id=\"c2\"/><office:annotation><dc:creator>x</dc:creator>"
               "<text:p>A comment</text:p></office:annotation> words</text:p>"
            << "Kept new words" << qint64(3) << qint64(1) << qint64(1) << qint64(1) << qint64(0);
        // Section and link contents are kept as ordinary text, and text:soft-page-break adds
        // nothing.
        QTest::newRow("sections, links, soft page breaks")
            << "<text:section text:name=\"S\"><text:p>See <text:a xlink:href=\"http://x\" "
               "xmlns:xlink=\"http://www.w3.org/1999/xlink\">the site</text:a>.</text:p>"
               "<text:soft-page-break/><text:p>More</text:p></text:section>"
            << "See the site.\nMore" << qint64(4) << qint64(2) << qint64(2) << qint64(2) << qint64(0);
        // An empty body must read successfully as an empty string, with every count at zero.
        QTest::newRow("empty document")
            << ""
            << "" << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(0);
    }

    void features()
    {
        QFETCH(QString, body);
        QFETCH(QString, text);
        // Only the body varies here; the automatic and common styles are left empty.
        const QString read = textOf(odt(body));
        QCOMPARE(read, text);
        QFETCH(qint64, words);
        QFETCH(qint64, sentences);
        QFETCH(qint64, hardLines);
        QFETCH(qint64, paragraphs);
        QFETCH(qint64, indented);
        QCOMPARE(QSMExtension::numberOfWords(read), words);
        QCOMPARE(QSMExtension::numberOfSentences(read), sentences);
        QCOMPARE(QSMExtension::numberOfHardLineBreaks(read), hardLines);
        QCOMPARE(QSMExtension::numberOfParagraphs(read), paragraphs);
        QCOMPARE(QSMExtension::numberOfParagraphsIndented(read), indented);
    }

    // Fonts, sizes, weights and margins come from the styles, their parents, the defaults and the
    // list levels, so lines are measured as the writer sees them.
    void formats()
    {
        // Default paragraph style: Serif Face at 12pt. Quote: left margin 1in (72pt), right 2.54cm
        // (also 72pt), first-line indent -18pt, font size 150% and italic. L1's level 1 uses label
        // alignment with a 36pt margin and a -9pt indent.
        const QString commonStyles =
            "<style:default-style style:family=\"paragraph\"><style:text-properties style:font-name=\"Serif "
            "Face\" "
            "fo:font-size=\"12pt\"/></style:default-style>"
            "<style:style style:name=\"Quote\" style:family=\"paragraph\"><style:paragraph-properties "
            "fo:margin-left=\"1in\" fo:margin-right=\"2.54cm\" fo:text-indent=\"-18pt\"/>"
            "<style:text-properties fo:font-size=\"150%\" fo:font-style=\"italic\"/></style:style>"
            "<text:list-style style:name=\"L1\"><text:list-level-style-bullet text:level=\"1\">"
            "<style:list-level-properties text:list-level-position-and-space-mode=\"label-alignment\">"
            "<style:list-level-label-alignment fo:margin-left=\"36pt\" fo:text-indent=\"-9pt\"/>"
            "</style:list-level-properties></text:list-level-style-bullet></text:list-style>";
        // P1 inherits from Quote but sets the right margin to 0. T1 is bold in DejaVu Sans.
        const QString automatic =
            "<style:style style:name=\"P1\" style:family=\"paragraph\" "
            "style:parent-style-name=\"Quote\"><style:paragraph-properties "
            "fo:margin-right=\"0in\"/></style:style>"
            "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties "
            "fo:font-weight=\"bold\" fo:font-family=\"DejaVu Sans\"/></style:style>";
        const QString body = "<text:p>Plain</text:p><text:p text:style-name=\"P1\">In <text:span "
                             "text:style-name=\"T1\">bold</text:span></text:p>"
                             "<text:list text:style-name=\"L1\"><text:list-item><text:p>Item</text:p>"
                             "</text:list-item></text:list>";
        QString error;
        const auto text = QSMOpenDocumentTextReader::attributedStringFromOdtData(
            odt(body, automatic, commonStyles), &error);
        QVERIFY2(text, qPrintable(error));
        QCOMPARE(text->string(), QStringLiteral("Plain\nIn bold\nItem"));

        const QTextCharFormat plain = text->characterFormatAt(0);
        QCOMPARE(plain.fontFamilies().toStringList(), QStringList{QStringLiteral("Liberation Serif")});
        QCOMPARE(plain.fontPointSize(), 12.0);
        const QTextCharFormat quote = text->characterFormatAt(6);
        // 150% of the inherited 12pt default gives 18pt.
        QCOMPARE(quote.fontPointSize(), 18.0);
        QVERIFY(quote.fontItalic());
        QVERIFY(quote.fontWeight() != QFont::Bold);
        const QTextCharFormat bold = text->characterFormatAt(9);
        QCOMPARE(bold.fontWeight(), int(QFont::Bold));
        QCOMPARE(bold.fontFamilies().toStringList(), QStringList{QStringLiteral("DejaVu Sans")});
        // The span's T1 style sets only weight and family, so italic still comes from the P1/Quote
        // paragraph.
        QVERIFY(bold.fontItalic());

        const QTextBlockFormat quoteBlock = text->paragraphFormatAt(6);
        // 1in converts to 72pt. The right margin is 0 because P1 overrides the 72pt that Quote
        // sets.
        QCOMPARE(quoteBlock.leftMargin(), 72.0);
        QCOMPARE(quoteBlock.rightMargin(), 0.0);
        QCOMPARE(quoteBlock.textIndent(), -18.0);
        QCOMPARE(text->paragraphFormatAt(0).leftMargin(), 0.0);
        const QTextBlockFormat item = text->paragraphFormatAt(14);
        // The list item takes its margin and indent from the L1 level-1 label alignment, not from
        // a paragraph style.
        QCOMPARE(item.leftMargin(), 36.0);
        QCOMPARE(item.textIndent(), -9.0);
    }

    // A flat document holds styles, master pages and body in one XML file, marked by the
    // office:mimetype attribute. The footer paragraph must not appear in the text, and the Big
    // style must give the paragraph 20pt.
    void flatXml()
    {
        const QByteArray flat =
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document %1 office:version=\"1.3\" "
                "office:mimetype=\"application/vnd.oasis.opendocument.text\">"
                "<office:styles><style:style style:name=\"Big\" style:family=\"paragraph\">"
                "<style:text-properties fo:font-size=\"20pt\"/></style:style></office:styles>"
                "<office:master-styles><style:master-page style:name=\"Standard\"><style:footer>"
                "<text:p>Footer</text:p></style:footer></style:master-page></office:master-styles>"
                "<office:body><office:text><text:p text:style-name=\"Big\">Flat words here.</text:p>"
                "</office:text></office:body></office:document>")
                .arg(QLatin1StringView(kNamespaces))
                .toUtf8();
        // Detection here is by content alone; the bytes are not yet tied to any file name.
        QVERIFY(QSMOpenDocumentTextReader::looksLikeFlatXml(flat));
        QString error;
        const auto text = QSMOpenDocumentTextReader::attributedStringFromFlatXml(flat, &error);
        QVERIFY2(text, qPrintable(error));
        QCOMPARE(text->string(), QStringLiteral("Flat words here."));
        QCOMPARE(text->characterFormatAt(0).fontPointSize(), 20.0);

        // Through the importer and the type tests, by content and by name.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("draft.fodt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(flat);
        file.close();
        const QUrl url = QUrl::fromLocalFile(path);
        // The .fodt file name is what these type checks see for this URL.
        QVERIFY(QSMExtension::doesConformToOpenDocumentTextFileUTI(url));
        QVERIFY(QSMDocumentLoadingRules::isAcceptableDroppedFileURL(url));
        const auto imported = QSMDocumentImporter::attributedStringWithURL(url, &error);
        QVERIFY2(imported, qPrintable(error));
        QCOMPARE(imported->string(), QStringLiteral("Flat words here."));
    }

    // A zipped .odt must be recognised as OpenDocument and not as DOCX, and be accepted as a
    // dropped file. Loaded for the drop well, it must take the import route.
    void importerAndTypes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("chapter.odt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(odt(QStringLiteral("<text:p>Zipped words.</text:p>")));
        file.close();
        const QUrl url = QUrl::fromLocalFile(path);
        QVERIFY(QSMExtension::doesConformToOpenDocumentTextFileUTI(url));
        QVERIFY(!QSMExtension::doesConformToDocXFileUTI(url));
        QVERIFY(QSMDocumentLoadingRules::isAcceptableDroppedFileURL(url));
        QString error;
        const auto loaded = QSMDocumentLoadingRules::load(url, QSMDocumentCaller::DropWell, &error);
        QVERIFY2(loaded, qPrintable(error));
        QCOMPARE(loaded->route, QSMDocumentRoute::Import);
        QCOMPARE(loaded->attributedString->string(), QStringLiteral("Zipped words."));
    }

    // Damaged and hostile packages give a clear error in bounded time and memory.
    void hostile_data()
    {
        // Only a substring of the error is required, so the message wording around it can vary.
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<QString>("message");

        const QByteArray good = odt(QStringLiteral("<text:p>Words</text:p>"));
        // Cutting a valid package in half must be reported as not an OpenDocument text.
        QTest::newRow("truncated") << good.left(good.size() / 2) << "not an OpenDocument text";
        // A well-formed package whose mimetype names a spreadsheet is refused, and the message
        // mentions the spreadsheet type.
        QTest::newRow("spreadsheet") << makeZip({{QStringLiteral("mimetype"),
                                                  "application/vnd.oasis.opendocument.spreadsheet"},
                                                 {QStringLiteral("content.xml"), contentXml({})}})
                                     << "spreadsheet";
        // A package with a text mimetype but no content.xml entry is refused.
        QTest::newRow("no content") << makeZip({{QStringLiteral("mimetype"),
                                                 "application/vnd.oasis.opendocument.text"}})
                                    << "no content.xml";
        // Entity c would expand to 10 × 10 copies of a ten-letter string, 1000 characters. The
        // reader must refuse any DOCTYPE outright rather than expand it.
        QTest::newRow("billion laughs")
            << makeZip({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
                        {QStringLiteral("content.xml"),
                         "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                         "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                         "<office:document-content "
                         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\">"
                         "&c;</office:document-content>"}})
            << "document type declarations are not allowed";
        // 200 MB of zeros in 200 KB: refused by the part's size bound before it is inflated.
        QTest::newRow("zip bomb")
            << makeZip({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
                        {QStringLiteral("content.xml"), QByteArray(200 * 1024 * 1024, ' ')}})
            << "larger than";
        // An unterminated root tag is malformed XML and must fail with a read error.
        QTest::newRow("not xml") << makeZip({{QStringLiteral("mimetype"),
                                              "application/vnd.oasis.opendocument.text"},
                                             {QStringLiteral("content.xml"), "<office:document-content"}})
                                 << "could not be read";
    }

    void hostile()
    {
        QFETCH(QByteArray, package);
        QFETCH(QString, message);
        QString error;
        QVERIFY(!QSMOpenDocumentTextReader::attributedStringFromOdtData(package, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    // Deep nesting and huge space runs stay bounded and keep every word.
    void nestingAndSpaceRuns()
    {
        // Builds 20000 paragraphs, each holding a note whose body opens the next paragraph, so the
        // nesting grows by three elements per level.
        QString body;
        constexpr int depth = 20000;
        for (int i = 0; i < depth; ++i)
            body += QStringLiteral("<text:p>w<text:note><text:note-body>");
        for (int i = 0; i < depth; ++i)
            body += QStringLiteral("</text:note-body></text:note></text:p>");
        // A space count of 2,000,000,000 must not be expanded in full.
        body += QStringLiteral("<text:p>a<text:s text:c=\"2000000000\"/>b</text:p>");
        const QString text = textOf(odt(body));
        // Each level contributes the word w, and the last paragraph adds a and b: 20000 + 2 =
        // 20002.
        QCOMPARE(QSMExtension::numberOfWords(text), qint64(depth + 2));
        // The bound is 20000 × 2 + 10000 = 50000 characters, about two per level plus a small
        // margin, so the space run must have been capped far below its requested size.
        QVERIFY(text.size() < depth * 2 + 10000);
    }

    // A letter saved by a word processor, zipped and flat: the text is the word processor's own text
    // export of it, without its list bullets, and the indented paragraph keeps its inch of margin.
    void realDocuments_data()
    {
        // The same letter in zipped and flat form must give identical text.
        QTest::addColumn<QString>("fileName");
        QTest::newRow("odt") << "letter.odt";
        QTest::newRow("fodt") << "letter.fodt";
    }

    void realDocuments()
    {
        QFETCH(QString, fileName);
        // The table's cells appear one per line (Item, Cost, Chairs, 1,200), and the signature
        // follows a line break as U+2028 rather than starting a new paragraph.
        const QString expected = QStringLiteral(
            "A Letter to the Committee\nDear members of the committee,\nThank you for the invitation. I will "
            "attend the meeting on Thursday, and I will bring the drafts we discussed.\nThe budget for the "
            "spring season.\nThree proposals for the new hall.\nItem\nCost\nChairs\n1,200\nWith kind "
            "regards,\u2028Morgan");
        QString error;
        const auto text = QSMDocumentImporter::attributedStringWithURL(
            QUrl::fromLocalFile(QStringLiteral(QSM_TEST_DATA_DIR "/") + fileName), &error);
        QVERIFY2(text, qPrintable(error));
        QCOMPARE(text->string(), expected);
        // The indented paragraph is located by its first word, and its 1in margin must come
        // through as 72pt.
        const qsizetype indented = expected.indexOf(u"Thank");
        QCOMPARE(text->paragraphFormatAt(indented).leftMargin(), 72.0);
        QVERIFY(!text->characterFormatAt(0).fontFamilies().toStringList().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestOpenDocument)
#include "tst_opendocument.moc"
