/*
 * Builds a frameless statistics window for one text, starts counting it asynchronously, and then
 * either fades the figures in or puts a failure message in the title. Layout runs in two steps.
 * When the tallier view controller relayouts its labels, the window is resized to fit them. Each
 * resize of the window then places the statistics view, indicator, close button, title and line
 * through the bottom-up layout rules. The window's close event is passed on to the delegate.
 */
#include "QSMServiceProviderShowStatsWindowController.h"

#include "QSMServiceProviderMainWindow.h"
#include "QSMServiceProviderShowStatsWindowControllerDelegate.h"
#include "QSMServiceProviderStatsWindowLayout.h"
#include "QSMWindowExtension.h"
#include "TallierViewController.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QPropertyAnimation>
#include <QScreen>
#include <QToolButton>

Q_LOGGING_CATEGORY(qsmServiceProviderLog, "com.QSM.serviceProvider")

namespace {

constexpr auto ProductName = "Quillsum";
constexpr int InitialWindowWidth = 220;
constexpr int IndicatorSize = 16;
constexpr int CloseButtonSize = 22;
constexpr int TitleHeight = 18;
// The labels' short style with a bullet.
constexpr qint64 BulletedLabelStyle = 1;
// Any value but 0 stacks the labels in the middle of the statistics view.
constexpr qint64 StackedLabels = 1;

// Null when the view has no effect or has one of another type; countDidFinish then skips the fade.
QGraphicsOpacityEffect *opacityEffect(QWidget *view)
{
    return qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
}

} // namespace

