#pragma once

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Work an object hands to a thread pool: each job runs on a worker, and its result is handed to
// the object (the receiver) on the receiver's own thread. A result is dropped, and its hand-back
// never runs, when the receiver is gone by then, when cancel() was called after the job started,
// or, for work that keeps only the latest job, when a newer job started since.
//
// The receiver usually keeps its work as a member. Jobs run on the pool may outlive both; they
// must own what they use.
class QSMBackgroundWork
{
public:
    enum class Keep
    {
        // A job supersedes every job started before it.
        LatestJob,
        // Jobs run side by side; only cancel() drops their results.
        EveryJob,
    };

    // Identifies a started job for later steps of the same request (see isCurrent()).
    struct Ticket
    {
        quint64 generation = 0;
    };

    // Jobs run on the given pool (the global one if null), which must outlive the work's jobs.
    explicit QSMBackgroundWork(QObject *receiver, Keep keep = Keep::LatestJob, QThreadPool *pool = nullptr);
    ~QSMBackgroundWork();
    Q_DISABLE_COPY_MOVE(QSMBackgroundWork)

    // Runs job() on the pool, with the worker thread named threadName while it runs (when given: the
    // system's name of the thread, which debuggers and process lists show, cut to 15 bytes); then
    // deliver(result), or deliver(result, ticket), on the receiver's thread, unless the result is
    // dropped. Call on the receiver's thread.
    template <typename Job, typename Deliver>
    Ticket start(Job job, Deliver deliver, const QString &threadName = QString());

    // The results of every job started so far are dropped.
    void cancel();
    // Whether the job is neither cancelled nor superseded. Call on the receiver's thread.
    bool isCurrent(Ticket ticket) const;

private:
    // What the workers share with the work, changed on the receiver's thread under the mutex: the
    // receiver, cleared once it or the work goes, so that no worker posts to an object being
    // destroyed; and the generation of the jobs whose results are still wanted.
    struct Shared
    {
        QMutex mutex;
        QObject *receiver = nullptr;
        quint64 generation = 0;
    };

    Ticket nextTicket();
    static void runNamed(const QString &threadName, const std::function<void()> &run);

    std::shared_ptr<Shared> m_shared;
    QMetaObject::Connection m_receiverDestroyed;
    QThreadPool *m_pool;
    Keep m_keep;
};

template <typename Job, typename Deliver>
QSMBackgroundWork::Ticket QSMBackgroundWork::start(Job job, Deliver deliver, const QString &threadName)
{
    const Ticket ticket = nextTicket();
    m_pool->start(
        [shared = m_shared, ticket, threadName, job = std::move(job), deliver = std::move(deliver)] {
            using Result = std::decay_t<std::invoke_result_t<const Job &>>;
            std::optional<Result> result;
            runNamed(threadName, [&] { result.emplace(job()); });
            const QMutexLocker lock(&shared->mutex);
            if (!shared->receiver || shared->generation != ticket.generation)
                return;
            QMetaObject::invokeMethod(
                shared->receiver,
                [shared, ticket, deliver, result = std::move(*result)] {
                    if (!shared->receiver || shared->generation != ticket.generation)
                        return;
                    if constexpr (std::is_invocable_v<const Deliver &, const Result &, Ticket>)
                        deliver(result, ticket);
                    else
                        deliver(result);
                },
                Qt::QueuedConnection);
        });
    return ticket;
}
