/*
 * Window helpers: resizing with the lower-left corner kept, at once or animated, and switching the
 * close and minimize buttons through window flags. The resize flips the frame into bottom-up
 * coordinates, keeps its origin with the new size through QSMWindowGeometry and flips it back, so
 * the top edge is what moves.
 */
#include "QSMWindowExtension.h"

#include "QSMBottomUpGeometry.h"
#include "QSMWindowGeometry.h"

#include <QPropertyAnimation>
#include <QWidget>

namespace {

constexpr int kResizeAnimationMilliseconds = 200;

void setWindowHint(QWidget *window, Qt::WindowType hint, bool on)
{
    // Nothing to do when the flag is already as asked; setWindowFlags would hide the window for
    // nothing.
    if (window->windowFlags().testFlag(hint) == on)
        return;
    const bool wasVisible = window->isVisible();
    // Explicit hints, so that Qt does not put back its default set of buttons.
    Qt::WindowFlags flags = window->windowFlags() | Qt::CustomizeWindowHint;
    flags.setFlag(hint, on);
    window->setWindowFlags(flags);
    // setWindowFlags hides the window, so one that was shown is shown again.
    if (wasVisible)
        window->show();
}

} // namespace

namespace QSMExtension {

void setFrameSize(QWidget *window, const QSizeF &size, bool display)
{
    setFrameSize(window, size, display, false);
}

void setFrameSize(QWidget *window, const QSizeF &size, bool display, bool animate)
{
    const QRect current = window->geometry();
    // Any common height serves for the round trip; the window's own bottom edge is used.
    const double height = current.y() + current.height();
    const QRectF bottomUp = QSMBottomUpGeometry::bottomUpFromTopDown(current, height);
    const QRect target = QSMBottomUpGeometry::topDownFromBottomUp(
                             QSMWindowGeometry::frameWithSizeKeepingOrigin(bottomUp, size), height)
                             .toRect();
    if (animate) {
        // Parented to the window, so it goes with it; DeleteWhenStopped frees it once its 200 ms
        // are over.
        auto *animation = new QPropertyAnimation(window, "geometry", window);
        animation->setDuration(kResizeAnimationMilliseconds);
        // With no start value set, the animation runs from the current geometry.
        animation->setEndValue(target);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        window->setGeometry(target);
    }
    if (display)
        window->update();
}

bool qsm_windowClosable(const QWidget *window)
{
    return window->windowFlags().testFlag(Qt::WindowCloseButtonHint);
}

void setQsm_windowClosable(QWidget *window, bool closable)
{
    setWindowHint(window, Qt::WindowCloseButtonHint, closable);
}

bool qsm_windowMiniaturizable(const QWidget *window)
{
    return window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint);
}

void setQsm_windowMiniaturizable(QWidget *window, bool miniaturizable)
{
    setWindowHint(window, Qt::WindowMinimizeButtonHint, miniaturizable);
}

} // namespace QSMExtension
