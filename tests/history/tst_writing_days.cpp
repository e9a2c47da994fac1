/*
 * Tests QSMWritingDays, which turns history entries into words written per local day for each file
 * and adds them up by day or over a span of days. entriesOf builds entries from plain rows, and
 * describe flattens the result into sorted path:date=words strings for comparison. The
 * table-driven test covers first counts, deletions, midnight, renamed files, files replaced on
 * save and unsorted rows. Further tests check that the local day follows the given or the default
 * time zone and that the totals add up files and days.
 */
#include "QSMWritingDays.h"

#include <QTest>

#include <ctime>

namespace {

// One stored count in the test's own terms; entriesOf turns an inode of 0 into an entry with no
// file node.
struct Count
{
    const char *utc; // ISO date and time in UTC
    const char *path;
    quint64 inode;
    quint64 words;
};

QList<QSMHistoryEntry> entriesOf(const QList<Count> &counts)
{
    QList<QSMHistoryEntry> entries;
    for (const Count &c : counts) {
        QSMHistoryEntry e;
        e.countedAt = QDateTime::fromString(QString::fromLatin1(c.utc), Qt::ISODate);
        e.countedAt.setTimeZone(QTimeZone::utc());
        e.path = QString::fromLatin1(c.path);
        // A nonzero inode always comes with the same device, so the inode alone tells files apart.
        e.device = c.inode ? 2049 : 0;
        e.inode = c.inode;
        e.stats.numberOfWords = c.words;
        entries.append(e);
    }
    return entries;
}

// "path:YYYY-MM-DD=words" for every day of every file, in a stable order.
QStringList describe(const QList<QSMFileWriting> &files)
{
    QStringList out;
    for (const QSMFileWriting &file : files)
        for (auto it = file.wordsPerDay.cbegin(); it != file.wordsPerDay.cend(); ++it)
            out << QStringLiteral("%1:%2=%3").arg(file.path, it.key().toString(Qt::ISODate)).arg(it.value());
    // Sorting makes the result independent of the order in which files and days come out.
    out.sort();
    return out;
}

} // namespace

class TestWritingDays : public QObject
{
    Q_OBJECT

private slots:
    void wordsPerDayAndFile_data()
    {
        QTest::addColumn<QList<Count>>("counts");
        QTest::addColumn<QStringList>("expected");

        // 1000 is the starting point; +250 and +150 give 400.
        QTest::newRow("first count is the starting point; growth after it")
            << QList<Count>{{"2026-03-02T09:00:00", "/b/a.txt", 7, 1000},
                            {"2026-03-02T10:00:00", "/b/a.txt", 7, 1250},
                            {"2026-03-02T11:00:00", "/b/a.txt", 7, 1400}}
            << QStringList{"/b/a.txt:2026-03-02=400"};
        // 1000 to 900 gives -100; 900 again the next day still makes a day of 0; 850 after it
        // gives -50.
        QTest::newRow("a deletion is negative; moving text writes nothing")
            << QList<Count>{{"2026-03-02T09:00:00", "/b/a.txt", 7, 1000},
                            {"2026-03-02T10:00:00", "/b/a.txt", 7, 900},
                            {"2026-03-03T10:00:00", "/b/a.txt", 7, 900},
                            {"2026-03-04T10:00:00", "/b/a.txt", 7, 850}}
            << QStringList{"/b/a.txt:2026-03-02=-100", "/b/a.txt:2026-03-03=0", "/b/a.txt:2026-03-04=-50"};
        // The count just before midnight adds 30 to the first day; 130 to 150 at midnight and 150
        // to 200 add 70 to the second.
        QTest::newRow("growth across midnight goes to the day of the later count")
            << QList<Count>{{"2026-03-02T23:50:00", "/b/a.txt", 7, 100},
                            {"2026-03-02T23:59:59", "/b/a.txt", 7, 130},
                            {"2026-03-03T00:00:00", "/b/a.txt", 7, 150},
                            {"2026-03-03T00:10:00", "/b/a.txt", 7, 200}}
            << QStringList{"/b/a.txt:2026-03-02=30", "/b/a.txt:2026-03-03=70"};
        // Inode 7 moves from draft.txt to chapter1.txt and keeps growing (+60) under its newest
        // path; a new inode 9 at the old path starts afresh at 0.
        QTest::newRow("a renamed file keeps its history through its inode")
            << QList<Count>{{"2026-03-02T09:00:00", "/b/draft.txt", 7, 100},
                            {"2026-03-02T10:00:00", "/b/chapter1.txt", 7, 160},
                            {"2026-03-02T11:00:00", "/b/draft.txt", 9, 40}}
            << QStringList{"/b/chapter1.txt:2026-03-02=60", "/b/draft.txt:2026-03-02=0"};
        // Same path with a new inode at each save: 100 to 120 to 180 stays one history of 80.
        QTest::newRow("a file replaced on save keeps its history through its path")
            << QList<Count>{{"2026-03-02T09:00:00", "/b/a.txt", 7, 100},
                            {"2026-03-02T10:00:00", "/b/a.txt", 8, 120},
                            {"2026-03-02T11:00:00", "/b/a.txt", 9, 180}}
            << QStringList{"/b/a.txt:2026-03-02=80"};
        // Rows come out of order; once sorted, a.txt goes from 100 to 300 (+200) and b.txt from 50
        // to 80 (+30).
        QTest::newRow("files are apart; out-of-order rows are sorted by time")
            << QList<Count>{{"2026-03-02T11:00:00", "/b/a.txt", 7, 300},
                            {"2026-03-02T09:00:00", "/b/a.txt", 7, 100},
                            {"2026-03-02T09:30:00", "/b/b.txt", 8, 50},
                            {"2026-03-02T12:00:00", "/b/b.txt", 8, 80}}
            << QStringList{"/b/a.txt:2026-03-02=200", "/b/b.txt:2026-03-02=30"};
    }

