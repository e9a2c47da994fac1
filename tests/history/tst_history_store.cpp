/*
 * Exercises the history of counts kept in an SQLite file: QSMHistoryStore opens it and reads and
 * appends entries, QSMHistoryWriter queues record and clear calls and reports through recorded,
 * cleared and unavailable, and a command-line tool prints words per day and file from it. Tests
 * build entries with entryAt and check saved figures, the schema version and the write-ahead
 * journal through a second connection. They also cover damaged and locked files, history turned
 * off, two probe programs writing at once and the tool's text, JSON and error output. init turns
 * history on before every test, since one test turns it off.
 */
#include "QSMHistoryStore.h"
#include "QSMHistoryWriter.h"
#include "QSMUserDefaultsController.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {

// Builds an entry at a UTC time given as an ISO string; an inode of 0 also sets device 0, any
// other inode device 1, and the figures are the words followed by 2 through 8 so every field
// differs.
QSMHistoryEntry entryAt(const char *utc, const QString &path, quint64 inode, quint64 words)
{
    QSMHistoryEntry e;
    // fromString reads the time without a zone; setTimeZone then marks that same clock time as
    // UTC.
    e.countedAt = QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate);
    e.countedAt.setTimeZone(QTimeZone::utc());
    e.path = path;
    e.device = inode ? 1 : 0;
    e.inode = inode;
    e.stats = {words, 2, 3, 4, 5, 6, 7, 8};
    return e;
}

// Opens a separate store on the file and counts its entries; -1 tells a file that would not open
// apart from an empty one.
qsizetype rowCount(const QString &path)
{
    QSMHistoryStore store(path);
    if (!store.open())
        return -1;
    return store.entries().size();
}

} // namespace

class TestHistoryStore : public QObject
{
    Q_OBJECT

private slots:
    // Turns history on before every test, because writerRecordsOffTheCallersThreadAndClears turns
    // it off.
    void init() { QSMUserDefaultsController::setShouldKeepWritingHistory(true); }

    void defaultPathFollowsXdgDataHome()
    {
        // Saves the variable so the environment is put back for the tests after this one.
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", "/tmp/data-home");
        QCOMPARE(QSMHistoryStore::defaultPath(),
                 QStringLiteral("/tmp/data-home/Inkhollow/quillsum/history.sqlite"));
        qputenv("XDG_DATA_HOME", saved);
    }

