/*
 * Implements the watched-file model: it registers as a file presenter, turns change notices and
 * background polls into coordinated reads, and passes fresh contents, renames and failures to its
 * delegate. Every read goes through forceRead. forceRead does nothing while another reader or
 * writer holds the file, or while there is no coordinator, which is the case outside
 * beginWatchingTextFile and stopWatchingTextFile. On each failure path the model stops watching
 * before it tells the delegate. The poll timer runs only while watching, while the application is
 * inactive, and for non-DOCX files.
 */
#include "WatchTextFileModel.h"

#include "QSMApplicationActivation.h"
#include "QSMDocumentLoadingRules.h"
#include "QSMLogger.h"
#include "QSMURLExtension.h"

#include <QFileInfo>

WatchTextFileModel::WatchTextFileModel(const QUrl &textFileURLToWatch, WatchTextFileModelDelegate *delegate,
                                       QObject *parent)
    : QObject(parent), m_isPresentedItemDocXFile(QSMExtension::doesConformToDocXFileUTI(textFileURLToWatch)),
      m_presentedItemURL(textFileURLToWatch), m_delegate(delegate)
{
    // Connected before watching begins; a resign-active signal then returns early because
    // m_isWatchingTextFile is still false.
    QSMApplicationActivation *activation = QSMApplicationActivation::instance();
    connect(activation, &QSMApplicationActivation::applicationWillResignActive, this,
            &WatchTextFileModel::applicationWillResignActiveNotification);
    connect(activation, &QSMApplicationActivation::applicationDidBecomeActive, this,
            &WatchTextFileModel::applicationDidBecomeActive);
    // If this fails, m_bookmarkData stays empty, and later moves skip re-resolving the bookmark.
    makeBookmark(textFileURLToWatch);
}

WatchTextFileModel::~WatchTextFileModel()
{
    // Owners stop watching first; unregistering here as well keeps a forgotten stop from leaving
    // the coordinator a dangling presenter.
    QSMFileCoordinator::removeFilePresenter(this);
    stopTimer();
}

// A non-local URL gets no bookmark and its own error text. The bookmark is stored only once it
// resolves to a non-empty path, so an unresolvable bookmark is never kept.
void WatchTextFileModel::makeBookmark(const QUrl &url)
{
    QString error;
    std::optional<QSMFileBookmark> bookmark =
        url.isLocalFile() ? QSMFileBookmark::bookmarkForPath(url.toLocalFile(), &error) : std::nullopt;
    if (!bookmark) {
        if (!url.isLocalFile())
            error = QStringLiteral("%1 is not a local file.").arg(url.toString());
        qCCritical(qsmWatchFileModelLog, "Error getting bookmark data: %s", qUtf8Printable(error));
        return;
    }
    const QString path = bookmark->resolve(&error);
    m_bookmarkURL = path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
    if (m_bookmarkURL.isEmpty()) {
        qCCritical(qsmWatchFileModelLog, "Error resolving bookmark: %s", qUtf8Printable(error));
        return;
    }
    qCDebug(qsmWatchFileModelLog, "Started accessing the bookmark.");
    m_bookmarkData = std::move(bookmark);
}

void WatchTextFileModel::beginWatchingTextFile()
{
    QSMFileCoordinator::addFilePresenter(this);
    // The coordinator's existence is what forceRead checks, so reads are possible only from here
    // until stopWatchingTextFile.
    m_coordinator = std::make_unique<QSMFileCoordinator>(this);
    m_isWatchingTextFile = true;
    // Beginning kills any poll, even in the background; polling resumes only at the next
    // resign-active signal, or in presentedItemDidMoveToURL.
    stopTimer();
}

void WatchTextFileModel::stopWatchingTextFile()
{
    QSMFileCoordinator::removeFilePresenter(this);
    // With the coordinator gone, a change notice or timer tick that still arrives makes forceRead
    // return at once.
    m_coordinator.reset();
    stopTimer();
    m_isWatchingTextFile = false;
}

