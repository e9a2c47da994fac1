/*
 * Tests WatchTextFileModel against real file changes in a temporary folder. It covers each save
 * strategy, renames and moves, deletion with and without return, polling while the application is
 * inactive, DOCX files, a writer holding the file, and an unreadable path. RecordingDelegate logs
 * every read, failure and rename the model reports. The tests compare those logs after QTRY waits,
 * or after fixed pauses that run past QSMInotifyFileWatcher's grace time for a departed file. Each
 * test starts from an emptied folder with the application active; makeFile sets m_path, which the
 * tests then save to, delete or rename.
 */
#include "QSMApplicationActivation.h"
#include "QSMInotifyFileWatcher.h"
#include "QSMWatchTestSupport.h"
#include "WatchTextFileModel.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace QSMWatchTestSupport;

namespace {

// Long enough for the grace time of a departed file to end.
constexpr int AfterGrace = QSMInotifyFileWatcher::GraceMilliseconds + 400;

// Records every delegate call: texts gets the plain string of each text read, docxURLs the URL of
// each DOCX read.
class RecordingDelegate : public WatchTextFileModelDelegate
{
public:
    QStringList texts;
    QList<QUrl> docxURLs;
    int failures = 0;
    QStringList renames;

    void currentlyWatchedTextFileDidUpdateWithAttributedString(const QSMAttributedString &string,
                                                               WatchTextFileModel *) override
    {
        texts.append(string.string());
    }
    void currentlyWatchedDocXFileDidUpdateWithDocxData(const QUrl &url, WatchTextFileModel *) override
    {
        docxURLs.append(url);
    }
    void currentlyWatchedTextFileDidFailToLoadAttribedText(WatchTextFileModel *) override { ++failures; }
    // Claims the rename callback, so the model reports renames to this delegate.
    bool respondsToCurrentlyWatchedTextFileWasRenamed() const override { return true; }
    void currentlyWatchedTextFileWasRenamed(const QString &name, WatchTextFileModel *) override
    {
        renames.append(name);
    }
    // Reads of both kinds added together; zero proves the model delivered nothing.
    int reads() const { return int(texts.size() + docxURLs.size()); }
};

} // namespace

