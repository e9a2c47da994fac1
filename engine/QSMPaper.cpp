/*
 * Wraps the printing system's paper records as QSMPaper values and picks the paper used for line
 * measuring. Papers are matched by PPD name against the current printer's list. currentPaperObject
 * reads the stored preference, falls back to "Letter", and then to the printer's default paper. In
 * that last case it writes the default's name back to the preferences through
 * restorePaperNamePreference, which defers the write to the main thread when called from a worker.
 * Layout units convert to inches at 72 per inch, scaled by the page format's percent, and inch
 * values are formatted for display with ICU or a plain fallback.
 */
#include "QSMPaper.h"

#include "QSMEngineLog.h"
#include "QSMUserDefaultsController.h"

#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <QCoreApplication>
#include <QLocale>
#include <QThread>
#include <atomic>
#include <memory>

namespace {
constexpr double kLayoutUnitsPerInch = 72.0;

// Stores the restored paper name and announces it on the main thread, where the broadcast's object
// lives, and once however many workers find the stored name unusable at the same time.
void restorePaperNamePreference(const QString &name)
{
    // Only one queued write is pending at a time; the flag is cleared on the main thread when the
    // write runs, so a later failure can queue another.
    static std::atomic_bool queued{false};
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no main thread to post to, so the write happens at
    // once on the calling thread.
    if (!app || QThread::currentThread() == app->thread()) {
        QSMUserDefaultsController::setCurrentPaperNamePreference(name);
        return;
    }
    // exchange returns the old value: the first worker sets the flag and posts, and workers
    // failing at the same time see true and return.
    if (queued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        app,
        [name] {
            queued = false;
            // Skips the write when the preference already holds the name by the time the queued
            // call runs.
            if (QSMUserDefaultsController::paperNameForLineMeasuring() != name)
                QSMUserDefaultsController::setCurrentPaperNamePreference(name);
        },
        Qt::QueuedConnection);
}
constexpr double kPercent = 100.0;

// An empty string becomes nullopt, so paperName and paperID report absence rather than an empty
// name.
std::optional<QString> nonEmpty(const QString &value)
{
    if (value.isEmpty())
        return std::nullopt;
    return value;
}
} // namespace

QSMPaper::QSMPaper(const QSMPaperInfo &pmPaper)
    : m_pmPaper(pmPaper), m_paperName(nonEmpty(pmPaper.ppdName)), m_paperID(nonEmpty(pmPaper.id)),
      m_isCustom(pmPaper.isCustom)
{
}

std::optional<QSMPaper> QSMPaper::paperObjectForPaperName(const QString &paperName)
{
    return QSMExtension::paperObjectForPaperName(paperName);
}

double QSMPaper::getScreenScaleFactor() const
{
    return QSMPrintSystem::pageFormatScalePercent() / kPercent;
}

double QSMPaper::screenNumberToInch(double number) const
{
    // Example: at 100 percent the factor is 1.0 and 144 layout units give 2 inches; at 50 percent
    // they give 1 inch.
    return getScreenScaleFactor() * number / kLayoutUnitsPerInch;
}

double QSMPaper::inchToScreenNumber(double inches) const
{
    // The inverse of screenNumberToInch: at 100 percent, 2 inches give 144 layout units.
    return inches * kLayoutUnitsPerInch / getScreenScaleFactor();
}

namespace QSMExtension {

namespace {
std::optional<QSMPaper> paperNamed(const QList<QSMPaperInfo> &papers, const QString &paperName)
{
    // The first paper with this name wins; a paper with an empty PPD name never matches, not even
    // an empty paperName.
    for (const QSMPaperInfo &paper : papers)
        if (!paper.ppdName.isEmpty() && paper.ppdName == paperName)
            return QSMPaper(paper);
    return std::nullopt;
}
} // namespace

std::optional<QList<QSMPaper>> getAllPaperObjects()
{
    const QList<QSMPaperInfo> list = QSMPrintSystem::currentPrinterPaperList();
    // A printer with no papers is reported as nullopt rather than as an empty list.
    if (list.isEmpty())
        return std::nullopt;
    QList<QSMPaper> papers;
    papers.reserve(list.size());
    for (const QSMPaperInfo &paper : list)
        papers.append(QSMPaper(paper));
    return papers;
}

std::optional<QSMPaper> paperObjectForPaperName(const QString &paperName)
{
    return paperNamed(QSMPrintSystem::currentPrinterPaperList(), paperName);
}

std::optional<QSMPaper> currentPaperObject()
{
    return currentPaperObject(QSMPrintSystem::printerPapers());
}

std::optional<QSMPaper> currentPaperObject(const QSMPrinterPapers &printer)
{
    QString name;
    if (const auto stored = QSMUserDefaultsController::paperNameForLineMeasuring()) {
        name = *stored;
    } else {
        qCWarning(qsmEngineLog, "Error retrieving current paper name. Defaulting to Letter.");
        name = QStringLiteral("Letter");
    }
    // The list and the default paper come from the same answer of the printing system, so they
    // describe the same printer.
    if (auto paper = paperNamed(printer.papers, name))
        return paper;

    qCWarning(qsmEngineLog, "Error instantiating paper object...attempt to restore default.");
    // Without a named default paper there is nothing to restore, and no paper is returned.
    if (!printer.defaultPaper || printer.defaultPaper->ppdName.isEmpty())
        return std::nullopt;
    restorePaperNamePreference(printer.defaultPaper->ppdName);
    // The preference is restored before the lookup, whether or not the lookup then finds the
    // default in the list.
    return paperNamed(printer.papers, printer.defaultPaper->ppdName);
}

} // namespace QSMExtension

QString TrimTrailingNumbersOffDecimal::trimTrailingNumbersOffFloatingPointNumber(double number)
{
    UErrorCode status = U_ZERO_ERROR;
    // The ICU locale is built from the system locale's name, such as "en_US".
    const icu::Locale locale(QLocale::system().name().toUtf8().constData());
    std::unique_ptr<icu::NumberFormat> formatter(
        icu::NumberFormat::createInstance(locale, UNUM_DECIMAL, status));
    QString result;
    if (U_SUCCESS(status)) {
        formatter->setGroupingUsed(false);
        formatter->setMaximumFractionDigits(3);
        formatter->setRoundingMode(icu::NumberFormat::kRoundHalfEven);
        // The decimal separator is replaced by "." whatever the locale uses, so every result
        // writes its fraction after a ".".
        if (auto *decimal = dynamic_cast<icu::DecimalFormat *>(formatter.get())) {
            icu::DecimalFormatSymbols symbols(*decimal->getDecimalFormatSymbols());
            symbols.setSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol, icu::UnicodeString(u"."));
            decimal->setDecimalFormatSymbols(symbols);
        }
        icu::UnicodeString formatted;
        formatter->format(number, formatted);
        result = QString::fromUtf16(formatted.getBuffer(), formatted.length());
    } else {
        // Without ICU, three fixed digits are trimmed: 2.500 becomes "2.5" and 3.000 becomes "3."
        // and then "3".
        result = QString::number(number, 'f', 3);
        while (result.endsWith(QLatin1Char('0')))
            result.chop(1);
        if (result.endsWith(QLatin1Char('.')))
            result.chop(1);
    }
    // A whole number gains ".0": "3" becomes "3.0".
    if (!result.contains(QLatin1Char('.')))
        result += QLatin1String(".0");
    return result;
}
