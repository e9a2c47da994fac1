#include "QSMAttributedStringExtension.h"

#include "PageSizeForMeasuringPreviewViewController.h"
#include "QSMEngineLog.h"
#include "QSMLineMeasurer.h"
#include "QSMPaper.h"
#include "QSMPrintSystem.h"
#include "QSMUserDefaultsController.h"
#include "QSMViewExtension.h"

#include <QApplication>
#include <QThread>

namespace {

struct PageGeometry
{
    QSizeF size;
    double left = 0.0;
    double right = 0.0;
};

PageGeometry measuringPageGeometry()
{
    if (const auto paper = QSMExtension::currentPaperObject()) {
        return {paper->paperSize(),
                QSMExtension::inchToScreenNumber(
                    nullptr, QSMUserDefaultsController::leftMarginForPaperSizeLineMeasuring()),
                QSMExtension::inchToScreenNumber(
                    nullptr, QSMUserDefaultsController::rightMarginForPaperSizeLineMeasuring())};
    }
    qCWarning(qsmEngineLog, "Error getting page from preferences. defaulting to NSPrintInfo values.");
    const QSMPaperInfo printSettings = QSMPrintSystem::defaultPaper().value_or(QSMPaperInfo());
    return {printSettings.size, printSettings.margins.left(), printSettings.margins.right()};
}

// The measuring set-up of a widget program: a page surface in a borderless window that is never
// shown, made at the first measurement and kept for the life of the program.
class MeasuringSurface
{
public:
    MeasuringSurface()
    {
        m_window.setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
        m_window.resize(0, 0);
        m_controller.view()->setParent(&m_window);
    }

    qint64 numberOfLines(const QSMAttributedString &string, const PageGeometry &page, QSMCountingCache *cache)
    {
        const QRect frame(QPoint(0, 0), page.size.toSize());
        if (m_window.size() != frame.size())
            m_window.setGeometry(frame);
        m_controller.view()->setGeometry(frame);
        m_controller.setPreviewContentFrameSize(page.size, page.left, page.right);
        QSMPageTextView *textView = m_controller.previewTextView();
        textView->setAttributedString(string);
        return textView->numberOfLines(cache);
    }

private:
    QWidget m_window;
    PageSizeForMeasuringPreviewViewController m_controller;
};

// Without widgets (command-line and service threads) only the text width is kept, with the same
// rule: insets that leave no width keep the previous one.
qint64 measureWithoutWidgets(const QSMAttributedString &string, const PageGeometry &page,
                             QSMCountingCache *cache)
{
    thread_local double textWidth = 0.0;
    if (page.left + page.right < page.size.width())
        textWidth = page.size.width() - (page.left + page.right);
    return QSMLineMeasurer::countLines(string, textWidth, cache);
}

bool onWidgetMainThread()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

namespace QSMExtension {

qint64 numberOfLines(const QSMAttributedString &string, QSMCountingCache *cache)
{
    const PageGeometry page = measuringPageGeometry();
    if (onWidgetMainThread()) {
        static MeasuringSurface *surface = new MeasuringSurface();
        return surface->numberOfLines(string, page, cache);
    }
    return measureWithoutWidgets(string, page, cache);
}

} // namespace QSMExtension
