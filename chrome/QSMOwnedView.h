#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// The view of a view controller. Once placed in a widget tree the view belongs to that tree; as
// long as it has no parent widget the controller owns it, and the holder deletes it when the
// controller goes, after taking the controller off the view's event filters and signals (the
// controller is partly destroyed by then).
template <typename View = QWidget> class QSMOwnedView
{
public:
    explicit QSMOwnedView(QObject *controller, View *view = nullptr) : m_controller(controller), m_view(view)
    {
    }
    ~QSMOwnedView()
    {
        if (!m_view)
            return;
        m_view->removeEventFilter(m_controller);
        QObject::disconnect(m_view, nullptr, m_controller, nullptr);
        if (!m_view->parentWidget())
            delete m_view.data();
    }
    Q_DISABLE_COPY_MOVE(QSMOwnedView)

    // Takes the controller's view, made by the controller or handed over by its host.
    QSMOwnedView &operator=(View *view)
    {
        m_view = view;
        return *this;
    }

    View *get() const { return m_view.data(); }
    operator View *() const { return m_view.data(); }
    View *operator->() const { return m_view.data(); }

private:
    QObject *m_controller;
    QPointer<View> m_view;
};
