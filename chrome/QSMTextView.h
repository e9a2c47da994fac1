#pragma once

#include <QTextEdit>
#include <QThreadPool>
#include <memory>
#include <optional>
#include <vector>

class QSMBlockLayout;
class QSMSteppedPaste;

// The typing area. It takes what is pasted or dropped only when it holds something: with no owner
// of the clipboard, X11 hands over data of no format at all, and the plain text edit crashes on it.
// Its document is laid out block by block (QSMBlockLayout), so that a keystroke in a book costs what
// it costs in a page; a document with tables, lists or images is laid out by Qt's own layout until
// it is emptied again.
//
// A long paste (a book) goes in over several turns of the event loop (QSMSteppedPaste), so that the
// window keeps answering; HTML is read on a worker thread first. Keys pressed meanwhile wait and are
// handled, in order, once it is in; another paste or a drop first completes it.
class QSMTextView : public QTextEdit
{
    Q_OBJECT
public:
    // Pastes of more characters than this (of text, or of HTML) go in steps.
    static constexpr qsizetype SteppedPasteCharacters = 256 * 1024;

    explicit QSMTextView(QWidget *parent = nullptr);
    ~QSMTextView() override;

    // The block layout, or null while Qt's own layout shows the document.
    QSMBlockLayout *blockLayout() const;

    // True from the start of a stepped paste until all of it is in.
    bool isPasting() const { return m_pasting; }
    // Puts in at once what is left of a stepped paste.
    void finishPaste();

Q_SIGNALS:
    void pastingChanged(bool pasting);

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void useBlockLayout();
    void useFrameLayout();
    void keepContentInPlace(qreal bottom, qreal delta);

    void pasteInSteps(std::unique_ptr<QSMSteppedPaste> paste);
    void readHtmlForPaste(const QString &html);
    void htmlRead(quint64 job, std::unique_ptr<QTextDocument> source);
    void pasteFinished();
    bool holdsInput(QEvent *event);

    qreal m_unscrolled = 0;
    bool m_pasting = false;
    std::unique_ptr<QSMSteppedPaste> m_paste;
    // HTML being read on the worker for a paste, and the number of its job.
    std::optional<QString> m_htmlBeingRead;
    quint64 m_htmlJob = 0;
    std::vector<std::unique_ptr<QEvent>> m_heldInput;
    // Declared last: destroyed first, after its work is done.
    QThreadPool m_htmlReading;
};
