#include "QSMBlockLayout.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QtMath>
#include <algorithm>
#include <climits>

namespace {

// Lengths in 1/64 pixel, cut toward zero, the unit the text engine places lines in: sums of many
// heights come out exactly where a layout in that unit puts them.
qint64 fixed(qreal value)
{
    return qint64(value * 64);
}

qreal real(qint64 value)
{
    return qreal(value) / 64;
}

constexpr int DefaultDpi = 96;
// An edit of up to this many blocks is laid out at once; the blocks of a larger one are laid out
// when they are seen or asked about, and in idle steps.
constexpr int BlocksLaidOutAtOnce = 64;
// The longest an idle step holds the event loop.
constexpr int IdleStepMs = 4;
// How far above a block asked about the blocks are laid out too, in pixels and in blocks at most.
constexpr qreal ScreenfulAbove = 2000;
constexpr int BlocksAboveVisited = 400;
// The width of a page without wrapping.
constexpr qint64 UnboundedWidth = INT_MAX;

// Left and right swap in a right-to-left block unless they are absolute.
Qt::Alignment visualAlignment(Qt::LayoutDirection direction, Qt::Alignment alignment)
{
    if (!(alignment & Qt::AlignHorizontal_Mask))
        alignment |= Qt::AlignLeft;
    if (!(alignment & Qt::AlignAbsolute) && (alignment & (Qt::AlignLeft | Qt::AlignRight))) {
        if (direction == Qt::RightToLeft)
            alignment ^= (Qt::AlignLeft | Qt::AlignRight);
        alignment |= Qt::AlignAbsolute;
    }
    return alignment;
}

// A list item, a rule, a check mark or an inline object (an image) is drawn by a layout of frames.
bool needsFrameLayout(const QTextBlock &block)
{
    const QTextBlockFormat format = block.blockFormat();
    if (block.textList() || format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) ||
        format.marker() != QTextBlockFormat::MarkerType::NoMarker)
        return true;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().objectType() != QTextFormat::NoObject)
            return true;
    }
    return false;
}

} // namespace

QSMBlockLayout::QSMBlockLayout(QTextDocument *document) : QAbstractTextDocumentLayout(document)
{
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &QSMBlockLayout::idleStep);
}

bool QSMBlockLayout::canLayOut(const QTextDocument *document)
{
    if (!document->rootFrame()->childFrames().isEmpty())
        return false;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (needsFrameLayout(block))
            return false;
    }
    return true;
}

QSMBlockLayout::Frame QSMBlockLayout::frame() const
{
    const QTextFrameFormat format = document()->rootFrame()->frameFormat();
    const qint64 edge = fixed(format.border()) + fixed(format.padding());
    Frame frame;
    frame.pageWidth = document()->pageSize().width();
    frame.left = fixed(format.leftMargin()) + edge;
    frame.rightEdge = fixed(format.rightMargin()) + edge;
    frame.right = frame.pageWidth < 0 ? UnboundedWidth : fixed(frame.pageWidth) - frame.rightEdge;
    frame.top = fixed(format.topMargin()) + edge;
    frame.bottom = fixed(format.bottomMargin()) + edge;
    return frame;
}

qreal QSMBlockLayout::deviceScale() const
{
    const QPaintDevice *device = paintDevice();
    return device ? qreal(device->logicalDpiY()) / DefaultDpi : 1;
}

qint64 QSMBlockLayout::gapAbove(const QTextBlock &block) const
{
    // The frame's margins stand for the first block's top margin and the last one's bottom margin.
    const QTextBlock previous = block.previous();
    if (!previous.isValid())
        return 0;
    const qreal margin = std::max(block.blockFormat().topMargin(), previous.blockFormat().bottomMargin());
    return fixed(margin > 0 ? margin * deviceScale() : margin);
}

qint64 QSMBlockLayout::estimatedHeight(const QTextBlock &block, const Frame &frame) const
{
    const qreal width = real(frame.right - frame.left);
    const qreal textWidth = (block.length() - 1) * m_charWidth;
    const qreal lines = width > 0 ? std::max(1.0, std::ceil(textWidth / width)) : 1.0;
    return fixed(lines * m_lineHeight);
}

bool QSMBlockLayout::inSync() const
{
    return int(m_blocks.size()) == document()->blockCount();
}

