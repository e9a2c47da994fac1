/*
 * Checks that a word-counting service reached over D-Bus gives the same eight figures as the
 * statistics model run inside this test program. initTestCase must run first: it starts a private
 * dbus-daemon whose service directory can activate two bus names, points the session bus address
 * at it, and writes a small DOCX package into the bus's temporary directory. The tests send RTF or
 * DOCX bytes, or sealed memory-file descriptors, through helpers that build method calls and turn
 * each reply into an Answer. They then compare the Answer with TallierModel figures, or check
 * refusals, busy replies, concurrency, descriptor limits, departing clients, self-launching and
 * idle exit. cleanupTestCase ends the services before the bus, because stopServices asks the bus
 * for their process ids.
 */
#include "QSMDocXUnzipper.h"
#include "QSMDocxMetaData.h"
#include "QSMFigureCounting.h"
#include "QSMRTFReader.h"
#include "QSMRTFWriter.h"
#include "QSMTallierCounting.h"
#include "QSMTallierServiceConnection.h"
#include "QSMTestSupport.h"
#include "QSMUserDefaultsController.h"
#include "TallierModel.h"
#include "TallierServiceProtocol.h"
#include "TallierViewController.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QDirIterator>
#include <QFont>
#include <QLabel>
#include <QLoggingCategory>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

namespace QTest {
// Lets QCOMPARE print both sides of a mismatched QSMTallierStats as its eight figures, in the same
// field order answerOf fills. The text is copied with qstrdup because QTest frees the returned
// buffer with delete[].
template <> char *toString(const QSMTallierStats &stats)
{
    // arg is chained one value at a time, so each %n is replaced in turn and the figures cannot be
    // misplaced.
    return qstrdup(QStringLiteral("(%1, %2, %3, %4, %5, %6, %7, %8)")
                       .arg(stats.numberOfWords)
                       .arg(stats.numberOfCharacters)
                       .arg(stats.numberOfCharactersIncludingWhitespace)
                       .arg(stats.numberOfSentences)
                       .arg(stats.numberOfLines)
                       .arg(stats.numberOfHardLineBreaks)
                       .arg(stats.numberOfParagraphs)
                       .arg(stats.numberOfIndentedParagraphs)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

namespace {

// The first two names get service files in startPrivateBus, so the bus can activate them. The two
// "Launched" names get none, so a client using them must start the program itself. stopServices
// walks all four.
constexpr auto ActivatedName = "Inkhollow.TallierService";
constexpr auto IdleName = "Inkhollow.TallierServiceIdle";
constexpr auto LaunchedName = "Inkhollow.TallierServiceLaunched";
constexpr auto LaunchedOnceName = "Inkhollow.TallierServiceLaunchedOnce";

// The service programs the clients of this test started.
int g_launches = 0;
// countLaunches calls this handler for every message without checking it, so it must hold the
// earlier handler for as long as countLaunches is installed.
QtMessageHandler g_previousHandler = nullptr;

// Counts only messages that begin with "Starting " and end with the once-launched bus name, so
// other log output does not change g_launches. Every message, counted or not, is still handed to
// the earlier handler so it is printed as before.
void countLaunches(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("Starting ")) && message.endsWith(QLatin1String(LaunchedOnceName)))
        ++g_launches;
    g_previousHandler(type, context, message);
}

QString serviceProgram()
{
    // The macro must expand to a string literal, as QStringLiteral requires. The same path goes
    // into the service files' Exec lines and the symlinks placed beside the test program.
    return QStringLiteral(QSM_TALLIER_SERVICE_PROGRAM);
}

// The figures the statistics model computes in this program.
QSMTallierStats inProcessFigures(const QSMAttributedString &string)
{
    // A fresh model on each call, so figures from an earlier string cannot carry over.
    TallierModel model;
    model.setAttributedStringToCount(string);
    return model.statsRepresentation();
}

std::optional<QSMTallierStats> inProcessDocxFigures(const QString &path)
{
    // The unzip result is not looked at here; a package that cannot be read shows up only as
    // missing metadata on the next line.
    QSMDocXUnzipper unzipper;
    unzipper.unzipDocXFile(QUrl::fromLocalFile(path));
    const std::optional<QSMDocxMetaData> metaData = QSMDocxMetaData::initWithQSMDocXUnzipper(unzipper);
    // nullopt means no figures could be made at all, which the corpus test expects the service to
    // refuse as unreadable.
    if (!metaData)
        return std::nullopt;
    TallierModel model;
    model.setDocXMetaDataToFormat(metaData->figures());
    return model.statsRepresentation();
}

// Exactly one side is meaningful. When stats is set, errorName is empty. When stats is empty,
// errorName holds the D-Bus error name or the text "unexpected reply " followed by the reply's
// signature.
struct Answer
{
    std::optional<QSMTallierStats> stats;
    QString errorName;
};

Answer answerOf(const QDBusMessage &reply)
{
    // An error reply keeps its D-Bus error name, so tests can compare it against the protocol's
    // error constants.
    if (reply.type() == QDBusMessage::ErrorMessage)
        return {std::nullopt, reply.errorName()};
    const QList<QVariant> values = reply.arguments();
    // The reply must be exactly eight unsigned 64-bit integers, which is D-Bus signature
    // "tttttttt". A reply carrying seven of them yields the error text "unexpected reply ttttttt"
    // instead of a partial record.
    if (values.size() != 8 || reply.signature() != QLatin1String("tttttttt"))
        return {std::nullopt, QStringLiteral("unexpected reply ") + reply.signature()};
    // The values map to QSMTallierStats in aggregate order, from words through indented
    // paragraphs, the same order toString prints.
    return {QSMTallierStats{values[0].toULongLong(), values[1].toULongLong(), values[2].toULongLong(),
                            values[3].toULongLong(), values[4].toULongLong(), values[5].toULongLong(),
                            values[6].toULongLong(), values[7].toULongLong()},
            QString()};
}

QDBusMessage request(const QString &name, const char *method, const QByteArray &data)
{
    // Addresses the given bus name, at the protocol's object path and interface. The name may be a
    // well-known name or a unique connection name.
    QDBusMessage message = QDBusMessage::createMethodCall(
        name, QString::fromLatin1(TallierServiceProtocol::ObjectPath),
        QString::fromLatin1(TallierServiceProtocol::Interface), QString::fromLatin1(method));
    // The bytes go as a single byte-array argument, D-Bus type "ay".
    message << data;
    return message;
}

Answer call(const char *method, const QByteArray &data,
            const QString &name = QString::fromLatin1(ActivatedName))
{
    // Blocks for up to 120000 ms so large documents can finish. The name defaults to the activated
    // service; serviceEndsAfterItsIdleTime passes a unique name to reach one particular instance.
    return answerOf(QDBusConnection::sessionBus().call(request(name, method, data), QDBus::Block, 120000));
}

// A call of a "File" method with the file.
Answer callWithFile(const char *method, const QDBusUnixFileDescriptor &file)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(ActivatedName), QString::fromLatin1(TallierServiceProtocol::ObjectPath),
        QString::fromLatin1(TallierServiceProtocol::Interface), QString::fromLatin1(method));
    // The descriptor travels as a Unix file-descriptor argument, D-Bus type "h", so the service
    // receives a descriptor of its own for the same memory file.
    message << QVariant::fromValue(file);
    return answerOf(QDBusConnection::sessionBus().call(message, QDBus::Block, 120000));
}

