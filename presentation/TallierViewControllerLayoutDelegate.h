#pragma once

// Told by a statistics panel whenever it has laid its labels out. The panel does not pass itself.
class TallierViewControllerLayoutDelegate
{
public:
    virtual ~TallierViewControllerLayoutDelegate() = default;

    // Called at the end of every relayout of the labels.
    virtual void tallierViewControllerDidRelayoutLabels() = 0;

    // Optional: called after a relayout that changed the number of visible labels, but only when
    // respondsToTallierViewControllerDidChangeVisibleLabelsCount() returns true.
    virtual bool respondsToTallierViewControllerDidChangeVisibleLabelsCount() const { return false; }
    virtual void tallierViewControllerDidChangeVisibleLabelsCount() {}

protected:
    TallierViewControllerLayoutDelegate() = default;
    TallierViewControllerLayoutDelegate(const TallierViewControllerLayoutDelegate &) = default;
    TallierViewControllerLayoutDelegate &operator=(const TallierViewControllerLayoutDelegate &) = default;
};
