#pragma once

#include "QSMBackgroundWork.h"
#include "QSMDragAndDropTextFileViewDelegate.h"
#include "QSMView.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QUrl>
#include <optional>

#include <QLabel>
#include <QPushButton>

class QMimeData;

// The area of the document tab onto which documents are dropped. It accepts files of the supported
// document types only, marks the refused items of a drag, reads a single dropped document off the
// main thread and reports the outcome to its delegate; several acceptable files are handed over
// unread.
class QSMDragAndDropTextFileView : public QSMView
{
    Q_OBJECT
public:
    static constexpr auto CurrentFileFormat = "Current File: %1";
    static constexpr auto IdleHint = "You can drag and drop text files or press the choose.";
    static constexpr auto ReadingThreadName = "com.qsm.createattrqueue.dragdrop";
    // Size of the mark drawn for each refused item of a drag.
    static constexpr int RefusedItemImageSize = 50;

    explicit QSMDragAndDropTextFileView(QWidget *parent = nullptr);

    QSMDragAndDropTextFileViewDelegate *delegate() const { return m_delegate; }
    // Non-owning; the delegate must outlive the view or be unset first.
    void setDelegate(QSMDragAndDropTextFileViewDelegate *delegate) { m_delegate = delegate; }

    QString titleString() const { return m_titleString; }
    void setTitleString(const QString &title) { m_titleString = title; }

    QLabel *infoLabel() const { return m_infoLabel; }
    QPushButton *clearButton() const { return m_clearButton; }

    // The acceptable files of the drag in progress: none before it was examined.
    const std::optional<QList<QUrl>> &fileURLsForCurrentDrag() const { return m_fileURLsForCurrentDrag; }
    // The items of the drag in progress that are refused, in drag order.
    const QList<QUrl> &refusedDraggingItems() const { return m_refusedDraggingItems; }
    qsizetype numberOfValidItemsForDrop() const { return m_numberOfValidItemsForDrop; }

    // Whether one file passes the type tests of the well.
    static bool isAcceptableFileURL(const QUrl &url);

    // Examines the drag's files once per drag and answers whether any is acceptable.
    bool canTheResourceBeDraggedIn(const QMimeData *data);
    // Finds the refused items of the drag and the number of valid ones.
    void updateDraggingItemsForDrag(const QMimeData *data);
    // Reads one document exactly as if it had been dropped alone.
    void simulateDraggedInFileURL(const QUrl &url);
    void clear();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUpOnInstantiating();
    bool performDragOperation(const QMimeData *data);
    void concludeDragOperation();
    void clearButtonAction();
    void _doPerformDragWithDraggedInURL(const QUrl &url);
    void finishReading(QSMBackgroundWork::Ticket reading, const QUrl &url,
                       const std::optional<QSMAttributedString> &string);
    void showCurrentFileName();
    void centreInfoLabelHorizontally();
    void layOutClearButton();

    QSMDragAndDropTextFileViewDelegate *m_delegate = nullptr;
    QString m_titleString;
    QPointer<QLabel> m_infoLabel;
    QPointer<QPushButton> m_clearButton;
    std::optional<QList<QUrl>> m_fileURLsForCurrentDrag;
    QList<QUrl> m_refusedDraggingItems;
    qsizetype m_numberOfValidItemsForDrop = 0;
    QPoint m_dragPosition;
    // The loaded document's file name, empty when the well is idle.
    QString m_currentFileName;
    // The documents being read; Clear cancels them, so that a read under way by then is dropped.
    QSMBackgroundWork m_reading;
};
