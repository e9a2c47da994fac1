#include "QSMSegmentedControl.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QScopedValueRollback>
#include <QToolButton>

QSMSegmentedControl::QSMSegmentedControl(QWidget *parent) : QWidget(parent), m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A segment is chosen when it becomes the checked one, by a click, the keyboard or assistive
    // technology's toggle action (which toggles without clicking); choosing it from code is not.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int segment, bool checked) {
        if (!checked)
            return;
        // The row is one stop of the Tab key, at the selected segment; the arrow keys move along it.
        for (QAbstractButton *button : m_group->buttons())
            button->setFocusPolicy(m_group->id(button) == segment ? Qt::TabFocus : Qt::NoFocus);
        if (!m_selectingFromCode)
            emit activated(segment);
    });
}

void QSMSegmentedControl::setSegments(const QStringList &labels)
{
    const auto existing = m_group->buttons();
    for (QAbstractButton *button : existing) {
        m_group->removeButton(button);
        delete button;
    }
    for (qsizetype index = 0; index < labels.size(); ++index) {
        auto *button = new QToolButton(this);
        button->setText(labels.at(index));
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setFocusPolicy(Qt::TabFocus);
        button->setMinimumWidth(84);
        m_group->addButton(button, int(index));
        layout()->addWidget(button);
    }
}

int QSMSegmentedControl::segmentCount() const
{
    return int(m_group->buttons().size());
}

QString QSMSegmentedControl::labelForSegment(int segment) const
{
    const QAbstractButton *button = m_group->button(segment);
    return button ? button->text() : QString();
}

int QSMSegmentedControl::selectedSegment() const
{
    return m_group->checkedId();
}

void QSMSegmentedControl::setSelectedSegment(int segment)
{
    if (QAbstractButton *button = m_group->button(segment)) {
        const QScopedValueRollback selecting(m_selectingFromCode, true);
        button->setChecked(true);
    }
}
