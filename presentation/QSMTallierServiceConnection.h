#pragma once

#include "QSMTallierStats.h"
#include "TallierServiceProtocol.h"

#include <QByteArray>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The client side of the counting service on the session bus. Documents over the small-request size
// go as sealed memory files when the bus passes file descriptors, and as bytes in the message
// otherwise, or when the service does not know the file methods. Calls run asynchronously; the reply
// is handed to the callback on the thread of this object (the main thread). When the bus cannot
// activate the service, the service program is started from this program's directory (one start
// at a time, whatever the number of connections waiting for it) and the
// call is sent once more.
//
// Deleting the connection drops every call in flight: their callbacks are never called.
class QSMTallierServiceConnection : public QObject
{
    Q_OBJECT
public:
    // Figures, or none with a message.
    using ReplyHandler =
        std::function<void(const std::optional<QSMTallierStats> &stats, const QString &error)>;

    // When to ask a busy service again: after firstDelay, then after twice the previous pause (at
    // most maximumDelay), each pause shortened by a random part of up to a quarter so that the
    // panels refused together do not come back together; at most attempts times.
    struct BusyRetryPolicy
    {
        int firstDelayMilliseconds = 250;
        int maximumDelayMilliseconds = 4000;
        int attempts = 10;
    };

    // The failure of a call whose service stayed busy through every attempt.
    static constexpr auto StillBusyMessage =
        "The counting service is busy with other documents. Try again in a moment.";

    explicit QSMTallierServiceConnection(const QString &serviceName, QObject *parent = nullptr);

    QString serviceName() const { return m_serviceName; }

    BusyRetryPolicy busyRetryPolicy() const { return m_busyRetryPolicy; }
    void setBusyRetryPolicy(const BusyRetryPolicy &policy) { m_busyRetryPolicy = policy; }

    // How long a call may take before it fails.
    static constexpr int CallTimeoutMilliseconds = 10 * 60 * 1000;
    // How long to wait for a started service program to take its name.
    static constexpr int LaunchTimeoutMilliseconds = 10 * 1000;

    void countWordsForAttributedStringRTFDData(const QByteArray &data, ReplyHandler handler);
    void countWordsForDocX(const QByteArray &data, ReplyHandler handler);

private:
    // One call of the method with its data: what a retry sends again.
    struct Call
    {
        TallierServiceProtocol::DocumentKind kind;
        QByteArray data;
        ReplyHandler handler;
        bool mayLaunch = true;
        int busyAnswers = 0;
        // The message, made at the first sending and sent again as it is: a file is made once.
        QDBusMessage request = QDBusMessage();
    };

    void send(Call call);
    void handleReply(const QDBusMessage &reply, Call call);
    void retryWhenLessBusy(Call call);
    void launchServiceAndRetry(Call call);
    // Hands the failure to the handler on the next turn of the event loop.
    void fail(ReplyHandler handler, const QString &error);

    QString m_serviceName;
    BusyRetryPolicy m_busyRetryPolicy;
};
