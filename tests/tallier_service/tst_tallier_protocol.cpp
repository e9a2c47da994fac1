/*
 * Checks TallierServiceProtocol against the introspection XML the service announces and against a
 * real D-Bus session bus. One test registers an object that answers every count method with fixed
 * figures. It then checks that the reply's arguments carry those figures under the names, in the
 * order and with the types the XML gives. Others check that countRequest picks the data or the
 * file method from document size, requested carrier and whether the connection passes file
 * descriptors, and that a file it sends is sealed and holds exactly the document's bytes. The last
 * checks that statsFromArguments refuses lists of the wrong length or with one wrongly typed
 * value.
 */
#include "TallierServiceIntrospection.h"
#include "TallierServiceProtocol.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServer>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QTest>
#include <QXmlStreamReader>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace {

using Field = quint64 QSMTallierStats::*;

// The figures' names in the introspection file, matched with the fields they carry.
const QList<std::pair<QString, Field>> &fieldsByName()
{
    // Order matters: entry i is matched with the i-th out argument in the XML and the i-th reply
    // argument, so this list must follow the XML's order. Built once on first call.
    static const QList<std::pair<QString, Field>> fields = {
        {u"numberOfWords"_qs, &QSMTallierStats::numberOfWords},
        {u"numberOfCharacters"_qs, &QSMTallierStats::numberOfCharacters},
        {u"numberOfCharactersIncludingWhitespace"_qs,
         &QSMTallierStats::numberOfCharactersIncludingWhitespace},
        {u"numberOfSentences"_qs, &QSMTallierStats::numberOfSentences},
        {u"numberOfLines"_qs, &QSMTallierStats::numberOfLines},
        {u"numberOfHardLineBreaks"_qs, &QSMTallierStats::numberOfHardLineBreaks},
        {u"numberOfParagraphs"_qs, &QSMTallierStats::numberOfParagraphs},
        {u"numberOfIndentedParagraphs"_qs, &QSMTallierStats::numberOfIndentedParagraphs},
    };
    return fields;
}

// Name and type as the XML attributes give them.
struct OutArgument
{
    QString name;
    QString type;
};

// The reply arguments of a method, as the interface the service announces describes them.
QList<OutArgument> outArgumentsOf(const QString &method)
{
    QList<OutArgument> arguments;
    // Parses the introspection text built into the program, the same text FiguresObject announces.
    QXmlStreamReader xml(QString::fromUtf8(QSM_TALLIER_SERVICE_INTROSPECTION));
    bool inMethod = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // Each method start resets inMethod to whether it is the one asked for, so arguments of
        // other methods are skipped.
        if (xml.isStartElement() && xml.name() == u"method")
            inMethod = xml.attributes().value(QLatin1String("name")) == method;
        else if (xml.isEndElement() && xml.name() == u"method")
            inMethod = false;
        else if (inMethod && xml.isStartElement() && xml.name() == u"arg" &&
                 xml.attributes().value(QLatin1String("direction")) == u"out")
            arguments.append(OutArgument{xml.attributes().value(QLatin1String("name")).toString(),
                                         xml.attributes().value(QLatin1String("type")).toString()});
    }
    // Empty if the method is not in the XML, which the size check in the test then catches.
    return arguments;
}

// Answers every call with the figures it is given, from a connection of its own, so that the
// reply really crosses the bus.
class FiguresObject : public QDBusVirtualObject
{
public:
    // Set by the test before the object is registered; every reply encodes these values.
    QSMTallierStats figures;

    QString introspect(const QString &) const override
    {
        return QString::fromUtf8(QSM_TALLIER_SERVICE_INTROSPECTION);
    }
    // Replies to every message, whatever its member or arguments; the return value is whether the
    // reply was sent.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        return connection.send(message.createReply(TallierServiceProtocol::argumentsFromStats(figures)));
    }
};

// Values at the top of the unsigned range, to show they arrive unchanged.
constexpr quint64 Largest = std::numeric_limits<quint64>::max();

} // namespace

class TallierProtocolTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void figuresCrossTheBusAsTheInterfaceDescribesThem_data()
    {
        QTest::addColumn<QSMTallierStats>("figures");
        QTest::newRow("none") << QSMTallierStats{};
        // Distinct values, so two fields swapped anywhere on the way would show.
        QTest::newRow("each its own") << QSMTallierStats{1, 2, 3, 4, 5, 6, 7, 8};
        QTest::newRow("largest") << QSMTallierStats{Largest, Largest, Largest, Largest,
                                                    Largest, Largest, Largest, Largest};
        // Only the top bit in the first field and the maximum in the last, so either end of the
        // list is checked at its extreme.
        QTest::newRow("largest last, high bit first")
            << QSMTallierStats{quint64(1) << 63, 0, 1, 0, 1, 0, 1, Largest};
    }

    void figuresCrossTheBusAsTheInterfaceDescribesThem()
    {
        QFETCH(QSMTallierStats, figures);
        // Two named connections of this process, so the call leaves the client and reaches the
        // object on the server across the bus.
        QDBusConnection server = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"server"_qs);
        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"client"_qs);
        QVERIFY(server.isConnected() && client.isConnected());
        FiguresObject object;
        object.figures = figures;
        // The virtual object receives every call made to the protocol's object path.
        QVERIFY(
            server.registerVirtualObject(QString::fromLatin1(TallierServiceProtocol::ObjectPath), &object));

        // The two File methods take a file descriptor, the other two a byte array.
        for (const char *method : {TallierServiceProtocol::CountWordsForAttributedStringRTFDData,
                                   TallierServiceProtocol::CountWordsForDocX,
                                   TallierServiceProtocol::CountWordsForAttributedStringRTFDFile,
                                   TallierServiceProtocol::CountWordsForDocXFile}) {
            const QList<OutArgument> described = outArgumentsOf(QString::fromLatin1(method));
            QCOMPARE(described.size(), fieldsByName().size());

            // Addressed to the server connection's unique name, where the object is registered.
            QDBusMessage call = QDBusMessage::createMethodCall(
                server.baseService(), QString::fromLatin1(TallierServiceProtocol::ObjectPath),
                QString::fromLatin1(TallierServiceProtocol::Interface), QString::fromLatin1(method));
            if (QByteArray(method).endsWith("File")) {
                QString error;
                // Wraps the same four bytes in a sealed file; on failure the error text is
                // reported.
                const auto file = TallierServiceProtocol::sealedFileOf("text", &error);
                QVERIFY2(file, qPrintable(error));
                call << QVariant::fromValue(*file);
            } else {
                call << QByteArray("text");
            }
            // The object answers from this thread's event loop, which runs while the call waits.
            const QDBusMessage reply = client.call(call, QDBus::BlockWithGui, 10000);
            // An error reply, or no reply within 10 seconds, fails here.
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);

            QString describedSignature;
            // Joins the XML's types into the signature it implies, while checking each out
            // argument's name against the field list and each reply value against the figure sent.
            for (qsizetype index = 0; index < described.size(); ++index) {
                describedSignature += described[index].type;
                const auto &[name, field] = fieldsByName()[index];
                QCOMPARE(described[index].name, name);
                QCOMPARE(reply.arguments().at(index).toULongLong(), figures.*field);
            }
            QCOMPARE(reply.signature(), describedSignature);
            // Decoding the reply must give back exactly the figures that were sent.
            QCOMPARE(TallierServiceProtocol::statsFromArguments(reply.arguments()), std::optional(figures));
        }
        // Named connections persist until disconnected; dropping them lets the next data row
        // connect afresh under the same names.
        server.unregisterObject(QString::fromLatin1(TallierServiceProtocol::ObjectPath));
        QDBusConnection::disconnectFromBus(u"client"_qs);
        QDBusConnection::disconnectFromBus(u"server"_qs);
    }

    // Documents over the small-request size go as sealed files holding their bytes, when asked for
    // and when the connection passes file descriptors.
    void largeDocumentsAreCarriedAsFiles_data()
    {
        QTest::addColumn<TallierServiceProtocol::DocumentKind>("kind");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<TallierServiceProtocol::Carrier>("carrier");
        QTest::addColumn<QString>("method");
        using enum TallierServiceProtocol::DocumentKind;
        using enum TallierServiceProtocol::Carrier;
        constexpr qint64 small = TallierServiceProtocol::SmallRequestSize;
        // Rows sit on either side of the boundary: SmallRequestSize itself still goes as bytes,
        // one byte more as a file.
        QTest::newRow("small RTF") << RTF << small << File
                                   << QString::fromLatin1(
                                          TallierServiceProtocol::CountWordsForAttributedStringRTFDData);
        QTest::newRow("large RTF") << RTF << small + 1 << File
                                   << QString::fromLatin1(
                                          TallierServiceProtocol::CountWordsForAttributedStringRTFDFile);
        QTest::newRow("small DOCX") << DocX << small << File
                                    << QString::fromLatin1(TallierServiceProtocol::CountWordsForDocX);
        QTest::newRow("large DOCX") << DocX << small + 1 << File
                                    << QString::fromLatin1(TallierServiceProtocol::CountWordsForDocXFile);
        // With the Bytes carrier a large DOCX stays on the byte method.
        QTest::newRow("large DOCX as bytes")
            << DocX << small + 1 << Bytes << QString::fromLatin1(TallierServiceProtocol::CountWordsForDocX);
    }

    void largeDocumentsAreCarriedAsFiles()
    {
        QFETCH(TallierServiceProtocol::DocumentKind, kind);
        QFETCH(qint64, size);
        QFETCH(TallierServiceProtocol::Carrier, carrier);
        QFETCH(QString, method);
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The session bus must pass file descriptors, or the File rows could not be checked.
        QVERIFY(bus.connectionCapabilities().testFlag(QDBusConnection::UnixFileDescriptorPassing));
        QByteArray data(size, 'x');
        // The last byte differs, so a file that was cut short or shifted would not match.
        data.back() = 'y';
        const QDBusMessage request =
            TallierServiceProtocol::countRequest(u"Some.Service"_qs, kind, data, bus, carrier);
        QCOMPARE(request.member(), method);
        QCOMPARE(request.arguments().size(), 1);
        // carriesFile must agree with the method chosen.
        QCOMPARE(TallierServiceProtocol::carriesFile(request), method.endsWith(u"File"));
        if (!method.endsWith(u"File")) {
            QCOMPARE(request.arguments().first().toByteArray(), data);
            return;
        }
        const auto file = request.arguments().first().value<QDBusUnixFileDescriptor>();
        QVERIFY(file.isValid());
        // F_GET_SEALS returns the seals set on the file; all three must be among them, so the file
        // can be neither written nor resized.
        const int seals = ::fcntl(file.fileDescriptor(), F_GET_SEALS);
        QCOMPARE(seals & (F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW),
                 F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW);
        // Asks for one byte more than the document; pread from offset 0 must return exactly size,
        // showing the file holds nothing more, before the spare byte is chopped.
        QByteArray contents(size + 1, '\0');
        QCOMPARE(::pread(file.fileDescriptor(), contents.data(), size_t(contents.size()), 0), ssize_t(size));
        contents.chop(1);
        QCOMPARE(contents, data);
    }

    // A connection over TCP passes no file descriptors: there, large documents go as bytes.
    void documentsGoAsBytesWhereFilesCannotPass()
    {
        // Port 0 lets the system choose a free port.
        QDBusServer server(u"tcp:host=127.0.0.1,port=0"_qs);
        QVERIFY2(server.isConnected(), qPrintable(server.lastError().message()));
        // Lets the peer connect without credentials.
        server.setAnonymousAuthenticationAllowed(true);
        {
            // The inner scope ends this handle before disconnectFromPeer closes the named
            // connection.
            QDBusConnection peer = QDBusConnection::connectToPeer(server.address(), u"tcp"_qs);
            QVERIFY2(peer.isConnected(), qPrintable(peer.lastError().message()));
            QVERIFY(!peer.connectionCapabilities().testFlag(QDBusConnection::UnixFileDescriptorPassing));
            const QByteArray data(TallierServiceProtocol::SmallRequestSize + 1, 'x');
            // No carrier is passed; over this connection a DOCX over the small-request size still
            // goes as bytes on the DOCX data method.
            const QDBusMessage request = TallierServiceProtocol::countRequest(
                u"Some.Service"_qs, TallierServiceProtocol::DocumentKind::DocX, data, peer);
            QCOMPARE(request.member(), QString::fromLatin1(TallierServiceProtocol::CountWordsForDocX));
            QCOMPARE(request.arguments().value(0).toByteArray(), data);
        }
        QDBusConnection::disconnectFromPeer(u"tcp"_qs);
    }

    void onlyEightFiguresAreFigures_data()
    {
        QTest::addColumn<QList<QVariant>>("arguments");
        // The eight zero figures as argumentsFromStats encodes them form the valid baseline that
        // each row spoils.
        const QList<QVariant> eight = TallierServiceProtocol::argumentsFromStats(QSMTallierStats{});
        QTest::newRow("none") << QList<QVariant>{};
        // Drops the first figure, leaving seven.
        QTest::newRow("seven") << eight.mid(1);
        QTest::newRow("nine") << (eight + QList<QVariant>{QVariant::fromValue<qulonglong>(0)});
        // Each replaces the fifth figure with a signed 64-bit value, an unsigned 32-bit value or a
        // string, and names the row after its type.
        for (const QVariant &odd :
             {QVariant::fromValue<qlonglong>(1), QVariant::fromValue<uint>(1), QVariant(u"1"_qs)}) {
            QList<QVariant> arguments = eight;
            arguments[4] = odd;
            QTest::addRow("one %s", odd.typeName()) << arguments;
        }
    }

    void onlyEightFiguresAreFigures()
    {
        QFETCH(QList<QVariant>, arguments);
        // Every row must give an empty result.
        QVERIFY(!TallierServiceProtocol::statsFromArguments(arguments));
    }
};

// Creates a QCoreApplication, whose event loop lets the blocking call in the first test be
// answered from this thread.
QTEST_GUILESS_MAIN(TallierProtocolTest)
#include "tst_tallier_protocol.moc"
