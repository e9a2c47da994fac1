/*
 * Forwards each bus method of the adaptor unchanged to the application delegate and returns the
 * delegate's answer string, where an empty string means the request was carried out.
 */
#include "QSMServiceProviderBusAdaptor.h"

#include "QSMServiceProviderAppDelegate.h"

QSMServiceProviderBusAdaptor::QSMServiceProviderBusAdaptor(QSMServiceProviderAppDelegate *delegate)
    : QDBusAbstractAdaptor(delegate), m_delegate(delegate)
{
}

QString QSMServiceProviderBusAdaptor::wordCountSelectedTextService(const QString &mimeType,
                                                                   const QByteArray &data)
{
    return m_delegate->wordCountSelectedTextService(mimeType, data);
}

QString QSMServiceProviderBusAdaptor::watchTheTextFileService(const QStringList &files)
{
    return m_delegate->watchTheTextFileService(files);
}
