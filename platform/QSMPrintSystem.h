#pragma once

#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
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

// The papers of the default printer through CUPS, or a built-in table of common papers when no
// printer is available. One answer of CUPS serves the lookups of the next two seconds.
namespace QSMPrintSystem {

// The current printer's papers in the printer's order; the built-in table without a printer.
QList<QSMPaperInfo> currentPrinterPaperList();

// The paper of the default page format: the default printer's default media, else the paper of
// the locale (LC_PAPER), else "Letter".
std::optional<QSMPaperInfo> defaultPaper();

// Scale of the default page format, in percent.
constexpr double pageFormatScalePercent()
{
    return 100.0;
}

// Common papers with 1-inch margins.
const QList<QSMPaperInfo> &builtInPapers();

} // namespace QSMPrintSystem
