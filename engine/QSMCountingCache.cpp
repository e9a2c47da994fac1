#include "QSMCountingCache.h"

void QSMCountingCache::setOptionsKey(const QString &optionsKey)
{
    if (optionsKey == m_optionsKey)
        return;
    m_optionsKey = optionsKey;
    m_figures.clear();
}

std::optional<qint64> QSMCountingCache::paragraphLines(const QString &paragraph,
                                                       const ParagraphLayout &layout)
{
    const ParagraphLayout *found = use(m_layouts, paragraph);
    if (!found || found->textWidth != layout.textWidth || found->blockFormat != layout.blockFormat ||
        found->formats != layout.formats)
        return std::nullopt;
    return found->lines;
}

void QSMCountingCache::insertParagraphLines(const QString &paragraph, const ParagraphLayout &layout)
{
    m_layouts.insert(paragraph, {layout, m_count});
}

void QSMCountingCache::endCount()
{
    // Entries stay while they are used; once the tables hold more than twice what this count
    // used, the ones it did not use go.
    const qsizetype held = m_figures.size() + m_layouts.size();
    const qsizetype used = m_usedThisCount;
    if (held > 2 * used + 64) {
        dropUnused(m_figures);
        dropUnused(m_layouts);
    }
    ++m_count;
    m_usedThisCount = 0;
}
