/*
 * Tests that documents are imported by their content rather than by their names. Each case writes
 * bytes into a temporary folder, imports them through QSMDocumentImporter, and compares the
 * resulting text. Further cases cover RTFD folders, DOCX packages built with libzip, HTML spacing
 * and very deep nesting, and the wording of failure messages. Others cover the file size limit and
 * text from PDF files, some of which come from the test data folder.
 */
#include "QSMDocumentImporter.h"
#include "QSMHtmlNesting.h"
#include "QSMPDFText.h"
#include "QSMRTFWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <sys/stat.h>
#include <zip.h>

class TestDocumentImporter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void choosesReaderByContent_data();
    void choosesReaderByContent();
    void readsRTFD();
    void readsDocxPackage();
    void htmlKeepsNoBreakSpacesAndLineBreaks();
    void failsWithClearError_data();
    void failsWithClearError();
    void refusesOversizedFile();
    void deepHtmlKeepsTextAndParagraphs_data();
    void deepHtmlKeepsTextAndParagraphs();
    void veryDeepHtmlIsRead();
    void pdfText_data();
    void pdfText();

private:
    QString write(const QString &name, const QByteArray &bytes);

    QTemporaryDir m_dir;
};

namespace {

// Turns a path into a local URL; error may be left null when a case checks only for success.
std::optional<QSMAttributedString> import(const QString &path, QString *error = nullptr)
{
    return QSMDocumentImporter::attributedStringWithURL(QUrl::fromLocalFile(path), error);
}

} // namespace

// Creates any missing parent folders first, so names like "Notes.rtfd/TXT.rtf" work. QVERIFY
// cannot return from a function that returns a value, so a failed or short write aborts the whole
// run with qFatal.
QString TestDocumentImporter::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestDocumentImporter::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestDocumentImporter::choosesReaderByContent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // The name never forces a format: RTF content under .txt is RTF, plain text under .rtf is text.
    QTest::newRow("RTF named .txt") << QStringLiteral("rtf.txt") << QByteArray("{\\rtf1 one\\par two}")
                                    << QStringLiteral("one\ntwo");
    QTest::newRow("plain text named .rtf")
        << QStringLiteral("plain.rtf") << QByteArray("{not rtf}\r\n") << QStringLiteral("{not rtf}\r\n");
    // The explicit length of 10 keeps the embedded zero bytes, where the constructor without a
    // length would stop at the first one.
    QTest::newRow("UTF-16 text") << QStringLiteral("utf16.txt") << QByteArray("\xff\xfeh\0i\0\r\0\n\0", 10)
                                 << QStringLiteral("hi\r\n");
    // This row expects bytes that are not valid UTF-8 to be decoded as Windows-1252.
    QTest::newRow("Windows-1252 text")
        << QStringLiteral("latin.txt") << QByteArray("na\xefve") << QStringLiteral("na\u00efve");
    QTest::newRow("HTML by name") << QStringLiteral("page.html")
                                  << QByteArray("<p>One <b>bold</b></p><p>Two</p>")
                                  << QStringLiteral("One bold\nTwo");
    // Leading whitespace before the doctype must not prevent HTML detection, and the &amp; entity
    // must come out as a plain ampersand.
    QTest::newRow("HTML by content") << QStringLiteral("page.txt")
                                     << QByteArray(
                                            "\n <!DOCTYPE html><html><body><p>Hi &amp; bye</p></body></html>")
                                     << QStringLiteral("Hi & bye");
    QTest::newRow("XHTML") << QStringLiteral("page.xhtml")
                           << QByteArray(
                                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>caf\xc3\xa9</p>"
                                  "</body></html>")
                           << QStringLiteral("caf\u00e9");
    // An empty file is expected to import successfully as an empty string, not to fail.
    QTest::newRow("empty file") << QStringLiteral("empty.txt") << QByteArray() << QString();
}

void TestDocumentImporter::choosesReaderByContent()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QString error;
    const auto result = import(write(name, bytes), &error);
    QVERIFY2(result, qPrintable(error));
    QCOMPARE(result->string(), text);
}

void TestDocumentImporter::readsRTFD()
{
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    const QString path =
        write(QStringLiteral("Notes.rtfd/TXT.rtf"),
              QSMRTFWriter::write(QSMAttributedString(QStringLiteral("Package text"), bold)));
    write(QStringLiteral("Notes.rtfd/picture.png"), QByteArray("\x89PNG"));
    // The folder path is imported, not the TXT.rtf inside it. The bold weight checks that
    // formatting written by QSMRTFWriter survives the round trip.
    const auto result = import(QFileInfo(path).path());
    QVERIFY(result);
    QCOMPARE(result->string(), QStringLiteral("Package text"));
    QCOMPARE(result->characterFormatAt(0).fontWeight(), int(QFont::Bold));
}

