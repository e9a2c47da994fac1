#pragma once

#include "QSMTallierStats.h"

#include <QList>
#include <QVariant>
#include <QtGlobal>
#include <optional>

// The contract between the statistics panels and the counting service on the D-Bus session bus.
// Both methods take the document's bytes and reply with the eight figures of QSMTallierStats, in
// its order, as eight unsigned 64-bit integers.
namespace TallierServiceProtocol {

inline constexpr auto ObjectPath = "/TallierService";
inline constexpr auto Interface = "Inkhollow.TallierServiceProtocol";
inline constexpr auto CountWordsForAttributedStringRTFDData = "countWordsForAttributedStringRTFDData";
inline constexpr auto CountWordsForDocX = "countWordsForDocX";

// Error replies of the service.
inline constexpr auto UnreadableDataError = "Inkhollow.TallierService.Error.UnreadableData";
inline constexpr auto DataTooLargeError = "Inkhollow.TallierService.Error.DataTooLarge";
// The service holds as many bytes of other requests as it takes at once: ask again a little later.
inline constexpr auto BusyError = "Inkhollow.TallierService.Error.Busy";
// The caller left the bus before its request was counted.
inline constexpr auto CancelledError = "Inkhollow.TallierService.Error.Cancelled";

// The largest document either side accepts: the longest byte array a D-Bus message can carry
// (libdbus aborts the sending program on a longer one).
inline constexpr qint64 MaximumDataSize = 64LL * 1024 * 1024;

// The program that provides the service; clients start it from their own directory when the bus
// cannot activate it.
inline constexpr auto ProgramName = "quillsum-tallier-service";

// The eight figures as the arguments of a reply (eight unsigned 64-bit integers, in the order of
// QSMTallierStats), and back; nothing when the arguments are not eight such figures.
QList<QVariant> argumentsFromStats(const QSMTallierStats &stats);
std::optional<QSMTallierStats> statsFromArguments(const QList<QVariant> &arguments);

} // namespace TallierServiceProtocol
