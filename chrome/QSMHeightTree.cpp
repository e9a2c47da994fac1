/*
 * Keeps the heights in m_values and a one-based Fenwick tree in m_tree, where node i holds the sum
 * of a run of values ending at index i - 1. prefix() walks down by clearing low bits, indexAt()
 * descends by powers of two, and set() climbs by adding the low bit. replace() updates in place
 * when the count is unchanged and otherwise edits m_values and rebuilds. m_tree must always have
 * one more entry than m_values.
 */
#include "QSMHeightTree.h"

#include <algorithm>
#include <bit>

qint64 QSMHeightTree::prefix(int index) const
{
    qint64 sum = 0;
    // Example: index 6 (binary 110) adds m_tree[6] (values 4 and 5), then m_tree[4] (values 0 to
    // 3), and i becomes 0. Because of the clamp, an out-of-range index gives 0 or the total.
    for (size_t i = size_t(std::clamp(index, 0, size())); i > 0; i &= i - 1)
        sum += m_tree[i];
    return sum;
}

int QSMHeightTree::indexAt(qint64 y) const
{
    // The largest count of leading heights whose sum stays at or below y.
    size_t position = 0;
    qint64 remaining = y;
    // Example: for heights 10, 20, 30 and y = 25, step 2 rejects m_tree[2] = 30 and step 1 takes
    // m_tree[1] = 10, which gives 1. An empty tree skips the loop, and a y past the total is
    // clamped to the last index.
    for (size_t step = std::bit_floor(m_values.size()); step > 0; step >>= 1) {
        const size_t next = position + step;
        if (next <= m_values.size() && m_tree[next] <= remaining) {
            position = next;
            remaining -= m_tree[next];
        }
    }
    return std::clamp(int(position), 0, std::max(0, size() - 1));
}

void QSMHeightTree::set(int index, qint64 height)
{
    const qint64 delta = height - m_values[size_t(index)];
    if (delta == 0)
        return;
    m_values[size_t(index)] = height;
    // i & (~i + 1) is the lowest set bit of i; adding it reaches each node whose run covers the
    // index.
    for (size_t i = size_t(index) + 1; i < m_tree.size(); i += i & (~i + 1))
        m_tree[i] += delta;
}

void QSMHeightTree::replace(int first, int removed, const std::vector<qint64> &inserted)
{
    // As many as before (an edit within blocks): each sum is updated, not rebuilt.
    if (removed == int(inserted.size())) {
        for (int i = 0; i < removed; ++i)
            set(first + i, inserted[size_t(i)]);
        return;
    }
    const auto begin = m_values.begin() + first;
    const int common = std::min(removed, int(inserted.size()));
    // The shared part is overwritten, then only the surplus is erased or inserted. For example, 3
    // removed and 1 inserted copies one value and erases two.
    std::copy_n(inserted.begin(), common, begin);
    if (removed > common)
        m_values.erase(begin + common, begin + removed);
    else
        m_values.insert(begin + common, inserted.begin() + common, inserted.end());
    rebuild();
}

void QSMHeightTree::rebuild()
{
    m_tree.assign(m_values.size() + 1, 0);
    for (size_t i = 1; i < m_tree.size(); ++i) {
        m_tree[i] += m_values[i - 1];
        // Each node hands its finished sum to its parent, which always lies further on, so every
        // parent is complete before the loop reaches it.
        const size_t parent = i + (i & (~i + 1));
        if (parent < m_tree.size())
            m_tree[parent] += m_tree[i];
    }
}
