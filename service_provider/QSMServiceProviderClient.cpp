/*
 * Builds bus method calls for the provider's two services and sends them synchronously through
 * call. When the bus reports the service name as unknown, call starts the provider program by hand
 * and then sends the same message once more. A transport problem comes back as an Answer with no
 * message and the reason in transportError; a reply from the provider comes back as its string.
 */
#include "QSMServiceProviderClient.h"

#include "QSMServiceProviderProtocol.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

QSMServiceProviderClient::QSMServiceProviderClient(const QDBusConnection &bus, const QString &serviceName)
    : m_bus(bus), m_serviceName(serviceName)
{
}

QSMServiceProviderClient::Answer
QSMServiceProviderClient::wordCountSelectedTextService(const QString &mimeType, const QByteArray &data)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        m_serviceName, QString::fromLatin1(QSMServiceProviderProtocol::ObjectPath),
        QString::fromLatin1(QSMServiceProviderProtocol::Interface),
        QString::fromLatin1(QSMServiceProviderProtocol::WordCountSelectedTextService));
    message << mimeType << data;
    return call(message);
}

QSMServiceProviderClient::Answer QSMServiceProviderClient::watchTheTextFileService(const QStringList &files)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        m_serviceName, QString::fromLatin1(QSMServiceProviderProtocol::ObjectPath),
        QString::fromLatin1(QSMServiceProviderProtocol::Interface),
        QString::fromLatin1(QSMServiceProviderProtocol::WatchTheTextFileService));
    message << files;
    return call(message);
}

QStringList QSMServiceProviderClient::filesFromArguments(const QStringList &arguments)
{
    QStringList files;
    for (const QString &argument : arguments) {
        // An entry beginning with a file: scheme, in any case, passes unchanged; anything else is
        // resolved against this process's current directory, so "notes.txt" run in /home/u becomes
        // /home/u/notes.txt.
        if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
            files.append(argument);
        else
            files.append(QFileInfo(argument).absoluteFilePath());
    }
    return files;
}

QSMServiceProviderClient::Answer QSMServiceProviderClient::call(const QDBusMessage &message)
{
    if (!m_bus.isConnected())
        return {std::nullopt, QStringLiteral("No D-Bus session bus: %1").arg(m_bus.lastError().message())};
    QDBusMessage reply = m_bus.call(message, QDBus::Block, CallTimeoutMilliseconds);
    // Only the unknown-service error triggers a launch and a single retry; a timeout or an error
    // raised by the provider is passed back as it is.
    if (reply.type() == QDBusMessage::ErrorMessage &&
        reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") && launchProvider())
        reply = m_bus.call(message, QDBus::Block, CallTimeoutMilliseconds);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return {std::nullopt, reply.errorMessage()};
    // An answer that is not exactly one string counts as a transport failure, so constFirst below
    // always has an argument.
    if (reply.signature() != QLatin1String("s"))
        return {std::nullopt, QStringLiteral("Unexpected answer of the provider: %1").arg(reply.signature())};
    return {reply.arguments().constFirst().toString(), QString()};
}

bool QSMServiceProviderClient::launchProvider()
{
    const QString program = QDir(QCoreApplication::applicationDirPath())
                                .filePath(QString::fromLatin1(QSMServiceProviderProtocol::ProgramName));
    // Fails at once when the program is missing or not executable in this program's directory, or
    // when it cannot be started.
    if (!QFileInfo(program).isExecutable() || !QProcess::startDetached(program, {}))
        return false;
    const QDeadlineTimer deadline(LaunchTimeoutMilliseconds);
    QDBusConnectionInterface *busInterface = m_bus.interface();
    // Polls the bus every 50 ms, blocking this thread, until the name appears or the launch
    // timeout passes; with no bus interface the loop only waits out the deadline and then fails.
    while (!deadline.hasExpired()) {
        if (busInterface && busInterface->isServiceRegistered(m_serviceName))
            return true;
        QThread::msleep(50);
    }
    return false;
}