QSMServiceProviderShowStatsWindowController::QSMServiceProviderShowStatsWindowController(
    const QSMAttributedString &attributedStringToCount, QObject *parent)
    : QSMWindowController(new QSMServiceProviderMainWindow(), parent),
      m_attributedStringToCount(attributedStringToCount)
{
    // The window widget itself serves as the content view; every control below is its child, and
    // the statistics view is moved into it.
    QWidget *contentView = window();
    contentView->setWindowTitle(QString::fromLatin1(ProductName));
    contentView->setAccessibleName(QStringLiteral("Statistics of the selected text"));

    m_tallierViewController =
        new TallierViewController(TallierViewController::providerTallierServiceName(), this);
    m_tallierViewController->setLabelPositionPolicy(StackedLabels);
    QWidget *statisticsView = m_tallierViewController->view();
    statisticsView->setParent(contentView);
    statisticsView->setAccessibleName(QStringLiteral("Figures"));

    m_activityIndicator = new QSMActivityIndicator(contentView);
    m_activityIndicator->resize(IndicatorSize, IndicatorSize);
    m_activityIndicator->setAccessibleName(QStringLiteral("Counting"));

    m_titleLabel = new QLabel(contentView);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_titleLabel->font();
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    m_titleLabel->resize(InitialWindowWidth, TitleHeight);

    m_closeButton = new QToolButton(contentView);
    m_closeButton->setText(QStringLiteral("\u00d7"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->resize(CloseButtonSize, CloseButtonSize);
    m_closeButton->setAccessibleName(QStringLiteral("Close"));
    m_closeButton->setToolTip(QStringLiteral("Close"));
    connect(m_closeButton, &QToolButton::clicked, this,
            &QSMServiceProviderShowStatsWindowController::closeButtonAction);

    m_lineSeparator = new QFrame(contentView);
    m_lineSeparator->setFrameShape(QFrame::HLine);
    m_lineSeparator->setFrameShadow(QFrame::Sunken);
    m_lineSeparator->resize(InitialWindowWidth, 1);
    m_lineSeparator->setAccessibleName(QStringLiteral("Separator"));

    // Starting size: the initial width, and the statistics view's current height plus the title
    // height; relayouts of the labels resize it to fit them later.
    contentView->resize(InitialWindowWidth, statisticsView->height() + TitleHeight);
    // Called last, once every control exists, since it sets up the labels and starts the count.
    windowDidLoad();
}

QSMServiceProviderShowStatsWindowController::~QSMServiceProviderShowStatsWindowController()
{
    // The event filter and the layout delegate are taken back so that neither the window nor the
    // tallier view controller calls into this controller once it is gone; the guarded pointers
    // skip objects already destroyed.
    if (window())
        window()->removeEventFilter(this);
    if (m_tallierViewController)
        m_tallierViewController->setLayoutDelegate(nullptr);
}

void QSMServiceProviderShowStatsWindowController::windowDidLoad()
{
    // The controller already filters the window's events; resizes reach
    // windowContentViewFrameDidChange from there.
    m_tallierViewController->setLayoutDelegate(this);
    m_titleLabel->setText(QString::fromLatin1(ProductName));
    m_titleLabel->setAccessibleName(m_titleLabel->text());
    m_tallierViewController->tallier().setFormattedStringStyle(BulletedLabelStyle);

    m_activityIndicator->startAnimation();
    // The figures start fully transparent under an opacity effect owned by the view and stay that
    // way until countDidFinish fades them in; countDidFail leaves the opacity at 0.
    auto *effect = new QGraphicsOpacityEffect(m_tallierViewController->view());
    effect->setOpacity(0.0);
    m_tallierViewController->view()->setGraphicsEffect(effect);

    // Labels sized to the figures of no text, so that the window has its size before the count.
    m_tallierViewController->updateLabels();
    m_tallierViewController->repositionLabels();

    // Connected before the count is started, so a failure signalled during the start call still
    // reaches countDidFail.
    connect(m_tallierViewController, &TallierViewController::asyncCountOperationFailed, this,
            &QSMServiceProviderShowStatsWindowController::countDidFail);
    // The completion may run after this controller has been deleted; the guarded pointer makes it
    // do nothing then.
    const QPointer<QSMServiceProviderShowStatsWindowController> weakSelf(this);
    m_tallierViewController->asyncUpdateStatsWithAttributedString(m_attributedStringToCount, [weakSelf] {
        if (weakSelf)
            weakSelf->countDidFinish();
    });
}

void QSMServiceProviderShowStatsWindowController::countDidFinish()
{
    m_activityIndicator->stopAnimation();
    QGraphicsOpacityEffect *effect = opacityEffect(m_tallierViewController->view());
    if (!effect)
        return;
    // The animation belongs to the effect and deletes itself when stopped; having no start value,
    // it runs from the current opacity, 0 after windowDidLoad, to 1 over FadeInMilliseconds.
    auto *fadeIn = new QPropertyAnimation(effect, "opacity", effect);
    fadeIn->setDuration(FadeInMilliseconds);
    fadeIn->setEndValue(1.0);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
}

void QSMServiceProviderShowStatsWindowController::countDidFail(const QString &message)
{
    qCCritical(qsmServiceProviderLog, "The selected text could not be counted: %s", qUtf8Printable(message));
    m_activityIndicator->stopAnimation();
    // A service that stayed busy is worth saying as it is: trying again later will do.
    m_titleLabel->setText(message == QLatin1String(QSMTallierServiceConnection::StillBusyMessage)
                              ? message
                              : QStringLiteral("Quillsum could not count the text."));
    m_titleLabel->setAccessibleName(m_titleLabel->text());
    // The tooltip keeps the full message even when the title shows the generic text.
    m_titleLabel->setToolTip(message);
}

void QSMServiceProviderShowStatsWindowController::showWindow()
{
    QWidget *shown = window();
    // With no primary screen the window is shown where it already is. Example: a 220x150 frame on
    // an available area from 0,0 to 1920x1080 gets its centre at 959,539 and its top-left at
    // 850,465.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = shown->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        shown->move(frame.topLeft());
    }
    // Shown, raised and activated in this order so that it comes to the front as the active
    // window.
    shown->show();
    shown->raise();
    shown->activateWindow();
}

void QSMServiceProviderShowStatsWindowController::closeButtonAction()
{
    // The close event tells the delegate.
    window()->close();
}

void QSMServiceProviderShowStatsWindowController::tallierViewControllerDidRelayoutLabels()
{
    // The statistics view's height is adjusted first, because the fitted window height is derived
    // from it.
    m_tallierViewController->adjustViewHeightToFitVisibleLabels();
    QList<QSMServiceProviderStatsWindowLayout::Label> labels;
    // Hidden labels are passed along with their flag; only shown ones can widen the window.
    for (const QLabel *label : m_tallierViewController->allTextfieldsForLayout())
        labels.append({double(label->width()), label->isHidden()});
    const QSizeF size = QSMServiceProviderStatsWindowLayout::fittedWindowSize(
        window()->width(), labels, m_tallierViewController->view()->height());
    QSMExtension::setFrameSize(window(), size, true);
    // A hidden window gets its resize event only when shown; lay it out now.
    windowContentViewFrameDidChange();
}

void QSMServiceProviderShowStatsWindowController::windowContentViewFrameDidChange()
{
    QWidget *contentView = window();
    QWidget *statisticsView = m_tallierViewController->view();
    // The statistics view spans the window, so that its labels centre in it.
    statisticsView->resize(contentView->width(), statisticsView->height());

    namespace Layout = QSMServiceProviderStatsWindowLayout;
    // The content view is the window, so its width serves as both the window width and the content
    // view width; the frames come back bottom-up and are turned into widget geometry against the
    // window's height.
    const Layout::Frames frames = Layout::framesForSizes({
        .window = contentView->size(),
        .contentViewWidth = double(contentView->width()),
        .statisticsView = statisticsView->size(),
        .activityIndicator = m_activityIndicator->size(),
        .closeButton = m_closeButton->size(),
        .titleLabel = m_titleLabel->size(),
        .lineHeight = double(m_lineSeparator->height()),
    });
    const double height = contentView->height();
    Layout::setFrame(statisticsView, frames.statisticsView, height);
    Layout::setFrame(m_activityIndicator, frames.activityIndicator, height);
    Layout::setFrame(m_closeButton, frames.closeButton, height);
    Layout::setFrame(m_titleLabel, frames.titleLabel, height);
    Layout::setFrame(m_lineSeparator, frames.lineSeparator, height);
}

bool QSMServiceProviderShowStatsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window()) {
        // Every resize of the window, including the first one when it is shown, lays the controls
        // out again.
        if (event->type() == QEvent::Resize)
            windowContentViewFrameDidChange();
        else if (event->type() == QEvent::Close && m_delegate) {
            // Told once: the delegate drops the controller.
            auto *delegate = m_delegate;
            // Cleared before the call, so a further close event during or after the delegate's
            // handling reaches no delegate.
            m_delegate = nullptr;
            delegate->serviceProviderShowStatsWindowControllerDidClose(this);
        }
    }
    // Events are never consumed here; the base controller still sees every one.
    return QSMWindowController::eventFilter(watched, event);
}
