#pragma once

#include "TallierServiceProtocol.h"

#include <QByteArray>
#include <QtGlobal>

// Which workers count a request, and whether the service takes it at all. Small requests and large
// ones are held in lanes of their own, each with its own bound on the bytes in flight, so that large
// requests can neither keep small ones waiting for a worker nor have them refused as busy.
//
// The lane follows the work: an RTF document's bytes are its text, but a small DOCX package may
// unpack to much text, and is large then. Requests that hold a file (descriptor) are bounded in
// number too, across both lanes: a process may hold only so many descriptors.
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
        // Documents up to this size may go to the small lane.
        qint64 smallRequestSize = 0;
        // DOCX packages go there only when their parts unpack to at most this many bytes.
        qint64 smallDocXUnpackedSize = 0;
        qint64 smallBytesInFlight = 0;
        qint64 largeBytesInFlight = 0;
        int filesInFlight = 0;
    };

    explicit QSMRequestAdmission(Limits limits) : m_limits(limits) {}

    // The lane of the document. A DOCX package that could be small is unpacked, up to just past
    // the limit, whatever its directory claims.
    Lane laneFor(TallierServiceProtocol::DocumentKind kind, const QByteArray &data) const;
    // Takes a request of `size` bytes, holding a file or not, into the lane, or refuses it (busy:
    // false) when the lane's bytes in flight would go over its bound, or the files over theirs. An
    // empty lane takes any request, so that one too large for the bound is still answered (with
    // the reason it cannot be counted) rather than refused forever.
    bool admit(Lane lane, qint64 size, bool holdsFile = false);
    // A request taken by admit() has been answered.
    void release(Lane lane, qint64 size, bool holdsFile = false);

    qint64 bytesInFlight(Lane lane) const { return lane == Lane::Small ? m_smallBytes : m_largeBytes; }
    qint64 bytesInFlight() const { return m_smallBytes + m_largeBytes; }
    int filesInFlight() const { return m_files; }

private:
    Limits m_limits;
    qint64 m_smallBytes = 0;
    qint64 m_largeBytes = 0;
    int m_files = 0;
};
