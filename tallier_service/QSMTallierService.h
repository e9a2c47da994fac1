#pragma once

#include "QSMTallierCounting.h"

#include <QByteArray>
#include <QDBusContext>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <functional>

// The counting service's object on the bus. Every request is answered from a worker thread (one
// per core), exactly once: with the eight figures or with an error reply. A client that has gone
// away meanwhile simply gets no answer delivered. After a time without requests (and none running)
// idleTimeoutExpired() is emitted.
class QSMTallierService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Inkhollow.TallierServiceProtocol")
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"Inkhollow.TallierServiceProtocol\">\n"
                "    <method name=\"countWordsForAttributedStringRTFDData\">\n"
                "      <arg name=\"data\" type=\"ay\" direction=\"in\"/>\n"
                "      <arg name=\"numberOfWords\" type=\"t\" direction=\"out\"/>\n"
                "      <arg name=\"numberOfCharacters\" type=\"t\" direction=\"out\"/>\n"
                "      <arg name=\"numberOfCharactersIncludingWhitespace\" type=\"t\" direction=\"out\"/>\n"
                "      <arg name=\"numberOfSentences\" type=\"t\" direction=\"out\"/>\n"
                "      <arg name=\"numberOfLines\" type=\"t\" direction=\"out\"/>\n"
                "      <arg name=\"numberOfHardLineBreaks\" type=\"t\" direction=\"out\"/>\n"
                "      <arg name=\"numberOfParagraphs\" type=\"t\" direction=\"out\"/>\n"
                "      <arg name=\"numberOfIndentedParagraphs\" type=\"t\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"countWordsForDocX\">\n"
                "      <arg name=\"data\" type=\"ay\" direction=\"in\"/>\n"
                "      <arg name=\"numberOfWords\" type=\"t\" direction=\"out\"/>\n"
                "      <arg name=\"numberOfCharacters\" type=\"t\" direction=\"out\"/>\n"
                "      <arg name=\"numberOfCharactersIncludingWhitespace\" type=\"t\" direction=\"out\"/>\n"
                "      <arg name=\"numberOfSentences\" type=\"t\" direction=\"out\"/>\n"
                "      <arg name=\"numberOfLines\" type=\"t\" direction=\"out\"/>\n"
                "      <arg name=\"numberOfHardLineBreaks\" type=\"t\" direction=\"out\"/>\n"
                "      <arg name=\"numberOfParagraphs\" type=\"t\" direction=\"out\"/>\n"
                "      <arg name=\"numberOfIndentedParagraphs\" type=\"t\" direction=\"out\"/>\n"
                "    </method>\n"
                "  </interface>\n")
public:
    static constexpr int DefaultIdleTimeoutMilliseconds = 60 * 1000;
    // After giving up its name, the service still answers what the bus had already sent it.
    static constexpr int DrainMilliseconds = 2000;

    explicit QSMTallierService(int idleTimeoutMilliseconds = DefaultIdleTimeoutMilliseconds,
                               QObject *parent = nullptr);
    ~QSMTallierService() override;

public Q_SLOTS:
    Q_SCRIPTABLE void countWordsForAttributedStringRTFDData(const QByteArray &data);
    Q_SCRIPTABLE void countWordsForDocX(const QByteArray &data);

Q_SIGNALS:
    // No request for the idle time: the owner gives the bus name up, so that new requests start a
    // new instance.
    void idleTimeoutExpired();
    // After that, every request that reached this instance has been answered: it may quit.
    void drained();

private:
    using Counter = std::function<QSMTallierCounting::Result(const QByteArray &)>;

    void answerFromWorker(const QByteArray &data, Counter counter);
    void requestFinished();
    void beginDraining();

    QTimer m_idleTimer;
    QTimer m_drainTimer;
    bool m_draining = false;
    int m_requestsRunning = 0;
    // Declared last, so that its destruction waits for the workers before anything else goes.
    QThreadPool m_workers;
};
