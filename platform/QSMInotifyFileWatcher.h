#pragma once

#include "QSMFileBookmark.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class QSocketNotifier;

// Follows one file by its path with inotify, on the file itself and on its folder, and turns the
// ways programs save a file into three notices:
//
// - fileChanged: the contents at the path are new. Writing in place (truncate and write, in one or
//   several writes), writing a temporary file and renaming it over the path, renaming the file to
//   a backup name and writing a new one at the path, and deleting and re-creating the file each
//   give one notice, once the writer has closed the file and the folder has been quiet for
//   SettleMilliseconds. A writer that keeps the file open is heard after QuietWriteMilliseconds
//   without writes.
// - fileMoved: the file was renamed or moved (to any folder) and nothing took its place at the
//   path within GraceMilliseconds. The new path comes from the rename itself, or from the file's
//   bookmark (device and inode) for moves out of the folder.
// - fileDeleted: the file was deleted (or its folder went) and nothing took its place within
//   GraceMilliseconds.
//
// The watcher keeps following the same path after every notice; after fileMoved or fileDeleted it
// reports nothing more until a new watcher is made. All notices arrive on the thread that owns the
// watcher. One inotify instance per watcher, holding two watches at most.
class QSMInotifyFileWatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int SettleMilliseconds = 30;
    static constexpr int QuietWriteMilliseconds = 500;
    static constexpr int GraceMilliseconds = 1000;

    explicit QSMInotifyFileWatcher(const QString &path, QObject *parent = nullptr);
    ~QSMInotifyFileWatcher() override;

    QString path() const { return m_path; }
    // False when inotify could not watch the folder; the reason is logged.
    bool isWatching() const { return m_folderWatch >= 0; }

Q_SIGNALS:
    void fileChanged();
    void fileMoved(const QString &newPath);
    void fileDeleted();

private:
    enum class Departure
    {
        None,
        Moved,
        Deleted
    };

    void readEvents();
    void folderEvent(quint32 mask, quint32 cookie, const QString &name);
    void fileEvent(quint32 mask);
    void contentsWritten();
    void contentsTouched();
    void fileLeft(Departure departure);
    void fileReturned();
    void settled();
    void graceEnded();
    // Points the file watch and the bookmark at the file now at the path.
    void followFileAtPath();

    QString m_path;
    QString m_folder;
    QString m_name;
    int m_inotify = -1;
    int m_folderWatch = -1;
    int m_fileWatch = -1;
    QSocketNotifier *m_notifier = nullptr;
    std::optional<QSMFileBookmark> m_bookmark;
    bool m_finished = false;

    QTimer m_settleTimer;
    QTimer m_quietWriteTimer;
    QTimer m_graceTimer;
    Departure m_departure = Departure::None;
    quint32 m_moveCookie = 0;
    QString m_movedToName;
};
