#pragma once

#include "QSMAttributedString.h"

#include <QList>
#include <QUrl>

class QSMDragAndDropTextFileView;

// Told by the file well what became of the documents dropped on it. All calls arrive on the main
// thread.
class QSMDragAndDropTextFileViewDelegate
{
public:
    virtual ~QSMDragAndDropTextFileViewDelegate() = default;

    // Optional: just before one document starts to be read, when
    // respondsToWillBeginAttemptToCreateAttributedString() returns true.
    virtual bool respondsToWillBeginAttemptToCreateAttributedString() const { return false; }
    virtual void dragAndDropTextFileViewWillBeginAttemptToCreateAttributedStringFromFileURL(
        QSMDragAndDropTextFileView *view, const QUrl &url)
    {
        Q_UNUSED(view);
        Q_UNUSED(url);
    }

    // The document was read.
    virtual void dragAndDropTextFileViewCreatedAttributedString(QSMDragAndDropTextFileView *view,
                                                                const QSMAttributedString &string,
                                                                const QUrl &url) = 0;
    // Reading the document gave no text.
    virtual void
    dragAndDropTextFileViewDidFailToCreateAttributedStringFromFileURL(QSMDragAndDropTextFileView *view,
                                                                      const QUrl &url) = 0;
    // Clear was pressed, or clear() was called.
    virtual void dragAndDropTextFileViewDidPressClearButton(QSMDragAndDropTextFileView *view) = 0;
    // Two or more acceptable files were dropped; none of them was read.
    virtual void dragAndDropTextFileViewDidDragAndDropFileURLs(QSMDragAndDropTextFileView *view,
                                                               const QList<QUrl> &urls) = 0;

protected:
    QSMDragAndDropTextFileViewDelegate() = default;
    QSMDragAndDropTextFileViewDelegate(const QSMDragAndDropTextFileViewDelegate &) = default;
    QSMDragAndDropTextFileViewDelegate &operator=(const QSMDragAndDropTextFileViewDelegate &) = default;
};