void WatchTextFileModel::setTextFileURLToWatch(const QUrl &url, bool andImmediatelyBeginWatching)
{
    // Stopping also drops the timer, so with andImmediatelyBeginWatching false the model sits idle
    // at the new URL until beginWatchingTextFile.
    stopWatchingTextFile();
    m_presentedItemURL = url;
    if (andImmediatelyBeginWatching)
        beginWatchingTextFile();
}

void WatchTextFileModel::stopTimer()
{
    if (m_timer) {
        m_timer->stop();
        m_timer.reset();
    }
}

void WatchTextFileModel::applicationWillResignActiveNotification()
{
    _doStartTimerIfAllConditionsAreMet();
}

void WatchTextFileModel::applicationDidBecomeActive()
{
    stopTimer();
    qCDebug(qsmWatchFileModelLog, "We are active, kill poll timer.");
}

void WatchTextFileModel::_doStartTimerIfAllConditionsAreMet()
{
    // Calling this again replaces a running timer rather than adding a second one.
    if (!m_isWatchingTextFile || m_isPresentedItemDocXFile)
        return;
    stopTimer();
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(PollIntervalMilliseconds);
    connect(m_timer.get(), &QTimer::timeout, this, &WatchTextFileModel::_nsTimerForceRead);
    m_timer->start();
    qCDebug(qsmWatchFileModelLog, "We are in the background, start the timer.");
}

void WatchTextFileModel::_nsTimerForceRead()
{
    // Guard only: _doStartTimerIfAllConditionsAreMet never starts the timer for a DOCX file.
    if (m_isPresentedItemDocXFile) {
        qCCritical(qsmWatchFileModelLog,
                   "docx is the current file type. Timer shouldn't be used because it is a waste. Ignoring.");
        return;
    }
    forceRead();
}

void WatchTextFileModel::forceRead()
{
    // While the file is relinquished, reads are skipped, not queued; that save is seen only at the
    // next change notice or poll tick.
    if (!m_isTextFileReadable) {
        qCDebug(qsmWatchFileModelLog,
                "Force read called but we are waiting for a reaquire block to be called.");
        return;
    }
    if (!m_coordinator)
        return;
    // The accessor may be called after the model is gone; the QPointer turns such a call into a
    // no-op. The accessor reads at the URL it is handed, not at m_presentedItemURL.
    const QPointer<WatchTextFileModel> weakSelf(this);
    QString error;
    const bool read = m_coordinator->coordinateReadingItemAtURL(
        m_presentedItemURL,
        [weakSelf](const QUrl &newURL) {
            if (!weakSelf)
                return;
            if (weakSelf->m_isPresentedItemDocXFile)
                weakSelf->_reloadDocXInfoAndTellDelegateAtPresentedURL(newURL);
            else
                weakSelf->_reloadAttributedStringAndTellDelegateAtPresentedURL(newURL);
        },
        &error);
    if (!read)
        qCCritical(qsmWatchFileModelLog, "NSFileCoordinator error: %s", qUtf8Printable(error));
}

void WatchTextFileModel::_reloadDocXInfoAndTellDelegateAtPresentedURL(const QUrl &url)
{
    // For DOCX only the file's presence is checked; the delegate counts the file at the URL
    // itself.
    if (QFileInfo::exists(url.toLocalFile())) {
        if (m_delegate)
            m_delegate->currentlyWatchedDocXFileDidUpdateWithDocxData(url, this);
        return;
    }
    qCCritical(qsmWatchFileModelLog, "nil QSMDocxMetaData....");
    stopWatchingTextFile();
    if (m_delegate)
        m_delegate->currentlyWatchedTextFileDidFailToLoadAttribedText(this);
}