// A memory file holding the bytes, then made `size` bytes long when given, with the seals.
QDBusUnixFileDescriptor memoryFile(const QByteArray &bytes, int seals, qint64 size = -1)
{
    QDBusUnixFileDescriptor file;
    // MFD_ALLOW_SEALING is needed, or F_ADD_SEALS below fails. MFD_CLOEXEC keeps the descriptor
    // out of programs this test starts. The QDBusUnixFileDescriptor takes ownership and closes the
    // descriptor.
    file.giveFileDescriptor(::memfd_create("test-document", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    const int descriptor = file.fileDescriptor();
    // The order is write, then resize, then seal, because write, grow and shrink seals would
    // forbid the earlier steps. A size larger than the bytes pads the file with zeros, so
    // MaximumDataSize + 1 makes a file one byte over the limit without writing that many bytes.
    // Any failure here, a failed memfd_create included, stops the whole test program.
    if (::write(descriptor, bytes.constData(), size_t(bytes.size())) != bytes.size() ||
        (size >= 0 && ::ftruncate(descriptor, size) != 0) ||
        (seals && ::fcntl(descriptor, F_ADD_SEALS, seals) != 0))
        qFatal("Cannot make the test's memory file");
    return file;
}

// F_SEAL_SEAL also stops any later change to the seals. unusableFilesAreRefused expects a file
// carrying only F_SEAL_WRITE to be refused.
constexpr int AllSeals = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

// A small DOCX package: the parts are given by name.
bool writeZip(const QString &path, const QList<std::pair<QByteArray, QByteArray>> &parts)
{
    int error = 0;
    // ZIP_TRUNCATE replaces a package left at the same path.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const auto &[name, contents] : parts) {
        // With a free flag of 0, libzip neither copies nor frees the buffer, so each part's bytes
        // must stay alive until zip_close. They do, because the caller's list outlives this call.
        zip_source_t *source =
            zip_source_buffer(archive, contents.constData(), zip_uint64_t(contents.size()), 0);
        // On failure the source is not owned by the archive, so it is freed here. The archive is
        // then discarded, leaving no half-written package.
        if (!source || zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // libzip writes the entries only at zip_close, so its result tells whether the package reached
    // the disk.
    return zip_close(archive) == 0;
}

// The package's content types name the main document and the extended-properties part; the
// relationships below point at the same two paths.
const QByteArray ContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
    "Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
    "Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/"
    "><Override PartName=\"/docProps/app.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/></Types>";
const QByteArray Relationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
    "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/><Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" "
    "Target=\"docProps/app.xml\"/></Relationships>";
// Three paragraphs. The second holds three w:br elements, one of them a page break, which matches
// the 3 hard line breaks docxFiguresEqualTheInProcessFigures expects. Each of the other two
// paragraphs carries w:ind indentation, and exactly one paragraph is expected to count as
// indented.
const QByteArray MainDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>\n"
    "<w:p><w:pPr><w:ind w:left=\"0\"/></w:pPr><w:r><w:t>The first paragraph is indented. It has two "
    "sentences.</w:t></w:r></w:p>\n"
    "<w:p><w:r><w:t>Second paragraph</w:t><w:br/><w:t>after a break</w:t><w:br/></w:r><w:r><w:br "
    "w:type=\"page\"/><w:t xml:space=\"preserve\"> and a page break.</w:t></w:r></w:p>\n"
    "<w:p><w:pPr><w:ind w:firstLine=\"720\" w:hanging=\"360\"/></w:pPr><w:r><w:t>Not indented, because it "
    "hangs.</w:t></w:r></w:p>\n"
    "</w:body></w:document>";
// The page count of 1 is the only extended property.
const QByteArray ExtendedProperties = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                      "<Properties "
                                      "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                      "extended-properties\"><Pages>1</Pages></Properties>";

} // namespace

class TallierServiceTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_busDir;
    // The dbus-daemon child process. Its standard output gives the bus address. Its standard error
    // also carries the activated services' output, which workOfACallerThatLeftStops reads.
    QProcess m_bus;
    // Lies inside m_busDir, so the package is removed along with the directory.
    QString m_docxPath;

    void startPrivateBus()
    {
        // A QVERIFY inside the lambda below returns only from the lambda. A failed service file is
        // recorded as a failure, but setup still carries on to the bus configuration.
        QVERIFY(m_busDir.isValid());
        QDir().mkpath(m_busDir.filePath(QStringLiteral("services")));
        const auto writeService = [this](const QString &name, const QString &extraArguments) {
            QFile file(m_busDir.filePath(QStringLiteral("services/%1.service").arg(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The %3 argument follows the name directly, so extra arguments carry their own
            // leading space. For the idle name this gives "Exec=<program> --name <name>
            // --idle-timeout 1".
            file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 --name %1%3\n")
                           .arg(name, serviceProgram(), extraArguments)
                           .toUtf8());
        };
        writeService(QString::fromLatin1(ActivatedName), QString());
        // A short idle timeout makes this instance give up its name quickly enough for
        // serviceEndsAfterItsIdleTime's 10000 ms waits.
        writeService(QString::fromLatin1(IdleName), QStringLiteral(" --idle-timeout 1"));

        QFile config(m_busDir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // unix:dir lets the daemon choose a socket inside the temporary directory. The policy lets
        // any connection own any name and send anywhere, which the self-launched services need to
        // register their names.
        config.write(
            QStringLiteral(
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig>\n"
                "  <type>session</type>\n"
                "  <listen>unix:dir=%1</listen>\n"
                "  <servicedir>%1/services</servicedir>\n"
                // The session bus's own limits: messages up to the longest byte array, and files
                // and calls waiting for a reply without bounds of the bus's own.
                "  <limit name=\"max_incoming_bytes\">1000000000</limit>\n"
                "  <limit name=\"max_outgoing_bytes\">1000000000</limit>\n"
                "  <limit name=\"max_message_size\">1000000000</limit>\n"
                "  <limit name=\"max_incoming_unix_fds\">250000000</limit>\n"
                "  <limit name=\"max_outgoing_unix_fds\">250000000</limit>\n"
                "  <limit name=\"max_replies_per_connection\">50000</limit>\n"
                "  <policy context=\"default\">\n"
                "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                "    <allow eavesdrop=\"true\"/>\n"
                "    <allow own=\"*\"/>\n"
                "  </policy>\n"
                "</busconfig>\n"
                "")
                .arg(m_busDir.path())
                .toUtf8());
        config.close();

        // --print-address=1 writes the address to descriptor 1, which QProcess reads. --nofork
        // keeps the daemon as this child, so terminate in cleanupTestCase reaches it.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--config-file=") + config.fileName(),
                     QStringLiteral("--print-address=1"), QStringLiteral("--nofork")});
        QVERIFY(m_bus.waitForStarted());
        // Spins the event loop until a whole line of output has arrived, or QTRY's default timeout
        // passes.
        QTRY_VERIFY(m_bus.canReadLine());
        const QByteArray address = m_bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        // Everything in this test, the panels included, talks to this bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    // Ends the service programs this test caused to run, by their process ids.
    static void stopServices()
    {
        // Only names registered at this moment are touched. A pid of 0, which the bus reply yields
        // when it gives none, is skipped so no signal is sent to process 0.
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        for (const char *name : {ActivatedName, IdleName, LaunchedName, LaunchedOnceName}) {
            const QString serviceName = QString::fromLatin1(name);
            if (!bus->isServiceRegistered(serviceName))
                continue;
            const uint pid = bus->servicePid(serviceName);
            if (pid > 0)
                ::kill(pid_t(pid), SIGTERM);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Preferences are reset and defaults set up before the bus exists, so the panels in later
        // tests start from a known state.
        QSMTestSupport::resetPreferencesStore();
        QSMUserDefaultsController::configureUserDefaultsOnApplicationLaunch();
        startPrivateBus();
        // The package is written into the bus's temporary directory, so it is removed with it.
        m_docxPath = m_busDir.filePath(QStringLiteral("Fixture.docx"));
        QVERIFY(writeZip(m_docxPath, {{"[Content_Types].xml", ContentTypes},
                                      {"_rels/.rels", Relationships},
                                      {"word/document.xml", MainDocument},
                                      {"docProps/app.xml", ExtendedProperties}}));
    }

    void cleanupTestCase()
    {
        // Services go first, while the bus can still report their process ids. The bus is
        // terminated afterwards and waited for.
        stopServices();
        m_bus.terminate();
        m_bus.waitForFinished();
    }

    void rtfFiguresEqualTheInProcessFigures_data()
    {
        QTest::addColumn<QSMAttributedString>("string");
        const QString prose =
            QStringLiteral("In the beginning God created the heaven and the earth. And the earth was without "
                           "form, and void; and darkness was upon the face of the deep.");
        QTest::newRow("prose") << QSMAttributedString(prose);
        // Twelve copies of the prose line, then an empty line, then a paragraph starting with a
        // tab, then U+2028, a line separator inside that paragraph.
        QTest::newRow("paragraphs and lines") << QSMAttributedString(
            (prose + QLatin1Char('\n')).repeated(12) + QStringLiteral("\n\tIndented. Two.") + QChar(0x2028) +
            QStringLiteral("After a line break."));
        // Chinese text with no spaces between words.
        QTest::newRow("chinese") << QSMAttributedString(
            QStringLiteral("白日依山尽，黄河入海流。欲穷千里目，更上一层楼。"));
        QTextCharFormat large;
        large.setFont(QFont(QStringLiteral("Times"), 30, QFont::Bold));
        QTextBlockFormat margins;
        margins.setLeftMargin(72);
        margins.setTextIndent(36);
        QSMAttributedString formatted(prose, large);
        formatted.append(QStringLiteral("\n") + prose.repeated(3));
        // prose.size() + 1 is the first character after the newline, so the margins apply to the
        // second paragraph.
        formatted.setParagraphFormat(prose.size() + 1, margins);
        QSMAttributedString followed = formatted;
        followed.append(QStringLiteral("\nThe end."));
        // "The end." is 8 characters, so length() - 8 is where it starts; that last paragraph is
        // set back to the default format. The next row keeps the margins on its final paragraph
        // instead.
        followed.setParagraphFormat(followed.length() - 8, QTextBlockFormat());
        QTest::newRow("fonts and margins") << followed;
        QTest::newRow("margins of the last paragraph") << formatted;
    }

    void rtfFiguresEqualTheInProcessFigures()
    {
        QFETCH(QSMAttributedString, string);
        const QByteArray rtf = QSMRTFWriter::write(string);
        // The RTF is made once and the same bytes go both to the service and to the in-process
        // reader.
        const Answer answer = call(TallierServiceProtocol::CountWordsForAttributedStringRTFDData, rtf);
        QVERIFY2(answer.stats, qPrintable(answer.errorName));
        // The first comparison uses what the service itself sees, the RTF read back. The second
        // uses the original string, so a writer/reader round trip that changed any figure also
        // fails.
        QCOMPARE(*answer.stats, inProcessFigures(*QSMRTFReader::read(rtf)));
        QCOMPARE(*answer.stats, inProcessFigures(string));
    }

    // Long texts are measured in pieces on several threads; formats run across the cuts.
    void longTextsMeasuredInPiecesGiveTheModelsFigures()
    {
        QSMAttributedString string;
        QTextCharFormat large;
        large.setFont(QFont(QStringLiteral("Times"), 22));
        QTextBlockFormat indented;
        indented.setLeftMargin(90);
        indented.setTextIndent(-20);
        const QString paragraph =
            QStringLiteral("A paragraph of some length, long enough to wrap more than once on the page. ")
                .repeated(6);
        // Each paragraph is six copies of a 76-character sentence, 456 characters, plus "\n" or
        // "\r\n". 900 of them make about 411,000 characters, well past the 262,144 checked below.
        // Character formats change at character 200 inside each paragraph. Paragraph formats
        // change every seventh paragraph, alternating between the default and indented.
        for (int index = 0; index < 900; ++index) {
            if (index % 7 == 0)
                string.setParagraphFormat(string.length(), index % 2 ? indented : QTextBlockFormat());
            string.append(paragraph.left(200), index % 3 ? QTextCharFormat() : large);
            string.append(paragraph.mid(200) + (index % 5 ? QStringLiteral("\n") : QStringLiteral("\r\n")),
                          index % 4 ? large : QTextCharFormat());
        }
        QVERIFY(string.length() > 4 * 64 * 1024);
        const QSMTallierStats expected = inProcessFigures(string);
        // The in-process piecewise counter must equal the model on every figure, while only lines
        // and words are compared for the service's answer.
        QCOMPARE(QSMFigureCounting::statsOfAttributedString(string), expected);
        const Answer answer =
            call(TallierServiceProtocol::CountWordsForAttributedStringRTFDData, QSMRTFWriter::write(string));
        QVERIFY2(answer.stats, qPrintable(answer.errorName));
        QCOMPARE(answer.stats->numberOfLines, expected.numberOfLines);
        QCOMPARE(answer.stats->numberOfWords, expected.numberOfWords);
    }

    void docxFiguresEqualTheInProcessFigures()
    {
        QFile file(m_docxPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The service gets the package's raw bytes, while the in-process side reads the same
        // package from disk.
        const Answer answer = call(TallierServiceProtocol::CountWordsForDocX, file.readAll());
        QVERIFY2(answer.stats, qPrintable(answer.errorName));
        QCOMPARE(*answer.stats, *inProcessDocxFigures(m_docxPath));
        QCOMPARE(answer.stats->numberOfIndentedParagraphs, 1u);
        QCOMPARE(answer.stats->numberOfHardLineBreaks, 3u);
    }

    // A document handed over as a sealed memory file gets the figures of its bytes.
    void filesGiveTheFiguresOfTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("dataMethod");
        QTest::addColumn<QByteArray>("fileMethod");
        QTest::addColumn<QByteArray>("data");
        // Index 0 is the data method and index 1 its file counterpart; each row pairs them so the
        // same bytes go both ways.
        const QByteArray rtfMethods[] = {TallierServiceProtocol::CountWordsForAttributedStringRTFDData,
                                         TallierServiceProtocol::CountWordsForAttributedStringRTFDFile};
        QFile docx(m_docxPath);
        QVERIFY(docx.open(QIODevice::ReadOnly));
        QTest::newRow("DOCX") << QByteArray(TallierServiceProtocol::CountWordsForDocX)
                              << QByteArray(TallierServiceProtocol::CountWordsForDocXFile) << docx.readAll();
        QTest::newRow("small RTF") << rtfMethods[0] << rtfMethods[1]
                                   << QSMRTFWriter::write(QSMAttributedString(QStringLiteral("Two words.")));
        QSMAttributedString large;
        for (int paragraph = 0; paragraph < 2000; ++paragraph)
            large.append(
                QStringLiteral("Paragraph %1 of a large document. It has two sentences.\n").arg(paragraph));
        const QByteArray largeRTF = QSMRTFWriter::write(large);
        // The large row must exceed SmallRequestSize, so both sizes on either side of that bound
        // are exercised.
        QVERIFY(largeRTF.size() > TallierServiceProtocol::SmallRequestSize);
        QTest::newRow("large RTF") << rtfMethods[0] << rtfMethods[1] << largeRTF;
    }

    void filesGiveTheFiguresOfTheirBytes()
    {
        QFETCH(QByteArray, dataMethod);
        QFETCH(QByteArray, fileMethod);
        QFETCH(QByteArray, data);
        QString error;
        const std::optional<QDBusUnixFileDescriptor> file =
            TallierServiceProtocol::sealedFileOf(data, &error);
        QVERIFY2(file, qPrintable(error));
        const Answer fromFile = callWithFile(fileMethod.constData(), *file);
        QVERIFY2(fromFile.stats, qPrintable(fromFile.errorName));
        const Answer fromData = call(dataMethod.constData(), data);
        QVERIFY2(fromData.stats, qPrintable(fromData.errorName));
        // Both paths must give identical figures for identical bytes, and a nonzero word count
        // rules out two equally empty answers.
        QCOMPARE(*fromFile.stats, *fromData.stats);
        QVERIFY(fromFile.stats->numberOfWords > 0);
    }

    // Anything but a sealed memory file within the size limit is refused with the reason, at once,
    // and the service goes on.
    void unusableFilesAreRefused_data()
    {
        QTest::addColumn<QDBusUnixFileDescriptor>("file");
        QTest::addColumn<QString>("errorName");
        QTest::addColumn<QString>("reason");
        const QString unusable = QString::fromLatin1(TallierServiceProtocol::UnusableFileError);
        const QByteArray rtf = QSMRTFWriter::write(QSMAttributedString(QStringLiteral("Some words.")));
        // Neither this file nor the next carries the full set of seals, and both are expected to
        // be refused as "not sealed".
        QTest::newRow("unsealed") << memoryFile(rtf, 0) << unusable << QStringLiteral("not sealed");
        QTest::newRow("sealed against writing only")
            << memoryFile(rtf, F_SEAL_WRITE) << unusable << QStringLiteral("not sealed");
        int ends[2];
        // The whole RTF is written before the write end is closed, so the service can read the
        // bytes and then the end of the pipe.
        QVERIFY(::pipe2(ends, O_CLOEXEC) == 0);
        QVERIFY(::write(ends[1], rtf.constData(), size_t(rtf.size())) == rtf.size());
        QDBusUnixFileDescriptor pipe;
        pipe.giveFileDescriptor(ends[0]);
        ::close(ends[1]);
        QTest::newRow("pipe") << pipe << unusable << QStringLiteral("not a memory file");
        QTemporaryFile regular;
        QVERIFY(regular.open());
        regular.write(rtf);
        regular.flush();
        // The QDBusUnixFileDescriptor constructor duplicates the handle, so the duplicate still
        // refers to the temporary file after the QTemporaryFile is destroyed at the end of this
        // function.
        QTest::newRow("regular file") << QDBusUnixFileDescriptor(int(regular.handle())) << unusable
                                      << QStringLiteral("not a memory file");
        // ftruncate makes the file one byte over MaximumDataSize; the reason must contain "at
        // most".
        QTest::newRow("over the largest size")
            << memoryFile(rtf, AllSeals, TallierServiceProtocol::MaximumDataSize + 1)
            << QString::fromLatin1(TallierServiceProtocol::DataTooLargeError) << QStringLiteral("at most");
        // A sealed but empty file counts as unreadable data rather than an unusable file.
        QTest::newRow("empty") << memoryFile(QByteArray(), AllSeals)
                               << QString::fromLatin1(TallierServiceProtocol::UnreadableDataError)
                               << QStringLiteral("empty");
    }

    void unusableFilesAreRefused()
    {
        QFETCH(QDBusUnixFileDescriptor, file);
        QFETCH(QString, errorName);
        QFETCH(QString, reason);
        QDBusMessage message = QDBusMessage::createMethodCall(
            QString::fromLatin1(ActivatedName), QString::fromLatin1(TallierServiceProtocol::ObjectPath),
            QString::fromLatin1(TallierServiceProtocol::Interface),
            QString::fromLatin1(TallierServiceProtocol::CountWordsForAttributedStringRTFDFile));
        message << QVariant::fromValue(file);
        // The 30000 ms bound checks that a refusal comes promptly rather than after the service
        // has tried to read.
        const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, 30000);
        QCOMPARE(reply.errorName(), errorName);
        QVERIFY2(reply.errorMessage().contains(reason), qPrintable(reply.errorMessage()));
        // A normal call afterwards must still succeed, showing the refusal left the service
        // running.
        QVERIFY(call(TallierServiceProtocol::CountWordsForAttributedStringRTFDData,
                     QSMRTFWriter::write(QSMAttributedString(QStringLiteral("Still here."))))
                    .stats);
    }

    // Far more files at once than the service may hold descriptors: every call is answered once,
    // with figures or busy, and the service keeps reading.
    void moreFilesThanDescriptorsAreEachAnsweredOnce()
    {
        constexpr int files = 3000;
        constexpr rlim_t serviceLimit = 1024;
        // Every message holds its own memory file until it is sent, so this process may hold
        // thousands of descriptors at once; it needs a hard limit of at least 2 × 3000 = 6000.
        rlimit own{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &own) == 0);
        if (own.rlim_max < rlim_t(2 * files))
            QSKIP("This process may not hold enough descriptors to send the files at once.");
        const rlimit raised{own.rlim_max, own.rlim_max};
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &raised) == 0);
        // The service runs with the limit a desktop session commonly gives.
        QVERIFY(call(TallierServiceProtocol::CountWordsForAttributedStringRTFDData, "{\\rtf1 x}").stats);
        const pid_t service =
            pid_t(QDBusConnection::sessionBus().interface()->servicePid(QString::fromLatin1(ActivatedName)));
        rlimit limit{};
        QVERIFY(::prlimit(service, RLIMIT_NOFILE, nullptr, &limit) == 0);
        // Only the service's soft limit is lowered, to 1024, and its hard limit is kept, so the
        // original can be restored at the end.
        const rlimit lowered{serviceLimit, limit.rlim_max};
        QVERIFY(::prlimit(service, RLIMIT_NOFILE, &lowered, nullptr) == 0);

        const QByteArray rtf = QSMRTFWriter::write(QSMAttributedString(QStringLiteral("Two words.")));
        QList<int> answers(files, 0);
        QList<QString> outcomes(files);
        for (int index = 0; index < files; ++index) {
            QDBusMessage message = QDBusMessage::createMethodCall(
                QString::fromLatin1(ActivatedName), QString::fromLatin1(TallierServiceProtocol::ObjectPath),
                QString::fromLatin1(TallierServiceProtocol::Interface),
                QString::fromLatin1(TallierServiceProtocol::CountWordsForAttributedStringRTFDFile));
            // Each call carries a memory file of its own, sealed with all four seals.
            message << QVariant::fromValue(memoryFile(rtf, AllSeals));
            auto *watcher =
                new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message, 60000), this);
            connect(watcher, &QDBusPendingCallWatcher::finished, this,
                    [&, index](QDBusPendingCallWatcher *done) {
                        ++answers[index];
                        const Answer answer = answerOf(done->reply());
                        outcomes[index] =
                            answer.stats ? QString::number(answer.stats->numberOfWords) : answer.errorName;
                        done->deleteLater();
                    });
        }
        // Waits up to 90000 ms for 3000 answers in total; the next line then requires exactly one
        // answer per call, not two for some and none for others.
        QTRY_COMPARE_WITH_TIMEOUT(std::accumulate(answers.begin(), answers.end(), 0), files, 90000);
        QCOMPARE(answers, QList<int>(files, 1));
        const QString busy = QString::fromLatin1(TallierServiceProtocol::BusyError);
        for (const QString &outcome : outcomes)
            QVERIFY2(outcome == u"2" || outcome == busy, qPrintable(outcome));
        // At least one file must have been counted despite the lowered limit.
        QVERIFY(outcomes.contains(u"2"_qs));
        // Puts back the service's limits, then this process's own.
        QVERIFY(::prlimit(service, RLIMIT_NOFILE, &limit, nullptr) == 0);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &own) == 0);
    }

    void unreadableInputGetsAnErrorReply_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("data");
        const QByteArray rtfMethod = TallierServiceProtocol::CountWordsForAttributedStringRTFDData;
        const QByteArray docxMethod = TallierServiceProtocol::CountWordsForDocX;
        QFile docx(m_docxPath);
        // The open result is not checked here; the package's bytes are needed only for the
        // DOCX-as-RTF and truncated rows.
        docx.open(QIODevice::ReadOnly);
        const QByteArray package = docx.readAll();
        QTest::newRow("empty RTF") << rtfMethod << QByteArray();
        QTest::newRow("plain text as RTF") << rtfMethod << QByteArray("Hello world.");
        QTest::newRow("DOCX as RTF") << rtfMethod << package;
        QTest::newRow("empty DOCX") << docxMethod << QByteArray();
        QTest::newRow("RTF as DOCX") << docxMethod
                                     << QSMRTFWriter::write(QSMAttributedString(QStringLiteral("x")));
        QTest::newRow("truncated DOCX") << docxMethod << package.left(package.size() / 2);
        // 4096 zero bytes, which carry no ZIP signature.
        QTest::newRow("zero bytes") << docxMethod << QByteArray(4096, '\0');
    }

    void unreadableInputGetsAnErrorReply()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, data);
        const Answer answer = call(method.constData(), data);
        // Every row must fail with the unreadable-data error, not a busy error or a timeout.
        QVERIFY(!answer.stats);
        QCOMPARE(answer.errorName, QString::fromLatin1(TallierServiceProtocol::UnreadableDataError));
        // The service lives on.
        QVERIFY(call(TallierServiceProtocol::CountWordsForAttributedStringRTFDData,
                     QSMRTFWriter::write(QSMAttributedString(QStringLiteral("Still here."))))
                    .stats);
    }

    void oversizedDataIsRefused()
    {
        // Runs the counting code in this process, without the bus; one byte over MaximumDataSize
        // must yield a Failure named DataTooLargeError.
        const QSMTallierCounting::Result result =
            QSMTallierCounting::countRTFData(QByteArray(TallierServiceProtocol::MaximumDataSize + 1, ' '));
        const auto *failure = std::get_if<QSMTallierCounting::Failure>(&result);
        QVERIFY(failure);
        QCOMPARE(failure->name, QString::fromLatin1(TallierServiceProtocol::DataTooLargeError));
    }

    void concurrentRequestsAreEachAnsweredOnce()
    {
        QList<QByteArray> documents;
        QList<QSMTallierStats> expected;
        // Document n repeats "Word number n. " 50 × n times, so the ten documents differ in size
        // and figures, and a reply given to the wrong call shows up.
        for (int index = 1; index <= 10; ++index) {
            const QSMAttributedString string(
                QStringLiteral("Word number %1. ").arg(index).repeated(index * 50));
            documents << QSMRTFWriter::write(string);
            expected << inProcessFigures(string);
        }
        QList<QDBusPendingCallWatcher *> watchers;
        QList<int> answers(10, 0);
        QList<QSMTallierStats> figures(10);
        for (int index = 0; index < 10; ++index) {
            auto *watcher = new QDBusPendingCallWatcher(
                QDBusConnection::sessionBus().asyncCall(
                    request(QString::fromLatin1(ActivatedName),
                            TallierServiceProtocol::CountWordsForAttributedStringRTFDData,
                            documents.at(index)),
                    120000),
                this);
            connect(watcher, &QDBusPendingCallWatcher::finished, this,
                    [&, index](QDBusPendingCallWatcher *call) {
                        ++answers[index];
                        // An error becomes empty figures, which cannot equal any expected record,
                        // so the comparison below fails on it.
                        figures[index] = answerOf(call->reply()).stats.value_or(QSMTallierStats{});
                        call->deleteLater();
                    });
        }
        QTRY_COMPARE_WITH_TIMEOUT(std::accumulate(answers.begin(), answers.end(), 0), 10, 60000);
        QCOMPARE(answers, QList<int>(10, 1));
        QCOMPARE(figures, expected);
    }

    void aClientThatLeavesDoesNoHarm()
    {
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        {
            // A separate named connection, so it can be closed without touching the session
            // connection the rest of the test uses.
            QDBusConnection leaver = QDBusConnection::connectToBus(address, QStringLiteral("leaver"));
            QVERIFY(leaver.isConnected());
            // About 340,000 characters of text, so the four calls are likely still being counted
            // when the client leaves.
            const QByteArray big =
                QSMRTFWriter::write(QSMAttributedString(QStringLiteral("Many words here. ").repeated(20000)));
            for (int index = 0; index < 4; ++index)
                leaver.asyncCall(request(QString::fromLatin1(ActivatedName),
                                         TallierServiceProtocol::CountWordsForAttributedStringRTFDData, big));
        }
        // The connection handle left scope above, but a named connection stays open until
        // disconnectFromBus closes it.
        QDBusConnection::disconnectFromBus(QStringLiteral("leaver"));
        const QSMAttributedString string(QStringLiteral("After the client left."));
        const Answer answer =
            call(TallierServiceProtocol::CountWordsForAttributedStringRTFDData, QSMRTFWriter::write(string));
        QVERIFY(answer.stats);
        QCOMPARE(*answer.stats, inProcessFigures(string));
    }

    // More bytes in flight than the connection reads by default: every call gets one answer, the
    // small ones their figures, the large ones figures or a busy error.
    void manyBytesInFlightAreEachAnsweredOnce()
    {
        // Large, but quick to read: the bytes sit in a group the reader skips.
        const auto large = [](char filler) {
            QByteArray data = "{\\rtf1{\\*\\skipped ";
            data += QByteArray(TallierServiceProtocol::MaximumDataSize - 64, filler);
            return data + "}Large and quick.}";
        };
        QList<QByteArray> documents{large('a'), large('b'), large('c'), large('d')};
        const QSMAttributedString small(QStringLiteral("Small and quick."));
        // Six small documents follow the four large ones; their indices 4 to 9 must always be
        // counted.
        for (int index = 0; index < 6; ++index)
            documents << QSMRTFWriter::write(small);

        QList<int> answers(documents.size(), 0);
        QList<Answer> replies(documents.size());
        for (qsizetype index = 0; index < documents.size(); ++index) {
            auto *watcher = new QDBusPendingCallWatcher(
                QDBusConnection::sessionBus().asyncCall(
                    request(QString::fromLatin1(ActivatedName),
                            TallierServiceProtocol::CountWordsForAttributedStringRTFDData,
                            documents.at(index)),
                    300000),
                this);
            connect(watcher, &QDBusPendingCallWatcher::finished, this,
                    [&, index](QDBusPendingCallWatcher *call) {
                        ++answers[index];
                        replies[index] = answerOf(call->reply());
                        call->deleteLater();
                    });
        }
        documents.clear();
        QTRY_COMPARE_WITH_TIMEOUT(std::accumulate(answers.begin(), answers.end(), 0), int(answers.size()),
                                  300000);
        QCOMPARE(answers, QList<int>(answers.size(), 1));
        for (qsizetype index = 0; index < replies.size(); ++index) {
            const Answer &answer = replies.at(index);
            // Only the first four, the large documents, may be answered busy.
            if (index < 4 && !answer.stats) {
                QCOMPARE(answer.errorName, QString::fromLatin1(TallierServiceProtocol::BusyError));
                continue;
            }
            QVERIFY2(answer.stats, qPrintable(answer.errorName));
            // "Large and quick." and "Small and quick." both have 3 words.
            QCOMPARE(answer.stats->numberOfWords, 3u);
        }
    }

    // The work of a caller that left the bus stops; a later caller is answered.
    void workOfACallerThatLeftStops()
    {
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        // Discards the bus's earlier output, so the search below sees only what this test causes.
        m_bus.readAllStandardError();
        {
            QDBusConnection leaver = QDBusConnection::connectToBus(address, QStringLiteral("slow-leaver"));
            QVERIFY(leaver.isConnected());
            // 20000 paragraphs of prose, so each of the eight calls takes long enough to be
            // withdrawn.
            QString prose;
            for (int paragraph = 0; paragraph < 20000; ++paragraph)
                prose +=
                    QStringLiteral("Paragraph %1 holds a few words of prose, then ends.\n").arg(paragraph);
            const QByteArray slow = QSMRTFWriter::write(QSMAttributedString(prose));
            for (int index = 0; index < 8; ++index)
                leaver.asyncCall(request(QString::fromLatin1(ActivatedName),
                                         TallierServiceProtocol::CountWordsForAttributedStringRTFDData,
                                         slow));
            // The bus answers this after it has passed the requests on.
            QVERIFY(leaver.interface()->isServiceRegistered(QString::fromLatin1(ActivatedName)));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("slow-leaver"));

        const QSMAttributedString string(QStringLiteral("After the slow client left."));
        const Answer answer =
            call(TallierServiceProtocol::CountWordsForAttributedStringRTFDData, QSMRTFWriter::write(string));
        QVERIFY2(answer.stats, qPrintable(answer.errorName));
        QCOMPARE(*answer.stats, inProcessFigures(string));
        // The service tells of the requests it dropped; its output is the bus's.
        QByteArray log;
        // Each readAllStandardError removes what it returns, so the output is gathered across
        // polls until the phrase appears, for up to 60000 ms.
        QTRY_VERIFY_WITH_TIMEOUT(
            (log += m_bus.readAllStandardError()).contains("withdrawn before it was counted"), 60000);
    }

    void panelCountsThroughTheActivatedService()
    {
        TallierViewController panel(QString::fromLatin1(ActivatedName));
        panel.view();
        const QSMAttributedString string(
            QStringLiteral("Counted by the service. Twice over.\nNew paragraph."));
        int completions = 0;
        // The completion callback counts calls, so QTRY can wait for exactly one update to finish.
        panel.asyncUpdateStatsWithAttributedString(string, [&] { ++completions; });
        QTRY_COMPARE_WITH_TIMEOUT(completions, 1, 30000);
        QCOMPARE(panel.tallier().statsRepresentation(), inProcessFigures(string));
        // "Counted by the service." has 4 words, "Twice over." 2 and "New paragraph." 2, giving 8.
        QCOMPARE(panel.wordCountTextField()->text(), QStringLiteral("•Word Count: 8"));

        // The second update must bring completions to 2, so the DOCX update finished once, after
        // the first.
        panel.asyncUpdateStatsDocXFileURL(QUrl::fromLocalFile(m_docxPath), [&] { ++completions; });
        QTRY_COMPARE_WITH_TIMEOUT(completions, 2, 30000);
        QCOMPARE(panel.tallier().statsRepresentation(), *inProcessDocxFigures(m_docxPath));
    }

    void panelStartsTheServiceWhenTheBusCannotActivateIt()
    {
        // The client starts the program that lies next to it.
        const QString besideTheTest = QDir(QCoreApplication::applicationDirPath())
                                          .filePath(QString::fromLatin1(TallierServiceProtocol::ProgramName));
        // QFile::link does not overwrite, so any link left at that path is removed first.
        QFile::remove(besideTheTest);
        QVERIFY(QFile::link(serviceProgram(), besideTheTest));

        // No service file exists for this name, so the bus cannot activate it and the client must
        // start the linked program.
        TallierViewController panel(QString::fromLatin1(LaunchedName));
        panel.view();
        const QSMAttributedString string(QStringLiteral("Started on demand."));
        int completions = 0;
        panel.asyncUpdateStatsWithAttributedString(string, [&] { ++completions; });
        QTRY_COMPARE_WITH_TIMEOUT(completions, 1, 30000);
        QCOMPARE(panel.tallier().statsRepresentation(), inProcessFigures(string));
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QString::fromLatin1(LaunchedName)));
        // Removes the link, so later tests that expect activation do not find a program beside the
        // test.
        QFile::remove(besideTheTest);
    }

    // Many panels that find the service missing at once start it once, and are all answered.
    void manyClientsStartTheServiceOnce()
    {
        const QString besideTheTest = QDir(QCoreApplication::applicationDirPath())
                                          .filePath(QString::fromLatin1(TallierServiceProtocol::ProgramName));
        QFile::remove(besideTheTest);
        QVERIFY(QFile::link(serviceProgram(), besideTheTest));
        // Turns on the debug category whose "Starting ..." messages countLaunches counts.
        QLoggingCategory::setFilterRules(QStringLiteral("com.QSM.presentation.debug=true"));
        // g_previousHandler is set before any message can reach countLaunches, which forwards
        // every message to it.
        g_previousHandler = qInstallMessageHandler(countLaunches);

        const QSMAttributedString string(QStringLiteral("Counted once started."));
        const QByteArray data = QSMRTFWriter::write(string);
        std::vector<std::unique_ptr<QSMTallierServiceConnection>> clients;
        int answered = 0;
        for (int index = 0; index < 20; ++index) {
            clients.push_back(
                std::make_unique<QSMTallierServiceConnection>(QString::fromLatin1(LaunchedOnceName)));
            // A QVERIFY or QCOMPARE inside the callback returns only from the callback, yet still
            // records a failure for this test.
            clients.back()->countWordsForAttributedStringRTFDData(
                data, [&](const std::optional<QSMTallierStats> &stats, const QString &error) {
                    QVERIFY2(stats, qPrintable(error));
                    QCOMPARE(*stats, inProcessFigures(string));
                    ++answered;
                });
        }
        // The default handler is put back and the link removed only after all 20 have answered.
        QTRY_COMPARE_WITH_TIMEOUT(answered, 20, 60000);
        qInstallMessageHandler(g_previousHandler);
        QFile::remove(besideTheTest);
        // Twenty clients that found the service missing at the same time must have started it
        // exactly once.
        QCOMPARE(g_launches, 1);
    }

    void serviceEndsAfterItsIdleTime()
    {
        const QString name = QString::fromLatin1(IdleName);
        QVERIFY(call(TallierServiceProtocol::CountWordsForAttributedStringRTFDData,
                     QSMRTFWriter::write(QSMAttributedString(QStringLiteral("Once."))), name)
                    .stats);
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        QVERIFY(bus->isServiceRegistered(name));
        // The unique connection name of the instance now holding the idle name.
        const QString instance = bus->serviceOwner(name);
        // The well-known name must disappear within 10000 ms of idleness.
        QTRY_VERIFY_WITH_TIMEOUT(!bus->isServiceRegistered(name), 10000);

        // A request the bus routed to the instance just before it gave its name up is still
        // answered: here, one sent to the instance itself right after.
        const Answer late =
            call(TallierServiceProtocol::CountWordsForAttributedStringRTFDData,
                 QSMRTFWriter::write(QSMAttributedString(QStringLiteral("Late, but answered."))), instance);
        QVERIFY2(late.stats, qPrintable(late.errorName));
        // "Late, but answered." has 3 words.
        QCOMPARE(late.stats->numberOfWords, 3u);
        // The instance's unique name disappears only once it has left the bus entirely.
        QTRY_VERIFY_WITH_TIMEOUT(!bus->isServiceRegistered(instance), 10000);
    }

    // Real documents: every one gets an answer, and a count always equals the in-process count.
    void corpusDocumentsEqualTheInProcessFigures()
    {
        const QString corpus = QStringLiteral(QSM_CORPUS_DIR);
        // The test is skipped rather than failed when no corpus directory exists.
        if (!QDir(corpus).exists())
            QSKIP("The corpus of real documents is not available.");
        int counted = 0;
        int refused = 0;
        QDirIterator files(corpus, {QStringLiteral("*.rtf"), QStringLiteral("*.docx")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            const bool isDocx = path.endsWith(QLatin1String(".docx"));
            const Answer answer = call(isDocx ? TallierServiceProtocol::CountWordsForDocX
                                              : TallierServiceProtocol::CountWordsForAttributedStringRTFDData,
                                       bytes);
            // Stays empty for a DOCX whose metadata cannot be built, and for bytes that are not
            // RTF or that the reader cannot read.
            std::optional<QSMTallierStats> expected;
            if (isDocx) {
                expected = inProcessDocxFigures(path);
            } else if (QSMRTFReader::isRTF(bytes)) {
                if (const auto string = QSMRTFReader::read(bytes))
                    expected = inProcessFigures(*string);
            }
            // The service must count exactly the documents the in-process code can count, and
            // refuse the rest.
            QVERIFY2(answer.stats.has_value() == expected.has_value(),
                     qPrintable(path + u' ' + answer.errorName));
            if (expected) {
                QVERIFY2(*answer.stats == *expected, qPrintable(path));
                ++counted;
            } else {
                // Any refusal must be an unreadable-data error, not busy or too large.
                QCOMPARE(answer.errorName, QString::fromLatin1(TallierServiceProtocol::UnreadableDataError));
                ++refused;
            }
        }
        qInfo("%d corpus documents counted, %d refused", counted, refused);
        // At least one corpus document must be counted, so a corpus that is all refusals fails.
        QVERIFY(counted > 0);
    }
};

// QTEST_MAIN supplies main and runs the private slots between initTestCase and cleanupTestCase.
// The moc output is included here because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TallierServiceTest)
#include "tst_tallier_service.moc"
