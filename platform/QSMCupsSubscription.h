#pragma once

#include <QObject>
#include <QTimer>

// A subscription of the CUPS scheduler's D-Bus notifier to printer and server events, so that the
// scheduler announces them on the system bus. Its lease is renewed in the background while the
// object lives, and it is cancelled when the object goes.
class QSMCupsSubscription : public QObject
{
    Q_OBJECT
public:
    // Asks the scheduler for a subscription and gives its id; none when there is no scheduler or it
    // cannot send D-Bus notices. Blocks: call it off the main thread.
    static int subscribe();

    // Owns the subscription with this id.
    explicit QSMCupsSubscription(int id, QObject *parent = nullptr);
    ~QSMCupsSubscription() override;

signals:
    // The lease could not be renewed: notices may no longer come.
    void lapsed();

private:
    void renew();

    int m_id = 0;
    QTimer m_renewal;
};
