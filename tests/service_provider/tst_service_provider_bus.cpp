#include "QSMPrivateSessionBus.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <csignal>

// The services program as other programs meet it: activated on a private session bus by its name,
// answering both methods with a message, and ending by itself.
namespace {

constexpr auto ProviderName = "Inkhollow.QSMServiceProvider";
constexpr auto ReadTextError = "Quillsum failed to read retrieve text.";
constexpr auto RetrieveError = "Quillsum failed to retrieve file urls.";
constexpr auto ValidateError = "Quillsum failed to validate file urls.";
constexpr int IdleSeconds = 2;

QDBusConnectionInterface *bus()
{
    return QDBusConnection::sessionBus().interface();
}

// The answer, or the D-Bus error in brackets.
QString call(const char *method, const QList<QVariant> &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(ProviderName), QStringLiteral("/QSMServiceProvider"),
        QStringLiteral("Inkhollow.QSMServiceProvider"), QString::fromLatin1(method));
    message.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, 60000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return QStringLiteral("[%1]").arg(reply.errorName());
    return reply.arguments().value(0).toString();
}

QString countSelected(const QString &mimeType, const QByteArray &data)
{
    return call("wordCountSelectedTextService", {mimeType, data});
}

} // namespace

class TestServiceProviderBus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_bus.start());
        QVERIFY(m_bus.addService(QString::fromLatin1(ProviderName),
                                 QStringLiteral(QSM_SERVICES_PROGRAM " --idle-timeout %1").arg(IdleSeconds)));
        QVERIFY(m_bus.addService(
            QStringLiteral("Inkhollow.QSMServiceProviderXPC"),
            QStringLiteral(QSM_TALLIER_SERVICE_PROGRAM " --name Inkhollow.QSMServiceProviderXPC")));
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    void cleanupTestCase()
    {
        // The programs this test had the bus start.
        for (const char *name : {ProviderName, "Inkhollow.QSMServiceProviderXPC"}) {
            const QDBusReply<uint> pid = bus()->servicePid(QString::fromLatin1(name));
            if (pid.isValid() && pid.value() > 0)
                ::kill(pid_t(pid.value()), SIGTERM);
        }
    }

    // Requests that open no window leave the program to end after its wait; the name is free
    // again and the next request starts a new instance.
    void errorsOnlyAndTheProgramEndsByItself()
    {
        QCOMPARE(countSelected(QStringLiteral("image/png"), "\x89PNG"), QString::fromLatin1(ReadTextError));
        QVERIFY(bus()->isServiceRegistered(QString::fromLatin1(ProviderName)));
        QCOMPARE(call("watchTheTextFileService", {QStringList()}), QString::fromLatin1(RetrieveError));
        QCOMPARE(call("watchTheTextFileService", {QStringList{QStringLiteral("/nonexistent/notes.txt")}}),
                 QString::fromLatin1(ValidateError));
        QTRY_VERIFY_WITH_TIMEOUT(!bus()->isServiceRegistered(QString::fromLatin1(ProviderName)),
                                 (IdleSeconds + 5) * 1000);
    }

    // Whatever bytes arrive, the answer is a message or a window, in good time.
    void anyBytesGiveAnAnswer()
    {
        QRandomGenerator random(13);
        QByteArray noise(1 << 20, Qt::Uninitialized);
        for (char &byte : noise)
            byte = char(random.bounded(256));
        QByteArray braces("{\\rtf1");
        braces += QByteArray(200000, '{');
        const QByteArray nested = QByteArray("<b>").repeated(200000);
        for (const QString &type :
             {QStringLiteral("text/rtf"), QStringLiteral("text/html"), QStringLiteral("text/plain")}) {
            for (const QByteArray &data : {noise, braces, nested}) {
                const QString answer = countSelected(type, data);
                QVERIFY2(answer.isEmpty() || answer == QLatin1String(ReadTextError),
                         qPrintable(type + QLatin1Char(' ') + answer));
            }
        }
        QCOMPARE(countSelected(QStringLiteral("text/plain"), "Two words."), QString());
        QVERIFY(bus()->isServiceRegistered(QString::fromLatin1(ProviderName)));
        // Bad argument types are refused by the bus layer, not the program.
        QVERIFY(call("wordCountSelectedTextService", {42}).startsWith(QLatin1Char('[')));
        QCOMPARE(countSelected(QStringLiteral("text/html"), "<p>Still here.</p>"), QString());
    }

    // The command-line client prints the program's message and fails.
    void clientPrintsTheMessage()
    {
        QProcess client;
        client.start(QStringLiteral(QSM_SERVICES_PROGRAM),
                     {QStringLiteral("watch"), QStringLiteral("/nonexistent/a.rtf")});
        QVERIFY(client.waitForFinished(30000));
        QCOMPARE(client.exitCode(), 1);
        QVERIFY(client.readAllStandardError().split('\n').contains(QByteArray(ValidateError)));
    }

private:
    QSMPrivateSessionBus m_bus;
};

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    TestServiceProviderBus test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_service_provider_bus.moc"
