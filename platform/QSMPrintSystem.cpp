/*
 * Answers paper lookups from one process-wide cache whose source is readPrinterPapers: CUPS's
 * answer, with gaps filled from the built-in table, the locale's paper and Letter.
 * followPrinterChanges subscribes in the background and then, on the application's thread,
 * connects change notices to the cache so that a notice drops the kept answer and losing the
 * notices stops keeping. answerOnceAndLetGo instead keeps the first answer and has cupsAnswer load
 * a module of its own for the call.
 */
#include "QSMPrintSystem.h"

#include "QSMCupsModule.h"
#include "QSMCupsSubscription.h"
#include "QSMPrinterChangeNotices.h"
#include "QSMPrinterPaperCache.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <langinfo.h>
#include <mutex>
#include <thread>

Q_LOGGING_CATEGORY(qsmPrintSystemLog, "com.QSM.platform.printing")

namespace QSMPrintSystem {

namespace {

constexpr double kOneInch = 72.0;

// Width and height are in points, and every built-in paper gets a margin of kOneInch (72 points,
// one inch) on each of its four sides.
QSMPaperInfo builtIn(const char *name, const char *pwgName, double width, double height)
{
    return {QString::fromLatin1(name), QString::fromLatin1(pwgName), false, QSizeF(width, height),
            QMarginsF(kOneInch, kOneInch, kOneInch, kOneInch)};
}

std::optional<QSMPaperInfo> builtInPaperNamed(const QString &name)
{
    for (const QSMPaperInfo &paper : builtInPapers())
        if (paper.ppdName == name)
            return paper;
    return std::nullopt;
}

std::optional<QSMPaperInfo> localePaper()
{
    // Passing null reads the current LC_PAPER setting without changing it; the C and POSIX locales
    // name no paper, so they give nothing and Letter is used later.
    const char *paperLocale = std::setlocale(LC_PAPER, nullptr);
    if (!paperLocale)
        return std::nullopt;
    const QByteArray name(paperLocale);
    if (name == "C" || name == "POSIX" || name.startsWith("C."))
        return std::nullopt;
    // glibc returns these two values as integers carried in the pointer, in millimetres.
    const auto widthMm = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo(_NL_PAPER_WIDTH)));
    const auto heightMm = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo(_NL_PAPER_HEIGHT)));
    for (const QSMPaperInfo &paper : builtInPapers()) {
        const double w = paper.size.width() * 25.4 / 72.0;
        const double h = paper.size.height() * 25.4 / 72.0;
        // Each built-in paper is converted from points to millimetres and matched within 2 mm:
        // A4's 595 x 842 points become 209.9 x 297.0 mm, which matches a locale giving 210 x 297.
        if (std::abs(w - widthMm) < 2.0 && std::abs(h - heightMm) < 2.0)
            return paper;
    }
    return std::nullopt;
}

} // namespace

const QList<QSMPaperInfo> &builtInPapers()
{
    static const QList<QSMPaperInfo> papers = {
        builtIn("Letter", "na_letter_8.5x11in", 612, 792),
        builtIn("Legal", "na_legal_8.5x14in", 612, 1008),
        builtIn("Executive", "na_executive_7.25x10.5in", 522, 756),
        builtIn("Tabloid", "na_ledger_11x17in", 792, 1224),
        builtIn("A3", "iso_a3_297x420mm", 842, 1191),
        builtIn("A4", "iso_a4_210x297mm", 595, 842),
        builtIn("A5", "iso_a5_148x210mm", 420, 595),
        builtIn("B5", "iso_b5_176x250mm", 499, 709),
        builtIn("Env10", "na_number-10_4.125x9.5in", 297, 684),
    };
    return papers;
}

