/*
 * Implements the CUPS client with libcups. Paper lookups read the default destination's media
 * database and convert each size to points. Subscriptions with a D-Bus recipient are created,
 * renewed and cancelled by IPP requests to the local scheduler. The exported C function hands the
 * module's loader one static client.
 */
#include "QSMLibCupsClient.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <QLoggingCategory>

#include <array>
#include <memory>

Q_LOGGING_CATEGORY(qsmCupsLog, "com.QSM.platform.printing")

namespace {

// CUPS sizes are in hundredths of a millimetre, and an inch is 2540 of them: A4's width of 21000
// becomes 21000 * 72 / 2540 = 595.3 points.
constexpr double kPointsPerHundredthMillimetre = 72.0 / 2540.0;

QSMPaperInfo paperFromCupsSize(const cups_size_t &size)
{
    QSMPaperInfo paper;
    paper.id = QString::fromUtf8(size.media);
    const pwg_media_t *pwg = pwgMediaForPWG(size.media);
    // The PPD name comes from the PWG media table when it knows the media and has one; otherwise
    // the PWG id itself is used.
    paper.ppdName = (pwg && pwg->ppd) ? QString::fromUtf8(pwg->ppd) : paper.id;
    paper.isCustom = paper.id.startsWith(QLatin1String("custom_"));
    paper.size =
        QSizeF(size.width * kPointsPerHundredthMillimetre, size.length * kPointsPerHundredthMillimetre);
    paper.margins =
        QMarginsF(size.left * kPointsPerHundredthMillimetre, size.top * kPointsPerHundredthMillimetre,
                  size.right * kPointsPerHundredthMillimetre, size.bottom * kPointsPerHundredthMillimetre);
    return paper;
}

struct DestFree
{
    // cupsGetNamedDest returns a single destination, so it is freed as a list of one.
    void operator()(cups_dest_t *dest) const { cupsFreeDests(1, dest); }
};
struct DestInfoFree
{
    void operator()(cups_dinfo_t *info) const { cupsFreeDestInfo(info); }
};

// The default destination with its media information, or nothing when CUPS has no printer.
struct DefaultDestination
{
    std::unique_ptr<cups_dest_t, DestFree> dest;
    std::unique_ptr<cups_dinfo_t, DestInfoFree> info;

    // Both steps must succeed; when the info fails, the destination already held is freed as d
    // goes out of scope.
    static std::optional<DefaultDestination> open()
    {
        DefaultDestination d;
        // A null name and a null instance ask for the default destination.
        d.dest.reset(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
        if (!d.dest)
            return std::nullopt;
        d.info.reset(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d.dest.get()));
        if (!d.info)
            return std::nullopt;
        return d;
    }
};

// Subscription operations go to the scheduler itself rather than to one printer.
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
    // IPP statuses up to successful-ok-conflicting count as success; anything above them is logged
    // and gives nothing.
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        qCDebug(qsmCupsLog) << "CUPS request failed:" << cupsLastErrorString();
        return nullptr;
    }
    return response;
}

} // namespace

// The strings handed out are allocated, none is a literal of this module: they outlive it.
QSMPrinterPapers QSMLibCupsClient::printerPapers() const
{
    QSMPrinterPapers result;
    const auto destination = DefaultDestination::open();
    if (!destination)
        return result;
    const int count =
        cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, destination->dest.get(), destination->info.get(), 0);
    // Indices run from 0 to count - 1, and an index whose lookup fails is skipped rather than
    // ending the list.
    for (int i = 0; i < count; ++i) {
        cups_size_t size;
        if (cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, destination->dest.get(), destination->info.get(), i, 0,
                                    &size))
            result.papers.append(paperFromCupsSize(size));
    }
    cups_size_t size;
    if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, destination->dest.get(), destination->info.get(), 0,
                                &size))
        result.defaultPaper = paperFromCupsSize(size);
    return result;
}

int QSMLibCupsClient::subscribe(int leaseSeconds) const
{
    // Printer and server events only, the same kinds that QSMPrinterChangeNotices treats as
    // changes.
    static constexpr std::array kEvents = {
        "printer-added",         "printer-deleted",       "printer-modified", "printer-config-changed",
        "printer-media-changed", "printer-state-changed", "server-started",   "server-restarted"};
    ipp_t *request = newRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS);
    ippAddStrings(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events", int(kEvents.size()),
                  nullptr, kEvents.data());
    // The dbus scheme has the scheduler send these events as D-Bus signals.
    ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_URI, "notify-recipient-uri", nullptr, "dbus://");
    ippAddInteger(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", leaseSeconds);
    const Ipp response = send(request);
    if (!response)
        return 0;
    ipp_attribute_t *id = ippFindAttribute(response.get(), "notify-subscription-id", IPP_TAG_INTEGER);
    // The value is 0 when there is no response or no subscription id in it.
    return id ? ippGetInteger(id, 0) : 0;
}

bool QSMLibCupsClient::renew(int id, int leaseSeconds) const
{
    ipp_t *request = newRequest(IPP_OP_RENEW_SUBSCRIPTION);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-lease-duration", leaseSeconds);
    return send(request) != nullptr;
}

void QSMLibCupsClient::cancel(int id) const
{
    ipp_t *request = newRequest(IPP_OP_CANCEL_SUBSCRIPTION);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id);
    // The outcome is not checked; send only logs a failure.
    send(request);
}

// C linkage keeps the name unmangled so the loader can resolve it, and the static client lives as
// long as the module stays loaded.
extern "C" Q_DECL_EXPORT const QSMCupsClient *qsmCupsClient()
{
    static const QSMLibCupsClient client;
    return &client;
}
