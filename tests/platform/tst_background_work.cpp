/*
 * Tests QSMBackgroundWork, which runs a job on a thread pool and hands its result back on the
 * receiver's thread. Each start returns a Ticket whose generation identifies that job. With
 * Keep::LatestJob only the newest job delivers; with Keep::EveryJob every job delivers until
 * cancel. A result is dropped once its receiver is destroyed. Gate holds a job inside the pool
 * until the test releases it, and finishWork waits for the pool and then runs the queued
 * hand-backs, which fixes when results arrive.
 */
#include "QSMBackgroundWork.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <memory>
#include <sys/prctl.h>

namespace {

// A job that waits until the test lets it go, so that the test decides when results come back.
struct Gate
{
    // The test releases open to let a waiting job return; each job releases entered when it
    // starts, so the test knows the job is running before it acts.
    QSemaphore open;
    QSemaphore entered;

    auto job(int value)
    {
        return [this, value] {
            entered.release();
            open.acquire();
            return value;
        };
    }
};

// The system's name of the calling thread.
QString currentThreadName()
{
    // Linux thread names fit in 16 bytes including the terminator, and PR_GET_NAME writes into
    // this buffer.
    char name[16] = {};
    prctl(PR_GET_NAME, name);
    return QString::fromUtf8(name);
}

// Runs whatever hand-backs the workers have posted by now.
void finishWork(QThreadPool &pool)
{
    // Only events posted to objects on the calling thread are sent here.
    QVERIFY(pool.waitForDone(10000));
    QCoreApplication::sendPostedEvents();
}

} // namespace

class BackgroundWorkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deliversOnTheReceiversThreadWithTheWorkerNamed()
    {
        // The receiver gets its own thread, so delivery there can be told apart from both the
        // pool's threads and the test's thread.
        QThread receiverThread;
        receiverThread.start();
        QObject receiver;
        receiver.moveToThread(&receiverThread);
        QThreadPool pool;
        // With a single worker, the later pool.start runs on the same thread that carried the
        // named job.
        pool.setMaxThreadCount(1);
        auto work = std::make_unique<QSMBackgroundWork>(&receiver, QSMBackgroundWork::Keep::LatestJob, &pool);

        QThread *jobThread = nullptr;
        QThread *deliveryThread = nullptr;
        int deliveredValue = 0;
        quint64 startedGeneration = 0;
        quint64 deliveredGeneration = 0;
        QString nameDuringJob;
        QSemaphore delivered;
        // start is called on the receiver's own thread.
        QMetaObject::invokeMethod(&receiver, [&] {
            const QSMBackgroundWork::Ticket ticket = work->start(
                [&] {
                    jobThread = QThread::currentThread();
                    nameDuringJob = currentThreadName();
                    return 7;
                },
                [&](int value, QSMBackgroundWork::Ticket delivering) {
                    deliveredValue = value;
                    deliveredGeneration = delivering.generation;
                    deliveryThread = QThread::currentThread();
                    delivered.release();
                },
                u"com.test.queue"_qs);
            startedGeneration = ticket.generation;
        });
        // Delivery happens on the receiver's thread, so the test blocks on the semaphore instead
        // of processing events.
        QVERIFY(delivered.tryAcquire(1, 10000));
        QCOMPARE(deliveredValue, 7);
        QCOMPARE(deliveredGeneration, startedGeneration);
        QCOMPARE(deliveryThread, &receiverThread);
        QVERIFY(jobThread != &receiverThread && jobThread != QThread::currentThread());
        QCOMPARE(nameDuringJob, u"com.test.queue"_qs);
        // The worker gets its own name back: the next job on it runs under that.
        QString nameAfterJob;
        pool.start([&] { nameAfterJob = currentThreadName(); });
        QVERIFY(pool.waitForDone(10000));
        QVERIFY(nameAfterJob != u"com.test.queue"_qs);

        // Destroys the work on the receiver's thread and blocks until that is done, before the
        // thread is stopped.
        QMetaObject::invokeMethod(
            &receiver, [&] { work.reset(); }, Qt::BlockingQueuedConnection);
        receiverThread.quit();
        QVERIFY(receiverThread.wait(10000));
    }

    void dropsSupersededAndCancelledResults()
    {
        QObject receiver;
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        QList<int> delivered;
        const auto record = [&](int value) { delivered.append(value); };

        // The latest job wins, even when an older one finishes after it.
        {
            QSMBackgroundWork work(&receiver, QSMBackgroundWork::Keep::LatestJob, &pool);
            Gate gate;
            // The first job is held in the gate, so the second delivers first; once released, the
            // first job's result is dropped because a newer ticket exists.
            const auto first = work.start(gate.job(1), record);
            QVERIFY(gate.entered.tryAcquire(1, 10000));
            const auto second = work.start([] { return 2; }, record);
            QVERIFY(!work.isCurrent(first));
            QVERIFY(work.isCurrent(second));
            QTRY_COMPARE(delivered, QList<int>{2});
            gate.open.release();
            finishWork(pool);
            QCOMPARE(delivered, QList<int>{2});

            // A cancelled job's result is dropped even once it is in the receiver's queue.
            delivered.clear();
            // The third job's result is already posted to the receiver when cancel runs, and
            // sendPostedEvents shows that the posted hand-back delivers nothing.
            const auto third = work.start([] { return 3; }, record);
            QVERIFY(pool.waitForDone(10000));
            work.cancel();
            QVERIFY(!work.isCurrent(third));
            QCoreApplication::sendPostedEvents();
            QVERIFY(delivered.isEmpty());
        }

        // Side by side, every job delivers until the work is cancelled.
        delivered.clear();
        {
            QSMBackgroundWork work(&receiver, QSMBackgroundWork::Keep::EveryJob, &pool);
            Gate gate;
            work.start(gate.job(1), record);
            work.start(gate.job(2), record);
            QVERIFY(gate.entered.tryAcquire(2, 10000));
            // Both jobs run at once on the four-thread pool, and their finishing order is open,
            // hence the sort.
            gate.open.release(2);
            finishWork(pool);
            std::sort(delivered.begin(), delivered.end());
            QCOMPARE(delivered, (QList<int>{1, 2}));

            delivered.clear();
            work.start(gate.job(3), record);
            QVERIFY(gate.entered.tryAcquire(1, 10000));
            // cancel drops job 3 while it is still running, yet a job started after the cancel
            // still delivers.
            work.cancel();
            const auto after = work.start([] { return 4; }, record);
            QVERIFY(work.isCurrent(after));
            gate.open.release();
            finishWork(pool);
            QCOMPARE(delivered, QList<int>{4});
        }
    }

    // Four cases: the receiver is destroyed either while the job runs or after its result is
    // queued, with the work either left alive or destroyed first.
    void dropsTheResultOfAReceiverThatIsGone_data()
    {
        QTest::addColumn<bool>("goneBeforeTheJobEnds");
        QTest::addColumn<bool>("workOutlivesReceiver");
        QTest::newRow("receiver gone while the job runs") << true << true;
        QTest::newRow("receiver gone with the result in its queue") << false << true;
        QTest::newRow("receiver and its work gone while the job runs") << true << false;
        QTest::newRow("receiver and its work gone with the result queued") << false << false;
    }

    void dropsTheResultOfAReceiverThatIsGone()
    {
        QFETCH(bool, goneBeforeTheJobEnds);
        QFETCH(bool, workOutlivesReceiver);
        QThreadPool pool;
        auto receiver = std::make_unique<QObject>();
        auto work =
            std::make_unique<QSMBackgroundWork>(receiver.get(), QSMBackgroundWork::Keep::LatestJob, &pool);
        // The delivery lambda copies this shared pointer, so the counter stays valid however long
        // the lambda is kept.
        auto deliveries = std::make_shared<int>(0);
        Gate gate;
        work->start(gate.job(1), [deliveries](int) { ++*deliveries; });
        QVERIFY(gate.entered.tryAcquire(1, 10000));
        // In the queued cases the job finishes and posts its hand-back before anything is
        // destroyed.
        if (!goneBeforeTheJobEnds) {
            gate.open.release();
            QVERIFY(pool.waitForDone(10000));
        }
        if (!workOutlivesReceiver)
            work.reset();
        receiver.reset();
        // Lets the job end in the running cases; in the queued cases the job has already ended.
        gate.open.release();
        finishWork(pool);
        QCOMPARE(*deliveries, 0);
    }
};

QTEST_GUILESS_MAIN(BackgroundWorkTest)
#include "tst_background_work.moc"
