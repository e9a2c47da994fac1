#pragma once

#include "QSMAttributedString.h"
#include "QSMStringExtension.h"
#include "QSMTallierStats.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <vector>

// Keeps the eight figures of an editor's document current from the document's own change notices.
// Edits are counted on the next turn of the event loop.
//
// Every block keeps its own figures (in its user data) and the counter keeps their sums, so an edit
// recounts only the blocks it touched: a keystroke costs the same in a book as in a page. Block
// separators end words, sentences and paragraphs, so the sums are the figures of the whole text.
// Edits that touch much text (a pasted book, a replace-all) are counted on worker threads; until
// every touched block is counted again the figures stay those of the last complete count, so they
// never mix old and new text. A newer large edit cancels the count of an older one, and typing goes
// on meanwhile.
//
// The counting options and the measuring width are read at every edit; when they change, the whole
// text is counted again.
class QSMTypedTextCounter : public QObject
{
    Q_OBJECT
public:
    // The document must outlive the counter, or be destroyed before it.
    explicit QSMTypedTextCounter(QTextDocument *document, QObject *parent = nullptr);
    ~QSMTypedTextCounter() override;

    // The figures of the text as it stood when the last count completed.
    QSMTallierStats figures() const { return m_figures; }
    // True while edited blocks wait for their counts.
    bool isCounting() const { return !m_pending.isEmpty() || !m_inJob.isEmpty(); }
    // Counts every block again.
    void recountAll();
    // Counts every block again when the counting options or the measuring width changed.
    void recountIfSettingsChanged();
    // While held, edits are counted as they come but no figures are published, so that an edit made
    // in several steps (a long paste) never shows in part; on release the figures follow once every
    // block is counted. A held count is not cancelled by the next step's edit.
    void setFiguresHeld(bool held);

    // Edits whose blocks hold more characters than this are counted off the main thread, their
    // blocks copied for the workers in slices of at most this many characters or milliseconds.
    static constexpr qsizetype BackgroundCharacters = 32 * 1024;
    static constexpr qsizetype SliceCharacters = 256 * 1024;
    static constexpr qint64 SliceMilliseconds = 8;

    // The figures of one block, separator included, counted with the given rules and width.
    struct BlockFigures
    {
        qint64 words = 0;
        qint64 sentences = 0;
        qint64 paragraphs = 0;
        qint64 indentedParagraphs = 0;
        qint64 charactersNotIncludingWhiteSpace = 0;
        // The block's length with its separator.
        qint64 lengthWithSeparator = 1;
        // Hard line breaks and lines of the block followed by a separator, and as the last block.
        qint64 hardLineBreaksFollowed = 0;
        qint64 hardLineBreaksLast = 0;
        qint64 linesFollowed = 1;
        qint64 linesLast = 0;
    };
    static BlockFigures countBlock(const QSMAttributedString &block, const QSMTextCounter &counter,
                                   double textWidth);

Q_SIGNALS:
    // After every completed count, also when the figures stay the same.
    void figuresChanged(const QSMTallierStats &figures);

private:
    class BlockData;
    friend class BlockData;
    struct Totals
    {
        qint64 words = 0;
        qint64 sentences = 0;
        qint64 paragraphs = 0;
        qint64 indentedParagraphs = 0;
        qint64 charactersNotIncludingWhiteSpace = 0;
        qint64 length = 0;
        qint64 hardLineBreaks = 0;
        qint64 lines = 0;
        void add(const BlockFigures &figures, int sign);
    };
    struct Job;

    void documentContentsChanged(int position, int charactersRemoved, int charactersAdded);
    bool settingsChanged();
    void markAllPending();
    BlockData *markPending(const QTextBlock &block);
    void scheduleCount();
    void countPending();
    void countNow(const QList<QTextBlock> &blocks);
    void dispatchSlice();
    void cancelJob();
    void land(const std::vector<std::pair<quint64, BlockFigures>> &results, const std::shared_ptr<Job> &job);
    void apply(BlockData *data, const BlockFigures &figures);
    void blockDataDestroyed(BlockData *data);
    void publishWhenComplete();

    QPointer<QTextDocument> m_document;
    QSMCountingOptions m_options;
    QString m_optionsKey;
    double m_textWidth = -1.0;
    Totals m_totals;
    QSMTallierStats m_figures{};
    quint64 m_nextStamp = 1;
    // Blocks by the stamp of their latest edit.
    QHash<quint64, BlockData *> m_blocks;
    // Edited blocks not yet counted, and those a worker count is busy with.
    QHash<BlockData *, QTextBlock> m_pending;
    QHash<BlockData *, QTextBlock> m_inJob;
    std::shared_ptr<Job> m_job;
    bool m_countScheduled = false;
    bool m_held = false;
    // Declared last: destroyed first, after its work is done.
    QThreadPool m_pool;
};
