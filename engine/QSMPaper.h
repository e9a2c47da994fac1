#pragma once

#include "QSMPrintSystem.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <optional>

// One paper of the printing system, with its size and unprintable margins in layout units
// (points, 72 per inch).
class QSMPaper
{
public:
    explicit QSMPaper(const QSMPaperInfo &pmPaper);

    // The current printer's paper with exactly this PPD name.
    static std::optional<QSMPaper> paperObjectForPaperName(const QString &paperName);

    const QSMPaperInfo &pmPaper() const { return m_pmPaper; }
    const std::optional<QString> &paperName() const { return m_paperName; }
    const std::optional<QString> &paperID() const { return m_paperID; }
    bool isCustom() const { return m_isCustom; }

    QSizeF paperSize() const { return m_pmPaper.size; }
    double topMarginInScreen() const { return m_pmPaper.margins.top(); }
    double leftMarginInScreen() const { return m_pmPaper.margins.left(); }
    double bottomMarginInScreen() const { return m_pmPaper.margins.bottom(); }
    double rightMarginInScreen() const { return m_pmPaper.margins.right(); }
    double leftMarginInInches() const { return screenNumberToInch(leftMarginInScreen()); }
    double rightMarginInInches() const { return screenNumberToInch(rightMarginInScreen()); }

    // The page format's scale as a factor (100 percent is 1.0).
    double getScreenScaleFactor() const;
    double screenNumberToInch(double number) const;
    double inchToScreenNumber(double inches) const;

private:
    QSMPaperInfo m_pmPaper;
    std::optional<QString> m_paperName;
    std::optional<QString> m_paperID;
    bool m_isCustom = false;
};

// The papers of the shared print settings.
namespace QSMExtension {
std::optional<QList<QSMPaper>> getAllPaperObjects();
std::optional<QSMPaper> paperObjectForPaperName(const QString &paperName);
// The paper for line measuring: the one named in the preferences, with the fallbacks to "Letter"
// and to the print settings' own paper.
std::optional<QSMPaper> currentPaperObject();
// The same from one answer of the printing system.
std::optional<QSMPaper> currentPaperObject(const QSMPrinterPapers &printer);
} // namespace QSMExtension

// Decimal display of inch values: at most three fraction digits, no grouping, always a ".".
class TrimTrailingNumbersOffDecimal
{
public:
    TrimTrailingNumbersOffDecimal() = delete;
    static QString trimTrailingNumbersOffFloatingPointNumber(double number);
};
