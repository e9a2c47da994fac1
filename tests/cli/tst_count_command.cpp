/*
 * Runs the quillsum-count binary, whose path is built in as QSM_COUNT_BINARY, as a child process
 * through run(), giving it files that file() writes into one temporary directory or bytes on
 * standard input. Each test checks the exit code, the output in JSON or labelled text, and the
 * messages on standard error. figures() turns each JSON object into the eight counts in a fixed
 * order, so a row's expectations compare as one list. Exit code 0 means everything was counted, 1
 * that some input failed, 2 bad usage.
 */
#include "QSMTestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

// quillsum-count as writers and scripts run it: a separate process, files on disk, its output.
class CountCommandTest : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object; file() writes into it by name, so a name used again, like
    // text.txt in each data row, is overwritten.
    QTemporaryDir m_dir;

    struct Run
    {
        int exitCode;
        QByteArray out;
        QByteArray err;
    };

    // Writes the whole input, then closes standard input so the program sees its end; with no
    // input it gets an empty stream at once. If the process hasn't finished after 60 seconds, the
    // result is exit code -1 and no output, which fails any exit-code check.
    static Run run(const QStringList &arguments, const QByteArray &input = {},
                   const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QSM_COUNT_BINARY), arguments);
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(60000))
            return {-1, {}, {}};
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return path;
    }

    // Reads the counts in the order the data rows list them; a missing key yields -1, so a dropped
    // field fails the comparison instead of passing as 0.
    static QList<qint64> figures(const QJsonObject &object)
    {
        QList<qint64> list;
        for (const char *key : {"words", "characters", "charactersIncludingWhitespace", "sentences", "lines",
                                "hardLineBreaks", "paragraphs", "indentedParagraphs"})
            list << object.value(QLatin1String(key)).toInteger(-1);
        return list;
    }

