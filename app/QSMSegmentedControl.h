#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;

// A row of exclusive, labelled segments: one of them is selected at a time.
class QSMSegmentedControl : public QWidget
{
    Q_OBJECT
public:
    explicit QSMSegmentedControl(QWidget *parent = nullptr);

    void setSegments(const QStringList &labels);
    int segmentCount() const;
    QString labelForSegment(int segment) const;
    // -1 when none is selected.
    int selectedSegment() const;
    void setSelectedSegment(int segment);

Q_SIGNALS:
    // The user picked a segment.
    void activated(int segment);

private:
    QButtonGroup *m_group;
    bool m_selectingFromCode = false;
};
