/*
 * Declares the adaptor that exposes the delegate's two services as bus methods. The introspection
 * text gives each method its bus types: a string and a byte array in, or a string list in, and one
 * string out, which carries the delegate's message.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

class QSMServiceProviderAppDelegate;

// The application delegate's face on the session bus: the interface "Inkhollow.QSMServiceProvider".
class QSMServiceProviderBusAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Inkhollow.QSMServiceProvider")
    Q_CLASSINFO("D-Bus Introspection", "  <interface name=\"Inkhollow.QSMServiceProvider\">\n"
                                       "    <method name=\"wordCountSelectedTextService\">\n"
                                       "      <arg name=\"mimeType\" type=\"s\" direction=\"in\"/>\n"
                                       "      <arg name=\"data\" type=\"ay\" direction=\"in\"/>\n"
                                       "      <arg name=\"error\" type=\"s\" direction=\"out\"/>\n"
                                       "    </method>\n"
                                       "    <method name=\"watchTheTextFileService\">\n"
                                       "      <arg name=\"files\" type=\"as\" direction=\"in\"/>\n"
                                       "      <arg name=\"error\" type=\"s\" direction=\"out\"/>\n"
                                       "    </method>\n"
                                       "  </interface>\n")
public:
    // The delegate becomes the adaptor's Qt parent, so the adaptor is deleted together with it.
    explicit QSMServiceProviderBusAdaptor(QSMServiceProviderAppDelegate *delegate);

public Q_SLOTS:
    QString wordCountSelectedTextService(const QString &mimeType, const QByteArray &data);
    QString watchTheTextFileService(const QStringList &files);

private:
    // Not owned; the parent relation keeps the delegate alive for as long as the adaptor exists.
    QSMServiceProviderAppDelegate *m_delegate;
};
