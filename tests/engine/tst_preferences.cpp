/*
 * Qt tests for the preferences controller: reads of unset keys, first-launch defaults, the INI
 * store file, which setters post a change broadcast, restoring an unusable paper from worker
 * threads, and sharing the store and broadcasts with a separate probe program. QtTest runs the
 * private slots in declaration order, and these tests depend on that. The store is reset only
 * once, so values written by one test are checked by later ones. A single signal spy counts
 * preferencesChanged broadcasts. broadcastsAfterSettling delivers pending ones, returns the count
 * and clears it, so each step measures only its own writes.
 */
#include "QSMDistributedNotificationCenter.h"
#include "QSMPaper.h"
#include "QSMPrintSystem.h"
#include "QSMTestSupport.h"
#include "QSMUserDefaultsController.h"

#include <QDBusConnection>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent>

using Defaults = QSMUserDefaultsController;

class PreferencesTest : public QObject
{
    Q_OBJECT

private:
    // The helper program is expected next to the test binary.
    static QString probe() { return QCoreApplication::applicationDirPath() + u"/qsm_prefs_probe"_qs; }

    // Waits up to ten seconds and returns the trimmed standard output, or "timeout". A write that
    // prints nothing yields an empty string, which the write-sentences checks compare against.
    static QString runProbe(const QStringList &arguments)
    {
        QProcess process;
        process.start(probe(), arguments);
        if (!process.waitForFinished(10000))
            return u"timeout"_qs;
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // Created in initTestCase and deleted in cleanupTestCase, so it is non-null in every test
    // slot.
    QSignalSpy *m_broadcasts = nullptr;

    // Callers that discard the result use it to zero the count before or after a step.
    int broadcastsAfterSettling()
    {
        QSMTestSupport::deliverOwnBroadcasts();
        const int count = m_broadcasts->count();
        m_broadcasts->clear();
        return count;
    }

private Q_SLOTS:
    // The reset must come first so unsetKeysReadAsDocumented sees an empty store.
    void initTestCase()
    {
        QSMTestSupport::resetPreferencesStore();
        m_broadcasts = new QSignalSpy(QSMDistributedNotificationCenter::defaultCenter(),
                                      &QSMDistributedNotificationCenter::preferencesChanged);
    }

    void cleanupTestCase() { delete m_broadcasts; }

    // Must run before firstLaunchConfiguration writes its defaults. Unset switches read false,
    // numbers read zero and the paper name is empty.
    void unsetKeysReadAsDocumented()
    {
        QVERIFY(!Defaults::isShowCharacterCountPreferenceOn());
        QVERIFY(!Defaults::isShowSentencesCountPreferenceOn());
        QVERIFY(!Defaults::shouldEnforceTrailingPeriodForSentencesCount());
        QCOMPARE(Defaults::minNumberOfSentencesForParagraphCount(), 0);
        QCOMPARE(Defaults::leftMarginForPaperSizeLineMeasuring(), 0.0);
        QCOMPARE(Defaults::rightMarginForPaperSizeLineMeasuring(), 0.0);
        QVERIFY(!Defaults::paperNameForLineMeasuring().has_value());
    }

    void firstLaunchConfiguration()
    {
        Defaults::configureUserDefaultsOnApplicationLaunch();
        QVERIFY(Defaults::isShowCharacterCountPreferenceOn());
        QVERIFY(Defaults::isShowCharacterCountIncludingWhitespacePreferenceOn());
        QVERIFY(Defaults::isShowSentencesCountPreferenceOn());
        QVERIFY(Defaults::isShowLineCountPreferenceOn());
        QVERIFY(Defaults::isShowHardLineBreakCountPreferenceOn());
        QVERIFY(Defaults::isShowParagraphCountPreferenceOn());
        QVERIFY(Defaults::isShowHardIndentParagraphCountPreferenceOn());
        QVERIFY(Defaults::shouldEnforceTrailingPeriodForSentencesCount());
        QCOMPARE(Defaults::minNumberOfSentencesForParagraphCount(), 0);
        QVERIFY(!Defaults::shouldSayWordCountOutloudOnSaveInWatchFileMode());
        // Without a printer the default page is Letter with one-inch margins.
        QCOMPARE(Defaults::paperNameForLineMeasuring().value_or(QString()), u"Letter"_qs);
        QCOMPARE(Defaults::leftMarginForPaperSizeLineMeasuring(), 1.0);
        QCOMPARE(Defaults::rightMarginForPaperSizeLineMeasuring(), 1.0);
        // Writing the launch defaults posts no broadcast.
        QCOMPARE(broadcastsAfterSettling(), 0);

        // A second run changes nothing, whatever the user changed since.
        Defaults::setShowLineCountPreference(false);
        Defaults::configureUserDefaultsOnApplicationLaunch();
        QVERIFY(!Defaults::isShowLineCountPreferenceOn());
        Defaults::setShowLineCountPreference(true);
        // Restores the switch and swallows its broadcast so the next test starts from a zero
        // count.
        broadcastsAfterSettling();
    }

    void storedInTheSuiteFile()
    {
        // Reads the controller's own file directly as INI, to check the keys written at first
        // launch.
        QSettings file(Defaults::storeFilePath(), QSettings::IniFormat);
        QVERIFY(Defaults::storeFilePath().endsWith(u"/Inkhollow/QSM.group.inkhollow.quillsum.conf"));
        QCOMPARE(file.value(u"HasAppBeenOpenedKey"_qs).toBool(), true);
        QCOMPARE(file.value(u"PaperNameForPageToLineMeasureUserDefaultsKey"_qs).toString(), u"Letter"_qs);
    }

    // Turning the character switch off also makes the whitespace variant read off, but the variant
    // can still be turned on by itself. The last step turns the main switch back on.
    void characterSwitchCarriesItsWhitespaceVariant()
    {
        Defaults::setShowCharacterCountPreference(false);
        QVERIFY(!Defaults::isShowCharacterCountPreferenceOn());
        QVERIFY(!Defaults::isShowCharacterCountIncludingWhitespacePreferenceOn());
        Defaults::setShowCharacterCountIncludingWhitespacePreference(true);
        QVERIFY(!Defaults::isShowCharacterCountPreferenceOn());
        QVERIFY(Defaults::isShowCharacterCountIncludingWhitespacePreferenceOn());
        Defaults::setShowCharacterCountPreference(true);
        broadcastsAfterSettling();
    }

    // Writes -3 through the raw store, bypassing the setter, to show the getter reads a negative
    // minimum as zero.
    void negativeMinimumReadsAsZero()
    {
        Defaults::sharedUserDefaults().setValue(
            u"MinNumberOfSentencesToEnforceForParagraphCountDefaultsKey"_qs, -3);
        Defaults::sharedUserDefaults().sync();
        QCOMPARE(Defaults::minNumberOfSentencesForParagraphCount(), 0);
    }

    // Each row pairs a writer with its expected broadcast count. The trailing-period and margin
    // setters post none; the others post exactly one. The margin, minimum and paper values left
    // here are checked later in marginsAndNameRoundTrip.
    void whichWritersBroadcast_data()
    {
        QTest::addColumn<std::function<void()>>("write");
        QTest::addColumn<int>("broadcasts");
        QTest::newRow("trailing period")
            << std::function<void()>([] { Defaults::setShouldEnforceTrailingPeriodForSentencesCount(false); })
            << 0;
        QTest::newRow("left margin") << std::function<void()>([] {
            Defaults::setLeftMarginForPaperSizeLineMeasuring(1.5);
        }) << 0;
        QTest::newRow("right margin")
            << std::function<void()>([] { Defaults::setRightMarginForPaperSizeLineMeasuring(1.25); }) << 0;
        QTest::newRow("show characters")
            << std::function<void()>([] { Defaults::setShowCharacterCountPreference(true); }) << 1;
        QTest::newRow("show indented")
            << std::function<void()>([] { Defaults::setShowHardIndentParagraphCountPreference(true); }) << 1;
        QTest::newRow("sentence minimum")
            << std::function<void()>([] { Defaults::setMinNumberOfSentencesForParagraphCount(2); }) << 1;
        QTest::newRow("paper name") << std::function<void()>([] {
            Defaults::setCurrentPaperNamePreference(u"A4"_qs);
        }) << 1;
        QTest::newRow("spoken count")
            << std::function<void()>([] { Defaults::setSayWordCountOutLoudOnSaveInWatchFileMode(true); })
            << 1;
    }

    void whichWritersBroadcast()
    {
        QFETCH(std::function<void()>, write);
        QFETCH(int, broadcasts);
        // Clears the count first so broadcasts from earlier rows or tests are not counted against
        // this row.
        broadcastsAfterSettling();
        write();
        QCOMPARE(broadcastsAfterSettling(), broadcasts);
    }

    // Workers that find the stored paper unusable restore it once, on the main thread.
    void paperRestoredOnceOnTheMainThread()
    {
        // Holds A4, left by the data rows, so it can be put back at the end.
        const QString previous = Defaults::paperNameForLineMeasuring().value_or(QString());
        Defaults::setCurrentPaperNamePreference(u"No Such Paper"_qs);
        broadcastsAfterSettling();
        // Eight concurrent tasks each ask for the current paper while the stored name matches no
        // paper.
        const QList<int> workers{0, 1, 2, 3, 4, 5, 6, 7};
        const QList<bool> found = QtConcurrent::blockingMapped(
            workers, [](int) { return QSMExtension::currentPaperObject().has_value(); });
        // Every worker must still get a paper.
        QCOMPARE(found, QList<bool>(workers.size(), true));
        // Although eight workers saw the bad name, only one restore broadcast is posted, and the
        // stored name becomes the default paper's ppdName.
        QCOMPARE(broadcastsAfterSettling(), 1);
        QCOMPARE(Defaults::paperNameForLineMeasuring(), QSMPrintSystem::defaultPaper()->ppdName);
        // The notification center must stay on the main thread, so the restore did not move it to
        // a worker.
        QCOMPARE(QSMDistributedNotificationCenter::defaultCenter()->thread(),
                 QCoreApplication::instance()->thread());
        Defaults::setCurrentPaperNamePreference(previous);
        broadcastsAfterSettling();
    }

    // Passes only if the whichWritersBroadcast rows ran and the previous test put A4 back.
    void marginsAndNameRoundTrip()
    {
        QCOMPARE(Defaults::leftMarginForPaperSizeLineMeasuring(), 1.5);
        QCOMPARE(Defaults::rightMarginForPaperSizeLineMeasuring(), 1.25);
        QCOMPARE(Defaults::paperNameForLineMeasuring().value_or(QString()), u"A4"_qs);
        QCOMPARE(Defaults::minNumberOfSentencesForParagraphCount(), 2);
    }

    // Another program sees our writes at its next read, and we see its writes at ours.
    void storeSharedBetweenPrograms()
    {
        Defaults::setShowSentencesCountPreference(false);
        // The probe prints "off" or "on" for the stored sentence switch.
        QCOMPARE(runProbe({u"read-sentences"_qs}), u"off"_qs);
        Defaults::setShowSentencesCountPreference(true);
        QCOMPARE(runProbe({u"read-sentences"_qs}), u"on"_qs);

        // The probe's write prints nothing, and our very next read sees the new value.
        QCOMPARE(runProbe({u"write-sentences"_qs, u"off"_qs}), QString());
        QVERIFY(!Defaults::isShowSentencesCountPreferenceOn());
        // The other program's broadcast, when there is a bus to carry it, comes in its own time.
        if (QDBusConnection::sessionBus().isConnected())
            QTRY_VERIFY(!m_broadcasts->isEmpty());
        // Swallows the probe's broadcast and any others, so later tests start at zero.
        broadcastsAfterSettling();
    }

    // A broadcast posted by one program reaches every program once, the poster included.
    void broadcastReachesEveryProgramOnce()
    {
        // Cross-program broadcasts need a session bus; without one, this test is skipped.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a D-Bus session bus (run under dbus-run-session)");
        QProcess listener;
        listener.start(probe(), {u"listen"_qs, u"2500"_qs});
        // The listener prints "listening" once it is ready, so the broadcasts below cannot arrive
        // before it is listening.
        QVERIFY(listener.waitForReadyRead(5000));
        QCOMPARE(listener.readLine().trimmed(), QByteArray("listening"));

        broadcastsAfterSettling();
        QCOMPARE(runProbe({u"write-sentences"_qs, u"on"_qs}), QString());
        QTRY_VERIFY(!m_broadcasts->isEmpty());
        // The probe's own broadcast reaches this program exactly once.
        QCOMPARE(broadcastsAfterSettling(), 1);
        Defaults::setShowParagraphCountPreference(true);
        // Our own write is counted once too, showing the poster also receives its broadcast.
        QCOMPARE(broadcastsAfterSettling(), 1);

        // The listener exits by itself. It must have printed "received" exactly twice: once for
        // the probe's write and once for ours.
        QVERIFY(listener.waitForFinished(5000));
        const QList<QByteArray> lines = listener.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(lines, QList<QByteArray>({"received", "received"}));
    }
};

QTEST_GUILESS_MAIN(PreferencesTest)
#include "tst_preferences.moc"
