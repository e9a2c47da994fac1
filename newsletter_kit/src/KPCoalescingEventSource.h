#pragma once

#include <QObject>

#include <functional>

// Runs its handler once on the next turn of the event loop however often it was signalled before:
// several signals, one run.
class KPCoalescingEventSource : public QObject
{
public:
    explicit KPCoalescingEventSource(std::function<void()> handler, QObject *parent = nullptr);

    void signal();

private:
    std::function<void()> m_handler;
    bool m_pending = false;
};
