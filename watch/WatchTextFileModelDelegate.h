#pragma once

#include "QSMAttributedString.h"

#include <QString>
#include <QUrl>

class WatchTextFileModel;

// Receives what a WatchTextFileModel finds out about its file, on the main thread.
class WatchTextFileModelDelegate
{
public:
    virtual ~WatchTextFileModelDelegate() = default;

    // A file other than DOCX was read.
    virtual void currentlyWatchedTextFileDidUpdateWithAttributedString(const QSMAttributedString &string,
                                                                       WatchTextFileModel *watchModel) = 0;
    // A DOCX file was found present after a change; the delegate counts the file at the URL.
    virtual void currentlyWatchedDocXFileDidUpdateWithDocxData(const QUrl &docxURL,
                                                               WatchTextFileModel *watchModel) = 0;
    // The file could not be read, has gone or is being deleted; the model has already stopped.
    virtual void currentlyWatchedTextFileDidFailToLoadAttribedText(WatchTextFileModel *watchModel) = 0;

    // Optional: the file was renamed or moved; called only when
    // respondsToCurrentlyWatchedTextFileWasRenamed() returns true.
    virtual bool respondsToCurrentlyWatchedTextFileWasRenamed() const { return false; }
    virtual void currentlyWatchedTextFileWasRenamed(const QString &newName, WatchTextFileModel *watchModel)
    {
        Q_UNUSED(newName)
        Q_UNUSED(watchModel)
    }

protected:
    WatchTextFileModelDelegate() = default;
    WatchTextFileModelDelegate(const WatchTextFileModelDelegate &) = default;
    WatchTextFileModelDelegate &operator=(const WatchTextFileModelDelegate &) = default;
};
