#include "QSMPrintSystem.h"
#include "QSMPrinterChangeNotices.h"
#include "QSMPrinterPaperCache.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <future>
#include <vector>

// The printer's papers are kept between lookups only while every change can be heard: notices
// of the scheduler's D-Bus notifier (sent here by a fake notifier on the test's own bus) and
// changes of the default-printer files.
class PrinterPapersTest : public QObject
{
    Q_OBJECT

private:
    // A source that tells how often it was asked, and answers with the paper named last.
    struct CountingSource
    {
        int reads = 0;
        QString paper = u"A4"_qs;
        QSMPrinterPaperCache::Source source()
        {
            return [this] {
                ++reads;
                QSMPaperInfo info;
                info.ppdName = paper;
                return QSMPrinterPapers{{info}, info};
            };
        }
    };

    static void sendNotice(const QString &interface, const QString &member)
    {
        QDBusConnection notifier = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"notifier"_qs);
        QDBusMessage signal = QDBusMessage::createSignal(u"/org/cups/cupsd/Notifier"_qs, interface, member);
        // The notifier's printer notices: text, printer URI, name, state, reasons, accepting jobs.
        signal << u"Printer changed"_qs << u"ipp://localhost/printers/office"_qs << u"office"_qs << 3u
               << u"none"_qs << true;
        QVERIFY(notifier.send(signal));
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(bytes);
    }

    int m_sentinels = 0;

public Q_SLOTS:
    void sentinelHeard() { ++m_sentinels; }

