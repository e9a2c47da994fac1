#include "QSMTextView.h"

#include "QSMBlockLayout.h"

#include <QMimeData>
#include <QScrollBar>
#include <QSignalBlocker>

QSMTextView::QSMTextView(QWidget *parent) : QTextEdit(parent)
{
    useBlockLayout();
    // An emptied document is plain again, whatever it held.
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (!blockLayout() && document()->isEmpty())
            QMetaObject::invokeMethod(this, &QSMTextView::useBlockLayout, Qt::QueuedConnection);
    });
}

QSMBlockLayout *QSMTextView::blockLayout() const
{
    return qobject_cast<QSMBlockLayout *>(document()->documentLayout());
}

void QSMTextView::useBlockLayout()
{
    if (blockLayout() || !QSMBlockLayout::canLayOut(document()))
        return;
    auto *layout = new QSMBlockLayout(document());
    layout->setPaintDevice(viewport());
    // Switched on the next turn: the layout is not replaced while it reports a change.
    connect(layout, &QSMBlockLayout::unsupportedContent, this, &QSMTextView::useFrameLayout,
            Qt::QueuedConnection);
    connect(layout, &QSMBlockLayout::contentMoved, this, &QSMTextView::keepContentInPlace);
    document()->setDocumentLayout(layout);
}

void QSMTextView::useFrameLayout()
{
    if (!blockLayout() || QSMBlockLayout::canLayOut(document()))
        return;
    // Without a layout of its own the document makes Qt's when it is next asked for one. Dropping
    // ours is kept quiet: the editor would otherwise ask for the new layout while it is being made
    // and hear of it twice.
    {
        const QSignalBlocker quiet(document());
        document()->setDocumentLayout(nullptr);
    }
    document()->documentLayout()->setPaintDevice(viewport());
}

void QSMTextView::keepContentInPlace(qreal bottom, qreal delta)
{
    QScrollBar *bar = verticalScrollBar();
    if (bar->value() < bottom)
        return;
    // Whole pixels on the bar; the fractions add up for the next move.
    m_unscrolled += delta;
    const int pixels = qRound(m_unscrolled);
    m_unscrolled -= pixels;
    bar->setValue(bar->value() + pixels);
}

bool QSMTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return source && !source->formats().isEmpty() && QTextEdit::canInsertFromMimeData(source);
}

void QSMTextView::insertFromMimeData(const QMimeData *source)
{
    if (source && !source->formats().isEmpty())
        QTextEdit::insertFromMimeData(source);
}
