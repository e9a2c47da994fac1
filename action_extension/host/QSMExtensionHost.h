#pragma once

#include "QSMActionExtensionInterface.h"
#include "QSMExtensionContext.h"

#include <QObject>
#include <QPluginLoader>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <memory>

// Loads the action extension and shows its view for one request in a popup. The request ends
// when the extension completes it (Done) or the user dismisses the popup.
class QSMExtensionHost : public QObject
{
    Q_OBJECT
public:
    static constexpr auto ExtensionFileName = "QSMActionExtension.so";

    explicit QSMExtensionHost(QObject *parent = nullptr);
    ~QSMExtensionHost() override;

    // Where the extension is installed, relative to this program.
    static QString defaultExtensionPath();

    // False with the reason when the file is not the extension.
    bool loadExtension(const QString &path, QString *error);

    // Hands the item to a new view controller of the extension and shows its view near the point
    // (global coordinates), within that screen.
    void presentExtensionForItem(const QSMExtensionItem &item, const QPoint &near);

    QWidget *popup() const { return m_popup; }
    QSMExtensionContext *context() const { return m_context; }
    QSMExtensionViewController *viewController() const { return m_viewController.get(); }

    // The popup's place for a size: just below and right of the point, moved back onto the
    // available area when it would leave it.
    static QPoint popupPosition(const QPoint &near, const QSize &size, const QRect &available);

Q_SIGNALS:
    void requestFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void resizePopup(const QSizeF &size);
    void finish();

    QPluginLoader m_loader;
    QSMActionExtensionInterface *m_extension = nullptr;
    QPointer<QSMExtensionContext> m_context;
    std::unique_ptr<QSMExtensionViewController> m_viewController;
    QPointer<QWidget> m_popup;
    QPoint m_anchor;
    bool m_finished = false;
};
