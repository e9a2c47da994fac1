#include "QSMRequestAdmission.h"

#include <QTest>

namespace {

using Lane = QSMRequestAdmission::Lane;

constexpr QSMRequestAdmission::Limits Limits{100, 300, 1000};

} // namespace

class RequestAdmissionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Requests taken one after the other, none answered: which lane takes each, or busy (no lane).
    void requestsAreTakenUpToTheBoundOfTheirLane_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<QList<std::optional<Lane>>>("lanes");
        const std::optional<Lane> small = Lane::Small;
        const std::optional<Lane> large = Lane::Large;
        const std::optional<Lane> busy;
        QTest::newRow("small up to its size") << QList<qint64>{1, 100, 101} << QList{small, small, large};
        QTest::newRow("large fill their bound") << QList<qint64>{600, 400, 1} << QList{large, large, small};
        QTest::newRow("large over their bound are busy")
            << QList<qint64>{600, 401, 101, 300, 1} << QList{large, busy, large, busy, small};
        QTest::newRow("large bytes never make small ones busy")
            << QList<qint64>{1000, 100, 100, 100, 1} << QList{large, small, small, small, busy};
        QTest::newRow("an empty lane takes a request over its bound")
            << QList<qint64>{5000, 101, 50} << QList{large, busy, small};
    }

    void requestsAreTakenUpToTheBoundOfTheirLane()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(QList<std::optional<Lane>>, lanes);
        QSMRequestAdmission admission(Limits);
        QList<std::optional<Lane>> taken;
        for (const qint64 size : sizes)
            taken.append(admission.admit(size));
        QCOMPARE(taken, lanes);
    }

    // Answered requests make room in their own lane only.
    void answeredRequestsMakeRoomInTheirLane()
    {
        QSMRequestAdmission admission(Limits);
        QCOMPARE(admission.admit(700), Lane::Large);
        QCOMPARE(admission.admit(100), Lane::Small);
        QCOMPARE(admission.admit(100), Lane::Small);
        QCOMPARE(admission.admit(100), Lane::Small);
        QCOMPARE(admission.bytesInFlight(), 1000);
        QCOMPARE(admission.admit(400), std::nullopt);
        admission.release(Lane::Small, 100);
        QCOMPARE(admission.admit(400), std::nullopt);
        QCOMPARE(admission.admit(100), Lane::Small);
        admission.release(Lane::Large, 700);
        QCOMPARE(admission.bytesInFlight(Lane::Large), 0);
        QCOMPARE(admission.admit(400), Lane::Large);
        QCOMPARE(admission.admit(600), Lane::Large);
        QCOMPARE(admission.bytesInFlight(), 1300);
    }
};

QTEST_APPLESS_MAIN(RequestAdmissionTest)
#include "tst_request_admission.moc"
