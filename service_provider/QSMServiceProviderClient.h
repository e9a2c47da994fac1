#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <optional>

class QDBusMessage;

// Calls the Services provider program on the session bus, activating it. When the bus cannot
// activate it (no service file installed), the program is started from this program's directory
// and the call is sent once more.
class QSMServiceProviderClient
{
public:
    // The provider's answer: an empty message when it carried the request out. Without an answer
    // (no bus, the provider could not be started), none with the reason in transportError.
    struct Answer
    {
        std::optional<QString> message;
        QString transportError;
    };

    static constexpr int LaunchTimeoutMilliseconds = 10 * 1000;
    static constexpr int CallTimeoutMilliseconds = 60 * 1000;

    QSMServiceProviderClient(const QDBusConnection &bus, const QString &serviceName);

    Answer wordCountSelectedTextService(const QString &mimeType, const QByteArray &data);
    Answer watchTheTextFileService(const QStringList &files);

    // The entries of a command line made absolute, since the provider does not share the caller's
    // directory; file URLs are kept as they are.
    static QStringList filesFromArguments(const QStringList &arguments);

private:
    Answer call(const QDBusMessage &message);
    bool launchProvider();

    QDBusConnection m_bus;
    QString m_serviceName;
};