private Q_SLOTS:
    void answersAreKeptOnlyWhileFollowing()
    {
        CountingSource source;
        QSMPrinterPaperCache cache(source.source());
        cache.papers();
        cache.papers();
        QCOMPARE(source.reads, 2);

        cache.setKeeping(true);
        cache.papers();
        source.paper = u"Letter"_qs;
        QCOMPARE(cache.papers().papers.first().ppdName, u"A4"_qs);
        QCOMPARE(source.reads, 3);

        cache.drop();
        QCOMPARE(cache.papers().papers.first().ppdName, u"Letter"_qs);
        QCOMPARE(source.reads, 4);

        cache.setKeeping(false);
        cache.papers();
        QCOMPARE(source.reads, 5);
    }

    // Lookups that come while a kept answer is read wait for it: the source is asked once.
    void lookupsSideBySideAskOnce()
    {
        std::atomic<int> reads = 0;
        QSemaphore started;
        QSemaphore release;
        QSMPrinterPaperCache cache([&] {
            ++reads;
            started.release();
            release.acquire();
            QSMPaperInfo info;
            info.ppdName = u"A5"_qs;
            return QSMPrinterPapers{{info}, info};
        });
        cache.setKeeping(true);
        std::vector<std::future<QSMPrinterPapers>> lookups;
        lookups.push_back(std::async(std::launch::async, [&cache] { return cache.papers(); }));
        started.acquire();
        for (int index = 0; index < 4; ++index)
            lookups.push_back(std::async(std::launch::async, [&cache] { return cache.papers(); }));
        // The others are still waiting on the first when it answers; a second read would block.
        QTest::qWait(50);
        release.release(5);
        for (auto &lookup : lookups)
            QCOMPARE(lookup.get().papers.first().ppdName, u"A5"_qs);
        QCOMPARE(reads.load(), 1);
    }

    // Printer and server notices drop the kept answer, so the next lookup sees the new printer;
    // job notices and other interfaces leave it.
    void schedulerNoticesDropTheAnswer_data()
    {
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("drops");
        const QString notifier = u"org.cups.cupsd.Notifier"_qs;
        QTest::newRow("printer added") << notifier << u"PrinterAdded"_qs << true;
        QTest::newRow("printer deleted") << notifier << u"PrinterDeleted"_qs << true;
        QTest::newRow("printer modified") << notifier << u"PrinterModified"_qs << true;
        QTest::newRow("printer state") << notifier << u"PrinterStateChanged"_qs << true;
        QTest::newRow("server restarted") << notifier << u"ServerRestarted"_qs << true;
        QTest::newRow("job completed") << notifier << u"JobCompleted"_qs << false;
        QTest::newRow("other interface") << u"org.example.Printers"_qs << u"PrinterModified"_qs << false;
    }

    void schedulerNoticesDropTheAnswer()
    {
        QFETCH(QString, interface);
        QFETCH(QString, member);
        QFETCH(bool, drops);
        m_sentinels = 0;
        QVERIFY(QDBusConnection::sessionBus().connect(QString(), u"/org/cups/cupsd/Notifier"_qs,
                                                      u"org.example.Sentinel"_qs, u"Heard"_qs, this,
                                                      SLOT(sentinelHeard())));
        const auto disconnect = qScopeGuard([this] {
            QDBusConnection::sessionBus().disconnect(QString(), u"/org/cups/cupsd/Notifier"_qs,
                                                     u"org.example.Sentinel"_qs, u"Heard"_qs, this,
                                                     SLOT(sentinelHeard()));
        });
        CountingSource source;
        QSMPrinterPaperCache cache(source.source());
        QSMPrinterChangeNotices notices(QDBusConnection::sessionBus(), {});
        QVERIFY(notices.isListening());
        connect(&notices, &QSMPrinterChangeNotices::changed, this, [&cache] { cache.drop(); });
        QSignalSpy changes(&notices, &QSMPrinterChangeNotices::changed);
        cache.setKeeping(true);
        cache.papers();
        source.paper = u"Letter"_qs;

        sendNotice(interface, member);
        if (drops) {
            QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 5000);
            QCOMPARE(cache.papers().papers.first().ppdName, u"Letter"_qs);
            QCOMPARE(source.reads, 2);
        } else {
            // One connection delivers in order: once a later signal is heard, the notice was.
            sendNotice(u"org.example.Sentinel"_qs, u"Heard"_qs);
            QTRY_COMPARE_WITH_TIMEOUT(m_sentinels, 1, 5000);
            QCOMPARE(changes.count(), 0);
            QCOMPARE(cache.papers().papers.first().ppdName, u"A4"_qs);
            QCOMPARE(source.reads, 1);
        }
    }

    void noBusNoNotices()
    {
        QSMPrinterChangeNotices notices(QDBusConnection(u"not connected"_qs), {});
        QVERIFY(!notices.isListening());
    }

    // The user's default-printer file written in place, replaced, removed or created, with or
    // without its folder.
    void defaultPrinterFileChanges_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QString>("change");
        QTest::newRow("written in place") << true << true << u"write"_qs;
        QTest::newRow("replaced") << true << true << u"replace"_qs;
        QTest::newRow("removed") << true << true << u"remove"_qs;
        QTest::newRow("created") << true << false << u"write"_qs;
        QTest::newRow("created with its folder") << false << false << u"folder"_qs;
    }

    void defaultPrinterFileChanges()
    {
        QFETCH(bool, folderExists);
        QFETCH(bool, fileExists);
        QFETCH(QString, change);
        QTemporaryDir home;
        const QString folder = home.filePath(u".cups"_qs);
        const QString file = QDir(folder).filePath(u"lpoptions"_qs);
        if (folderExists)
            QVERIFY(QDir().mkpath(folder));
        if (fileExists)
            write(file, "Default office\n");
        QSMPrinterChangeNotices notices(QDBusConnection(u"not connected"_qs), {file});
        QSignalSpy changes(&notices, &QSMPrinterChangeNotices::changed);

        if (change == u"write"_qs) {
            write(file, "Default studio\n");
        } else if (change == u"replace"_qs) {
            write(file + u".new"_qs, "Default studio\n");
            QVERIFY(std::rename(QFile::encodeName(file + u".new"_qs), QFile::encodeName(file)) == 0);
        } else if (change == u"remove"_qs) {
            QVERIFY(QFile::remove(file));
        } else {
            QVERIFY(QDir().mkpath(folder));
        }
        QVERIFY(changes.wait(5000));

        // Watched anew: the folder, once created, and the file, once replaced or created.
        changes.clear();
        if (change != u"remove"_qs) {
            write(file, "Default garden\n");
            QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty(), 5000);
        }
    }
};

QTEST_GUILESS_MAIN(PrinterPapersTest)
#include "tst_printer_papers.moc"
