#pragma once

#include "QSMExtensionItem.h"

#include <QList>
#include <QObject>
#include <functional>

// What a host and an extension share for one request: the items the host hands over, and the
// extension's word that the request is done.
class QSMExtensionContext : public QObject
{
    Q_OBJECT
public:
    using CompletionHandler = std::function<void(bool expired)>;

    explicit QSMExtensionContext(const QList<QSMExtensionItem> &inputItems, QObject *parent = nullptr);

    const QList<QSMExtensionItem> &inputItems() const { return m_inputItems; }

    // Ends the request with the items for the host. The host dismisses the extension; the
    // completion handler, when given, runs afterwards with expired false. Only the first call
    // counts.
    void completeRequestReturningItems(const QList<QSMExtensionItem> &items,
                                       CompletionHandler completionHandler);
    bool isCompleted() const { return m_completed; }

Q_SIGNALS:
    void requestCompleted(const QList<QSMExtensionItem> &items);

private:
    QList<QSMExtensionItem> m_inputItems;
    bool m_completed = false;
};
