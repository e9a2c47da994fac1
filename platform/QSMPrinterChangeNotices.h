#pragma once

#include <QDBusConnection>
#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>

class QDBusMessage;

// What can change the default printer or its papers: the CUPS scheduler's D-Bus notices of
// printers and of the server (interface org.cups.cupsd.Notifier; job notices are ignored), and
// the files that name the default printer (lpoptions), written in place, replaced, created or
// removed.
class QSMPrinterChangeNotices : public QObject
{
    Q_OBJECT
public:
    QSMPrinterChangeNotices(const QDBusConnection &bus, const QStringList &defaultPrinterFiles,
                            QObject *parent = nullptr);
    ~QSMPrinterChangeNotices() override;

    // False when the bus is not connected: then notices cannot be heard.
    bool isListening() const { return m_listening; }

signals:
    void changed();

private slots:
    void notifierSignal(const QDBusMessage &message);
    void defaultPrinterFileChanged();

private:
    void watchDefaultPrinterFiles();

    QDBusConnection m_bus;
    bool m_listening = false;
    QFileSystemWatcher m_watcher;
    QStringList m_files;
};
