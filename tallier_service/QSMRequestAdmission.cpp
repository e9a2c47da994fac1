#include "QSMRequestAdmission.h"

#include <array>
#include <memory>
#include <zip.h>

namespace {

// The bytes the package's parts unpack to, read until more than `limit` have come out (then some
// number over the limit); nothing when the package cannot be opened.
std::optional<qint64> unpackedSize(const QByteArray &package, qint64 limit)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source =
        zip_source_buffer_create(package.constData(), zip_uint64_t(package.size()), 0, &error);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return std::nullopt;
    }
    const std::unique_ptr<zip_t, decltype(&zip_discard)> closer(archive, &zip_discard);
    qint64 unpacked = 0;
    std::array<char, 16 * 1024> buffer;
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < entries && unpacked <= limit; ++index) {
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(index), 0);
        if (!file)
            continue;
        zip_int64_t count = 0;
        while (unpacked <= limit && (count = zip_fread(file, buffer.data(), buffer.size())) > 0)
            unpacked += count;
        zip_fclose(file);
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
