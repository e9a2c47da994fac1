/*
 * Tests how documents are recognised and loaded. initTestCase() fills a temporary folder once with
 * sample files of each kind, so it must run before the other slots, which all read from m_dir. The
 * slots then check the type predicates, the filtering of dropped URLs, the route each caller takes
 * for a file, what loading returns, and the open panel's settings. The paths gone.txt, gone.rtfd
 * and gone.docx are never written, so they exercise the missing-file cases.
 */
#include "QSMDocumentLoadingRules.h"
#include "QSMFileDialogIconProvider.h"
#include "QSMOpenPanelExtension.h"
#include "QSMURLExtension.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <zip.h>

// Which files are accepted, how each caller loads them, and the file chooser.
class DocumentTypesTest : public QObject
{
    Q_OBJECT

private:
    // Holds every sample file for the run; by default QTemporaryDir removes it and its contents
    // when the test object is destroyed.
    QTemporaryDir m_dir;

    // Builds a local file URL inside m_dir whether or not the file exists, which the missing-file
    // rows rely on.
    QUrl file(const QString &name) const { return QUrl::fromLocalFile(m_dir.filePath(name)); }

    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir.filePath(name));
        // QVERIFY returns only from this helper, so a failed open skips the write and records the
        // failure, but initTestCase() carries on with the next file.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // zip_open works on a path, so the archive is built on disk in its own temporary folder and
    // read back; the folder is removed when dir goes out of scope. The archive holds only
    // word/document.xml, and the tests expect it to be taken as DOCX.
    static QByteArray docxBytes()
    {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("x.docx")));
        // Static so the buffer stays valid until zip_close; with freep 0, zip_source_buffer
        // neither copies ownership nor frees it.
        static const QByteArray document =
            "<w:document "
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r>"
            "<w:t>Word text.</w:t></w:r></w:p></w:body></w:document>";
        int code = 0;
        zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        zip_file_add(archive, "word/document.xml",
                     zip_source_buffer(archive, document.constData(), zip_uint64_t(document.size()), 0), 0);
        // libzip writes the archive only at zip_close, so the file must not be read before this
        // call.
        zip_close(archive);
        QFile f(QFile::decodeName(path));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private slots:
    void initTestCase()
    {
        // Outside ctest the folder is not set, and an empty name would be the current folder.
        if (const QString config = qEnvironmentVariable("QSM_TEST_CONFIG_DIR"); !config.isEmpty())
            QDir(config).removeRecursively();
        QVERIFY(m_dir.isValid());
        write(QStringLiteral("Essay.docx"), docxBytes());
        write(QStringLiteral("Report.rtf"), "{\\rtf1\\ansi Report text.}");
        write(QStringLiteral("notes.txt"), "Plain notes.");
        write(QStringLiteral("page.html"), "<html><body><p>Page</p></body></html>");
        write(QStringLiteral("data.xml"), "<?xml version=\"1.0\"?><data>x</data>");
        write(QStringLiteral("main.c"), "int main(void) { return 0; }\n");
        // Pack.rtfd is a folder holding TXT.rtf; the RTFD rows and the open panel check expect it
        // to be treated as one document.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Pack.rtfd")));
        write(QStringLiteral("Pack.rtfd/TXT.rtf"), "{\\rtf1\\ansi Packed.}");
        // Report.PDF tests an upper-case extension, and pdf-named.txt puts the same PDF-like
        // content under a text name.
        write(QStringLiteral("Report.PDF"), "%PDF-1.4\n%broken\n");
        write(QStringLiteral("pdf-named.txt"), "%PDF-1.4\n%broken\n");
        // The image row expects every type test to be false for these bytes.
        write(QStringLiteral("picture.png"), QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"));
    }

    // The columns hold the expected results of the five checks, in the order typeTests() makes
    // them. RTF is expected to count as plain text as well. The PDF check goes by extension alone,
    // so PDF-like content named .txt counts as text and not as PDF.
    void typeTests_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("docx");
        QTest::addColumn<bool>("rtf");
        QTest::addColumn<bool>("rtfd");
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("pdf");
        QTest::newRow("DOCX") << "Essay.docx" << true << false << false << false << false;
        QTest::newRow("RTF is also text") << "Report.rtf" << false << true << false << true << false;
        QTest::newRow("RTFD folder") << "Pack.rtfd" << false << false << true << false << false;
        QTest::newRow("plain text") << "notes.txt" << false << false << false << true << false;
        QTest::newRow("HTML") << "page.html" << false << false << false << true << false;
        QTest::newRow("XML") << "data.xml" << false << false << false << true << false;
        QTest::newRow("source code") << "main.c" << false << false << false << true << false;
        QTest::newRow("PDF by extension in any case")
            << "Report.PDF" << false << false << false << false << true;
        QTest::newRow("PDF content under a text name")
            << "pdf-named.txt" << false << false << false << true << false;
        QTest::newRow("image") << "picture.png" << false << false << false << false << false;
        QTest::newRow("missing file fails every type test")
            << "gone.txt" << false << false << false << false << false;
        // A missing .rtfd path fails the RTFD check, so that check needs the folder to exist, not
        // just the name.
        QTest::newRow("missing RTFD folder") << "gone.rtfd" << false << false << false << false << false;
    }

    void typeTests()
    {
        QFETCH(QString, name);
        QFETCH(bool, docx);
        QFETCH(bool, rtf);
        QFETCH(bool, rtfd);
        QFETCH(bool, text);
        QFETCH(bool, pdf);
        const QUrl url = file(name);
        QCOMPARE(QSMExtension::doesConformToDocXFileUTI(url), docx);
        QCOMPARE(QSMExtension::doesConformToRTFFileUTI(url), rtf);
        QCOMPARE(QSMExtension::doesConformToRTFDFileUTI(url), rtfd);
        QCOMPARE(QSMExtension::doesConformToPlainTextFileUTI(url), text);
        QCOMPARE(QSMExtension::hasPDFPathExtension(url), pdf);
    }

    void droppedFiles()
    {
        const QUrl image = file(QStringLiteral("picture.png"));
        // Accepted URLs keep their input order and the rest are dropped. A list holding only
        // images gives an empty list. A web URL is dropped even with a .txt name, while an RTFD
        // folder and a PDF are kept.
        QCOMPARE(QSMDocumentLoadingRules::acceptableDroppedFileURLs(
                     {file(QStringLiteral("notes.txt")), image, file(QStringLiteral("Essay.docx"))}),
                 (QList<QUrl>{file(QStringLiteral("notes.txt")), file(QStringLiteral("Essay.docx"))}));
        QCOMPARE(QSMDocumentLoadingRules::acceptableDroppedFileURLs({image, image}), QList<QUrl>());
        QCOMPARE(QSMDocumentLoadingRules::acceptableDroppedFileURLs(
                     {file(QStringLiteral("Pack.rtfd")), file(QStringLiteral("Report.PDF")),
                      QUrl(QStringLiteral("https://example.org/a.txt"))}),
                 (QList<QUrl>{file(QStringLiteral("Pack.rtfd")), file(QStringLiteral("Report.PDF"))}));
    }

    // The route depends on the caller as well as on the file. The drop well expects
    // ImportAndDocxFile for a DOCX, where the other callers expect DocxFile. Only the drop well
    // and the multiple-document window send a PDF to PDFText. Because PDF routing goes by
    // extension, pdf-named.txt goes to Import.
    void routes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSMDocumentCaller>("caller");
        QTest::addColumn<QSMDocumentRoute>("route");
        using C = QSMDocumentCaller;
        using R = QSMDocumentRoute;
        QTest::newRow("drop well DOCX") << "Essay.docx" << C::DropWell << R::ImportAndDocxFile;
        QTest::newRow("drop well PDF") << "Report.PDF" << C::DropWell << R::PDFText;
        QTest::newRow("drop well text") << "notes.txt" << C::DropWell << R::Import;
        QTest::newRow("drop well PDF content named .txt") << "pdf-named.txt" << C::DropWell << R::Import;
        QTest::newRow("multiple documents DOCX") << "Essay.docx" << C::MultipleDocumentWindow << R::DocxFile;
        QTest::newRow("multiple documents PDF") << "Report.PDF" << C::MultipleDocumentWindow << R::PDFText;
        QTest::newRow("multiple documents RTFD") << "Pack.rtfd" << C::MultipleDocumentWindow << R::Import;
        QTest::newRow("watcher DOCX") << "Essay.docx" << C::WatcherStart << R::DocxFile;
        QTest::newRow("watcher has no PDF rule") << "Report.PDF" << C::WatcherStart << R::Import;
        QTest::newRow("reload DOCX") << "Essay.docx" << C::WatchedFileReload << R::DocxFile;
        QTest::newRow("reload RTF") << "Report.rtf" << C::WatchedFileReload << R::Import;
    }

    void routes()
    {
        QFETCH(QString, name);
        QFETCH(QSMDocumentCaller, caller);
        QFETCH(QSMDocumentRoute, route);
        QCOMPARE(QSMDocumentLoadingRules::routeForURL(file(name), caller), route);
    }

    void loading()
    {
        QString error;
        // The same DOCX loads differently per caller: the multiple-document window gets the
        // DocxFile route with no attributed string, and the drop well gets the imported text.
        const auto docx = QSMDocumentLoadingRules::load(file(QStringLiteral("Essay.docx")),
                                                        QSMDocumentCaller::MultipleDocumentWindow, &error);
        QVERIFY2(docx, qPrintable(error));
        QCOMPARE(docx->route, QSMDocumentRoute::DocxFile);
        QVERIFY(!docx->attributedString);

        const auto dropped = QSMDocumentLoadingRules::load(file(QStringLiteral("Essay.docx")),
                                                           QSMDocumentCaller::DropWell, &error);
        QVERIFY2(dropped && dropped->attributedString, qPrintable(error));
        QCOMPARE(dropped->attributedString->string(), QStringLiteral("Word text."));

        const auto text = QSMDocumentLoadingRules::load(file(QStringLiteral("notes.txt")),
                                                        QSMDocumentCaller::WatcherStart, &error);
        QVERIFY2(text && text->attributedString, qPrintable(error));
        QCOMPARE(text->attributedString->string(), QStringLiteral("Plain notes."));

        // Cleared so the non-empty check below proves that this call set the error, not an earlier
        // one.
        error.clear();
        // ignoreMessage both hides the debug message and requires it; the test fails if loading
        // the broken PDF does not log it.
        QTest::ignoreMessage(QtDebugMsg, "pdf.");
        QVERIFY(!QSMDocumentLoadingRules::load(file(QStringLiteral("Report.PDF")),
                                               QSMDocumentCaller::DropWell, &error));
        QVERIFY(!error.isEmpty());

        error.clear();
        // The pattern is anchored only at the start, so the error text that follows the prefix may
        // vary.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral(
                                                "^Loading attributed string failed with error ")));
        QVERIFY(!QSMDocumentLoadingRules::load(file(QStringLiteral("gone.txt")),
                                               QSMDocumentCaller::MultipleDocumentWindow, &error));
        QVERIFY(!error.isEmpty());

        // The DOCX bytes are expected to come back unchanged, compared against a fresh read of
        // Essay.docx; a missing file gives no value.
        const auto bytes = QSMDocumentLoadingRules::docxFileData(file(QStringLiteral("Essay.docx")), &error);
        QVERIFY(bytes);
        QFile essay(m_dir.filePath(QStringLiteral("Essay.docx")));
        QVERIFY(essay.open(QIODevice::ReadOnly));
        QCOMPARE(*bytes, essay.readAll());
        QVERIFY(!QSMDocumentLoadingRules::docxFileData(file(QStringLiteral("gone.docx")), &error));
    }

    void openPanel()
    {
        std::unique_ptr<QFileDialog> multiple(
            QSMExtension::openPanelForTextFilesAllowMultipleSelection(true));
        std::unique_ptr<QFileDialog> single(QSMExtension::openPanelForTextFiles());
        // Filters are checked by index: 1 is RTFD, 2 is RTF, 3 is plain text without PDF, 4 is
        // DOCX, and 5 covers *.odt and *.fodt. The loop at the end checks that filter 0 holds
        // every pattern of the others.
        QCOMPARE(multiple->fileMode(), QFileDialog::ExistingFiles);
        QCOMPARE(single->fileMode(), QFileDialog::ExistingFile);
        QVERIFY(single->testOption(QFileDialog::DontUseNativeDialog));
        // Types by name only: a file that blocks on reading cannot freeze the dialog.
        QVERIFY(dynamic_cast<const QSMFileDialogIconProvider *>(single->iconProvider()));
        const QStringList filters = single->nameFilters();
        QCOMPARE(filters.size(), 6);
        QVERIFY(filters[1].contains(u"*.rtfd"));
        // The closing parenthesis means *.rtf must be the last pattern, so a filter that listed
        // only *.rtfd would not pass.
        QVERIFY(filters[2].contains(u"*.rtf)"));
        for (const char *pattern : {"*.txt", "*.html", "*.xml", "*.c", "*.rtf"})
            QVERIFY2(filters[3].contains(QLatin1StringView(pattern)), pattern);
        QVERIFY(!filters[3].contains(u"*.pdf"));
        QVERIFY(filters[4].contains(u"*.docx"));
        QVERIFY(filters[5].contains(u"*.odt") && filters[5].contains(u"*.fodt"));
        // An RTFD folder is chosen as a document, not entered.
        single->setDirectory(m_dir.path());
        single->selectFile(m_dir.filePath(QStringLiteral("Pack.rtfd")));
        QVERIFY(QMetaObject::invokeMethod(single.get(), "accept"));
        QCOMPARE(single->result(), int(QDialog::Accepted));
        // The selected folder itself must come back as the single selected file.
        QCOMPARE(single->selectedFiles(), QStringList{m_dir.filePath(QStringLiteral("Pack.rtfd"))});

        for (const QString &filter : filters.mid(1)) {
            // Takes the text after the first '(' and chops the final ')'. For example, "X (*.a
            // *.b)" gives "*.a *.b", and each space-separated pattern must appear in the first
            // filter.
            const QString patterns = filter.section(u'(', 1).chopped(1);
            for (const QString &pattern : patterns.split(u' '))
                QVERIFY2(filters[0].contains(pattern), qPrintable(pattern));
        }
    }
};

QTEST_MAIN(DocumentTypesTest)
#include "tst_document_types.moc"
