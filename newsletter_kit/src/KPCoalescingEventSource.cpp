/*
 * Queues at most one call of the handler; the flag clears just before the handler runs, so a
 * signal sent from inside the handler schedules one more call.
 */
#include "KPCoalescingEventSource.h"

KPCoalescingEventSource::KPCoalescingEventSource(std::function<void()> handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler))
{
}

void KPCoalescingEventSource::signal()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pending = false;
            m_handler();
        },
        Qt::QueuedConnection);
}