private Q_SLOTS:
    void initTestCase() { QSMTestSupport::resetPreferencesStore(); }

    // The figures of texts in several scripts, under the first-launch preferences (trailing period
    // required, Letter with one-inch margins) and the locale en_US.
    void figuresOfTexts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<qint64>>("expected");
        // Title has no period, so with the trailing period required only 2 sentences count; 29
        // non-space characters plus the newline and three spaces give 33.
        QTest::newRow("sentences") << QByteArray("Title\nFirst sentence. Second one.")
                                   << QList<qint64>{5, 29, 33, 2, 2, 2, 2, 0};
        // The 17 counts the tab, the four spaces and both the CR and the LF of each line break.
        QTest::newRow("indented, CRLF")
            << QByteArray("\tOne.\r\n    Two.\r\n") << QList<qint64>{2, 8, 17, 2, 2, 2, 2, 1};
        // The length 8 is given because the literal holds NUL bytes, where the constructor without
        // a length would stop; decoded, the text has 3 characters.
        QTest::newRow("UTF-16 with BOM")
            << QByteArray("\xff\xfeH\0i\0.\0", 8) << QList<qint64>{1, 3, 3, 1, 1, 1, 1, 0};
        // Not valid UTF-8; each byte above 127 counts as one character, 4 + 6 = 10.
        QTest::newRow("Windows-1252")
            << QByteArray("Caf\xe9 na\xefve.") << QList<qint64>{2, 10, 11, 1, 1, 1, 1, 0};
        QTest::newRow("Japanese") << QString::fromUtf8("私は学生です。").toUtf8()
                                  << QList<qint64>{2, 7, 7, 0, 1, 1, 1, 0};
        QTest::newRow("Thai") << QString::fromUtf8("สวัสดีครับ ผมชื่อสมชาย.").toUtf8()
                              << QList<qint64>{5, 22, 23, 1, 1, 1, 1, 0};
        QTest::newRow("Arabic") << QString::fromUtf8("مرحبا بالعالم. كيف حالك؟").toUtf8()
                                << QList<qint64>{4, 21, 24, 1, 1, 1, 1, 0};
        // The two spaces turn 12 into 14; the emoji and the exclamation mark add characters but no
        // word.
        QTest::newRow("emoji and combining marks")
            << QString::fromUtf8("Caf\u00e9 cafe\u0301 \U0001F600!").toUtf8()
            << QList<qint64>{2, 12, 14, 1, 1, 1, 1, 0};
        // No bytes at all give zero for every figure, not an error.
        QTest::newRow("empty") << QByteArray() << QList<qint64>{0, 0, 0, 0, 0, 0, 0, 0};
    }

    void figuresOfTexts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<qint64>, expected);
        const Run result = run({u"--json"_qs, file(u"text.txt"_qs, bytes)});
        QCOMPARE(result.exitCode, 0);
        const QJsonObject object = QJsonDocument::fromJson(result.out).object();
        QCOMPARE(figures(object), expected);
    }

    // A separate process measures Chinese and Thai to the same lines every time, also when it has
    // to build its font cache afresh.
    void scriptsMeasureTheSameInEveryProcess()
    {
        QByteArray text;
        for (int paragraph = 0; paragraph < 40; ++paragraph) {
            for (int sentence = 0; sentence < 12; ++sentence)
                text += QString::fromUtf8("我们今天在图书馆里写小说，明天继续。สวัสดีครับ ผมชื่อสมชาย ").toUtf8();
            text += '\n';
        }
        const QString path = file(u"scripts.txt"_qs, text);
        // The second run points XDG_CACHE_HOME at an empty directory, so it starts with no cache;
        // the first keeps the inherited environment.
        QTemporaryDir freshCache;
        QList<QList<qint64>> runs;
        for (const QString &cache : {QString(), freshCache.path()}) {
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            if (!cache.isEmpty())
                environment.insert(u"XDG_CACHE_HOME"_qs, cache);
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral(QSM_COUNT_BINARY), {u"--json"_qs, path});
            QVERIFY(process.waitForFinished(60000));
            QCOMPARE(process.exitCode(), 0);
            runs.append(figures(QJsonDocument::fromJson(process.readAllStandardOutput()).object()));
        }
        // More than 40 lines from 40 hard breaks shows that paragraphs wrap, so the line count
        // depends on measured text width.
        QVERIFY(runs[0][4] > 40);
        QCOMPARE(runs[1], runs[0]);
    }

    void labelsTotalAndErrors()
    {
        const QString one = file(u"one.txt"_qs, "One two. Three.");
        // One file, standard input as -, then a missing file: the missing one makes the exit code
        // 1 but doesn't stop the others from being counted.
        const Run result = run({u"--style"_qs, u"short"_qs, one, u"-"_qs, m_dir.filePath(u"missing.txt"_qs)},
                               "Four five six.\n");
        QCOMPARE(result.exitCode, 1);
        QVERIFY(result.err.contains("quillsum-count: " + m_dir.filePath(u"missing.txt"_qs).toUtf8() + ": "));
        const QList<QByteArray> blocks = result.out.split('\n');
        QCOMPARE(blocks.value(0), one.toUtf8());
        QCOMPARE(QString::fromUtf8(blocks.value(1)), u"\u2022Words: 3"_qs);
        QCOMPARE(QString::fromUtf8(blocks.value(8)), u"\u2022Indented Paragraphs: 0"_qs);
        QVERIFY(result.out.contains("\n\n-\n"));
        const qsizetype total = result.out.indexOf("Total of all documents\n");
        QVERIFY(total > 0);
        // The total adds 3 words from one.txt and 3 from standard input.
        QCOMPARE(QString::fromUtf8(result.out.mid(total).split('\n').value(1)), u"\u2022Words: 6"_qs);
    }

    void jsonTotal()
    {
        const QString a = file(u"a.txt"_qs, "Alpha beta.");
        const QString b = file(u"b.txt"_qs, "Gamma.\n\nDelta.");
        const Run result = run({u"--json"_qs, a, b});
        QCOMPARE(result.exitCode, 0);
        const QList<QByteArray> lines = result.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        const QJsonObject total = QJsonDocument::fromJson(lines[2]).object();
        QCOMPARE(total.value(u"total"_qs).toBool(), true);
        QVERIFY(!total.contains(u"file"_qs));
        // Words 2 + 2; characters 10 + 12 = 22; with whitespace 11 + 14 (b's two newlines) = 25;
        // sentences 1 + 2; lines and hard breaks 1 + 3, counting b's empty line; paragraphs 1 + 2.
        QCOMPARE(figures(total), (QList<qint64>{4, 22, 25, 3, 4, 4, 3, 0}));
        QCOMPARE(QJsonDocument::fromJson(lines[0]).object().value(u"file"_qs).toString(), a);
    }

    void badUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // No file argument at all is a usage error, not a read of standard input.
        QTest::newRow("no file") << QStringList();
        QTest::newRow("unknown option") << QStringList{u"--bogus"_qs, u"x"_qs};
        QTest::newRow("bad style") << QStringList{u"--style"_qs, u"medium"_qs, u"x"_qs};
    }

    void badUsage()
    {
        QFETCH(QStringList, arguments);
        const Run result = run(arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY(result.err.contains("usage: quillsum-count"));
    }

    // Standard input is read to its end and decoded as a file is.
    void standardInputCountsLikeAFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray numbers;
        // 100000 numbered lines, nearly 600 kB, more than one read of a pipe returns at a time, so
        // standard input has to be read in a loop to its end.
        for (int n = 1; n <= 100000; ++n)
            numbers += QByteArray::number(n) + '\n';
        QTest::newRow("long pipe") << numbers;
        QTest::newRow("UTF-16 with mark") << QByteArray("\xff\xfeO\0n\0e\0.\0", 10);
        QTest::newRow("Windows-1252") << QByteArray("caf\xe9 cr\xe8me.");
    }

    void standardInputCountsLikeAFile()
    {
        QFETCH(QByteArray, bytes);
        // The same bytes through a pipe and from a file must give the same figures.
        const Run piped = run({u"--json"_qs, u"-"_qs}, bytes);
        const Run stored = run({u"--json"_qs, file(u"stored.txt"_qs, bytes)});
        QCOMPARE(piped.exitCode, 0);
        QCOMPARE(figures(QJsonDocument::fromJson(piped.out).object()),
                 figures(QJsonDocument::fromJson(stored.out).object()));
    }

    // Each failure is told once, in its own words; with nothing counted there is no total.
    void failuresAreToldOnceWithoutATotal()
    {
        const QString loop = m_dir.filePath(u"loop.txt"_qs);
        // A symbolic link to itself, which cannot be opened.
        QVERIFY(QFile::link(loop, loop));
        const QString pipe = m_dir.filePath(u"pipe.pdf"_qs);
        // A FIFO, with no writer; it is reported as not a regular file.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString broken = file(u"broken.docx"_qs, "PK\x03\x04 no package");
        // 100000 NUL bytes on standard input are refused as binary, the fourth failure.
        const Run result = run({loop, pipe, broken, u"-"_qs}, QByteArray(100000, '\0'));
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.out.isEmpty(), result.out.constData());
        QCOMPARE(result.err.count("not a DOCX package"), 1);
        QList<QByteArray> lines = result.err.trimmed().split('\n');
        // Only lines with the program's prefix are kept, so other text on standard error doesn't
        // change the count of 4.
        lines.removeIf([](const QByteArray &line) { return !line.startsWith("quillsum-count: "); });
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], "quillsum-count: " + loop.toUtf8() + ": Too many levels of symbolic links");
        QCOMPARE(lines[1], "quillsum-count: " + pipe.toUtf8() + ": not a regular file");
        QVERIFY2(lines[2].startsWith("quillsum-count: " + broken.toUtf8() + ": "), lines[2].constData());
        QVERIFY2(lines[3].startsWith("quillsum-count: -: ") && lines[3].contains("binary"),
                 lines[3].constData());
    }

    // The command counts with the first-launch preferences but leaves the user's file alone.
    void writesNoPreferences()
    {
        QTemporaryDir config;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // An empty directory as the configuration home; afterwards it must still hold nothing,
        // hidden entries included.
        environment.insert(u"XDG_CONFIG_HOME"_qs, config.path());
        const Run result = run({u"--json"_qs, u"-"_qs}, "Hello world", environment);
        QCOMPARE(result.exitCode, 0);
        // With the trailing period required, the sentence without one does not count.
        QCOMPARE(figures(QJsonDocument::fromJson(result.out).object()).value(3), 0);
        QVERIFY(QDir(config.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    // PDF support is a module found beside the program (as installed, and in the build tree); a
    // missing module is told, and the other files are still counted.
    void pdfSupportIsLoadedWhenAPdfIsRead()
    {
        const QString pdf =
            QDir::cleanPath(QStringLiteral(QSM_TEST_DATA_DIR "/../../import/data/two-pages.pdf"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without QSM_MODULE_DIR the module has to be found beside the program.
        environment.remove(u"QSM_MODULE_DIR"_qs);
        const Run found = run({u"--json"_qs, pdf}, {}, environment);
        QVERIFY2(found.exitCode == 0, found.err.constData());
        QCOMPARE(figures(QJsonDocument::fromJson(found.out).object()).value(0), 2);

        QTemporaryDir empty;
        // An empty module directory: the PDF fails with its reason, and as it prints no line, the
        // first output line is note.txt's.
        environment.insert(u"QSM_MODULE_DIR"_qs, empty.path());
        const Run missing = run({u"--json"_qs, pdf, file(u"note.txt"_qs, "Two words.")}, {}, environment);
        QCOMPARE(missing.exitCode, 1);
        QVERIFY2(missing.err.contains("PDF support is missing"), missing.err.constData());
        QCOMPARE(figures(QJsonDocument::fromJson(missing.out.split('\n').first()).object()).value(0), 2);
    }

    // Packages are read through a module too: without it, DOCX and OpenDocument files are refused
    // with the reason and the other files are still counted.
    void packagesWithoutZipSupport()
    {
        const QString data = QDir::cleanPath(QStringLiteral(QSM_TEST_DATA_DIR "/../../import/data"));
        const QStringList packages{data + u"/lo-sample-plain.docx"_qs, data + u"/letter.odt"_qs};
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QTemporaryDir empty;
        environment.insert(u"QSM_MODULE_DIR"_qs, empty.path());
        // Each package is named in its own message, and note.txt is still counted and printed
        // first.
        const Run missing =
            run(QStringList{u"--json"_qs} << packages << file(u"note.txt"_qs, "Two words."), {}, environment);
        QCOMPARE(missing.exitCode, 1);
        for (const QString &package : packages)
            QVERIFY2(missing.err.contains("quillsum-count: " + package.toUtf8() + ": ") &&
                         missing.err.contains("ZIP support is missing"),
                     missing.err.constData());
        const QJsonObject note = QJsonDocument::fromJson(missing.out.split('\n').first()).object();
        QVERIFY(note.value(u"file"_qs).toString().endsWith(u"note.txt"));
        QCOMPARE(figures(note).value(0), 2);
    }

    void unreadableInput()
    {
        const Run directory = run({m_dir.path()});
        QCOMPARE(directory.exitCode, 1);
        // Length 12 given because the bytes hold NULs; the file is refused, with its path in the
        // message.
        const Run binary = run({file(u"binary.txt"_qs, QByteArray("\x7f"
                                                                  "ELF\0\0\0\x01\x02\0\0\0",
                                                                  12))});
        QCOMPARE(binary.exitCode, 1);
        QVERIFY(binary.err.contains("quillsum-count: " + m_dir.filePath(u"binary.txt"_qs).toUtf8() + ": "));
    }
};

// The tests only start processes and read files, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(CountCommandTest)
#include "tst_count_command.moc"
