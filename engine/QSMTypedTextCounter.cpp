#include "QSMTypedTextCounter.h"

#include "QSMAttributedStringExtension.h"
#include "QSMLineMeasurer.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QTextBlockUserData>
#include <QThread>

// A block's figures and the stamp of its latest edit. Qt deletes it with its block, which takes the
// block's figures out of the sums.
class QSMTypedTextCounter::BlockData : public QTextBlockUserData
{
public:
    explicit BlockData(QSMTypedTextCounter *counter) : m_counter(counter) {}
    ~BlockData() override
    {
        if (m_counter)
            m_counter->blockDataDestroyed(this);
    }

    QSMTypedTextCounter *m_counter;
    quint64 stamp = 0;
    bool counted = false;
    BlockFigures figures;
};

// One count of many blocks on worker threads: their contents as they were when it started.
struct QSMTypedTextCounter::Job
{
    std::atomic<bool> cancelled{false};
    int unfinishedPieces = 0;
};

void QSMTypedTextCounter::Totals::add(const BlockFigures &figures, int sign)
{
    words += sign * figures.words;
    sentences += sign * figures.sentences;
    paragraphs += sign * figures.paragraphs;
    indentedParagraphs += sign * figures.indentedParagraphs;
    charactersNotIncludingWhiteSpace += sign * figures.charactersNotIncludingWhiteSpace;
    length += sign * figures.lengthWithSeparator;
    hardLineBreaks += sign * figures.hardLineBreaksFollowed;
    lines += sign * figures.linesFollowed;
}

QSMTypedTextCounter::BlockFigures QSMTypedTextCounter::countBlock(const QSMAttributedString &block,
                                                                  const QSMTextCounter &counter,
                                                                  double textWidth)
{
    BlockFigures figures;
    const QString &text = block.string();
    figures.lengthWithSeparator = text.size() + 1;
    // With its separator, so that a block ending in CR makes one break with it, as in the whole text.
    figures.hardLineBreaksFollowed = QSMTextCounter::numberOfHardLineBreaks(text + u'\n');
    if (text.isEmpty())
        return figures;
    const QSMTextCounts counts = counter.countAll(text);
    figures.words = counts.words;
    figures.sentences = counts.sentences;
    figures.paragraphs = counts.paragraphs;
    figures.indentedParagraphs = counts.indentedParagraphs;
    figures.charactersNotIncludingWhiteSpace = counts.charactersNotIncludingWhiteSpace;
    figures.hardLineBreaksLast = QSMTextCounter::numberOfHardLineBreaks(text);
    // A text that ends in a line separator does not count the empty line after it; followed by the
    // next block, the block's own does.
    figures.linesLast = QSMLineMeasurer::countLines(block, textWidth);
    const bool endsInLineSeparator = text.back() == QChar::LineSeparator || text.back() == QChar(0x0085);
    figures.linesFollowed = figures.linesLast + (endsInLineSeparator ? 1 : 0);
    return figures;
}

QSMTypedTextCounter::QSMTypedTextCounter(QTextDocument *document, QObject *parent)
    : QObject(parent), m_document(document)
{
    // One core is left to the window.
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    // A document announces changes only once it has a layout; an editor's has one already.
    document->documentLayout();
    connect(document, &QTextDocument::contentsChange, this, &QSMTypedTextCounter::documentContentsChanged);
    settingsChanged();
    markAllPending();
    countPending();
}

QSMTypedTextCounter::~QSMTypedTextCounter()
{
    cancelJob();
    m_pool.waitForDone();
    // The blocks' data may outlive the counter; it must not call back.
    for (BlockData *data : std::as_const(m_blocks))
        data->m_counter = nullptr;
}

void QSMTypedTextCounter::recountAll()
{
    settingsChanged();
    cancelJob();
    markAllPending();
    countPending();
}

void QSMTypedTextCounter::recountIfSettingsChanged()
{
    if (settingsChanged())
        recountAll();
}

