/*
 * Checks that a descriptor handed over for a document is a sealed memory file no larger than the
 * protocol allows, then maps it read-only and private. Each check runs before the mapping, and
 * each failure becomes an unusable-file failure carrying a message. The one exception is the size
 * check, which returns the same too-large failure as counting does. The returned object owns the
 * mapping, and its destructor unmaps it.
 */
#include "QSMDocumentFile.h"

#include "TallierServiceProtocol.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace {

QSMTallierCounting::Failure unusable(const QString &message)
{
    return {QString::fromLatin1(TallierServiceProtocol::UnusableFileError), message};
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

std::variant<std::shared_ptr<const QSMDocumentFile>, QSMTallierCounting::Failure>
QSMDocumentFile::map(int descriptor)
{
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        return unusable(QStringLiteral("The document's file cannot be examined: %1").arg(systemError()));
    if (!S_ISREG(status.st_mode))
        return unusable(QStringLiteral("The document's file is not a memory file (memfd) but a pipe, a "
                                       "socket or a device."));
    // F_GET_SEALS fails on files that cannot carry seals, so this separates a memory file from an
    // ordinary one.
    const int seals = ::fcntl(descriptor, F_GET_SEALS);
    if (seals < 0)
        return unusable(
            QStringLiteral("The document's file is not a memory file (memfd): it cannot be sealed."));
    constexpr int required = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW;
    if ((seals & required) != required)
        return unusable(QStringLiteral("The document's memory file is not sealed against writing, shrinking "
                                       "and growing: it could change while it is read."));
    // Zero is tested below, so sizeFailure here can only see a size over the limit, which always
    // yields a failure; dereferencing it is sound.
    if (status.st_size > TallierServiceProtocol::MaximumDataSize)
        return *QSMTallierCounting::sizeFailure(status.st_size);
    // mmap of length zero fails, so an empty file gets no mapping, and the destructor skips munmap
    // for its null address.
    if (status.st_size == 0)
        return std::shared_ptr<const QSMDocumentFile>(new QSMDocumentFile(nullptr, 0));
    void *address = ::mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (address == MAP_FAILED)
        return unusable(QStringLiteral("The document's memory file cannot be mapped: %1").arg(systemError()));
    return std::shared_ptr<const QSMDocumentFile>(new QSMDocumentFile(address, qsizetype(status.st_size)));
}

QSMDocumentFile::~QSMDocumentFile()
{
    if (m_address)
        ::munmap(m_address, size_t(m_size));
}