bool QSMBlockLayout::laysOut() const
{
    return !document()->pageSize().isNull() && inSync();
}

qint64 QSMBlockLayout::layOutLines(const QTextBlock &block, const Frame &frame, BlockState &state) const
{
    QTextLayout *layout = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    const Qt::LayoutDirection direction = block.textDirection();
    const bool rightToLeft = direction == Qt::RightToLeft;

    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    const Qt::Alignment alignment =
        format.hasProperty(QTextFormat::BlockAlignment) ? format.alignment() : option.alignment();
    option.setAlignment(visualAlignment(direction, alignment));
    if (format.nonBreakableLines() || frame.pageWidth < 0)
        option.setWrapMode(QTextOption::ManualWrap);
    layout->setTextOption(option);

    // Room for the marks a view may show at the end of lines and paragraphs.
    qint64 markRoom = 0;
    if (option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        markRoom = fixed(QFontMetricsF(block.charFormat().font()).horizontalAdvance(QChar(0x21B5)));
    const qint64 indent = fixed(format.indent() * deviceScale() * document()->indentWidth());
    const qint64 leftMargin = fixed(format.leftMargin()) + (rightToLeft ? markRoom : indent);
    const qint64 rightMargin = fixed(format.rightMargin()) + (rightToLeft ? indent : markRoom);
    const qint64 textIndent = fixed(format.textIndent());
    const qreal scale = deviceScale();

    qint64 y = 0;
    float width = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        qint64 left = frame.left + leftMargin;
        qint64 right = frame.right - rightMargin;
        if (line.lineNumber() == 0) {
            if (rightToLeft)
                right -= textIndent;
            else
                left += textIndent;
        }
        line.setLineWidth(real(right - left));

        const qreal naturalHeight = qCeil(line.ascent() + line.descent() + line.leading());
        const qint64 lineHeight = fixed(format.lineHeight(naturalHeight, scale));
        qint64 adjustment = 0;
        if (format.lineHeightType() == QTextBlockFormat::FixedHeight)
            adjustment = fixed(line.ascent() + std::max(line.leading(), 0.0)) - lineHeight * 4 / 5;
        else if (format.lineHeightType() == QTextBlockFormat::MinimumHeight)
            adjustment = fixed(line.height()) - lineHeight;

        line.setPosition(QPointF(real(left - frame.left), real(y - adjustment)));
        y += lineHeight;
        width = std::max(width, float(line.x() + line.naturalTextWidth() + real(rightMargin)));
    }
    layout->endLayout();
    state.width = width;
    return y;
}

void QSMBlockLayout::layOut(const QTextBlock &block, int number, const Frame &frame, bool correctsEstimate)
{
    BlockState &state = m_blocks[size_t(number)];
    state.gap = gapAbove(block);
    const float oldWidth = state.width;
    const qint64 height = state.gap + layOutLines(block, frame, state);
    if (state.width >= m_widest)
        m_widest = state.width;
    else if (oldWidth >= m_widest)
        m_widestStale = true;
    if (!state.laidOut) {
        state.laidOut = true;
        --m_unlaidBlocks;
    }
    const qint64 old = m_heights.at(number);
    const qreal oldBottom = real(frame.top + m_heights.prefix(number + 1));
    m_heights.set(number, height);
    if (!correctsEstimate)
        return;
    // What lay below the block has moved; a run of blocks laid out one after the other is one move
    // (the run's old bottom, before any of its corrections, and their sum).
    const qreal delta = real(height - old);
    if (!m_moves.empty() && m_moves.back().lastBlock == number - 1) {
        Move &move = m_moves.back();
        move.bottom = oldBottom - move.delta;
        move.delta += delta;
        move.lastBlock = number;
    } else if (height != old) {
        m_moves.push_back({oldBottom, delta, number});
    }
    if (height == old)
        return;
    const qreal top = oldBottom - real(old);
    m_updateTop = m_updateTop < 0 ? top : std::min(m_updateTop, top);
    m_idle.start();
}

void QSMBlockLayout::ensureLaidOut(const QTextBlock &block, int number, const Frame &frame)
{
    if (!m_blocks[size_t(number)].laidOut)
        layOut(block, number, frame, true);
}

