#include "QSMCupsModule.h"
#include "QSMPrintSystem.h"

#include <QFile>
#include <QTest>

#include <thread>

// CUPS and its libraries are in memory only while the printing system is asked, in a program that
// lets them go.
class CupsModuleTest : public QObject
{
    Q_OBJECT

private:
    static bool cupsIsMapped()
    {
        QFile maps(u"/proc/self/maps"_qs);
        if (!maps.open(QIODevice::ReadOnly))
            qFatal("no /proc/self/maps");
        return maps.readAll().contains("/libcups.so");
    }

private Q_SLOTS:
    void loadedWhileHeld()
    {
        if (!QSMCupsModule::kUnloads)
            QSKIP("The module stays loaded under AddressSanitizer");
        QVERIFY(!cupsIsMapped());
        {
            const QSMCupsModule module;
            QVERIFY(module.client());
            QVERIFY(cupsIsMapped());
            QSMPrinterPapers answer;
            // The tests have no scheduler: CUPS itself knows no paper.
            std::thread([&answer, &module] { answer = module.client()->printerPapers(); }).join();
            QVERIFY(answer.papers.isEmpty());
            QVERIFY(!answer.defaultPaper);
        }
        QVERIFY(!cupsIsMapped());
    }

    void letGoAfterOneAnswer()
    {
        QSMPrintSystem::answerOnceAndLetGo();
        const QSMPrinterPapers answer = QSMPrintSystem::printerPapers();
        QCOMPARE(answer.papers, QSMPrintSystem::builtInPapers());
        QVERIFY(answer.defaultPaper);
        if (!QSMCupsModule::kUnloads)
            QSKIP("The module stays loaded under AddressSanitizer");
        QVERIFY(!cupsIsMapped());
        // Kept: CUPS is not loaded again.
        QCOMPARE(QSMPrintSystem::printerPapers(), answer);
        QVERIFY(!cupsIsMapped());
    }
};

QTEST_GUILESS_MAIN(CupsModuleTest)
#include "tst_cups_module.moc"