// A ZIP package holding word/document.xml is a DOCX document, whatever its name.
void TestDocumentImporter::readsDocxPackage()
{
    const QString path = m_dir.filePath(QStringLiteral("letter.bin"));
    int errorCode = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &errorCode);
    QVERIFY(archive);
    // Static so the buffers outlive zip_close, which reads them; with freep 0, libzip does not
    // free them.
    static const char types[] =
        "<?xml version=\"1.0\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    static const char document[] =
        "<?xml version=\"1.0\"?><w:document "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
        "main\"><w:body><w:p><w:r><w:t>Dear reader</w:t></w:r></w:p><w:p><w:r><w:t>Bye</w:t></w:r></w:p>"
        "</w:body></w:document>";
    for (const auto &[name, content] :
         {std::pair{"[Content_Types].xml", types}, std::pair{"word/document.xml", document}}) {
        zip_source_t *source = zip_source_buffer(archive, content, strlen(content), 0);
        // ZIP_FL_OVERWRITE replaces an entry of the same name instead of failing on it.
        QVERIFY(zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) >= 0);
    }
    // zip_close writes the archive; a nonzero result means the file on disk is not complete.
    QCOMPARE(zip_close(archive), 0);

    QString error;
    const auto result = import(path, &error);
    QVERIFY2(result, qPrintable(error));
    // Each "w:p" becomes one line: the lines are joined by a newline, with none after the last.
    QCOMPARE(result->string(), QStringLiteral("Dear reader\nBye"));
}

void TestDocumentImporter::htmlKeepsNoBreakSpacesAndLineBreaks()
{
    const auto result = import(write(QStringLiteral("breaks.html"), "<html><body><p>a&nbsp;b<br>c\xc2\xa0"
                                                                    "d</p><p>e</p></body></html>"));
    QVERIFY(result);
    // A no-break space given as &nbsp; or as raw bytes comes out as U+00A0. A <br> becomes U+2028
    // inside the paragraph, and only the paragraph boundary becomes a newline.
    QCOMPARE(result->string(), QStringLiteral("a\u00a0b\u2028c\u00a0d\ne"));
}

void TestDocumentImporter::failsWithClearError_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("missing.txt"))
                                  << QStringLiteral("No such file or directory");
    // The two links point at each other, so opening loop-a.txt fails with the system's
    // symlink-loop error text.
    QFile::link(m_dir.filePath(QStringLiteral("loop-b.txt")), m_dir.filePath(QStringLiteral("loop-a.txt")));
    QFile::link(m_dir.filePath(QStringLiteral("loop-a.txt")), m_dir.filePath(QStringLiteral("loop-b.txt")));
    QTest::newRow("symbolic link loop") << m_dir.filePath(QStringLiteral("loop-a.txt"))
                                        << QStringLiteral("Too many levels of symbolic links");
    // A folder with a DOCX name must be refused as a folder rather than read as a package.
    QDir(m_dir.path()).mkpath(QStringLiteral("Folder.docx"));
    QTest::newRow("folder named .docx")
        << m_dir.filePath(QStringLiteral("Folder.docx")) << QStringLiteral("is a folder");
    QDir(m_dir.path()).mkpath(QStringLiteral("Empty.rtfd"));
    QTest::newRow("package without TXT.rtf")
        << m_dir.filePath(QStringLiteral("Empty.rtfd")) << QStringLiteral("holds no TXT.rtf");
    QTest::newRow("binary named .txt")
        << write(QStringLiteral("binary.txt"), QByteArray("\x7f"
                                                          "ELF\x02\x01\x01\0\0\0",
                                                          10))
        << QStringLiteral("binary");
    QTest::newRow("ZIP that is not DOCX")
        << write(QStringLiteral("archive.docx"), QByteArray("PK\x03\x04\x14\0\0\0\x08\0", 10))
        << QStringLiteral("archive");
}

