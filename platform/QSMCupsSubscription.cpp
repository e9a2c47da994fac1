#include "QSMCupsSubscription.h"

#include <cups/cups.h>

#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>

#include <array>
#include <chrono>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(qsmPrintSystemLog)

namespace {

using namespace std::chrono_literals;

// A short lease, renewed at half its length: a program that ends without cancelling leaves no
// lasting subscription behind.
constexpr int kLeaseSeconds = 3600;
constexpr auto kRenewalInterval = 30min;

constexpr const char *kServerUri = "ipp://localhost/";

struct IppFree
{
    void operator()(ipp_t *ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppFree>;

ipp_t *newRequest(ipp_op_t operation)
{
    ipp_t *request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, kServerUri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

// Sends the request (cupsDoRequest takes it) and gives the response when the scheduler did it.
Ipp send(ipp_t *request)
{
    Ipp response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        qCDebug(qsmPrintSystemLog) << "CUPS request failed:" << cupsLastErrorString();
        return nullptr;
    }
    return response;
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
    if (m_id <= 0)
        return;
    ipp_t *request = newRequest(IPP_OP_CANCEL_SUBSCRIPTION);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", m_id);
    send(request);
}

int QSMCupsSubscription::subscribe()
{
    static constexpr std::array kEvents = {
        "printer-added",         "printer-deleted",       "printer-modified", "printer-config-changed",
        "printer-media-changed", "printer-state-changed", "server-started",   "server-restarted"};
    ipp_t *request = newRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS);
    ippAddStrings(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events", int(kEvents.size()),
                  nullptr, kEvents.data());
    ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_URI, "notify-recipient-uri", nullptr, "dbus://");
    ippAddInteger(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", kLeaseSeconds);
    const Ipp response = send(request);
    if (!response)
        return 0;
    ipp_attribute_t *id = ippFindAttribute(response.get(), "notify-subscription-id", IPP_TAG_INTEGER);
    return id ? ippGetInteger(id, 0) : 0;
}

// Off the object's thread: a slow scheduler must not hold up a window.
void QSMCupsSubscription::renew()
{
    QThreadPool::globalInstance()->start([self = QPointer<QSMCupsSubscription>(this), id = m_id] {
        ipp_t *request = newRequest(IPP_OP_RENEW_SUBSCRIPTION);
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id);
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-lease-duration", kLeaseSeconds);
        if (send(request) || !self)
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
