#include "QSMBackgroundWork.h"

#include <sys/prctl.h>

QSMBackgroundWork::QSMBackgroundWork(QObject *receiver, Keep keep, QThreadPool *pool)
    : m_shared(std::make_shared<Shared>()), m_pool(pool ? pool : QThreadPool::globalInstance()), m_keep(keep)
{
    m_shared->receiver = receiver;
    // Emitted before the receiver's pending events go: a worker that is posting finishes first,
    // and its hand-back is then removed with the receiver's other events.
    m_receiverDestroyed = QObject::connect(receiver, &QObject::destroyed, [shared = m_shared] {
        const QMutexLocker lock(&shared->mutex);
        shared->receiver = nullptr;
    });
}

QSMBackgroundWork::~QSMBackgroundWork()
{
    QObject::disconnect(m_receiverDestroyed);
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->receiver = nullptr;
}

QSMBackgroundWork::Ticket QSMBackgroundWork::nextTicket()
{
    if (m_keep == Keep::EveryJob)
        return {m_shared->generation};
    const QMutexLocker lock(&m_shared->mutex);
    return {++m_shared->generation};
}

void QSMBackgroundWork::cancel()
{
    const QMutexLocker lock(&m_shared->mutex);
    ++m_shared->generation;
}

bool QSMBackgroundWork::isCurrent(Ticket ticket) const
{
    // Only the receiver's thread changes the generation, and this is that thread.
    return m_shared->generation == ticket.generation;
}

void QSMBackgroundWork::runNamed(const QString &threadName, const std::function<void()> &run)
{
    if (threadName.isEmpty()) {
        run();
        return;
    }
    // Not the worker's QThread object name: a pool thread may have been started by another pool
    // thread that has ended since, and setting a property of its QThread then touches that ended
    // thread's state.
    char previousName[16] = {};
    prctl(PR_GET_NAME, previousName);
    prctl(PR_SET_NAME, threadName.toUtf8().constData());
    run();
    prctl(PR_SET_NAME, previousName);
}
