#include "QSMAttributedStringExtension.h"

#include "QSMEngineLog.h"
#include "QSMLineMeasurer.h"
#include "QSMPaper.h"
#include "QSMPrintSystem.h"
#include "QSMUserDefaultsController.h"

#include <mutex>

namespace {

struct PageGeometry
{
    QSizeF size;
    double left = 0.0;
    double right = 0.0;
};

// One lookup of the printer's papers serves the whole set-up.
PageGeometry measuringPageGeometry()
{
    const QSMPrinterPapers printer = QSMPrintSystem::printerPapers();
    if (const auto paper = QSMExtension::currentPaperObject(printer)) {
        return {paper->paperSize(),
                QSMUserDefaultsController::leftMarginForPaperSizeLineMeasuring() *
                    QSMLineMeasurer::kPointsPerInch,
                QSMUserDefaultsController::rightMarginForPaperSizeLineMeasuring() *
                    QSMLineMeasurer::kPointsPerInch};
    }
    qCWarning(qsmEngineLog, "Error getting page from preferences. defaulting to NSPrintInfo values.");
    const QSMPaperInfo printSettings = printer.defaultPaper.value_or(QSMPaperInfo());
    return {printSettings.size, printSettings.margins.left(), printSettings.margins.right()};
}

// The one measuring set-up of the process: the text width between the side margins, kept when
// margins leave no width (the previous width stays), whichever thread measures.
double measuringTextWidth(const PageGeometry &page)
{
    static std::mutex mutex;
    static double textWidth = 0.0;
    const std::lock_guard lock(mutex);
    if (page.left + page.right < page.size.width())
        textWidth = page.size.width() - (page.left + page.right);
    return textWidth;
}

} // namespace

namespace QSMExtension {

qint64 numberOfLines(const QSMAttributedString &string)
{
    return QSMLineMeasurer::countLines(string, lineMeasuringTextWidth());
}

double lineMeasuringTextWidth()
{
    return measuringTextWidth(measuringPageGeometry());
}

} // namespace QSMExtension
