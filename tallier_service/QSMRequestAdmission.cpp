#include "QSMRequestAdmission.h"

std::optional<QSMRequestAdmission::Lane> QSMRequestAdmission::admit(qint64 size)
{
    const Lane lane = laneFor(size);
    qint64 &held = lane == Lane::Small ? m_smallBytes : m_largeBytes;
    const qint64 bound = lane == Lane::Small ? m_limits.smallBytesInFlight : m_limits.largeBytesInFlight;
    if (held > 0 && held + size > bound)
        return std::nullopt;
    held += size;
    return lane;
}

void QSMRequestAdmission::release(Lane lane, qint64 size)
{
    (lane == Lane::Small ? m_smallBytes : m_largeBytes) -= size;
}
