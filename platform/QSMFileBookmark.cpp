/*
 * Opens a path-only handle on a file and records its device and inode. resolve() asks the kernel,
 * through the handle's link in /proc, where the file is now, and accepts the answer only when the
 * file at that path still has the recorded device and inode. Each handle belongs to one object:
 * the move operations hand it over, and the destructor closes it.
 */
#include "QSMFileBookmark.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

std::optional<QSMFileBookmark> QSMFileBookmark::bookmarkForPath(const QString &path, QString *error)
{
    const int handle = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
    struct stat status = {};
    // The message takes errno from whichever call failed. A handle that opened but could not be
    // stat'ed is closed before returning.
    if (handle < 0 || ::fstat(handle, &status) != 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, errnoText());
        if (handle >= 0)
            ::close(handle);
        return std::nullopt;
    }
    return QSMFileBookmark(handle, status.st_dev, status.st_ino);
}

QSMFileBookmark::QSMFileBookmark(int handle, dev_t device, ino_t inode)
    : m_handle(handle), m_device(device), m_inode(inode)
{
}

QSMFileBookmark::QSMFileBookmark(QSMFileBookmark &&other) noexcept
    : m_handle(std::exchange(other.m_handle, -1)), m_device(other.m_device), m_inode(other.m_inode)
{
}

QSMFileBookmark &QSMFileBookmark::operator=(QSMFileBookmark &&other) noexcept
{
    if (this != &other) {
        if (m_handle >= 0)
            ::close(m_handle);
        // The moved-from object is left with -1, so its destructor closes nothing.
        m_handle = std::exchange(other.m_handle, -1);
        m_device = other.m_device;
        m_inode = other.m_inode;
    }
    return *this;
}

QSMFileBookmark::~QSMFileBookmark()
{
    if (m_handle >= 0)
        ::close(m_handle);
}

bool QSMFileBookmark::isFileAtPath(const QString &path) const
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && status.st_dev == m_device &&
           status.st_ino == m_inode;
}

QString QSMFileBookmark::resolve(QString *error) const
{
    struct stat status = {};
    // A link count of zero means the file has been unlinked, even though the handle still refers
    // to it.
    if (m_handle < 0 || ::fstat(m_handle, &status) != 0 || status.st_nlink == 0) {
        if (error)
            *error = QStringLiteral("The file has been deleted.");
        return {};
    }
    const QByteArray link = QByteArray("/proc/self/fd/") + QByteArray::number(m_handle);
    char buffer[4096];
    const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer);
    // A length that fills the whole buffer may be a cut-off path, so it is rejected like a read
    // error.
    if (length <= 0 || size_t(length) >= sizeof buffer) {
        if (error)
            *error = QStringLiteral("The file's place could not be found: %1").arg(errnoText());
        return {};
    }
    const QString path = QFile::decodeName(QByteArray(buffer, int(length)));
    // The name the kernel gives may be stale when the file has several links; trust it only when
    // it still leads to this file.
    if (!isFileAtPath(path)) {
        if (error)
            *error = QStringLiteral("The file is no longer reachable under any name.");
        return {};
    }
    return path;
}