class TestWatchTextFileModel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Path of the file made last, set by makeFile.
    QString m_path;

    QUrl makeFile(const QString &name, const QByteArray &contents)
    {
        m_path = QDir(m_dir.path()).filePath(name);
        writeFile(m_path, contents);
        return QUrl::fromLocalFile(m_path);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Empties the shared folder before each test, so no file from an earlier test is left to
        // be watched or renamed onto.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        // Active by default, so the model does not poll unless a test makes the application
        // inactive.
        QSMApplicationActivation::instance()->setActive(true);
    }

    void eachSaveGivesOneFreshRead_data()
    {
        QTest::addColumn<int>("strategy");
        for (SaveStrategy strategy : {SaveStrategy::InPlace, SaveStrategy::TemporaryFile,
                                      SaveStrategy::Backup, SaveStrategy::Recreate})
            QTest::newRow(strategyName(strategy)) << int(strategy);
    }

    void eachSaveGivesOneFreshRead()
    {
        QFETCH(int, strategy);
        RecordingDelegate delegate;
        WatchTextFileModel model(makeFile(QStringLiteral("essay.txt"), "first draft"), &delegate);
        model.beginWatchingTextFile();
        // Taken after watching begins, so the final check proves that saves add no watch.
        const int baseline = inotifyWatchCount();

        QVERIFY(save(SaveStrategy(strategy), m_path, "second draft of the essay"));
        // One read per save, whatever the strategy. The second read checks that the watch survives
        // the first save.
        QTRY_COMPARE(delegate.texts.size(), 1);
        QCOMPARE(delegate.texts.constLast(), QStringLiteral("second draft of the essay"));
        QVERIFY(save(SaveStrategy(strategy), m_path, "third draft"));
        QTRY_COMPARE(delegate.texts.size(), 2);
        QCOMPARE(delegate.texts.constLast(), QStringLiteral("third draft"));

        // Nothing more comes once the grace time of any departure has passed.
        QTest::qWait(AfterGrace);
        QCOMPARE(delegate.texts.size(), 2);
        QCOMPARE(delegate.failures, 0);
        QVERIFY(delegate.renames.isEmpty());
        QVERIFY(model.isWatchingTextFile());
        // The watch follows the path, never the backup; no watch piles up.
        QCOMPARE(model.presentedItemURL(), QUrl::fromLocalFile(m_path));
        QCOMPARE(inotifyWatchCount(), baseline);
        model.stopWatchingTextFile();
    }

    void renameOrMoveFollowsTheFile_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::newRow("rename") << QStringLiteral("renamed essay.txt");
        QTest::newRow("move to another folder") << QStringLiteral("elsewhere/essay.txt");
    }

    void renameOrMoveFollowsTheFile()
    {
        QFETCH(QString, destination);
        RecordingDelegate delegate;
        WatchTextFileModel model(makeFile(QStringLiteral("essay.txt"), "some words"), &delegate);
        model.beginWatchingTextFile();
        QDir(m_dir.path()).mkpath(QStringLiteral("elsewhere"));
        const QString newPath = QDir(m_dir.path()).filePath(destination);

        // For the move row, the target folder was created just above.
        QVERIFY(QFile::rename(m_path, newPath));
        QTRY_COMPARE_WITH_TIMEOUT(delegate.renames.size(), 1, AfterGrace + 1000);
        QCOMPARE(delegate.renames.constFirst(), QFileInfo(newPath).fileName());
        QCOMPARE(model.presentedItemURL(), QUrl::fromLocalFile(newPath));
        // The bookmark also follows the file to its new place.
        QCOMPARE(model.bookmarkURL(), QUrl::fromLocalFile(newPath));
        QVERIFY(model.isWatchingTextFile());
        // A move reads nothing; the next save at the new place does.
        QCOMPARE(delegate.reads(), 0);
        QVERIFY(save(SaveStrategy::InPlace, newPath, "more words here"));
        QTRY_COMPARE(delegate.texts.size(), 1);
        QCOMPARE(delegate.texts.constFirst(), QStringLiteral("more words here"));
        QCOMPARE(delegate.failures, 0);
        model.stopWatchingTextFile();
    }

    void deletionAndReturn()
    {
        RecordingDelegate delegate;
        WatchTextFileModel model(makeFile(QStringLiteral("essay.txt"), "words"), &delegate);
        model.beginWatchingTextFile();

        // Deleted and back within the grace time: a save.
        QVERIFY(QFile::remove(m_path));
        // Half the grace time: the file is gone for that long, no longer.
        QTest::qWait(QSMInotifyFileWatcher::GraceMilliseconds / 2);
        QVERIFY(writeFile(m_path, "back again"));
        // The file that returns is read as a save would be.
        QTRY_COMPARE(delegate.texts.size(), 1);
        QCOMPARE(delegate.texts.constFirst(), QStringLiteral("back again"));
        // Past the grace time: no failure follows.
        QTest::qWait(AfterGrace);
        QCOMPARE(delegate.failures, 0);

        // Deleted for good: one failure after the grace time, and watching has stopped.
        QVERIFY(QFile::remove(m_path));
        // Half the grace time: no failure yet.
        QTest::qWait(QSMInotifyFileWatcher::GraceMilliseconds / 2);
        QCOMPARE(delegate.failures, 0);
        QTRY_COMPARE_WITH_TIMEOUT(delegate.failures, 1, AfterGrace);
        // The failure ends the watch, which is why the file written again below is not read.
        QVERIFY(!model.isWatchingTextFile());
        QVERIFY(writeFile(m_path, "too late"));
        // Past the grace time: the file written again is not read.
        QTest::qWait(AfterGrace);
        QCOMPARE(delegate.failures, 1);
        QCOMPARE(delegate.texts.size(), 1);
    }

    void pollOnlyWhileInactiveAndNeverForDocx()
    {
        RecordingDelegate delegate;
        WatchTextFileModel model(makeFile(QStringLiteral("notes.txt"), "unchanged words"), &delegate);
        model.beginWatchingTextFile();

        QSMApplicationActivation::instance()->setActive(false);
        // Making the application inactive starts polling on a watch that is already running.
        QVERIFY(model.isPolling());
        // Read every two seconds, though nothing changed.
        QTRY_COMPARE_WITH_TIMEOUT(delegate.texts.size(), 1,
                                  WatchTextFileModel::PollIntervalMilliseconds + 500);
        QTRY_COMPARE_WITH_TIMEOUT(delegate.texts.size(), 2,
                                  WatchTextFileModel::PollIntervalMilliseconds + 500);
        QSMApplicationActivation::instance()->setActive(true);
        QVERIFY(!model.isPolling());
        // Longer than a poll interval: no read comes.
        QTest::qWait(WatchTextFileModel::PollIntervalMilliseconds + 200);
        // Once the application is active again, polling stops.
        QCOMPARE(delegate.texts.size(), 2);

        // Watching begun while inactive is not polled until the next resign.
        model.stopWatchingTextFile();
        QSMApplicationActivation::instance()->setActive(false);
        model.beginWatchingTextFile();
        QVERIFY(!model.isPolling());
        model.stopWatchingTextFile();

        // A DOCX file is never polled, and keeps its kind when pointed at a text file.
        QSMApplicationActivation::instance()->setActive(true);
        // The sample DOCX path is resolved relative to the parent of the folder that
        // QSM_TEST_DATA_DIR names.
        const QString sample = QFileInfo(QStringLiteral(QSM_TEST_DATA_DIR))
                                   .dir()
                                   .filePath(QStringLiteral("../import/data/lo-sample-plain.docx"));
        QVERIFY(QFile::copy(sample, QDir(m_dir.path()).filePath(QStringLiteral("essay.docx"))));
        RecordingDelegate docxDelegate;
        WatchTextFileModel docx(
            QUrl::fromLocalFile(QDir(m_dir.path()).filePath(QStringLiteral("essay.docx"))), &docxDelegate);
        QVERIFY(docx.isPresentedItemDocXFile());
        docx.beginWatchingTextFile();
        QSMApplicationActivation::instance()->setActive(false);
        // Making the application inactive does not start polling for a DOCX file.
        QVERIFY(!docx.isPolling());
        docx.setTextFileURLToWatch(QUrl::fromLocalFile(m_path), true);
        // Pointed at the text file, the model still treats it as DOCX, so the forced read below
        // reports the text file's URL as DOCX data.
        QVERIFY(docx.isPresentedItemDocXFile());
        docx.forceRead();
        QCOMPARE(docxDelegate.docxURLs, QList<QUrl>{QUrl::fromLocalFile(m_path)});
        docx.stopWatchingTextFile();
    }

    void renameWhileInactiveRestartsThePoll()
    {
        RecordingDelegate delegate;
        WatchTextFileModel model(makeFile(QStringLiteral("essay.txt"), "words"), &delegate);
        QSMApplicationActivation::instance()->setActive(false);
        model.beginWatchingTextFile();
        QVERIFY(!model.isPolling());
        // A rename while the application is inactive starts the poll, which beginning to watch
        // while inactive did not.
        QVERIFY(QFile::rename(m_path, m_path + QStringLiteral(".moved")));
        QTRY_COMPARE_WITH_TIMEOUT(delegate.renames.size(), 1, AfterGrace + 1000);
        QVERIFY(model.isPolling());
        model.stopWatchingTextFile();
    }

    void noReadWhileAnotherPartyHoldsTheFile()
    {
        RecordingDelegate delegate;
        WatchTextFileModel model(makeFile(QStringLiteral("essay.txt"), "words"), &delegate);
        model.beginWatchingTextFile();
        QSMFilePresenter::Reacquirer reacquire;
        // The model hands over a reacquirer. Keeping it holds the file as taken by a writer until
        // it is called.
        model.relinquishPresentedItemToWriter(
            [&](QSMFilePresenter::Reacquirer reacquirer) { reacquire = std::move(reacquirer); });
        QVERIFY(!model.isTextFileReadable());
        model.presentedItemDidChange();
        model.forceRead();
        // While the file is held, neither a change notice nor a forced read reaches the delegate.
        QCOMPARE(delegate.reads(), 0);
        reacquire();
        QVERIFY(model.isTextFileReadable());
        model.presentedItemDidChange();
        // After reacquiring, the next change reads the file once.
        QCOMPARE(delegate.texts, QStringList{QStringLiteral("words")});

        // Not watching: a read does nothing at all.
        model.stopWatchingTextFile();
        model.forceRead();
        QCOMPARE(delegate.reads(), 1);
        QCOMPARE(delegate.failures, 0);
    }

    void unreadableFileStopsTheWatch()
    {
        RecordingDelegate delegate;
        WatchTextFileModel model(makeFile(QStringLiteral("essay.txt"), "words"), &delegate);
        // A folder path cannot be read as text.
        model.setTextFileURLToWatch(QUrl::fromLocalFile(m_dir.path()), true);
        model.forceRead();
        // One failure follows, the watch stops, and nothing is read.
        QCOMPARE(delegate.failures, 1);
        QVERIFY(!model.isWatchingTextFile());
        QCOMPARE(delegate.reads(), 0);
    }

    void stoppingLeavesNoWatch()
    {
        const int before = inotifyWatchCount();
        RecordingDelegate delegate;
        WatchTextFileModel model(makeFile(QStringLiteral("essay.txt"), "words"), &delegate);
        model.beginWatchingTextFile();
        // Beginning to watch adds two inotify watches.
        QCOMPARE(inotifyWatchCount(), before + 2);
        model.stopWatchingTextFile();
        // Polled, since the watches may go away only after stopping returns.
        QTRY_COMPARE(inotifyWatchCount(), before);
    }
};

QTEST_MAIN(TestWatchTextFileModel)
#include "tst_watch_text_file_model.moc"
