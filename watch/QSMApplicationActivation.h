#pragma once

#include <QObject>

// Whether this program is the active application, and the notices when that changes. It follows
// the windowing system's application state; setActive() moves it as the desktop would (tests use
// it, as the offscreen platform never makes a program inactive).
class QSMApplicationActivation : public QObject
{
    Q_OBJECT
public:
    // The process's instance, on the main thread; made at the first call.
    static QSMApplicationActivation *instance();

    bool isActive() const { return m_active; }
    void setActive(bool active);

Q_SIGNALS:
    void applicationWillResignActive();
    void applicationDidBecomeActive();

private:
    QSMApplicationActivation();
    bool m_active = false;
};