    void wordsPerDayAndFile()
    {
        QFETCH(QList<Count>, counts);
        QFETCH(QStringList, expected);
        // With UTC as the zone each day is the date part of the row's time.
        QCOMPARE(describe(QSMWritingDays::files(entriesOf(counts), QTimeZone::utc())), expected);
    }

    // The same counts fall on different local days in different places.
    void localDayFollowsTheTimeZone()
    {
        // Counts at 20:00, 03:00 and 06:00 UTC over two days.
        const QList<Count> counts{{"2026-03-02T20:00:00", "/b/a.txt", 7, 100},
                                  {"2026-03-03T03:00:00", "/b/a.txt", 7, 300},
                                  {"2026-03-03T06:00:00", "/b/a.txt", 7, 350}};
        const auto entries = entriesOf(counts);
        // Berlin is one hour ahead of UTC on these days: 21:00 on the first day is the starting
        // point (0), and both later counts fall on the second day, 200 + 50.
        QCOMPARE(describe(QSMWritingDays::files(entries, QTimeZone("Europe/Berlin"))),
                 (QStringList{"/b/a.txt:2026-03-02=0", "/b/a.txt:2026-03-03=250"}));
        // New York is five hours behind: 03:00 UTC is 22:00 the evening before, so +200 stays on
        // the first day and only +50 goes to the second.
        QCOMPARE(describe(QSMWritingDays::files(entries, QTimeZone("America/New_York"))),
                 (QStringList{"/b/a.txt:2026-03-02=200", "/b/a.txt:2026-03-03=50"}));

        // The default is the user's zone, as TZ sets it.
        const QByteArray saved = qgetenv("TZ");
        // Tokyo is nine hours ahead: all three counts fall on the second day, so the first day has
        // no entry at all.
        qputenv("TZ", "Asia/Tokyo");
        // tzset makes the C library read the changed TZ before the default zone is used.
        tzset();
        const auto files = QSMWritingDays::files(entries);
        QCOMPARE(describe(files), (QStringList{"/b/a.txt:2026-03-03=250"}));
        QCOMPARE(QSMWritingDays::wordsBetween(files, QDate(2026, 3, 3), QDate(2026, 3, 3)), 250);
        // Puts the zone back, and tzset below makes it take effect for the tests after this one.
        qputenv("TZ", saved);
        tzset();
    }

    void totalsAddUpFilesAndDays()
    {
        // /a goes from 0 to 100 on the first day, down to 90 on the second (-10) and up to 150 on
        // the fourth (+60); /b goes from 0 to 40 on the second.
        const auto files = QSMWritingDays::files(entriesOf({{"2026-03-01T09:00:00", "/a", 1, 0},
                                                            {"2026-03-01T10:00:00", "/a", 1, 100},
                                                            {"2026-03-02T09:00:00", "/b", 2, 0},
                                                            {"2026-03-02T10:00:00", "/b", 2, 40},
                                                            {"2026-03-02T11:00:00", "/a", 1, 90},
                                                            {"2026-03-04T11:00:00", "/a", 1, 150}}),
                                                 QTimeZone::utc());
        const auto perDay = QSMWritingDays::wordsPerDay(files);
        QCOMPARE(perDay.value(QDate(2026, 3, 1)), 100);
        // -10 from /a plus 40 from /b.
        QCOMPARE(perDay.value(QDate(2026, 3, 2)), 30);
        // Both ends are inclusive; the third day has no words, so the second and third days give
        // 30.
        QCOMPARE(QSMWritingDays::wordsBetween(files, QDate(2026, 3, 2), QDate(2026, 3, 3)), 30);
        // 100 + 30 + 60 = 190 for the first through fourth days.
        QCOMPARE(QSMWritingDays::wordsBetween(files, QDate(2026, 3, 1), QDate(2026, 3, 4)), 190);
    }
};

QTEST_GUILESS_MAIN(TestWritingDays)
#include "tst_writing_days.moc"
