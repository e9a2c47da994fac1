#include "QSMTallierService.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(qsmTallierServiceLog, "com.QSM.TallierService")

QSMTallierService::QSMTallierService(int idleTimeoutMilliseconds, QObject *parent) : QObject(parent)
{
    m_workers.setMaxThreadCount(QThread::idealThreadCount());
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(idleTimeoutMilliseconds);
    connect(&m_idleTimer, &QTimer::timeout, this, &QSMTallierService::beginDraining);
    m_idleTimer.start();
    m_drainTimer.setSingleShot(true);
    m_drainTimer.setInterval(DrainMilliseconds);
    connect(&m_drainTimer, &QTimer::timeout, this, [this] {
        m_draining = true;
        if (m_requestsRunning == 0)
            Q_EMIT drained();
    });
}

void QSMTallierService::beginDraining()
{
    Q_EMIT idleTimeoutExpired();
    m_drainTimer.start();
}

QSMTallierService::~QSMTallierService()
{
    m_workers.waitForDone();
}

void QSMTallierService::countWordsForAttributedStringRTFDData(const QByteArray &data)
{
    answerFromWorker(data, &QSMTallierCounting::countRTFData);
}

void QSMTallierService::countWordsForDocX(const QByteArray &data)
{
    answerFromWorker(data, &QSMTallierCounting::countDocXData);
}

void QSMTallierService::answerFromWorker(const QByteArray &data, Counter counter)
{
    setDelayedReply(true);
    ++m_requestsRunning;
    m_idleTimer.stop();
    m_workers.start([this, request = message(), bus = connection(), data, counter = std::move(counter)] {
        const QSMTallierCounting::Result result = counter(data);
        QDBusMessage reply;
        if (const auto *stats = std::get_if<QSMTallierStats>(&result)) {
            reply = request.createReply(QList<QVariant>{
                QVariant::fromValue<qulonglong>(stats->numberOfWords),
                QVariant::fromValue<qulonglong>(stats->numberOfCharacters),
                QVariant::fromValue<qulonglong>(stats->numberOfCharactersIncludingWhitespace),
                QVariant::fromValue<qulonglong>(stats->numberOfSentences),
                QVariant::fromValue<qulonglong>(stats->numberOfLines),
                QVariant::fromValue<qulonglong>(stats->numberOfHardLineBreaks),
                QVariant::fromValue<qulonglong>(stats->numberOfParagraphs),
                QVariant::fromValue<qulonglong>(stats->numberOfIndentedParagraphs),
            });
        } else {
            const auto &failure = std::get<QSMTallierCounting::Failure>(result);
            qCCritical(qsmTallierServiceLog, "Could not count the request of %s: %s",
                       qUtf8Printable(request.service()), qUtf8Printable(failure.message));
            reply = request.createErrorReply(failure.name, failure.message);
        }
        // A client that has left the bus is not an error: the bus drops the reply.
        bus.send(reply);
        QMetaObject::invokeMethod(this, &QSMTallierService::requestFinished, Qt::QueuedConnection);
    });
}

void QSMTallierService::requestFinished()
{
    if (--m_requestsRunning > 0)
        return;
    if (m_draining)
        Q_EMIT drained();
    else if (!m_drainTimer.isActive())
        m_idleTimer.start();
}
