/*
 * Keeps a single process-wide activation flag. It reads the application state once, then follows
 * applicationStateChanged, and emits a signal only when the flag actually flips.
 */
#include "QSMApplicationActivation.h"

#include <QGuiApplication>

QSMApplicationActivation *QSMApplicationActivation::instance()
{
    static QSMApplicationActivation *activation = new QSMApplicationActivation;
    return activation;
}

QSMApplicationActivation::QSMApplicationActivation()
{
    // Without a QGuiApplication the flag stays false and only setActive() moves it; with one, the
    // application becomes the parent and deletes it.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        setParent(application);
        m_active = QGuiApplication::applicationState() == Qt::ApplicationActive;
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { setActive(state == Qt::ApplicationActive); });
    }
}

void QSMApplicationActivation::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active)
        Q_EMIT applicationDidBecomeActive();
    else
        Q_EMIT applicationWillResignActive();
}
