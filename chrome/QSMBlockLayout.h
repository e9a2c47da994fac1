#pragma once

#include "QSMHeightTree.h"

#include <QAbstractTextDocumentLayout>
#include <QTextOption>
#include <QTimer>
#include <vector>

class QTextBlock;
class QTextBlockFormat;

// The layout of a text view's document as one column of blocks, each laid out by its own
// QTextLayout between the block's margins, with its indents, alignment, direction, line height and
// character formats. The blocks' heights live in a tree of running sums, so that an edit lays out
// the blocks it changed and moves the blocks after it in O(log n) instead of placing each again.
// Blocks are laid out when they are painted or asked about; the others carry an estimate until the
// idle steps lay them out, the document's size settling as they go.
//
// It lays out blocks of the root frame only: a document with tables, other frames, lists, rules or
// inline objects (images) needs Qt's own layout, which the view switches to on unsupportedContent().
class QSMBlockLayout : public QAbstractTextDocumentLayout
{
    Q_OBJECT
public:
    explicit QSMBlockLayout(QTextDocument *document);

    // True when nothing in the document needs a layout with frames, lists or objects.
    static bool canLayOut(const QTextDocument *document);

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    // True once every block is laid out, not estimated.
    bool isComplete() const { return m_unlaidBlocks == 0; }

Q_SIGNALS:
    // Something arrived that only Qt's own layout shows.
    void unsupportedContent();
    // Blocks that ended at `bottom` now end `delta` lower (an estimate corrected while idle): a view
    // showing what lies below keeps it in place by scrolling as far.
    void contentMoved(qreal bottom, qreal delta);

protected:
    void documentChanged(int from, int charactersRemoved, int charactersAdded) override;

private:
    struct BlockState
    {
        qint64 gap = 0;  // the space above the block: its top margin or the previous bottom margin
        float width = 0; // its widest line with its margins, from the frame's left edge
        bool laidOut = false;
    };
    // The root frame's edges and the page's width, lengths in 1/64 pixel.
    struct Frame
    {
        qint64 left = 0;
        qint64 right = 0;
        qint64 rightEdge = 0;
        qint64 top = 0;
        qint64 bottom = 0;
        qreal pageWidth = 0;
    };
    // Blocks laid out again since the view last heard of it, their content moving below them.
    struct Move
    {
        qreal bottom = 0;
        qreal delta = 0;
        int lastBlock = 0;
    };

    Frame frame() const;
    qreal deviceScale() const;
    qint64 gapAbove(const QTextBlock &block) const;
    qint64 estimatedHeight(const QTextBlock &block, const Frame &frame) const;
    bool inSync() const;
    bool laysOut() const;

    void layOut(const QTextBlock &block, int number, const Frame &frame, bool correctsEstimate);
    qint64 layOutLines(const QTextBlock &block, const Frame &frame, BlockState &state) const;
    void ensureLaidOut(const QTextBlock &block, int number, const Frame &frame);
    void layOutAbove(const QTextBlock &block, int number, const Frame &frame);
    QTextLayout *placedLayout(const QTextBlock &block, int number, const Frame &frame);
    void setGap(const QTextBlock &block, int number);
    void invalidateAll(bool keepHeights, const Frame &frame);
    void replaceBlocks(const QTextBlock &firstBlock, int first, int removed, int added, const Frame &frame);
    void checkSupported(QTextBlock block, int count);

    void idleStep();
    void reportSize();
    void publish();
    void drawBlock(QPainter *painter, const PaintContext &context, const QTextBlock &block,
                   const QRectF &clip) const;

    QSMHeightTree m_heights;
    std::vector<BlockState> m_blocks;
    std::vector<Move> m_moves;
    int m_unlaidBlocks = 0;
    int m_nextUnlaid = 0;
    qreal m_updateTop = -1;
    qreal m_charWidth = 1;
    qreal m_lineHeight = 1;
    // The widest block, found again only when a block as wide shrank or went.
    mutable float m_widest = 0;
    mutable bool m_widestStale = false;
    QSizeF m_reportedSize;
    QTimer m_idle;
};
