/*
 * Picture button whose shown picture moves between a normal, a hover and an inactive picture, all
 * kept in a private record. Pointer enter and leave events and application state changes drive
 * setToHoverState(), setToNormalState() and the inactive picture. Hover and normal switches go
 * through showImage(), which posts on the default notification centre only when the shown picture
 * really changes; that is what lets the title bar mirror one button onto its siblings without
 * looping. The always-inactive flag overrides both switches.
 */
#include "KPTitleBarKit/KPHoverButton.h"

#include "KPTitleBarKit/KPHoverButtonNotificationCenter.h"

#include <QGuiApplication>
#include <QPainter>

class KPHoverButtonPrivate
{
public:
    QPixmap hoverImage;
    QPixmap normalImage;
    QPixmap applicationNotActiveImage;
    QPixmap image;
    QPixmap alternateImage;
    bool isAlwaysInactive = false;
};

namespace {
// A null picture never matches, not even another null one, so switching to a null picture always
// sets it and posts.
bool sameImage(const QPixmap &a, const QPixmap &b)
{
    return !a.isNull() && a.cacheKey() == b.cacheKey();
}
} // namespace

// Chains through the frame constructor to the parent constructor, so d exists and postInit() has
// run before the pictures are stored. The shown picture stays empty.
KPHoverButton::KPHoverButton(const QPixmap &normalImage, const QPixmap &hoverImage,
                             const QPixmap &appNotActiveImage, const QRect &frame, QWidget *parent)
    : KPHoverButton(frame, parent)
{
    d->normalImage = normalImage;
    d->hoverImage = hoverImage;
    d->applicationNotActiveImage = appNotActiveImage;
}

KPHoverButton::KPHoverButton(const QRect &frame, QWidget *parent) : KPHoverButton(parent)
{
    setGeometry(frame);
}

KPHoverButton::KPHoverButton(QWidget *parent)
    : QAbstractButton(parent), d(std::make_unique<KPHoverButtonPrivate>())
{
    postInit();
}

KPHoverButton::~KPHoverButton() = default;

void KPHoverButton::postInit()
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    // Without a QGuiApplication instance, no application state changes are heard.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    // Becoming active runs both handlers; the second finds the normal picture
                    // already shown and posts nothing. Any other state, such as inactive, hidden
                    // or suspended, shows the inactive picture.
                    if (state == Qt::ApplicationActive) {
                        applicationWillBecomeActiveNotification();
                        applicationDidBecomeActiveNotification();
                    } else {
                        applicationDidResignActiveNotification();
                    }
                });
    }
}

QPixmap KPHoverButton::hoverImage() const
{
    return d->hoverImage;
}
void KPHoverButton::setHoverImage(const QPixmap &image)
{
    d->hoverImage = image;
}
QPixmap KPHoverButton::normalImage() const
{
    return d->normalImage;
}
void KPHoverButton::setNormalImage(const QPixmap &image)
{
    d->normalImage = image;
}
QPixmap KPHoverButton::applicationNotActiveImage() const
{
    return d->applicationNotActiveImage;
}
void KPHoverButton::setApplicationNotActiveImage(const QPixmap &image)
{
    d->applicationNotActiveImage = image;
}
bool KPHoverButton::isAlwaysInactive() const
{
    return d->isAlwaysInactive;
}

// Clearing the flag leaves the shown picture as it is until the next state change.
void KPHoverButton::setIsAlwaysInactive(bool alwaysInactive)
{
    d->isAlwaysInactive = alwaysInactive;
    if (alwaysInactive)
        setToDeactiveState();
}

QPixmap KPHoverButton::image() const
{
    return d->image;
}

void KPHoverButton::setImage(const QPixmap &image)
{
    d->image = image;
    update();
}

QPixmap KPHoverButton::alternateImage() const
{
    return d->alternateImage;
}

void KPHoverButton::setAlternateImage(const QPixmap &image)
{
    d->alternateImage = image;
    update();
}

void KPHoverButton::awakeFromNib() {}

void KPHoverButton::showImage(const QPixmap &image, const QString &notification)
{
    // An always-inactive button shows its inactive picture and posts nothing, so the bar never
    // mirrors it.
    if (d->isAlwaysInactive) {
        setToDeactiveState();
        return;
    }
    // Posting only on a change is what ends the exchange between the bar's buttons.
    if (sameImage(image, d->image))
        return;
    setImage(image);
    KPHoverButtonNotificationCenter::defaultCenter()->postNotification(notification, this);
}

void KPHoverButton::setToHoverState()
{
    showImage(d->hoverImage, KPHoverButtonStateChangedToHoverNotification);
}

void KPHoverButton::setToNormalState()
{
    showImage(d->normalImage, KPHoverButtonStateChangeToNormalNotification);
}

void KPHoverButton::setToDeactiveState()
{
    setImage(d->applicationNotActiveImage);
}

// With no hover picture, entering does nothing and the current picture stays.
void KPHoverButton::mouseEntered()
{
    if (!d->hoverImage.isNull() && !d->isAlwaysInactive)
        setToHoverState();
}

void KPHoverButton::mouseExited()
{
    if (!d->normalImage.isNull() && !d->isAlwaysInactive)
        setToNormalState();
}

// Runs for always-inactive buttons too and posts nothing; each button hears the application change
// on its own.
void KPHoverButton::applicationDidResignActiveNotification()
{
    if (!d->applicationNotActiveImage.isNull())
        setImage(d->applicationNotActiveImage);
}

void KPHoverButton::applicationWillBecomeActiveNotification()
{
    if (!d->isAlwaysInactive)
        setToNormalState();
}

void KPHoverButton::applicationDidBecomeActiveNotification()
{
    if (!d->isAlwaysInactive)
        setToNormalState();
}

// Qt reports the pointer entering and leaving a widget in active and inactive windows alike.
void KPHoverButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    mouseEntered();
}

void KPHoverButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    mouseExited();
}

QSize KPHoverButton::sizeHint() const
{
    return QSize(16, 16);
}

void KPHoverButton::paintEvent(QPaintEvent *)
{
    // While pressed, the alternate picture is shown if one is set. The picture is stretched over
    // the whole widget, whatever its size.
    const QPixmap &shown = isDown() && !d->alternateImage.isNull() ? d->alternateImage : d->image;
    if (shown.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), shown);
}