void QSMBlockLayout::layOutAbove(const QTextBlock &block, int number, const Frame &frame)
{
    QTextBlock first = block;
    qint64 height = 0;
    for (int visited = 0;
         visited < BlocksAboveVisited && height < fixed(ScreenfulAbove) && first.previous().isValid();
         ++visited) {
        first = first.previous();
        height += m_heights.at(--number);
    }
    // Top down, so that each correction is reported in the places of the ones before it.
    for (; first != block; first = first.next(), ++number)
        ensureLaidOut(first, number, frame);
}

QTextLayout *QSMBlockLayout::placedLayout(const QTextBlock &block, int number, const Frame &frame)
{
    ensureLaidOut(block, number, frame);
    // A block's lines are placed relative to its layout's position, which is set when the block is
    // painted or asked about, not each time a block above it changes.
    QTextLayout *layout = block.layout();
    layout->setPosition(
        QPointF(real(frame.left), real(frame.top + m_heights.prefix(number) + m_blocks[size_t(number)].gap)));
    return layout;
}

void QSMBlockLayout::setGap(const QTextBlock &block, int number)
{
    BlockState &state = m_blocks[size_t(number)];
    const qint64 gap = gapAbove(block);
    m_heights.set(number, m_heights.at(number) - state.gap + gap);
    state.gap = gap;
}

void QSMBlockLayout::invalidateAll(bool keepHeights, const Frame &frame)
{
    const int count = document()->blockCount();
    std::vector<qint64> heights;
    if (!keepHeights)
        heights.reserve(size_t(count));
    m_blocks.resize(size_t(count));
    int number = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next(), ++number) {
        block.clearLayout();
        BlockState &state = m_blocks[size_t(number)];
        state.laidOut = false;
        if (!keepHeights) {
            state.width = 0;
            state.gap = gapAbove(block);
            heights.push_back(state.gap + estimatedHeight(block, frame));
        }
    }
    if (!keepHeights) {
        m_heights.replace(0, m_heights.size(), heights);
        m_widestStale = true;
    }
    m_unlaidBlocks = count;
    m_nextUnlaid = 0;
}

void QSMBlockLayout::replaceBlocks(const QTextBlock &firstBlock, int first, int removed, int added,
                                   const Frame &frame)
{
    std::vector<qint64> heights;
    std::vector<BlockState> states;
    heights.reserve(size_t(added));
    states.reserve(size_t(added));
    QTextBlock block = firstBlock;
    for (int i = 0; i < added; ++i, block = block.next()) {
        block.clearLayout();
        BlockState state;
        state.gap = gapAbove(block);
        heights.push_back(state.gap + estimatedHeight(block, frame));
        states.push_back(state);
    }
    const auto begin = m_blocks.begin() + first;
    m_unlaidBlocks -=
        int(std::count_if(begin, begin + removed, [](const BlockState &s) { return !s.laidOut; }));
    m_unlaidBlocks += added;
    if (std::any_of(begin, begin + removed, [this](const BlockState &s) { return s.width >= m_widest; }))
        m_widestStale = true;
    if (removed == added) {
        std::copy(states.begin(), states.end(), begin);
    } else {
        m_blocks.erase(begin, begin + removed);
        m_blocks.insert(m_blocks.begin() + first, states.begin(), states.end());
    }
    m_heights.replace(first, removed, heights);
    // The block after the edit has a new neighbour above, whose bottom margin may be another.
    if (block.isValid())
        setGap(block, first + added);
    m_nextUnlaid = std::min(m_nextUnlaid, first);
}

void QSMBlockLayout::checkSupported(QTextBlock block, int count)
{
    bool supported = document()->rootFrame()->childFrames().isEmpty();
    for (int i = 0; supported && i < count && block.isValid(); ++i, block = block.next())
        supported = !needsFrameLayout(block);
    if (!supported)
        emit unsupportedContent();
}

