#pragma once

#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

// One paper of the printing system: sizes and unprintable margins in points (1/72 inch).
struct QSMPaperInfo
{
    QString ppdName;
    QString id;
    bool isCustom = false;
    QSizeF size;
    // Unprintable margins of the printer for this paper (left, top, right, bottom).
    QMarginsF margins;
    friend bool operator==(const QSMPaperInfo &, const QSMPaperInfo &) = default;
};

// One answer of the printing system: the current printer's papers in the printer's order (the
// built-in table without a printer) and the paper of the default page format (the default
// printer's default media, else the paper of the locale (LC_PAPER), else "Letter").
struct QSMPrinterPapers
{
    QList<QSMPaperInfo> papers;
    std::optional<QSMPaperInfo> defaultPaper;
    friend bool operator==(const QSMPrinterPapers &, const QSMPrinterPapers &) = default;
};

// The papers of the default printer through CUPS, or a built-in table of common papers when no
// printer is available.
//
// Every lookup asks CUPS, unless the process follows the printing system's changes
// (followPrinterChanges): then one answer is kept until CUPS announces a printer or server change
// on the system bus or a default-printer file (lpoptions) changes.
namespace QSMPrintSystem {

// One answer for one use (a count asks once and measures every piece with it). Any thread.
QSMPrinterPapers printerPapers();

QList<QSMPaperInfo> currentPrinterPaperList();
std::optional<QSMPaperInfo> defaultPaper();

// Keeps answers from now on for as long as CUPS's change notices can be heard: a subscription of
// the scheduler's D-Bus notifier (kept alive while the program runs and cancelled when it quits)
// and the system bus. Subscribing runs in the background; until it succeeds, and wherever it
// cannot (no scheduler, no notifier, no system bus), every lookup asks CUPS. Call once, on the main
// thread of a program with an event loop.
void followPrinterChanges();

// For a program that counts and ends: the first answer is kept for the rest of the process, and
// CUPS, loaded to give it, is unloaded with its libraries once it has, so that they hold no memory
// while the text is measured. Call before the first lookup, instead of followPrinterChanges.
void answerOnceAndLetGo();

// Where answers come from (CUPS by default); replaced by tests and restored with an empty source.
void setPrinterPapersSource(std::function<QSMPrinterPapers()> source);

// Scale of the default page format, in percent.
constexpr double pageFormatScalePercent()
{
    return 100.0;
}

// Common papers with 1-inch margins.
const QList<QSMPaperInfo> &builtInPapers();

} // namespace QSMPrintSystem
