#include "QSMInotifyFileWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(qsmInotifyLog, "com.QSM.platform.inotify")

constexpr quint32 FolderMask = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                               IN_MOVED_TO | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;
// Writes through another name of the same file (a hard link) reach the file's own watch.
constexpr quint32 FileMask = IN_CLOSE_WRITE | IN_MODIFY;

} // namespace

QSMInotifyFileWatcher::QSMInotifyFileWatcher(const QString &path, QObject *parent) : QObject(parent)
{
    const QFileInfo info(path);
    m_path = info.absoluteFilePath();
    m_folder = info.absolutePath();
    m_name = info.fileName();

    for (QTimer *timer : {&m_settleTimer, &m_quietWriteTimer, &m_graceTimer})
        timer->setSingleShot(true);
    m_settleTimer.setInterval(SettleMilliseconds);
    m_quietWriteTimer.setInterval(QuietWriteMilliseconds);
    m_graceTimer.setInterval(GraceMilliseconds);
    connect(&m_settleTimer, &QTimer::timeout, this, &QSMInotifyFileWatcher::settled);
    connect(&m_quietWriteTimer, &QTimer::timeout, this, &QSMInotifyFileWatcher::settled);
    connect(&m_graceTimer, &QTimer::timeout, this, &QSMInotifyFileWatcher::graceEnded);

    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0) {
        qCCritical(qsmInotifyLog, "inotify is not available: %s", std::strerror(errno));
        return;
    }
    m_folderWatch = ::inotify_add_watch(m_inotify, QFile::encodeName(m_folder).constData(), FolderMask);
    if (m_folderWatch < 0) {
        qCCritical(qsmInotifyLog, "Cannot watch the folder %s: %s", qUtf8Printable(m_folder),
                   std::strerror(errno));
        return;
    }
    followFileAtPath();
    m_notifier = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QSMInotifyFileWatcher::readEvents);
}

QSMInotifyFileWatcher::~QSMInotifyFileWatcher()
{
    // Closing the instance removes every watch it holds.
    if (m_inotify >= 0)
        ::close(m_inotify);
}

void QSMInotifyFileWatcher::followFileAtPath()
{
    std::optional<QSMFileBookmark> bookmark = QSMFileBookmark::bookmarkForPath(m_path, nullptr);
    const bool sameFile = bookmark && m_bookmark && bookmark->device() == m_bookmark->device() &&
                          bookmark->inode() == m_bookmark->inode();
    if (sameFile && m_fileWatch >= 0)
        return;
    if (m_fileWatch >= 0) {
        // The previous file may live on under another name (a backup): let go of it.
        ::inotify_rm_watch(m_inotify, m_fileWatch);
        m_fileWatch = -1;
    }
    m_bookmark = std::move(bookmark);
    if (m_bookmark)
        m_fileWatch = ::inotify_add_watch(m_inotify, QFile::encodeName(m_path).constData(), FileMask);
}

void QSMInotifyFileWatcher::readEvents()
{
    // Large enough for a burst of events; the loop drains whatever is left.
    alignas(struct inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_inotify, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + offset);
            offset += ssize_t(sizeof(struct inotify_event) + event->len);
            if (m_finished)
                return;
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: look at the path again.
                if (QFileInfo::exists(m_path))
                    fileReturned();
                contentsWritten();
                continue;
            }
            if (event->wd == m_folderWatch) {
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                folderEvent(event->mask, event->cookie, name);
            } else if (event->wd == m_fileWatch) {
                if (event->mask & IN_IGNORED)
                    m_fileWatch = -1;
                else
                    fileEvent(event->mask);
            }
        }
    }
}

void QSMInotifyFileWatcher::folderEvent(quint32 mask, quint32 cookie, const QString &name)
{
    if (mask & (IN_DELETE_SELF | IN_IGNORED)) {
        m_folderWatch = -1;
        fileLeft(Departure::Deleted);
        return;
    }
    if (mask & IN_MOVE_SELF) {
        // The folder itself moved: the file lives on inside it, at a new path.
        fileLeft(Departure::Moved);
        return;
    }
    if (name != m_name) {
        if ((mask & IN_MOVED_TO) && m_departure == Departure::Moved && cookie == m_moveCookie)
            m_movedToName = name;
        return;
    }
    if (mask & IN_MOVED_FROM) {
        m_moveCookie = cookie;
        m_movedToName.clear();
        fileLeft(Departure::Moved);
    } else if (mask & IN_DELETE) {
        fileLeft(Departure::Deleted);
    } else if (mask & IN_MOVED_TO) {
        // A finished file was renamed onto the path.
        fileReturned();
        contentsWritten();
    } else if (mask & IN_CLOSE_WRITE) {
        fileReturned();
        contentsWritten();
    } else if (mask & (IN_CREATE | IN_MODIFY)) {
        fileReturned();
        contentsTouched();
    }
}

void QSMInotifyFileWatcher::fileEvent(quint32 mask)
{
    // While the file is away from the path its own writes are not the path's.
    if (m_departure != Departure::None)
        return;
    if (mask & IN_CLOSE_WRITE)
        contentsWritten();
    else if (mask & IN_MODIFY)
        contentsTouched();
}

void QSMInotifyFileWatcher::contentsWritten()
{
    m_quietWriteTimer.stop();
    m_settleTimer.start();
}

void QSMInotifyFileWatcher::contentsTouched()
{
    // A writer is at work; its close ends the save. Without a close, silence does.
    if (!m_settleTimer.isActive())
        m_quietWriteTimer.start();
}

void QSMInotifyFileWatcher::fileLeft(Departure departure)
{
    // A deletion outweighs a move; the first departure starts the grace time.
    if (m_departure == Departure::None || departure == Departure::Deleted)
        m_departure = departure;
    m_settleTimer.stop();
    m_quietWriteTimer.stop();
    if (!m_graceTimer.isActive())
        m_graceTimer.start();
}

void QSMInotifyFileWatcher::fileReturned()
{
    if (m_departure == Departure::None)
        return;
    // Something took the file's place at the path in time: this was a save.
    m_graceTimer.stop();
    m_departure = Departure::None;
    m_moveCookie = 0;
    m_movedToName.clear();
}

void QSMInotifyFileWatcher::settled()
{
    m_settleTimer.stop();
    m_quietWriteTimer.stop();
    // Gone again already: the departure's own notice decides, after its grace time.
    if (m_finished || m_departure != Departure::None || !QFileInfo::exists(m_path))
        return;
    followFileAtPath();
    Q_EMIT fileChanged();
}

void QSMInotifyFileWatcher::graceEnded()
{
    const Departure departure = m_departure;
    if (m_finished || departure == Departure::None)
        return;
    if (m_folderWatch >= 0 && QFileInfo::exists(m_path)) {
        // Back without a notice we recognised (a link, or events merged): count it.
        fileReturned();
        contentsWritten();
        return;
    }
    QString newPath;
    if (departure == Departure::Moved) {
        if (!m_movedToName.isEmpty() && m_bookmark &&
            m_bookmark->isFileAtPath(QDir(m_folder).filePath(m_movedToName)))
            newPath = QDir(m_folder).filePath(m_movedToName);
        else if (m_bookmark)
            newPath = m_bookmark->resolve(nullptr);
    }
    m_finished = true;
    m_departure = Departure::None;
    if (!newPath.isEmpty())
        Q_EMIT fileMoved(newPath);
    else
        Q_EMIT fileDeleted();
}
