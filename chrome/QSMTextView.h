#pragma once

#include <QTextEdit>

// A text edit that takes what is pasted or dropped only when it holds something: with no owner of
// the clipboard, X11 hands over data of no format at all, and the plain text edit crashes on it.
class QSMTextView : public QTextEdit
{
    Q_OBJECT
public:
    using QTextEdit::QTextEdit;

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
};
