#pragma once

#include <QtGlobal>
#include <vector>

// The heights of a run of blocks with their running sums: a change of one height and the top of any
// block are O(log n), so that an edit does not move every block after it. Blocks that come or go
// in the middle rebuild the sums in one linear pass.
class QSMHeightTree
{
public:
    int size() const { return int(m_values.size()); }
    qint64 at(int index) const { return m_values[size_t(index)]; }
    qint64 total() const { return prefix(size()); }

    // The sum of the heights before the given index.
    qint64 prefix(int index) const;
    // The index whose span [prefix(i), prefix(i + 1)) holds y, clamped to the first and last.
    int indexAt(qint64 y) const;

    void set(int index, qint64 height);
    // Replaces `removed` heights from `first` on with the given ones.
    void replace(int first, int removed, const std::vector<qint64> &inserted);

private:
    void rebuild();

    std::vector<qint64> m_values;
    std::vector<qint64> m_tree; // Fenwick tree over m_values, one-based
};