void QSMTypedTextCounter::setFiguresHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    if (!held)
        publishWhenComplete();
}

bool QSMTypedTextCounter::settingsChanged()
{
    QSMCountingOptions options = QSMCountingOptions::current();
    const QString key = QStringLiteral("%1|%2|%3")
                            .arg(options.enforceTrailingPeriod)
                            .arg(options.minNumberOfSentencesForParagraph)
                            .arg(options.localeIdentifier);
    const double width = QSMExtension::lineMeasuringTextWidth();
    if (key == m_optionsKey && width == m_textWidth)
        return false;
    m_options = std::move(options);
    m_optionsKey = key;
    m_textWidth = width;
    return true;
}

void QSMTypedTextCounter::documentContentsChanged(int position, int charactersRemoved, int charactersAdded)
{
    Q_UNUSED(charactersRemoved);
    if (settingsChanged()) {
        recountAll();
        return;
    }
    // The blocks from the one holding the change's start to the one holding its end; the notice
    // can reach past the document's end (its last separator), so both are clamped.
    const int lastPosition = std::max(0, m_document->characterCount() - 1);
    QTextBlock block = m_document->findBlock(std::min(position, lastPosition));
    const QTextBlock last = m_document->findBlock(std::min(position + charactersAdded, lastPosition));
    if (!block.isValid())
        block = m_document->lastBlock();
    qsizetype characters = 0;
    for (; block.isValid(); block = block.next()) {
        markPending(block);
        characters += block.length();
        if (block == last)
            break;
    }
    // A large edit made while an older one is counted replaces that count.
    if (m_job && characters > BackgroundCharacters && !m_held)
        cancelJob();
    // Edits that arrive together (a held key, a burst of typing) are counted once, on the next turn
    // of the event loop.
    scheduleCount();
}

void QSMTypedTextCounter::markAllPending()
{
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next())
        markPending(block);
}

QSMTypedTextCounter::BlockData *QSMTypedTextCounter::markPending(const QTextBlock &block)
{
    auto *data = static_cast<BlockData *>(block.userData());
    if (!data) {
        data = new BlockData(this);
        const_cast<QTextBlock &>(block).setUserData(data);
    } else {
        m_blocks.remove(data->stamp);
    }
    if (data->counted)
        m_totals.add(data->figures, -1);
    data->counted = false;
    data->stamp = m_nextStamp++;
    m_blocks.insert(data->stamp, data);
    m_inJob.remove(data);
    m_pending.insert(data, block);
    return data;
}

void QSMTypedTextCounter::scheduleCount()
{
    if (m_countScheduled)
        return;
    m_countScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_countScheduled = false;
            countPending();
        },
        Qt::QueuedConnection);
}

void QSMTypedTextCounter::countPending()
{
    if (m_pending.isEmpty()) {
        publishWhenComplete();
        return;
    }
    if (!m_job) {
        qsizetype characters = 0;
        for (auto it = m_pending.cbegin(); it != m_pending.cend() && characters <= BackgroundCharacters; ++it)
            characters += it.value().length();
        if (characters <= BackgroundCharacters) {
            countNow(m_pending.values());
            publishWhenComplete();
            return;
        }
        m_job = std::make_shared<Job>();
    }
    // While a count runs off the main thread, every edit joins it. The blocks are copied for the
    // workers a slice per turn of the event loop, so that the window keeps answering.
    dispatchSlice();
    if (!m_pending.isEmpty())
        scheduleCount();
}

void QSMTypedTextCounter::countNow(const QList<QTextBlock> &blocks)
{
    const QSMTextCounter counter(m_options);
    for (const QTextBlock &block : blocks)
        apply(static_cast<BlockData *>(block.userData()),
              countBlock(QSMAttributedString::fromTextBlock(block), counter, m_textWidth));
}

