/*
 * Keeps one table from each registered presenter to the inotify watcher of its file, and passes
 * that watcher's change, move and deletion notices to the presenter while the two are still
 * paired. A coordinated read finds the other presenters whose file has the same canonical path,
 * collects the reacquirers they hand back, runs the reader, then calls each reacquirer in the
 * order collected.
 */
#include "QSMFileCoordinator.h"

#include "QSMFilePresenter.h"
#include "QSMInotifyFileWatcher.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <memory>

namespace {

// The registered presenters, each with the watcher that follows its file.
class FileCoordinationService
{
public:
    static FileCoordinationService &instance()
    {
        static FileCoordinationService service;
        return service;
    }

    void add(QSMFilePresenter *presenter)
    {
        if (m_watchers.contains(presenter))
            return;
        const QUrl url = presenter->presentedItemURL();
        // A presenter whose URL is not a local file is still recorded, without a watcher, so that
        // it is listed and can be removed.
        QSMInotifyFileWatcher *watcher = nullptr;
        if (url.isLocalFile()) {
            watcher = new QSMInotifyFileWatcher(url.toLocalFile());
            // The watcher is the context of each connection, so the connections end when the
            // watcher is deleted.
            QObject::connect(watcher, &QSMInotifyFileWatcher::fileChanged, watcher,
                             [this, presenter, watcher] {
                                 // After remove(), notices still queued from the old watcher find
                                 // no match and are dropped. A later registration gets a new
                                 // watcher, so the old watcher's notices are never passed on.
                                 if (isCurrent(presenter, watcher))
                                     presenter->presentedItemDidChange();
                             });
            QObject::connect(watcher, &QSMInotifyFileWatcher::fileMoved, watcher,
                             [this, presenter, watcher](const QString &newPath) {
                                 if (isCurrent(presenter, watcher))
                                     presenter->presentedItemDidMoveToURL(QUrl::fromLocalFile(newPath));
                             });
            QObject::connect(watcher, &QSMInotifyFileWatcher::fileDeleted, watcher,
                             [this, presenter, watcher] {
                                 if (isCurrent(presenter, watcher))
                                     presenter->accommodatePresentedItemDeletionWithCompletionHandler(
                                         [](const QString &) {});
                             });
        }
        m_watchers.insert(presenter, watcher);
    }

    void remove(QSMFilePresenter *presenter)
    {
        const auto found = m_watchers.constFind(presenter);
        if (found == m_watchers.cend())
            return;
        // The presenter may be answering one of this watcher's notices right now.
        if (QPointer<QSMInotifyFileWatcher> watcher = found.value())
            watcher->deleteLater();
        m_watchers.erase(found);
    }

    QList<QSMFilePresenter *> presenters() const { return m_watchers.keys(); }

private:
    bool isCurrent(QSMFilePresenter *presenter, QSMInotifyFileWatcher *watcher) const
    {
        return m_watchers.value(presenter) == watcher;
    }

    QHash<QSMFilePresenter *, QSMInotifyFileWatcher *> m_watchers;
};

QString canonicalPath(const QUrl &url)
{
    const QFileInfo info(url.toLocalFile());
    const QString canonical = info.canonicalFilePath();
    // A file that does not exist has no canonical path, so its absolute path is used instead. Two
    // such URLs match only when they spell the same absolute path.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

void QSMFileCoordinator::addFilePresenter(QSMFilePresenter *filePresenter)
{
    if (filePresenter)
        FileCoordinationService::instance().add(filePresenter);
}

void QSMFileCoordinator::removeFilePresenter(QSMFilePresenter *filePresenter)
{
    FileCoordinationService::instance().remove(filePresenter);
}

QList<QSMFilePresenter *> QSMFileCoordinator::filePresenters()
{
    return FileCoordinationService::instance().presenters();
}

QSMFileCoordinator::QSMFileCoordinator(QSMFilePresenter *filePresenter) : m_filePresenter(filePresenter) {}

bool QSMFileCoordinator::coordinateReadingItemAtURL(const QUrl &url, const Accessor &reader, QString *error)
{
    if (!url.isLocalFile()) {
        if (error)
            *error = QStringLiteral("%1 is not a local file.").arg(url.toString());
        return false;
    }
    const QString path = canonicalPath(url);
    std::vector<QSMFilePresenter::Reacquirer> reacquirers;
    const QList<QSMFilePresenter *> presenters = filePresenters();
    for (QSMFilePresenter *presenter : presenters) {
        // Each presenter's URL is read again here, not taken from its registration.
        if (presenter == m_filePresenter || canonicalPath(presenter->presentedItemURL()) != path)
            continue;
        presenter->relinquishPresentedItemToReader([&reacquirers](QSMFilePresenter::Reacquirer reacquirer) {
            // Empty reacquirers are dropped. Only presenters that call back before returning are
            // counted, because the reader runs right after this loop.
            if (reacquirer)
                reacquirers.push_back(std::move(reacquirer));
        });
    }
    reader(url);
    for (const QSMFilePresenter::Reacquirer &reacquirer : reacquirers)
        reacquirer();
    return true;
}