void WatchTextFileModel::_reloadAttributedStringAndTellDelegateAtPresentedURL(const QUrl &url)
{
    // An empty URL from the coordinator takes the same stop-then-report path as a failed load.
    if (url.isEmpty()) {
        qCCritical(qsmWatchFileModelLog, "URL went nil!!!!");
        stopWatchingTextFile();
        if (m_delegate)
            m_delegate->currentlyWatchedTextFileDidFailToLoadAttribedText(this);
        return;
    }
    // The loading rules log a failure in this model's log.
    QString error;
    const std::optional<QSMLoadedDocument> document =
        QSMDocumentLoadingRules::load(url, QSMDocumentCaller::WatchedFileReload, &error);
    // A missing document and a document without an attributed string both count as failure.
    if (document && document->attributedString) {
        if (m_delegate)
            m_delegate->currentlyWatchedTextFileDidUpdateWithAttributedString(*document->attributedString,
                                                                              this);
        return;
    }
    stopWatchingTextFile();
    if (m_delegate)
        m_delegate->currentlyWatchedTextFileDidFailToLoadAttribedText(this);
}

void WatchTextFileModel::presentedItemDidChange()
{
    forceRead();
}

void WatchTextFileModel::presentedItemDidMoveToURL(const QUrl &newURL)
{
    // Stop, change the URL, then begin again, so the presenter is registered afresh at the new
    // location.
    stopWatchingTextFile();
    m_presentedItemURL = newURL;
    if (m_bookmarkData) {
        QString error;
        const QString path = m_bookmarkData->resolve(&error);
        if (!path.isEmpty())
            m_bookmarkURL = QUrl::fromLocalFile(path);
        else
            qCCritical(qsmWatchFileModelLog,
                       "Resolve bookmark in -presentedItemDidMoveToURL: failed with error: %s",
                       qUtf8Printable(error));
    }
    // The delegate gets only the last path component of the new location.
    if (m_delegate && m_delegate->respondsToCurrentlyWatchedTextFileWasRenamed())
        m_delegate->currentlyWatchedTextFileWasRenamed(QFileInfo(newURL.toLocalFile()).fileName(), this);
    beginWatchingTextFile();
    // beginWatchingTextFile killed the timer, so it is restarted here when the program is in the
    // background.
    if (!QSMApplicationActivation::instance()->isActive()) {
        qCDebug(qsmWatchFileModelLog, "Get the timer started again if we are not the active app.");
        _doStartTimerIfAllConditionsAreMet();
    }
}

void WatchTextFileModel::accommodatePresentedItemDeletionWithCompletionHandler(
    const DeletionCompletionHandler &completionHandler)
{
    // The handler runs only after the model has stopped and the delegate has been told.
    stopWatchingTextFile();
    if (m_delegate)
        m_delegate->currentlyWatchedTextFileDidFailToLoadAttribedText(this);
    completionHandler(QString());
}

void WatchTextFileModel::relinquishPresentedItemToReader(const Relinquisher &reader)
{
    // Reads are blocked until the reacquirer runs, which may be after the model is destroyed; the
    // QPointer guards that late call.
    m_isTextFileReadable = false;
    qCDebug(qsmWatchFileModelLog, "relinquishPresentedItemToReader: called.");
    const QPointer<WatchTextFileModel> model(this);
    reader([model] {
        if (!model)
            return;
        model->m_isTextFileReadable = true;
        qCDebug(qsmWatchFileModelLog, "reader reacquirer block called.");
    });
}

void WatchTextFileModel::relinquishPresentedItemToWriter(const Relinquisher &writer)
{
    m_isTextFileReadable = false;
    qCDebug(qsmWatchFileModelLog, "relinquishPresentedItemToWriter: called.");
    const QPointer<WatchTextFileModel> model(this);
    writer([model] {
        if (!model)
            return;
        model->m_isTextFileReadable = true;
        qCDebug(qsmWatchFileModelLog, "writer reacquirer block called.");
    });
}
