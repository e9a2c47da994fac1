#pragma once

#include "QSMExtensionContext.h"

#include <QPointer>
#include <QSizeF>
#include <functional>

class QWidget;

// The side of an extension's principal view controller that its host sees: the view to show, the
// size the extension asks for, and the request it serves.
class QSMExtensionViewController
{
public:
    using PreferredContentSizeObserver = std::function<void(const QSizeF &size)>;

    virtual ~QSMExtensionViewController();

    // The extension's view, loaded at the first call. The host places it in a window of its own.
    virtual QWidget *extensionView() = 0;
    // Called by the host once the view is shown.
    virtual void viewDidAppear() = 0;

    QSMExtensionContext *extensionContext() const { return m_extensionContext; }
    // Set by the host before the view is loaded; the context must outlive the controller.
    void setExtensionContext(QSMExtensionContext *context) { m_extensionContext = context; }

    QSizeF preferredContentSize() const { return m_preferredContentSize; }
    // Tells the observer when the size changes.
    void setPreferredContentSize(const QSizeF &size);
    void setPreferredContentSizeObserver(PreferredContentSizeObserver observer)
    {
        m_observer = std::move(observer);
    }

protected:
    QSMExtensionViewController() = default;
    QSMExtensionViewController(const QSMExtensionViewController &) = delete;
    QSMExtensionViewController &operator=(const QSMExtensionViewController &) = delete;

private:
    QPointer<QSMExtensionContext> m_extensionContext;
    QSizeF m_preferredContentSize;
    PreferredContentSizeObserver m_observer;
};
