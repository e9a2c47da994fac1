#pragma once

#include <QTextCursor>
#include <QTextEdit>
#include <QThreadPool>
#include <functional>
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
// window keeps answering; HTML, and text with formats copied from a typing area, are read into a
// document on a worker thread first. Keys pressed meanwhile wait and are handled, in order, once it
// is in; another paste or a drop first completes it. A long selection is copied as it is
// (QSMFragmentMimeData), to be turned into HTML only when another program asks for it.
class QSMTextView : public QTextEdit
{
    Q_OBJECT
public:
    // Pastes of more characters than this (of text, or of HTML) go in steps.
    static constexpr qsizetype SteppedPasteCharacters = 256 * 1024;

    explicit QSMTextView(QWidget *parent = nullptr);
    ~QSMTextView() override;

    // Has the C library take buffers of 1 MiB and more straight from the system rather than from
    // its heap. A document's text grows by doubling; from the heap each doubling of a book's text
    // copies all of it and touches all of its new room within one turn of the event loop (40 to 70
    // ms at 8 MB), while a mapped buffer grows where it lies. Call once at start, before threads.
    static void mapLargeBuffers();

    // The block layout, or null while Qt's own layout shows the document.
    QSMBlockLayout *blockLayout() const;

    // True from the start of a stepped paste until all of it is in.
    bool isPasting() const { return m_pasting; }
    // Puts in at once what is left of a stepped paste.
    void finishPaste();

Q_SIGNALS:
    void pastingChanged(bool pasting);

protected:
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void useBlockLayout();
    void useFrameLayout();
    void keepContentInPlace(qreal bottom, qreal delta);

    // The document a paste is read into on the worker, handed over once done.
    struct ReadDocument;
    // A paste being read: what it is read into, where it goes (the cursor when it was asked for,
    // wherever the view's cursor is moved meanwhile), and how it is put in at once, at the view's
    // cursor, where it cannot be cut.
    struct Reading
    {
        std::shared_ptr<ReadDocument> result;
        QTextCursor at;
        std::function<void()> insertAtOnce;
    };

    void pasteInSteps(std::unique_ptr<QSMSteppedPaste> paste);
    // read() runs on the worker and may run there after the view is gone; what it holds is let go
    // on the view's thread.
    void readForPaste(std::function<std::unique_ptr<QTextDocument>()> read,
                      std::function<void()> insertAtOnce);
    void documentRead(const std::shared_ptr<ReadDocument> &result);
    void pasteFinished();
    bool holdsInput(QEvent *event);

    qreal m_unscrolled = 0;
    bool m_pasting = false;
    std::unique_ptr<QSMSteppedPaste> m_paste;
    std::optional<Reading> m_beingRead;
    std::vector<std::unique_ptr<QEvent>> m_heldInput;
    // Declared last: destroyed first, after its work is done.
    QThreadPool m_reading;
};