    void storesEveryFigureAndMigratesOnce()
    {
        QTemporaryDir dir;
        // The folders deep/er do not exist yet; open is expected to create them.
        const QString path = dir.filePath(QStringLiteral("deep/er/history.sqlite"));
        // Milliseconds and a non-ASCII path check that the time and the name come back unchanged.
        const QSMHistoryEntry entry =
            entryAt("2026-03-02T09:15:30.250", QStringLiteral("/b/ä ß.txt"), 77, 1234);
        {
            QSMHistoryStore store(path);
            QVERIFY2(store.open(), qPrintable(store.error()));
            QVERIFY(store.append(entry));
        }
        // A new store on the file after the first was destroyed, so the entry is read back from
        // disk.
        QSMHistoryStore again(path);
        QVERIFY(again.open());
        bool ok = false;
        const auto entries = again.entries(&ok);
        QVERIFY(ok);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].countedAt, entry.countedAt);
        QCOMPARE(entries[0].path, entry.path);
        QCOMPARE(entries[0].inode, 77u);
        QCOMPARE(entries[0].stats, entry.stats);

        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("PRAGMA user_version")) && q.next());
            QCOMPARE(q.value(0).toInt(), QSMHistoryStore::SchemaVersion);
            QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
            // wal means write-ahead logging is on, which lets one program read the file while
            // another writes it.
            QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
            // A file from a newer program is left alone.
            QVERIFY(q.exec(QStringLiteral("PRAGMA user_version=%1").arg(QSMHistoryStore::SchemaVersion + 1)));
        }
        db.close();
        // Every handle to the connection must be let go before removeDatabase, which otherwise
        // warns that the connection is still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("peek"));
        QSMHistoryStore newer(path);
        // With user_version one above SchemaVersion, open refuses the file and its error mentions
        // a newer version.
        QVERIFY(!newer.open());
        QVERIFY(newer.error().contains(QStringLiteral("newer")));
    }

    void writerRecordsOffTheCallersThreadAndClears()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        // The chapter file really exists on disk, which is what lets the recorded entry carry a
        // file node.
        QFile file(dir.filePath(QStringLiteral("chapter.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QSMHistoryWriter writer(path);
        QSignalSpy recorded(&writer, &QSMHistoryWriter::recorded);
        writer.record(file.fileName(), QSMTallierStats{10, 0, 0, 0, 0, 0, 0, 0});
        writer.record(file.fileName(), QSMTallierStats{25, 0, 0, 0, 0, 0, 0, 0});
        // Blocks until both queued records are written, so the signal count and rows can be
        // checked straight after.
        writer.waitForQueuedWrites();
        QCOMPARE(recorded.size(), 2);
        const auto last = recorded.at(1).at(0).value<QSMHistoryEntry>();
        QVERIFY(last.hasFileNode());
        QCOMPARE(last.stats.numberOfWords, 25u);
        // rowCount reads through its own store, so both entries are confirmed on disk, not just
        // signalled.
        QCOMPARE(rowCount(path), 2);

        // Turned off, nothing is kept.
        QSMUserDefaultsController::setShouldKeepWritingHistory(false);
        // With history off the record is dropped: the row count stays at 2.
        writer.record(file.fileName(), QSMTallierStats{40, 0, 0, 0, 0, 0, 0, 0});
        writer.waitForQueuedWrites();
        QCOMPARE(rowCount(path), 2);

        QSignalSpy cleared(&writer, &QSMHistoryWriter::cleared);
        // Clearing emits cleared once and leaves no rows.
        writer.clear();
        writer.waitForQueuedWrites();
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(rowCount(path), 0);
    }

    // Garbage in the file, or another program holding it locked: one clear message, then the
    // writer drops entries quietly and the file is not touched.
    void unusableDatabaseIsReportedOnce_data()
    {
        // Each row gives the state to set up and the phrase the unavailable message must contain.
        QTest::addColumn<bool>("garbage");
        QTest::addColumn<QString>("expected");
        QTest::newRow("damaged") << true << QStringLiteral("is damaged");
        QTest::newRow("locked") << false << QStringLiteral("is locked");
    }

    void unusableDatabaseIsReportedOnce()
    {
        QFETCH(bool, garbage);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));

        QSqlDatabase locker;
        if (garbage) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 8192 bytes, each computed from its index, make a file that exists but is not a
            // database the store can open.
            QByteArray bytes(8192, '\0');
            for (int i = 0; i < bytes.size(); ++i)
                bytes[i] = char((i * 7919) & 0xff);
            file.write(bytes);
        } else {
            // Creates a valid database first, so the second connection locks a real database
            // rather than making one.
            QSMHistoryStore{path}.open();
            locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
            locker.setDatabaseName(path);
            QVERIFY(locker.open());
            // The exclusive transaction holds SQLite's lock until the ROLLBACK at the end, so the
            // writer can neither read nor write.
            QSqlQuery(locker).exec(QStringLiteral("BEGIN EXCLUSIVE"));
        }
        // The garbage bytes are read before the writer starts, to prove afterwards that it left
        // them unchanged.
        const QByteArray before = garbage ? [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }() : QByteArray();

        QSMHistoryWriter writer(path, 100);
        QSignalSpy unavailable(&writer, &QSMHistoryWriter::unavailable);
        QSignalSpy recorded(&writer, &QSMHistoryWriter::recorded);
        // Three records against the unusable file must give one unavailable signal, not three.
        for (int i = 0; i < 3; ++i)
            writer.record(QStringLiteral("/b/a.txt"), QSMTallierStats{quint64(i), 0, 0, 0, 0, 0, 0, 0});
        writer.waitForQueuedWrites();
        QCOMPARE(unavailable.size(), 1);
        QVERIFY2(unavailable.at(0).at(0).toString().contains(expected), qPrintable(writer.problem()));
        // problem() keeps the message after the signal, and it names the file.
        QVERIFY(writer.problem().contains(path));
        QCOMPARE(recorded.size(), 0);

        if (garbage) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
        } else {
            // Ends the exclusive transaction, then drops every handle before removeDatabase, as
            // above.
            QSqlQuery(locker).exec(QStringLiteral("ROLLBACK"));
            locker.close();
            locker = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("locker"));
        }
    }

    void twoProgramsWritingAtOnceLoseNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        // Each probe writes 300 entries for its own path, so 600 rows at the end means no write
        // from either was lost.
        constexpr int perProgram = 300;
        QProcess first, second;
        // Child output goes straight to this test's output, so a failing probe's messages are
        // seen.
        for (QProcess *p : {&first, &second})
            p->setProcessChannelMode(QProcess::ForwardedChannels);
        // QSM_HISTORY_WRITER_PROBE is a macro giving the probe program's path; the arguments are
        // database, file path and count.
        first.start(QStringLiteral(QSM_HISTORY_WRITER_PROBE),
                    {path, QStringLiteral("/b/one.txt"), QString::number(perProgram)});
        second.start(QStringLiteral(QSM_HISTORY_WRITER_PROBE),
                     {path, QStringLiteral("/b/two.txt"), QString::number(perProgram)});
        for (QProcess *p : {&first, &second}) {
            // Exit code 0 means the probe heard no unavailable signal.
            QVERIFY(p->waitForFinished(60000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
        QSMHistoryStore store(path);
        QVERIFY(store.open());
        const auto entries = store.entries();
        QCOMPARE(entries.size(), 2 * perProgram);
        // Half of the rows belong to /b/one.txt, so neither program's entries took the place of
        // the other's.
        QCOMPARE(
            std::count_if(entries.cbegin(), entries.cend(),
                          [](const QSMHistoryEntry &e) { return e.path == QLatin1String("/b/one.txt"); }),
            perProgram);
    }

    void commandLineReportsWordsPerDayAndFile()
    {
        QTemporaryDir dataHome;
        // The database sits where defaultPath puts it under XDG_DATA_HOME, which run sets to this
        // folder, so the tool finds it with no arguments.
        const QString path = dataHome.filePath(QStringLiteral("Inkhollow/quillsum/history.sqlite"));
        const QString book = dataHome.filePath(QStringLiteral("book.txt"));
        // Neither file exists and every entry has inode 0, so the files are told apart by path
        // alone.
        const QString notes = QStringLiteral("/gone/notes.txt");
        {
            QSMHistoryStore store(path);
            QVERIFY(store.open());
            // book grows from 1000 to 1450 on the first day (+450), then falls to 1400 (-50);
            // notes starts at 50 (0, a first count) and grows to 12050 (+12000).
            for (const auto &e :
                 {entryAt("2026-03-01T10:00:00", book, 0, 1000),
                  entryAt("2026-03-01T12:00:00", book, 0, 1450), entryAt("2026-03-01T12:30:00", notes, 0, 50),
                  entryAt("2026-03-02T12:00:00", book, 0, 1400),
                  entryAt("2026-03-02T13:00:00", notes, 0, 12050)})
                QVERIFY(store.append(e));
        }
        auto run = [&](const QStringList &args) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.path());
            // TZ=UTC makes the tool's local days the UTC days of the entries.
            env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(QSM_HISTORY_CLI), args);
            p.waitForFinished(30000);
            // Standard output and error are joined, so the bad-date message is found whichever
            // stream it goes to.
            return std::pair{p.exitCode(),
                             QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
        };

        // No arguments: every day and file, with the words column right-aligned.
        QCOMPARE(run({}).second, QStringLiteral("DATE        WORDS  FILE\n"
                                                "2026-03-01      0  %2\n"
                                                "2026-03-01    450  %1\n"
                                                "2026-03-02  12000  %2\n"
                                                "2026-03-02    -50  %1\n")
                                     .arg(book, notes));
        // --since keeps only the second day, the trailing path keeps only notes, and --json prints
        // one object per line.
        QCOMPARE(
            run({QStringLiteral("--json"), QStringLiteral("--since"), QStringLiteral("2026-03-02"), notes})
                .second,
            QStringLiteral("{\"date\":\"2026-03-02\",\"file\":\"%1\",\"words\":12000}\n").arg(notes));
        const auto bad = run({QStringLiteral("--since"), QStringLiteral("March")});
        // A malformed --since date exits with 2 and names the expected format.
        QCOMPARE(bad.first, 2);
        QVERIFY(bad.second.contains(QStringLiteral("YYYY-MM-DD")));

        QFile garbage(path);
        QVERIFY(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
        garbage.write(QByteArray(4096, 'x'));
        garbage.close();
        // In WAL mode SQLite keeps -wal and -shm files beside the database; removing them leaves
        // only the damaged main file to open.
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        const auto damaged = run({});
        // A damaged file exits with 1, apart from 2 for bad arguments.
        QCOMPARE(damaged.first, 1);
        QVERIFY2(damaged.second.contains(QStringLiteral("is damaged")), qPrintable(damaged.second));
    }
};

QTEST_GUILESS_MAIN(TestHistoryStore)
#include "tst_history_store.moc"
