#include "QSMRequestAdmission.h"

#include "QSMZipArchive.h"

#include <array>
#include <memory>

namespace {

// The bytes the package's parts unpack to, read until more than `limit` have come out (then some
// number over the limit); nothing when the package cannot be opened.
std::optional<qint64> unpackedSize(const QByteArray &package, qint64 limit)
{
    const std::unique_ptr<QSMZipArchive> archive = QSMZipArchive::openData(package, nullptr);
    if (!archive)
        return std::nullopt;
    qint64 unpacked = 0;
    std::array<char, 16 * 1024> buffer;
    const qint64 entries = archive->entryCount();
    for (qint64 index = 0; index < entries && unpacked <= limit; ++index) {
        const std::unique_ptr<QSMZipEntry> entry = archive->openEntry(index, nullptr);
        if (!entry)
            continue;
        qint64 count = 0;
        while (unpacked <= limit && (count = entry->read(buffer.data(), buffer.size())) > 0)
            unpacked += count;
    }
    return unpacked;
}

} // namespace

QSMRequestAdmission::Lane QSMRequestAdmission::laneFor(TallierServiceProtocol::DocumentKind kind,
                                                       const QByteArray &data) const
{
    if (data.size() > m_limits.smallRequestSize)
        return Lane::Large;
    if (kind == TallierServiceProtocol::DocumentKind::RTF)
        return Lane::Small;
    // A package that cannot be opened is refused as soon as it is read.
    const std::optional<qint64> unpacked = unpackedSize(data, m_limits.smallDocXUnpackedSize);
    return unpacked.value_or(0) <= m_limits.smallDocXUnpackedSize ? Lane::Small : Lane::Large;
}

bool QSMRequestAdmission::admit(Lane lane, qint64 size, bool holdsFile)
{
    qint64 &held = lane == Lane::Small ? m_smallBytes : m_largeBytes;
    const qint64 bound = lane == Lane::Small ? m_limits.smallBytesInFlight : m_limits.largeBytesInFlight;
    if ((held > 0 && held + size > bound) || (holdsFile && m_files >= m_limits.filesInFlight))
        return false;
    held += size;
    m_files += holdsFile ? 1 : 0;
    return true;
}

void QSMRequestAdmission::release(Lane lane, qint64 size, bool holdsFile)
{
    (lane == Lane::Small ? m_smallBytes : m_largeBytes) -= size;
    m_files -= holdsFile ? 1 : 0;
}
