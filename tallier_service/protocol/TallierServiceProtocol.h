#pragma once

#include "QSMTallierStats.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QList>
#include <QVariant>
#include <QtGlobal>
#include <optional>

// The contract between the statistics panels and the counting service on the D-Bus session bus.
// Every method takes a document and replies with the eight figures of QSMTallierStats, in its
// order, as eight unsigned 64-bit integers. The "Data" methods (and countWordsForDocX) carry the
// document's bytes in the message; the "File" methods a sealed memory file holding them, so that a
// large document does not pass through the bus (whose daemon passes every message in turn, and
// would keep small requests waiting behind its bytes).
namespace TallierServiceProtocol {

inline constexpr auto ObjectPath = "/TallierService";
inline constexpr auto Interface = "Inkhollow.TallierServiceProtocol";
inline constexpr auto CountWordsForAttributedStringRTFDData = "countWordsForAttributedStringRTFDData";
inline constexpr auto CountWordsForDocX = "countWordsForDocX";
inline constexpr auto CountWordsForAttributedStringRTFDFile = "countWordsForAttributedStringRTFDFile";
inline constexpr auto CountWordsForDocXFile = "countWordsForDocXFile";

// Error replies of the service.
inline constexpr auto UnreadableDataError = "Inkhollow.TallierService.Error.UnreadableData";
inline constexpr auto DataTooLargeError = "Inkhollow.TallierService.Error.DataTooLarge";
// A "File" method was given something other than a sealed memory file.
inline constexpr auto UnusableFileError = "Inkhollow.TallierService.Error.UnusableFile";
// The service holds as many bytes of other requests as it takes at once: ask again a little later.
inline constexpr auto BusyError = "Inkhollow.TallierService.Error.Busy";
// The caller left the bus before its request was counted.
inline constexpr auto CancelledError = "Inkhollow.TallierService.Error.Cancelled";

// The largest document either side accepts: the longest byte array a D-Bus message can carry
// (libdbus aborts the sending program on a longer one).
inline constexpr qint64 MaximumDataSize = 64LL * 1024 * 1024;

// Documents up to this size are small requests: the service counts them whole, on workers of
// their own, and clients send their bytes in the message. Larger ones go as a file when the
// connection can pass file descriptors.
inline constexpr qint64 SmallRequestSize = 64 * 1024;

// The program that provides the service; clients start it from their own directory when the bus
// cannot activate it.
inline constexpr auto ProgramName = "quillsum-tallier-service";

// The eight figures as the arguments of a reply (eight unsigned 64-bit integers, in the order of
// QSMTallierStats), and back; nothing when the arguments are not eight such figures.
QList<QVariant> argumentsFromStats(const QSMTallierStats &stats);
std::optional<QSMTallierStats> statsFromArguments(const QList<QVariant> &arguments);

enum class DocumentKind
{
    RTF,
    DocX,
};

// How a request carries its document.
enum class Carrier
{
    Bytes,
    File,
};

// A memory file holding the bytes, sealed against writing, shrinking, growing and further seals;
// nothing, with the reason, when the system cannot make one.
std::optional<QDBusUnixFileDescriptor> sealedFileOf(const QByteArray &data, QString *error);

// The call that counts the document on `service`. With Carrier::File the document goes as a sealed
// memory file when it is larger than SmallRequestSize and `bus` can pass file descriptors (and the
// file can be made); otherwise its bytes are in the message.
QDBusMessage countRequest(const QString &service, DocumentKind kind, const QByteArray &data,
                          const QDBusConnection &bus, Carrier carrier = Carrier::File);
// Whether the call made by countRequest() carries a file.
bool carriesFile(const QDBusMessage &request);

} // namespace TallierServiceProtocol