void QSMTypedTextCounter::dispatchSlice()
{
    struct Input
    {
        quint64 stamp;
        QSMAttributedString block;
    };
    std::vector<Input> input;
    QElapsedTimer slice;
    slice.start();
    qsizetype characters = 0;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (characters >= SliceCharacters || slice.elapsed() >= SliceMilliseconds)
            break;
        input.push_back({it.key()->stamp, QSMAttributedString::fromTextBlock(it.value())});
        characters += it.value().length();
        m_inJob.insert(it.key(), it.value());
        it = m_pending.erase(it);
    }
    ++m_job->unfinishedPieces;
    const QPointer<QSMTypedTextCounter> self(this);
    m_pool.start([self, job = m_job, input = std::move(input), options = m_options, width = m_textWidth] {
        const QSMTextCounter counter(options);
        std::vector<std::pair<quint64, BlockFigures>> results;
        results.reserve(input.size());
        for (const Input &block : input) {
            if (job->cancelled.load(std::memory_order_relaxed))
                break;
            results.emplace_back(block.stamp, countBlock(block.block, counter, width));
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, job, results = std::move(results)] {
                if (self)
                    self->land(results, job);
            },
            Qt::QueuedConnection);
    });
}

void QSMTypedTextCounter::cancelJob()
{
    if (!m_job)
        return;
    m_job->cancelled = true;
    m_job.reset();
    // What the cancelled count was busy with is counted again.
    for (auto it = m_inJob.cbegin(); it != m_inJob.cend(); ++it)
        m_pending.insert(it.key(), it.value());
    m_inJob.clear();
}

void QSMTypedTextCounter::land(const std::vector<std::pair<quint64, BlockFigures>> &results,
                               const std::shared_ptr<Job> &job)
{
    // Results of blocks edited since they were copied carry an outdated stamp and are dropped;
    // those of a cancelled count still hold for blocks not edited since.
    for (const auto &[stamp, figures] : results) {
        if (BlockData *data = m_blocks.value(stamp); data && !data->counted)
            apply(data, figures);
    }
    if (--job->unfinishedPieces > 0 || job != m_job || !m_pending.isEmpty())
        return;
    m_job.reset();
    // Blocks a piece left uncounted (none unless it was cut short) are counted again.
    for (auto it = m_inJob.cbegin(); it != m_inJob.cend(); ++it)
        m_pending.insert(it.key(), it.value());
    m_inJob.clear();
    countPending();
}

void QSMTypedTextCounter::apply(BlockData *data, const BlockFigures &figures)
{
    data->figures = figures;
    data->counted = true;
    m_totals.add(figures, +1);
    m_pending.remove(data);
    m_inJob.remove(data);
}

void QSMTypedTextCounter::blockDataDestroyed(BlockData *data)
{
    if (data->counted)
        m_totals.add(data->figures, -1);
    m_blocks.remove(data->stamp);
    m_pending.remove(data);
    m_inJob.remove(data);
}

void QSMTypedTextCounter::publishWhenComplete()
{
    if (isCounting() || m_job || !m_document || m_held)
        return;
    // A count of a long text leaves these tables as large as the text was, and every edit walks
    // them: once empty they give their room back.
    m_pending = {};
    m_inJob = {};
    // The last block has no separator after it: its own line and line-break figures replace the
    // ones it would have with one, and the length loses the separator.
    const auto *last = static_cast<const BlockData *>(m_document->lastBlock().userData());
    const BlockFigures lastFigures = last ? last->figures : BlockFigures();
    m_figures = {quint64(m_totals.words),
                 quint64(m_totals.charactersNotIncludingWhiteSpace),
                 quint64(m_totals.length - 1),
                 quint64(m_totals.sentences),
                 quint64(m_totals.lines - lastFigures.linesFollowed + lastFigures.linesLast),
                 quint64(m_totals.hardLineBreaks - lastFigures.hardLineBreaksFollowed +
                         lastFigures.hardLineBreaksLast),
                 quint64(m_totals.paragraphs),
                 quint64(m_totals.indentedParagraphs)};
    Q_EMIT figuresChanged(m_figures);
}
