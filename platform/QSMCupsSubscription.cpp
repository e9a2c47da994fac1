#include "QSMCupsSubscription.h"

#include "QSMCupsModule.h"

#include <QPointer>
#include <QThreadPool>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// A short lease, renewed at half its length: a program that ends without cancelling leaves no
// lasting subscription behind.
constexpr int kLeaseSeconds = 3600;
constexpr auto kRenewalInterval = 30min;

// Subscriptions are asked for again and again by threads of the pool: the module stays.
const QSMCupsClient *cups()
{
    return QSMCupsModule::kept().client();
}

} // namespace

QSMCupsSubscription::QSMCupsSubscription(int id, QObject *parent) : QObject(parent), m_id(id)
{
    m_renewal.setInterval(kRenewalInterval);
    connect(&m_renewal, &QTimer::timeout, this, &QSMCupsSubscription::renew);
    m_renewal.start();
}

QSMCupsSubscription::~QSMCupsSubscription()
{
    if (m_id > 0 && cups())
        cups()->cancel(m_id);
}

int QSMCupsSubscription::subscribe()
{
    return cups() ? cups()->subscribe(kLeaseSeconds) : 0;
}

// Off the object's thread: a slow scheduler must not hold up a window.
void QSMCupsSubscription::renew()
{
    QThreadPool::globalInstance()->start([self = QPointer<QSMCupsSubscription>(this), id = m_id] {
        if ((cups() && cups()->renew(id, kLeaseSeconds)) || !self)
            return;
        QMetaObject::invokeMethod(
            self,
            [self] {
                self->m_renewal.stop();
                self->m_id = 0;
                emit self->lapsed();
            },
            Qt::QueuedConnection);
    });
}