void TestDocumentImporter::failsWithClearError()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!import(path, &error));
    // Every failure shares this prefix, and the row supplies the reason that follows it.
    QVERIFY2(error.startsWith(QStringLiteral("The file could not be read: ")), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestDocumentImporter::refusesOversizedFile()
{
    // A sparse file: large on paper, no disk space used.
    const QString path = m_dir.filePath(QStringLiteral("huge.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One byte over kMaximumFileSize is enough to be refused; the expected message gives the limit
    // as 512 MB.
    QVERIFY(file.resize(QSMDocumentImporter::kMaximumFileSize + 1));
    file.close();
    QString error;
    QVERIFY(!import(path, &error));
    QVERIFY2(error.contains(QStringLiteral("larger than 512 MB")), qPrintable(error));
}

void TestDocumentImporter::deepHtmlKeepsTextAndParagraphs_data()
{
    QTest::addColumn<QString>("html");
    // Numbers the openings 0 to depth-1 and the closings from depth down to 1. For example, depth
    // 2 with "<ul><li>item %1" and "</li></ul>after %1" gives "<ul><li>item 0<ul><li>item
    // 1</li></ul>after 2</li></ul>after 1".
    const auto nested = [](const QString &open, const QString &close, int depth) {
        QString html;
        for (int level = 0; level < depth; ++level)
            html += open.arg(level);
        for (int level = 0; level < depth; ++level)
            html += close.arg(depth - level);
        return html;
    };
    QTest::newRow("divs with text at every level") << nested(u"<div>w%1 "_qs, u"</div>"_qs, 30);
    QTest::newRow("empty divs around one text") << nested(u"<div>"_qs, u"</div>"_qs, 15) +
                                                       u"<div><b>bold</b> text</div>"_qs +
                                                       nested(u"<div>"_qs, u"</div>"_qs, 15);
    QTest::newRow("unclosed paragraphs")
        << u"<div>"_qs.repeated(6) + u"<p>one<p>two<p>three "_qs.repeated(10);
    QTest::newRow("nested lists") << nested(u"<ul><li>item %1"_qs, u"</li></ul>after %1"_qs, 20);
    QTest::newRow("inline spans") << nested(u"<span>s%1 "_qs, u"</span>e%1 "_qs, 30);
    // These rows put tag-like text inside style content, a comment and an attribute value; the
    // flattened output must still read the same as the whole.
    QTest::newRow("style and title deep down")
        << nested(u"<div>d%1 "_qs, u"</div>"_qs, 10) +
               u"<title>hidden</title><style>p { x: '</div>' }</style>shown"_qs;
    QTest::newRow("comment and attributes")
        << nested(u"<div title=\"a > b\"><!-- <div> -->x%1"_qs, u"</div>"_qs, 20);
}

// Markup flattened below its depth reads as the same text with the same paragraph breaks.
void TestDocumentImporter::deepHtmlKeepsTextAndParagraphs()
{
    QFETCH(QString, html);
    QTextDocument whole;
    whole.setHtml(html);
    QTextDocument flat;
    // Every row nests more than 4 elements deep, so this call has to flatten; none nests 100 deep,
    // so the call below must return the HTML unchanged.
    flat.setHtml(QSMHtmlNesting::flattened(html, 4));
    QCOMPARE(QSMAttributedString::fromTextDocument(flat).string(),
             QSMAttributedString::fromTextDocument(whole).string());
    QCOMPARE(QSMHtmlNesting::flattened(html, 100), html);
}

void TestDocumentImporter::veryDeepHtmlIsRead()
{
    constexpr int depth = 100000;
    // Builds 100000 nested divs, each with one word. Every word must survive, and each pair of
    // neighbouring words must be separated by one newline, which gives depth-1 newlines.
    const QByteArray html = "<html><body>" + QByteArray("<div>word ").repeated(depth) +
                            QByteArray("</div>").repeated(depth) + "</body></html>";
    QString error;
    const auto result = import(write(QStringLiteral("deep.html"), html), &error);
    QVERIFY2(result, qPrintable(error));
    QCOMPARE(result->string().count(u"word"_qs), depth);
    QCOMPARE(result->string().count(u'\n'), depth - 1);
}

void TestDocumentImporter::pdfText_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("text");

    const QDir data(QStringLiteral(QSM_TEST_DATA_DIR));
    QTest::newRow("two pages") << data.filePath(QStringLiteral("two-pages.pdf")) << true
                               << QStringLiteral("one\ntwo\n");
    QTest::newRow("no pages") << data.filePath(QStringLiteral("no-pages.pdf")) << false << QString();
    QTest::newRow("encrypted") << data.filePath(QStringLiteral("encrypted.pdf")) << false << QString();
    QTest::newRow("not a PDF") << write(QStringLiteral("fake.pdf"), "plain text") << false << QString();
    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("missing.pdf")) << false << QString();
    // A pipe would block the reader for good.
    const QString fifo = m_dir.filePath(QStringLiteral("pipe.pdf"));
    // A failure here aborts the run, since the row could not be built without the pipe.
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
        qFatal("cannot make %s", qPrintable(fifo));
    QTest::newRow("named pipe") << fifo << false << QString();
}

void TestDocumentImporter::pdfText()
{
    QFETCH(QString, path);
    QFETCH(bool, readable);
    QFETCH(QString, text);
    // Calls the PDF reader directly rather than through the importer. Unreadable files give no
    // value, and each of the two pages is expected to end with a newline.
    const auto result = QSMExtension::attributedStringFromPDFFileURL(QUrl::fromLocalFile(path));
    QCOMPARE(bool(result), readable);
    if (result)
        QCOMPARE(result->string(), text);
}

QTEST_MAIN(TestDocumentImporter)
#include "tst_documentimporter.moc"
