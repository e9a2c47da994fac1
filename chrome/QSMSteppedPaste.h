#pragma once

#include <QObject>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <memory>

class QTextDocument;
class QTextDocumentFragment;

// Inserts a long paste into a document a few pieces per turn of the event loop, so that the window
// keeps answering while a book goes in. Together the pieces make exactly what one insertion of the
// whole would make, and one undo step:
// - plain text is inserted as QTextCursor::insertFragment(QTextDocumentFragment::fromPlainText())
//   inserts it, with the format the cursor had before the first piece for all of it; it is cut
//   anywhere but inside a CR LF;
// - a document's content is inserted as the fragment of all of it would be; it is cut before block
//   separators where it has them, else inside a block. Only documents without lists, tables,
//   frames or objects may be cut (canCut()): lists and tables would be split into several.
// The first piece replaces the cursor's selection. Between two steps the document may be edited
// elsewhere: the rest then goes in as an undo step of its own. An undo between two steps takes back
// what is in and drops the rest.
class QSMSteppedPaste : public QObject
{
    Q_OBJECT
public:
    // Pieces of about this many characters are inserted while a turn lasts less than this long.
    static constexpr qsizetype PieceCharacters = 16 * 1024;
    static constexpr qint64 StepMilliseconds = 8;

    QSMSteppedPaste(const QTextCursor &cursor, QString text, QObject *parent = nullptr,
                    qsizetype pieceCharacters = PieceCharacters);
    QSMSteppedPaste(const QTextCursor &cursor, std::unique_ptr<QTextDocument> source,
                    QObject *parent = nullptr, qsizetype pieceCharacters = PieceCharacters);
    ~QSMSteppedPaste() override;

    // Whether a document's content may be inserted in pieces.
    static bool canCut(const QTextDocument *source);
    // What an editor whose document has this font and style sheet makes of pasted HTML, as a
    // document of its own. Style sheets and images are not loaded. Safe on any thread.
    static std::unique_ptr<QTextDocument> documentOfHtml(const QString &html, const QFont &font,
                                                         const QString &styleSheet);

    // Inserts the first step now and the others on later turns of the event loop.
    void start();
    // Inserts what is left now.
    void finish();
    bool isFinished() const { return m_finished; }
    // The cursor after the inserted text.
    QTextCursor cursor() const { return m_cursor; }

Q_SIGNALS:
    // Once everything is in or the rest was dropped, from whichever call or turn ends the paste.
    void finished();

private:
    void insertPieces(qint64 milliseconds);
    void insertNextPiece();
    QTextDocumentFragment nextPlainPiece();
    QTextDocumentFragment nextDocumentPiece();
    void step(qint64 milliseconds);
    void end();

    QTextCursor m_cursor;
    QString m_text;
    std::unique_ptr<QTextDocument> m_source;
    qsizetype m_pieceCharacters;
    qsizetype m_position = 0;
    qsizetype m_end = 0;
    QTextCharFormat m_format;
    // The document's revision after the last step: another is an edit made between two steps.
    int m_revision = 0;
    bool m_started = false;
    bool m_finished = false;
    QTimer m_next;
};