void QSMBlockLayout::documentChanged(int from, int charactersRemoved, int charactersAdded)
{
    // Moves reported so far are in the places before this edit.
    publish();
    QTextDocument *document = this->document();
    const QFontMetricsF metrics(document->defaultFont());
    m_charWidth = metrics.averageCharWidth();
    m_lineHeight = qCeil(metrics.ascent() + metrics.descent() + metrics.leading());

    const int count = document->blockCount();
    const int oldCount = int(m_blocks.size());
    const int lastPosition = std::max(0, document->characterCount() - 1);
    const QTextBlock firstBlock = document->findBlock(std::min(from, lastPosition));
    const int first = firstBlock.blockNumber();
    // The blocks from the one holding the edit's start to the one after its end are new; before the
    // edit, as many less the blocks it added were there.
    const int added =
        document->findBlock(std::min(from + charactersAdded, lastPosition)).blockNumber() - first + 1;
    const int removed = added - (count - oldCount);
    const Frame frame = this->frame();
    const qint64 oldTotal = m_heights.total();
    const qreal top = real(frame.top + m_heights.prefix(first));

    // The whole document again with the same text (a new page width, default font or text option).
    const bool sameText = from == 0 && charactersRemoved == 0 &&
                          charactersAdded == document->characterCount() && count == oldCount;
    if (sameText || removed < 0 || first + removed > oldCount) {
        invalidateAll(sameText, frame);
        checkSupported(document->begin(), count);
    } else {
        replaceBlocks(firstBlock, first, removed, added, frame);
        checkSupported(firstBlock, added);
        if (added <= BlocksLaidOutAtOnce && laysOut()) {
            QTextBlock block = firstBlock;
            for (int i = 0; i < added; ++i, block = block.next())
                layOut(block, first + i, frame, false);
        }
    }
    if (document->pageSize().isNull())
        return;
    // What follows the edit moved unless the edited blocks kept their height.
    const bool moved = sameText || m_heights.total() != oldTotal;
    const qreal bottom = moved ? qreal(INT_MAX) : real(frame.top + m_heights.prefix(first + added));
    emit update(QRectF(0, sameText ? 0 : top, qreal(INT_MAX), bottom - top));
    reportSize();
    if (m_unlaidBlocks > 0)
        m_idle.start();
}

void QSMBlockLayout::idleStep()
{
    if (laysOut() && m_unlaidBlocks > 0) {
        QElapsedTimer clock;
        clock.start();
        const Frame frame = this->frame();
        int number = m_nextUnlaid < int(m_blocks.size()) ? m_nextUnlaid : 0;
        QTextBlock block = document()->findBlockByNumber(number);
        for (; block.isValid() && m_unlaidBlocks > 0 && clock.elapsed() < IdleStepMs;
             block = block.next(), ++number)
            ensureLaidOut(block, number, frame);
        m_nextUnlaid = block.isValid() ? number : 0;
    }
    publish();
    if (m_updateTop >= 0) {
        emit update(QRectF(0, m_updateTop, qreal(INT_MAX), qreal(INT_MAX)));
        m_updateTop = -1;
    }
    if (m_unlaidBlocks == 0 || !laysOut())
        m_idle.stop();
}

void QSMBlockLayout::reportSize()
{
    const QSizeF size = documentSize();
    if (size == m_reportedSize)
        return;
    m_reportedSize = size;
    emit documentSizeChanged(size);
}

void QSMBlockLayout::publish()
{
    // Content that moved up is reported while the document still has its old size, content that
    // moved down once it has the new one: a view at the end then follows it without being held
    // back by the old end or pushed back by the new one.
    const std::vector<Move> moves = std::exchange(m_moves, {});
    for (const Move &move : moves) {
        if (move.delta < 0)
            emit contentMoved(move.bottom, move.delta);
    }
    reportSize();
    for (const Move &move : moves) {
        if (move.delta > 0)
            emit contentMoved(move.bottom, move.delta);
    }
}

QSizeF QSMBlockLayout::documentSize() const
{
    const Frame frame = this->frame();
    if (m_widestStale) {
        m_widest = 0;
        for (const BlockState &state : m_blocks)
            m_widest = std::max(m_widest, state.width);
        m_widestStale = false;
    }
    const qreal width = std::max(frame.pageWidth, real(frame.left + frame.rightEdge) + m_widest);
    return QSizeF(width, real(frame.top + m_heights.total() + frame.bottom));
}

int QSMBlockLayout::pageCount() const
{
    return 1;
}

QRectF QSMBlockLayout::frameBoundingRect(QTextFrame *frame) const
{
    return frame == document()->rootFrame() ? QRectF(QPointF(0, 0), documentSize()) : QRectF();
}

