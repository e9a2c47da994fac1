#include "QSMPrinterChangeNotices.h"

#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>

namespace {
const QString kNotifierPath = QStringLiteral("/org/cups/cupsd/Notifier");
const QString kNotifierInterface = QStringLiteral("org.cups.cupsd.Notifier");

// Printer notices (added, deleted, modified, state, media...) and server notices (started,
// restarted...) can change the default printer or its papers; job notices cannot.
bool changesPapers(const QString &member)
{
    return member.startsWith(QLatin1String("Printer")) || member.startsWith(QLatin1String("Server"));
}
} // namespace

QSMPrinterChangeNotices::QSMPrinterChangeNotices(const QDBusConnection &bus,
                                                 const QStringList &defaultPrinterFiles, QObject *parent)
    : QObject(parent), m_bus(bus), m_files(defaultPrinterFiles)
{
    // Every member of the interface: the notifier's signals carry different arguments.
    m_listening = m_bus.isConnected() && m_bus.connect(QString(), kNotifierPath, kNotifierInterface,
                                                       QString(), this, SLOT(notifierSignal(QDBusMessage)));
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this,
            &QSMPrinterChangeNotices::defaultPrinterFileChanged);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &QSMPrinterChangeNotices::defaultPrinterFileChanged);
    watchDefaultPrinterFiles();
}

QSMPrinterChangeNotices::~QSMPrinterChangeNotices()
{
    if (m_listening)
        m_bus.disconnect(QString(), kNotifierPath, kNotifierInterface, QString(), this,
                         SLOT(notifierSignal(QDBusMessage)));
}

void QSMPrinterChangeNotices::notifierSignal(const QDBusMessage &message)
{
    if (changesPapers(message.member()))
        emit changed();
}

void QSMPrinterChangeNotices::defaultPrinterFileChanged()
{
    // A replaced or removed file leaves the watch, and a created one was not in it: watch anew.
    watchDefaultPrinterFiles();
    emit changed();
}

// Each file, and the folder that holds it (creation, replacement, removal); when that folder does
// not exist yet, the folder above it, where it will be created.
void QSMPrinterChangeNotices::watchDefaultPrinterFiles()
{
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    QStringList added;
    const auto add = [&](const QString &path) {
        if (!watched.contains(path) && !added.contains(path))
            added << path;
    };
    for (const QString &file : std::as_const(m_files)) {
        const QFileInfo info(file);
        if (info.exists())
            add(info.absoluteFilePath());
        const QString folder = info.absolutePath();
        if (QFileInfo::exists(folder))
            add(folder);
        else if (const QString above = QFileInfo(folder).absolutePath(); QFileInfo::exists(above))
            add(above);
    }
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}
