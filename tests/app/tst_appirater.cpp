/*
 * Checks when Appirater decides that a rating prompt is due, using a 60-day and 60-use threshold
 * set once for the whole run. The data-driven case writes a first-use date, a use count and at
 * most one extra key straight into QSettings, then compares ratingConditionsHaveBeenMet with the
 * expected answer. A second case drives the launch and foreground calls and reads back the
 * counters they store. init empties the settings before every case and every data row, so nothing
 * carries over between them.
 */
#include "Appirater.h"
#include "QSMTestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSettings>
#include <QtTest>

class TestAppirater : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Runs before each data row as well as each test, so every row starts from an empty store and
    // sees only the keys it writes.
    void init() { QSettings().clear(); }
    void promptConditions_data();
    void promptConditions();
    void launchesAndActivationsCountUses();
};

void TestAppirater::initTestCase()
{
    QSMTestSupport::resetPreferencesStore();
    // Both names must be set before any default-constructed QSettings is used, because together
    // they choose which store QSettings() opens.
    QCoreApplication::setOrganizationName(QStringLiteral("InkhollowTest"));
    QCoreApplication::setApplicationName(QStringLiteral("AppiraterTest"));
    // With both thresholds at 60, the rows below sit on either side of the limits: 59 uses fails,
    // and 60 uses after 61 days passes, so reaching the use count exactly is enough.
    Appirater::setDaysUntilPrompt(60.0);
    Appirater::setUsesUntilPrompt(60);
}

void TestAppirater::promptConditions_data()
{
    QTest::addColumn<int>("daysSinceFirstUse");
    QTest::addColumn<int>("uses");
    QTest::addColumn<QVariant>("extraKey");
    QTest::addColumn<QVariant>("extraValue");
    QTest::addColumn<bool>("met");

    // An invalid QVariant means the row writes no extra key; promptConditions tests isValid to
    // tell the two kinds of row apart.
    const QVariant none;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QTest::newRow("new user") << 0 << 1 << none << none << false;
    QTest::newRow("many uses, too soon") << 10 << 100 << none << none << false;
    QTest::newRow("long enough, too few uses") << 90 << 59 << none << none << false;
    QTest::newRow("both limits passed") << 61 << 60 << none << none << true;
    QTest::newRow("already rated") << 61 << 60 << QVariant(QLatin1String(Appirater::RatedKey))
                                   << QVariant(true) << false;
    QTest::newRow("declined") << 61 << 60 << QVariant(QLatin1String(Appirater::DeclinedKey)) << QVariant(true)
                              << false;
    QTest::newRow("asked to remind today")
        << 61 << 60 << QVariant(QLatin1String(Appirater::ReminderRequestDateKey)) << QVariant(now) << false;
    QTest::newRow("reminder is due") << 61 << 60 << QVariant(QLatin1String(Appirater::ReminderRequestDateKey))
                                     << QVariant(now.addDays(-2)) << true;
}

void TestAppirater::promptConditions()
{
    QFETCH(int, daysSinceFirstUse);
    QFETCH(int, uses);
    QFETCH(QVariant, extraKey);
    QFETCH(QVariant, extraValue);
    QFETCH(bool, met);

    QSettings settings;
    // Dates are stored in UTC and shifted back by whole days, so 61 gives a first use 61 days
    // before now.
    settings.setValue(QLatin1String(Appirater::FirstUseDateKey),
                      QDateTime::currentDateTimeUtc().addDays(-daysSinceFirstUse));
    settings.setValue(QLatin1String(Appirater::UseCountKey), uses);
    if (extraKey.isValid())
        settings.setValue(extraKey.toString(), extraValue);
    // Flushes the values to the store before Appirater reads them back through its own settings
    // access.
    settings.sync();
    QCOMPARE(Appirater::ratingConditionsHaveBeenMet(), met);
}

void TestAppirater::launchesAndActivationsCountUses()
{
    // One launch and two foreground entries are each counted as a use, whichever flag is passed,
    // which gives the expected total of 3. The first call also records the first-use date.
    Appirater::appLaunched(false);
    Appirater::appEnteredForeground(false);
    Appirater::appEnteredForeground(true);
    const QSettings settings;
    QCOMPARE(settings.value(QLatin1String(Appirater::UseCountKey)).toLongLong(), 3);
    QVERIFY(settings.value(QLatin1String(Appirater::FirstUseDateKey)).toDateTime().isValid());
    // Three uses on the first day do not call for a prompt, so nothing was shown.
    QVERIFY(!Appirater::ratingConditionsHaveBeenMet());
}

QTEST_MAIN(TestAppirater)
#include "tst_appirater.moc"
