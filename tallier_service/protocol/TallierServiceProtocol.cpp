/*
 * Converts count results to and from D-Bus reply arguments and builds the request that sends a
 * document to the counting service. argumentsFromStats and statsFromArguments are inverses over
 * the eight figures, kept in struct order, and statsFromArguments rejects any list that is not
 * exactly eight qulonglong values. countRequest chooses between a method that carries a file and
 * one that carries bytes; for the file it calls sealedFileOf, and if that fails it falls back to
 * bytes with a warning. carriesFile tells afterwards, from the member name, which of the two a
 * built request uses.
 */
#include "TallierServiceProtocol.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace TallierServiceProtocol {

QList<QVariant> argumentsFromStats(const QSMTallierStats &stats)
{
    QList<QVariant> arguments;
    // Eight slots, one per figure, so the appends never reallocate.
    arguments.reserve(8);
    // Each figure is wrapped explicitly as qulonglong so that the reply carries unsigned 64-bit
    // integers, the exact type statsFromArguments checks for.
    for (const quint64 figure :
         {stats.numberOfWords, stats.numberOfCharacters, stats.numberOfCharactersIncludingWhitespace,
          stats.numberOfSentences, stats.numberOfLines, stats.numberOfHardLineBreaks,
          stats.numberOfParagraphs, stats.numberOfIndentedParagraphs})
        arguments.append(QVariant::fromValue<qulonglong>(figure));
    return arguments;
}

std::optional<QSMTallierStats> statsFromArguments(const QList<QVariant> &arguments)
{
    // A reply with fewer or more than eight values is refused whole rather than read in part.
    if (arguments.size() != 8)
        return std::nullopt;
    std::array<quint64, 8> figures{};
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        // The type must match exactly: a value that toULongLong could still convert, such as a
        // signed or 32-bit integer, makes the whole reply unreadable.
        if (arguments.at(index).metaType() != QMetaType::fromType<qulonglong>())
            return std::nullopt;
        figures[size_t(index)] = arguments.at(index).toULongLong();
    }
    // Positional initialisation restores the figures in the order argumentsFromStats wrote them.
    return QSMTallierStats{figures[0], figures[1], figures[2], figures[3],
                           figures[4], figures[5], figures[6], figures[7]};
}

std::optional<QDBusUnixFileDescriptor> sealedFileOf(const QByteArray &data, QString *error)
{
    // The message reads errno, so it must be built right after the failing system call; error is
    // written unconditionally, so callers must pass a non-null pointer.
    const auto failed = [error](const char *step) {
        *error = QStringLiteral("Cannot %1 a memory file for the document: %2")
                     .arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    };
    // MFD_ALLOW_SEALING is required for the F_ADD_SEALS step below, and MFD_CLOEXEC keeps the
    // descriptor out of programs this process starts.
    const int descriptor = ::memfd_create("quillsum-document", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (descriptor < 0)
        return failed("make");
    QDBusUnixFileDescriptor file;
    // The object keeps its own copy of the descriptor.
    file.giveFileDescriptor(descriptor);
    const int fd = file.fileDescriptor();
    // write may take only part of what it is given, so the loop resumes from written until every
    // byte is in; an empty array writes nothing and yields an empty sealed file.
    for (qsizetype written = 0; written < data.size();) {
        const ssize_t count = ::write(fd, data.constData() + written, size_t(data.size() - written));
        // A write interrupted by a signal is retried without counting as a failure.
        if (count < 0 && errno == EINTR)
            continue;
        // A zero return is also treated as failure, so the loop cannot spin without making
        // progress.
        if (count <= 0)
            return failed("write");
        written += count;
    }
    // Once sealed, the file's size and bytes cannot change and the seals cannot be removed, so the
    // receiver can read it without fearing changes after it checked.
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return failed("seal");
    return file;
}

QDBusMessage countRequest(const QString &service, DocumentKind kind, const QByteArray &data,
                          const QDBusConnection &bus, Carrier carrier)
{
    // Every request targets the same object path and interface; only the method name varies.
    const auto call = [&](const char *method) {
        return QDBusMessage::createMethodCall(service, QString::fromLatin1(ObjectPath),
                                              QString::fromLatin1(Interface), QString::fromLatin1(method));
    };
    // All three conditions must hold: the file was asked for, the document exceeds
    // SmallRequestSize (65536 bytes still go as bytes, 65537 as a file), and the connection passes
    // descriptors.
    if (carrier == Carrier::File && data.size() > SmallRequestSize &&
        bus.connectionCapabilities().testFlag(QDBusConnection::UnixFileDescriptorPassing)) {
        QString error;
        if (const std::optional<QDBusUnixFileDescriptor> file = sealedFileOf(data, &error)) {
            QDBusMessage message = call(kind == DocumentKind::DocX ? CountWordsForDocXFile
                                                                   : CountWordsForAttributedStringRTFDFile);
            // The descriptor is the only argument of the file methods.
            message << QVariant::fromValue(*file);
            return message;
        }
        // A failure here is not fatal: control falls through to the byte-carrying call below.
        qWarning("Sending the document's bytes instead: %s", qUtf8Printable(error));
    }
    QDBusMessage message =
        call(kind == DocumentKind::DocX ? CountWordsForDocX : CountWordsForAttributedStringRTFDData);
    message << data;
    return message;
}

bool carriesFile(const QDBusMessage &request)
{
    // Only the two file methods count; a request built for bytes gives false.
    return request.member() == QLatin1String(CountWordsForDocXFile) ||
           request.member() == QLatin1String(CountWordsForAttributedStringRTFDFile);
}

} // namespace TallierServiceProtocol
