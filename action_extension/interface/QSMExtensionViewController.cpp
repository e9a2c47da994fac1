/*
 * Stores the preferred size and tells the observer only when the value actually changes.
 */
#include "QSMExtensionViewController.h"

QSMExtensionViewController::~QSMExtensionViewController() = default;

void QSMExtensionViewController::setPreferredContentSize(const QSizeF &size)
{
    if (size == m_preferredContentSize)
        return;
    m_preferredContentSize = size;
    if (m_observer)
        m_observer(size);
}
