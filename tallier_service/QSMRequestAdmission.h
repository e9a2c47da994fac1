#pragma once

#include <QtGlobal>
#include <optional>

// Which workers count a request, and whether the service takes it at all. Small requests and large
// ones are held in lanes of their own, each with its own bound on the bytes in flight, so that large
// requests can neither keep small ones waiting for a worker nor have them refused as busy.
class QSMRequestAdmission
{
public:
    enum class Lane
    {
        Small,
        Large,
    };

    struct Limits
    {
        // Requests up to this size go to the small lane.
        qint64 smallRequestSize = 0;
        qint64 smallBytesInFlight = 0;
        qint64 largeBytesInFlight = 0;
    };

    explicit QSMRequestAdmission(Limits limits) : m_limits(limits) {}

    Lane laneFor(qint64 size) const { return size <= m_limits.smallRequestSize ? Lane::Small : Lane::Large; }
    // Takes a request of the given size into its lane, or refuses it (busy) when the lane's bytes in
    // flight would go over its bound. An empty lane takes any request, so that one too large for
    // the bound is still answered (with the reason it cannot be counted) rather than refused forever.
    std::optional<Lane> admit(qint64 size);
    // A request taken by admit() has been answered.
    void release(Lane lane, qint64 size);

    qint64 bytesInFlight(Lane lane) const { return lane == Lane::Small ? m_smallBytes : m_largeBytes; }
    qint64 bytesInFlight() const { return m_smallBytes + m_largeBytes; }

private:
    Limits m_limits;
    qint64 m_smallBytes = 0;
    qint64 m_largeBytes = 0;
};
