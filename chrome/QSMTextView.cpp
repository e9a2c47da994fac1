#include "QSMTextView.h"

#include <QMimeData>

bool QSMTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return source && !source->formats().isEmpty() && QTextEdit::canInsertFromMimeData(source);
}

void QSMTextView::insertFromMimeData(const QMimeData *source)
{
    if (source && !source->formats().isEmpty())
        QTextEdit::insertFromMimeData(source);
}
