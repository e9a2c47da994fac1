#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QTextBlockFormat>
#include <QTextLayout>

// Figures of paragraphs counted before, so that a text counted again after a small edit (typing)
// only counts the paragraphs that changed. An entry lives as long as the counts keep using it: at
// the end of each count, entries that count did not use are dropped.
class QSMCountingCache
{
public:
    struct ParagraphFigures
    {
        qint64 words = 0;
        qint64 countedSentences = 0;
        bool blank = true;
    };

    struct ParagraphLayout
    {
        QList<QTextLayout::FormatRange> formats;
        QTextBlockFormat blockFormat;
        double textWidth = 0.0;
        qint64 lines = 0;
    };

    // Text figures depend on the counting options; a change of them empties the cache.
    void setOptionsKey(const QString &optionsKey);

    template <typename Count> ParagraphFigures paragraphFigures(QStringView paragraph, Count &&count)
    {
        const QString key = paragraph.toString();
        if (const ParagraphFigures *found = use(m_figures, key))
            return *found;
        const ParagraphFigures figures = count();
        m_figures.insert(key, {figures, m_count});
        return figures;
    }

    // The lines of a paragraph laid out with the same formats at the same width, if known.
    std::optional<qint64> paragraphLines(const QString &paragraph, const ParagraphLayout &layout);
    void insertParagraphLines(const QString &paragraph, const ParagraphLayout &layout);

    // Drops, now and then, what the counts since the last clean-up did not use.
    void endCount();

private:
    template <typename Value> struct Entry
    {
        Value value;
        quint64 lastCount;
    };
    template <typename Value> using Table = QHash<QString, Entry<Value>>;

    template <typename Value> const Value *use(Table<Value> &table, const QString &key)
    {
        const auto it = table.find(key);
        if (it == table.end())
            return nullptr;
        it->lastCount = m_count;
        ++m_usedThisCount;
        return &it->value;
    }

    template <typename Value> void dropUnused(Table<Value> &table)
    {
        table.removeIf([this](const auto &entry) { return entry.value().lastCount != m_count; });
    }

    QString m_optionsKey;
    quint64 m_count = 0;
    qsizetype m_usedThisCount = 0;
    Table<ParagraphFigures> m_figures;
    Table<ParagraphLayout> m_layouts;
};
