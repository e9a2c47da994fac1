#include "QSMPrintSystem.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include "QSMCupsSubscription.h"
#include "QSMPrinterChangeNotices.h"
#include "QSMPrinterPaperCache.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <langinfo.h>
#include <memory>

Q_LOGGING_CATEGORY(qsmPrintSystemLog, "com.QSM.platform.printing")

namespace QSMPrintSystem {

namespace {

constexpr double kPointsPerHundredthMillimetre = 72.0 / 2540.0;
constexpr double kOneInch = 72.0;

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

QSMPaperInfo paperFromCupsSize(const cups_size_t &size)
{
    QSMPaperInfo paper;
    paper.id = QString::fromUtf8(size.media);
    const pwg_media_t *pwg = pwgMediaForPWG(size.media);
    paper.ppdName = (pwg && pwg->ppd) ? QString::fromUtf8(pwg->ppd) : paper.id;
    paper.isCustom = paper.id.startsWith(QLatin1String("custom_"));
    paper.size =
        QSizeF(size.width * kPointsPerHundredthMillimetre, size.length * kPointsPerHundredthMillimetre);
    paper.margins =
        QMarginsF(size.left * kPointsPerHundredthMillimetre, size.top * kPointsPerHundredthMillimetre,
                  size.right * kPointsPerHundredthMillimetre, size.bottom * kPointsPerHundredthMillimetre);
    return paper;
}

struct DestFree
{
    void operator()(cups_dest_t *dest) const { cupsFreeDests(1, dest); }
};
struct DestInfoFree
{
    void operator()(cups_dinfo_t *info) const { cupsFreeDestInfo(info); }
};

// The default destination with its media information, or nothing when CUPS has no printer.
struct DefaultDestination
{
    std::unique_ptr<cups_dest_t, DestFree> dest;
    std::unique_ptr<cups_dinfo_t, DestInfoFree> info;

    static std::optional<DefaultDestination> open()
    {
        DefaultDestination d;
        d.dest.reset(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
        if (!d.dest)
            return std::nullopt;
        d.info.reset(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d.dest.get()));
        if (!d.info)
            return std::nullopt;
        return d;
    }
};

std::optional<QSMPaperInfo> localePaper()
{
    const char *paperLocale = std::setlocale(LC_PAPER, nullptr);
    if (!paperLocale)
        return std::nullopt;
    const QByteArray name(paperLocale);
    if (name == "C" || name == "POSIX" || name.startsWith("C."))
        return std::nullopt;
    const auto widthMm = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo(_NL_PAPER_WIDTH)));
    const auto heightMm = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo(_NL_PAPER_HEIGHT)));
    for (const QSMPaperInfo &paper : builtInPapers()) {
        const double w = paper.size.width() * 25.4 / 72.0;
        const double h = paper.size.height() * 25.4 / 72.0;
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

QSMPrinterPapers readPrinterPapers()
{
    QSMPrinterPapers result;
    if (const auto destination = DefaultDestination::open()) {
        const int count =
            cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, destination->dest.get(), destination->info.get(), 0);
        for (int i = 0; i < count; ++i) {
            cups_size_t size;
            if (cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, destination->dest.get(), destination->info.get(),
                                        i, 0, &size))
                result.papers.append(paperFromCupsSize(size));
        }
        cups_size_t size;
        if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, destination->dest.get(), destination->info.get(), 0,
                                    &size))
            result.defaultPaper = paperFromCupsSize(size);
    }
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
    QThreadPool::globalInstance()->start([application = QPointer<QCoreApplication>(application)] {
        const int id = QSMCupsSubscription::subscribe();
        if (!application)
            return;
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
                if (!notices->isListening()) {
                    qCDebug(qsmPrintSystemLog, "No system bus: every paper lookup asks CUPS.");
                    delete notices;
                    return;
                }
                QObject::connect(notices, &QSMPrinterChangeNotices::changed, [] { cache().drop(); });
                QObject::connect(notices, &QObject::destroyed, [] { cache().setKeeping(false); });
                QObject::connect(subscription, &QSMCupsSubscription::lapsed, notices, &QObject::deleteLater);
                cache().setKeeping(true);
            },
            Qt::QueuedConnection);
    });
}

void setPrinterPapersSource(std::function<QSMPrinterPapers()> source)
{
    cache().setSource(source ? std::move(source) : std::function<QSMPrinterPapers()>(readPrinterPapers));
}

} // namespace QSMPrintSystem
