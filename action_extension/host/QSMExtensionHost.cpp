/*
 * Hosts one action-extension request. It loads the plug-in, builds a context holding the single
 * item and asks the plug-in for a controller. The controller's view is shown in a Qt::Popup window
 * near the anchor, and an observer keeps the popup's size and place in step with the controller's
 * preferred size. The request ends once, when the context reports completion or the popup closes;
 * finish then emits requestFinished.
 */
#include "QSMExtensionHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace {

// The popup opens this far below and right of the pointer.
constexpr int PointerOffset = 8;

} // namespace

QSMExtensionHost::QSMExtensionHost(QObject *parent) : QObject(parent) {}

QSMExtensionHost::~QSMExtensionHost()
{
    // The filter goes first so destroying the popup cannot call back into this host while it is
    // being destroyed.
    if (m_popup)
        m_popup->removeEventFilter(this);
    // The controller owns the view in the popup; both go before the plug-in's code could.
    delete m_popup.data();
    m_viewController.reset();
}

QString QSMExtensionHost::defaultExtensionPath()
{
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath())
                               .filePath(QStringLiteral(QSM_EXTENSION_DIR_FROM_HOST "/") +
                                         QString::fromLatin1(ExtensionFileName)));
}

bool QSMExtensionHost::loadExtension(const QString &path, QString *error)
{
    m_loader.setFileName(path);
    QObject *instance = m_loader.instance();
    m_extension = qobject_cast<QSMActionExtensionInterface *>(instance);
    // The message tells a file that loaded but lacks the interface apart from one that failed to
    // load at all.
    if (!m_extension && error)
        *error = instance ? QStringLiteral("%1 is not a Quillsum action extension.").arg(path)
                          : m_loader.errorString();
    return m_extension != nullptr;
}

void QSMExtensionHost::presentExtensionForItem(const QSMExtensionItem &item, const QPoint &near)
{
    Q_ASSERT_X(m_extension, "QSMExtensionHost::presentExtensionForItem", "no extension loaded");
    m_anchor = near;
    // The context is parented to the host; its completion signal leads to finish.
    m_context = new QSMExtensionContext({item}, this);
    connect(m_context, &QSMExtensionContext::requestCompleted, this, &QSMExtensionHost::finish);
    m_viewController = m_extension->principalViewController(m_context);

    m_popup = new QWidget(nullptr, Qt::Popup);
    m_popup->setAccessibleName(QStringLiteral("Quillsum"));
    m_popup->setWindowTitle(QStringLiteral("Quillsum"));
    m_popup->installEventFilter(this);
    QWidget *view = m_viewController->extensionView();
    view->setParent(m_popup);
    view->move(0, 0);
    m_viewController->setPreferredContentSizeObserver([this](const QSizeF &size) { resizePopup(size); });
    // An empty preferred size means the controller has not asked for one yet, so the view's own
    // size is used.
    resizePopup(m_viewController->preferredContentSize().isEmpty()
                    ? QSizeF(view->size())
                    : m_viewController->preferredContentSize());
    m_popup->show();
    view->show();
    // A zero-delay timer runs viewDidAppear after the show events are processed; the check covers
    // a controller gone by then.
    QTimer::singleShot(0, this, [this] {
        if (m_viewController)
            m_viewController->viewDidAppear();
    });
}

QPoint QSMExtensionHost::popupPosition(const QPoint &near, const QSize &size, const QRect &available)
{
    QPoint position = near + QPoint(PointerOffset, PointerOffset);
    // Example: available right edge 1919, near x 1900, width 320: 1908 + 320 exceeds 1920, so x
    // becomes 1600.
    if (position.x() + size.width() > available.right() + 1)
        position.setX(available.right() + 1 - size.width());
    // Running off the bottom flips the popup above the pointer rather than shifting it up.
    if (position.y() + size.height() > available.bottom() + 1)
        position.setY(near.y() - PointerOffset - size.height());
    // The final clamp puts a popup larger than the area at the area's left or top edge.
    position.setX(std::max(position.x(), available.left()));
    position.setY(std::max(position.y(), available.top()));
    return position;
}

void QSMExtensionHost::resizePopup(const QSizeF &size)
{
    if (!m_popup || size.isEmpty())
        return;
    // Rounds up to whole pixels, so 149.5 becomes 150 and nothing is cut off.
    const QSize whole(int(std::ceil(size.width())), int(std::ceil(size.height())));
    m_viewController->extensionView()->resize(whole);
    m_popup->resize(whole);
    const QScreen *screen = QGuiApplication::screenAt(m_anchor);
    // The screen under the anchor, else the primary; with no screen at all the popup sits at the
    // anchor unadjusted.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    m_popup->move(screen ? popupPosition(m_anchor, whole, screen->availableGeometry()) : m_anchor);
}

bool QSMExtensionHost::eventFilter(QObject *watched, QEvent *event)
{
    // A click outside closes the popup: the user dismissed the extension.
    if (watched == m_popup && event->type() == QEvent::Close)
        QTimer::singleShot(0, this, &QSMExtensionHost::finish);
    return QObject::eventFilter(watched, event);
}

void QSMExtensionHost::finish()
{
    // The flag lets finish run once. Closing the popup here raises a Close that queues another
    // finish, and that call returns at once.
    if (m_finished)
        return;
    m_finished = true;
    if (m_popup && m_popup->isVisible())
        m_popup->close();
    Q_EMIT requestFinished();
}
