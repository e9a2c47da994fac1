#pragma once

#include <QTextEdit>

class QSMBlockLayout;

// The typing area. It takes what is pasted or dropped only when it holds something: with no owner
// of the clipboard, X11 hands over data of no format at all, and the plain text edit crashes on it.
// Its document is laid out block by block (QSMBlockLayout), so that a keystroke in a book costs what
// it costs in a page; a document with tables, lists or images is laid out by Qt's own layout until
// it is emptied again.
class QSMTextView : public QTextEdit
{
    Q_OBJECT
public:
    explicit QSMTextView(QWidget *parent = nullptr);

    // The block layout, or null while Qt's own layout shows the document.
    QSMBlockLayout *blockLayout() const;

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void useBlockLayout();
    void useFrameLayout();
    void keepContentInPlace(qreal bottom, qreal delta);

    qreal m_unscrolled = 0;
};
