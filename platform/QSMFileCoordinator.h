#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

class QSMFilePresenter;

// Coordinates the program's own access to files with the file presenters registered here.
//
// A registered presenter hears of the changes made to its file by any program: the coordinator
// follows the file with a QSMInotifyFileWatcher and calls the presenter on the main thread. The
// presenter's URL is read when it is registered; a presenter that follows another file removes
// itself and registers again.
//
// A coordinated read asks every other presenter of the same file in this program to relinquish it
// to the reader for the time of the read. The coordinator's own presenter is never asked.
class QSMFileCoordinator
{
public:
    using Accessor = std::function<void(const QUrl &newURL)>;

    // Main thread only. Registering twice is the same as once; removing an unknown presenter does
    // nothing. A presenter must be removed before it is destroyed.
    static void addFilePresenter(QSMFilePresenter *filePresenter);
    static void removeFilePresenter(QSMFilePresenter *filePresenter);
    static QList<QSMFilePresenter *> filePresenters();

    // `filePresenter` may be none; it is the presenter on whose behalf this coordinator acts.
    explicit QSMFileCoordinator(QSMFilePresenter *filePresenter = nullptr);

    // Runs the accessor at once, on the calling thread, with the URL to read. Fails, without
    // running it, for a URL that is not a local file, with the reason in error.
    bool coordinateReadingItemAtURL(const QUrl &url, const Accessor &reader, QString *error);

private:
    QSMFilePresenter *m_filePresenter;
};