namespace {

// Set once the process lets CUPS go after its first answer.
std::atomic<bool> lettingGo = false;

// CUPS's answer, through the module kept loaded, or through a module loaded for this answer alone
// once the process lets CUPS go.
QSMPrinterPapers cupsAnswer()
{
    // Until answerOnceAndLetGo is called, the module kept loaded answers, and no client gives an
    // empty answer that readPrinterPapers fills in.
    if (!lettingGo) {
        const QSMCupsClient *cups = QSMCupsModule::kept().client();
        return cups ? cups->printerPapers() : QSMPrinterPapers();
    }
    // One module at a time: threads that load and unload it side by side let one unload the
    // library while another still resolves its entry point.
    static std::mutex oneAtATime;
    const std::lock_guard lock(oneAtATime);
    const QSMCupsModule module;
    if (!module.client())
        return {};
    QSMPrinterPapers answer;
    // The thread ends, and CUPS frees its data for the thread, before the module goes.
    std::thread([&answer, cups = module.client()] { answer = cups->printerPapers(); }).join();
    return answer;
}

QSMPrinterPapers readPrinterPapers()
{
    // Each step fills only what the previous ones left empty, so a printer with papers but no
    // default media keeps its papers and takes the locale's paper as its default.
    QSMPrinterPapers result = cupsAnswer();
    if (result.papers.isEmpty())
        result.papers = builtInPapers();
    if (!result.defaultPaper)
        result.defaultPaper = localePaper();
    if (!result.defaultPaper)
        result.defaultPaper = builtInPaperNamed(QStringLiteral("Letter"));
    return result;
}

QSMPrinterPaperCache &cache()
{
    // Built on the first call, with readPrinterPapers as its source until setPrinterPapersSource
    // replaces it.
    static QSMPrinterPaperCache instance(readPrinterPapers);
    return instance;
}

// The files where the user and the system name the default printer.
QStringList defaultPrinterFiles()
{
    return {QDir::home().filePath(QStringLiteral(".cups/lpoptions")), QStringLiteral("/etc/cups/lpoptions")};
}

} // namespace

QSMPrinterPapers printerPapers()
{
    return cache().papers();
}

QList<QSMPaperInfo> currentPrinterPaperList()
{
    return printerPapers().papers;
}

std::optional<QSMPaperInfo> defaultPaper()
{
    return printerPapers().defaultPaper;
}

void followPrinterChanges()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    // Subscribing sends an IPP request that can block, so it runs on a pool thread; the QPointer
    // is checked afterwards because the application may be gone by then.
    QThreadPool::globalInstance()->start([application = QPointer<QCoreApplication>(application)] {
        const int id = QSMCupsSubscription::subscribe();
        if (!application)
            return;
        // The call is queued to the application's thread, so the notices and their file watcher
        // are created and connected there.
        QMetaObject::invokeMethod(
            application,
            [application, id] {
                if (id <= 0) {
                    qCDebug(qsmPrintSystemLog, "No CUPS change notices: every paper lookup asks CUPS.");
                    return;
                }
                // Both belong to the application: the subscription is cancelled when it goes.
                auto *notices = new QSMPrinterChangeNotices(QDBusConnection::systemBus(),
                                                            defaultPrinterFiles(), application);
                auto *subscription = new QSMCupsSubscription(id, notices);
                // Returning here leaves the cache not keeping, so every lookup still asks the
                // source.
                if (!notices->isListening()) {
                    qCDebug(qsmPrintSystemLog, "No system bus: every paper lookup asks CUPS.");
                    delete notices;
                    return;
                }
                // A notice drops the kept answer, and once the notices are gone (a lapsed
                // subscription or the application's end), keeping stops.
                QObject::connect(notices, &QSMPrinterChangeNotices::changed, [] { cache().drop(); });
                QObject::connect(notices, &QObject::destroyed, [] { cache().setKeeping(false); });
                QObject::connect(subscription, &QSMCupsSubscription::lapsed, notices, &QObject::deleteLater);
                // Keeping starts only after every connection that can drop it or end it is in
                // place.
                cache().setKeeping(true);
            },
            Qt::QueuedConnection);
    });
}

void answerOnceAndLetGo()
{
    // This is set before keeping starts, so the first lookup already loads a module for itself
    // alone, and its answer stays kept because nothing drops it.
    lettingGo = true;
    cache().setKeeping(true);
}

void setPrinterPapersSource(std::function<QSMPrinterPapers()> source)
{
    // An empty source restores readPrinterPapers, and the cache's setSource discards any kept
    // answer.
    cache().setSource(source ? std::move(source) : std::function<QSMPrinterPapers()>(readPrinterPapers));
}

} // namespace QSMPrintSystem
