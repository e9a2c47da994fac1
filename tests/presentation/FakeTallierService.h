/*
 * Stands in for the counting service over D-Bus. It claims a service name on a session connection
 * of its own and exports its scriptable slots at /TallierService. Each counting slot only records
 * the call and marks its reply delayed, for data and file methods alike. The test then inspects
 * requests and picks a reply by index through answer, fail, unknownMethod or busy. File requests
 * are read into the same data field, so both kinds can be compared the same way.
 */
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QList>
#include <QObject>
#include <QVariant>
#include <fcntl.h>
#include <unistd.h>

// A counting service under the test's control, on a bus connection of its own: it keeps every
// request unanswered until the test answers it.
class FakeTallierService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Inkhollow.TallierServiceProtocol")
public:
    // One recorded call: the method name, the bytes received (read from the descriptor for file
    // methods) and the incoming message, which is needed later to build the reply.
    struct Request
    {
        QString method;
        QByteArray data;
        QDBusMessage message;
        // For a request that carried a file: its seals.
        int seals = 0;
    };

    // A private, separately named connection lets the fake own the service name independently of
    // the connection the code under test uses. Its connection name is "fake-" followed by the
    // service name.
    explicit FakeTallierService(const QString &name)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-") + name)),
          m_name(name)
    {
    }
    // Disconnecting releases the service name, so the next instance can claim it.
    ~FakeTallierService() override { QDBusConnection::disconnectFromBus(m_bus.name()); }

    // Both steps must succeed; registering the service fails if another connection already owns
    // the name.
    bool start()
    {
        return m_bus.registerObject(QStringLiteral("/TallierService"), this,
                                    QDBusConnection::ExportScriptableSlots) &&
               m_bus.registerService(m_name);
    }

    QList<Request> requests;

    // Sends one reply argument per figure, each a 64-bit unsigned value. index must be a valid
    // position in requests.
    void answer(qsizetype index, const QList<quint64> &figures)
    {
        QList<QVariant> values;
        for (quint64 figure : figures)
            values << QVariant::fromValue<qulonglong>(figure);
        m_bus.send(requests.at(index).message.createReply(values));
    }

    void fail(qsizetype index, const QString &message)
    {
        m_bus.send(requests.at(index).message.createErrorReply(
            QStringLiteral("Inkhollow.TallierService.Error.UnreadableData"), message));
    }

public Q_SLOTS:
    Q_SCRIPTABLE void countWordsForAttributedStringRTFDData(const QByteArray &data)
    {
        keep(QStringLiteral("countWordsForAttributedStringRTFDData"), data);
    }
    Q_SCRIPTABLE void countWordsForDocX(const QByteArray &data)
    {
        keep(QStringLiteral("countWordsForDocX"), data);
    }

    Q_SCRIPTABLE void countWordsForAttributedStringRTFDFile(const QDBusUnixFileDescriptor &file)
    {
        keepFile(QStringLiteral("countWordsForAttributedStringRTFDFile"), file);
    }
    Q_SCRIPTABLE void countWordsForDocXFile(const QDBusUnixFileDescriptor &file)
    {
        keepFile(QStringLiteral("countWordsForDocXFile"), file);
    }

    // Answers as a service that does not know the method.
    void unknownMethod(qsizetype index)
    {
        m_bus.send(requests.at(index).message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), QStringLiteral("no such method")));
    }

    // Answers that the service holds too many bytes of other requests.
    void busy(qsizetype index)
    {
        m_bus.send(requests.at(index).message.createErrorReply(
            QStringLiteral("Inkhollow.TallierService.Error.Busy"), QStringLiteral("busy")));
    }

private:
    void keep(const QString &method, const QByteArray &data)
    {
        // With a delayed reply, nothing is sent back automatically when the slot returns.
        // message() is taken here, while the incoming call is still current, so a reply can be
        // built for it later.
        setDelayedReply(true);
        requests.append({method, data, message(), 0});
    }

    // Keeps the file's whole contents, read from its start.
    void keepFile(const QString &method, const QDBusUnixFileDescriptor &file)
    {
        QByteArray data;
        char buffer[65536];
        // pread at offset data.size() reads from the start of the file whatever the descriptor's
        // own position is. The loop ends on 0 (end of file) or -1 (error).
        for (ssize_t count = 0;
             (count = ::pread(file.fileDescriptor(), buffer, sizeof buffer, off_t(data.size()))) > 0;)
            data.append(buffer, count);
        keep(method, data);
        // Stores the seal bits the sender set on the descriptor, for the test to check.
        requests.last().seals = ::fcntl(file.fileDescriptor(), F_GET_SEALS);
    }

    QDBusConnection m_bus;
    QString m_name;
};