QRectF QSMBlockLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (!block.isValid() || !laysOut())
        return QRectF();
    auto *self = const_cast<QSMBlockLayout *>(this);
    const Frame frame = this->frame();
    const int number = block.blockNumber();
    // A block asked about is usually about to be shown (the cursor's, a line up or down): the
    // screenful above it is laid out too, so that it stays where it is shown.
    self->layOutAbove(block, number, frame);
    const QTextLayout *layout = self->placedLayout(block, number, frame);
    self->publish();
    QRectF rect = layout->boundingRect();
    rect.moveTopLeft(layout->position());
    return rect;
}

int QSMBlockLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    if (!laysOut())
        return -1;
    auto *self = const_cast<QSMBlockLayout *>(this);
    const Frame frame = this->frame();
    const int number = m_heights.indexAt(fixed(point.y()) - frame.top);
    const QTextBlock block = document()->findBlockByNumber(number);
    const QTextLayout *layout = self->placedLayout(block, number, frame);
    self->publish();
    const QPointF local = point - layout->position();
    // The line whose band holds the point, or the nearest one above or below the block's lines.
    QTextLine line = layout->lineAt(0);
    for (int i = 1; i < layout->lineCount() && layout->lineAt(i).y() <= local.y(); ++i)
        line = layout->lineAt(i);
    if (!line.isValid())
        return accuracy == Qt::ExactHit ? -1 : block.position();
    if (accuracy == Qt::ExactHit && !line.naturalTextRect().contains(local))
        return -1;
    return block.position() + line.xToCursor(local.x());
}

void QSMBlockLayout::draw(QPainter *painter, const PaintContext &context)
{
    if (!laysOut())
        return;
    const Frame frame = this->frame();
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(QPointF(0, 0), documentSize());
    int number = m_heights.indexAt(fixed(clip.top()) - frame.top);
    for (QTextBlock block = document()->findBlockByNumber(number); block.isValid();
         block = block.next(), ++number) {
        if (real(frame.top + m_heights.prefix(number)) > clip.bottom())
            break;
        placedLayout(block, number, frame);
        drawBlock(painter, context, block, clip);
    }
}

void QSMBlockLayout::drawBlock(QPainter *painter, const PaintContext &context, const QTextBlock &block,
                               const QRectF &clip) const
{
    QTextLayout *layout = block.layout();
    const QBrush background = block.blockFormat().background();
    if (background.style() != Qt::NoBrush) {
        QRectF rect = layout->boundingRect();
        rect.moveTopLeft(layout->position());
        painter->fillRect(rect, background);
    }

    const int start = block.position();
    const int length = block.length();
    QList<QTextLayout::FormatRange> selections;
    for (const Selection &selection : context.selections) {
        const int selectionStart = selection.cursor.selectionStart() - start;
        const int selectionEnd = selection.cursor.selectionEnd() - start;
        if (selectionStart < length && selectionEnd > 0 && selectionEnd > selectionStart) {
            selections.append({selectionStart, selectionEnd - selectionStart, selection.format});
        } else if (!selection.cursor.hasSelection() &&
                   selection.format.hasProperty(QTextFormat::FullWidthSelection) &&
                   block.contains(selection.cursor.position())) {
            // A full-width selection needs only a position to name its line.
            const QTextLine line = layout->lineForTextPosition(selection.cursor.position() - start);
            int lineLength = line.textLength();
            if (line.textStart() + lineLength == length - 1)
                ++lineLength; // with the paragraph's end
            selections.append({line.textStart(), lineLength, selection.format});
        }
    }

    const QPen pen = painter->pen();
    painter->setPen(context.palette.color(QPalette::Text));
    layout->draw(painter, QPointF(), selections, clip);
    const int cursor = context.cursorPosition;
    if ((cursor >= start && cursor < start + length) ||
        (cursor < -1 && !layout->preeditAreaText().isEmpty())) {
        bool ok = false;
        int cursorWidth = property("cursorWidth").toInt(&ok);
        if (!ok)
            cursorWidth = 1;
        // Below -1 the cursor is an offset into the text being composed.
        const int position = cursor < -1 ? layout->preeditAreaPosition() - (cursor + 2) : cursor - start;
        layout->drawCursor(painter, QPointF(), position, cursorWidth);
    }
    painter->setPen(pen);
}
