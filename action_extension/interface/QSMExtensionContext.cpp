/*
 * Holds one request's input items and ends it only once: later completions are ignored, and
 * requestCompleted fires before the handler, which gets expired false.
 */
#include "QSMExtensionContext.h"

QSMExtensionContext::QSMExtensionContext(const QList<QSMExtensionItem> &inputItems, QObject *parent)
    : QObject(parent), m_inputItems(inputItems)
{
}

void QSMExtensionContext::completeRequestReturningItems(const QList<QSMExtensionItem> &items,
                                                        CompletionHandler completionHandler)
{
    if (m_completed)
        return;
    m_completed = true;
    Q_EMIT requestCompleted(items);
    if (completionHandler)
        completionHandler(false);
}
