#pragma once

#include "QSMAttributedString.h"
#include "QSMTallierStats.h"

#include <QThreadPool>
#include <stop_token>

// The one way from a text to its eight figures, for every program: the window, the command, the
// counting service and the DOCX figures. The counting rules and the line measuring read the
// preferences and the measuring paper once per count.
namespace QSMFigureCounting {

// A text counted once (a document): long texts are counted on every core, in pieces of whole
// paragraphs (paragraphs are counted and laid out each on its own, so the pieces' figures add up
// to the text's). Runs on any thread.
//
// Once stop is requested, pieces not yet measured count no lines and the result is to be
// discarded.
QSMTallierStats statsOfAttributedString(const QSMAttributedString &string, std::stop_token stop = {});

// A text counted on the calling thread alone: for a piece of a text that is counted in pieces
// already, on a pool's thread.
QSMTallierStats statsOfPiece(const QSMAttributedString &string);

// While one lives, the counts started on its thread count their pieces on the given pool instead of
// the global one: a program that keeps workers of its own for some work keeps all of it on them.
class PieceWorkers
{
public:
    explicit PieceWorkers(QThreadPool *pool);
    ~PieceWorkers();
    Q_DISABLE_COPY_MOVE(PieceWorkers)

    // The pool of the current thread's counts.
    static QThreadPool *current();

private:
    QThreadPool *m_previous;
};

} // namespace QSMFigureCounting
