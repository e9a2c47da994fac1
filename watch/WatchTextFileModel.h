#pragma once

#include "QSMFileBookmark.h"
#include "QSMFileCoordinator.h"
#include "QSMFilePresenter.h"
#include "WatchTextFileModelDelegate.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

// Follows one document on disk while the user edits it in another program, and tells its delegate
// each time there are fresh contents to count, when the file was renamed or moved, and when it can
// no longer be read.
//
// It is a file presenter (QSMFileCoordinator): every save of the file, however the other program
// makes it, arrives as one change notice and gives one read. While the program is not the active
// application it also reads the file every 2.0 seconds, except for DOCX files. Its bookmark
// (device and inode) lets the file be found after a move.
//
// Calling order: create, beginWatchingTextFile(); later setTextFileURLToWatch(url, true) to follow
// another file, or stopWatchingTextFile() before the model is destroyed. Main thread only.
class WatchTextFileModel : public QObject, public QSMFilePresenter
{
    Q_OBJECT
public:
    static constexpr int PollIntervalMilliseconds = 2000;

    // Records the kind of file (DOCX or not, for good), makes the bookmark and follows the
    // application's activation; does not begin watching. The delegate is not owned and must
    // outlive the model or be unset.
    WatchTextFileModel(const QUrl &textFileURLToWatch, WatchTextFileModelDelegate *delegate,
                       QObject *parent = nullptr);
    ~WatchTextFileModel() override;

    WatchTextFileModelDelegate *delegate() const { return m_delegate; }
    void setDelegate(WatchTextFileModelDelegate *delegate) { m_delegate = delegate; }

    bool isWatchingTextFile() const { return m_isWatchingTextFile; }
    void setIsWatchingTextFile(bool watching) { m_isWatchingTextFile = watching; }
    bool isPresentedItemDocXFile() const { return m_isPresentedItemDocXFile; }
    bool isTextFileReadable() const { return m_isTextFileReadable; }
    void setIsTextFileReadable(bool readable) { m_isTextFileReadable = readable; }
    // Whether the background poll runs.
    bool isPolling() const { return m_timer != nullptr; }
    // The file found through the bookmark when the model was made or last moved.
    QUrl bookmarkURL() const { return m_bookmarkURL; }

    void beginWatchingTextFile();
    void stopWatchingTextFile();
    // Stops, follows the URL, and begins again when asked; the bookmark and the kind of file stay
    // those of the first URL.
    void setTextFileURLToWatch(const QUrl &url, bool andImmediatelyBeginWatching);
    // One coordinated read of the file; does nothing while not watching.
    void forceRead();

    // File presenter.
    QUrl presentedItemURL() const override { return m_presentedItemURL; }
    void presentedItemDidChange() override;
    void presentedItemDidMoveToURL(const QUrl &newURL) override;
    void accommodatePresentedItemDeletionWithCompletionHandler(
        const DeletionCompletionHandler &completionHandler) override;
    void relinquishPresentedItemToReader(const Relinquisher &reader) override;
    void relinquishPresentedItemToWriter(const Relinquisher &writer) override;

private:
    void applicationWillResignActiveNotification();
    void applicationDidBecomeActive();
    void _doStartTimerIfAllConditionsAreMet();
    void _nsTimerForceRead();
    void _reloadDocXInfoAndTellDelegateAtPresentedURL(const QUrl &url);
    void _reloadAttributedStringAndTellDelegateAtPresentedURL(const QUrl &url);
    void stopTimer();
    void makeBookmark(const QUrl &url);

    std::unique_ptr<QSMFileCoordinator> m_coordinator;
    std::unique_ptr<QTimer> m_timer;
    std::optional<QSMFileBookmark> m_bookmarkData;
    QUrl m_bookmarkURL;
    bool m_isWatchingTextFile = false;
    bool m_isPresentedItemDocXFile = false;
    bool m_isTextFileReadable = true;
    QUrl m_presentedItemURL;
    WatchTextFileModelDelegate *m_delegate = nullptr;
};
