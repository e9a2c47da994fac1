#include "QSMZipArchive.h"

#include "QSMModules.h"
#include "QSMZipReader.h"

#include <QLibrary>
#include <QMutex>

namespace {

constexpr auto kModuleFileName = "QSMZipReader.so";

// Loaded the first time an archive is opened and kept for good (archives and entries run the
// module's code until they go); a module that cannot be loaded is tried again the next time. None
// with the reason set when it cannot be loaded.
const QSMZipReader *zipReader(QString *failure)
{
    static QMutex lock;
    static const QSMZipReader *reader = nullptr;
    const QMutexLocker locker(&lock);
    if (reader)
        return reader;
    QLibrary library(QSMModules::pathOf(QString::fromLatin1(kModuleFileName)));
    if (const auto entry = reinterpret_cast<QSMZipReaderEntry *>(library.resolve(kQSMZipReaderEntry)))
        reader = entry();
    if (!reader && failure)
        *failure = QStringLiteral("ZIP support is missing: %1").arg(library.errorString());
    return reader;
}

} // namespace

std::unique_ptr<QSMZipArchive> QSMZipArchive::openFile(const QString &path, QString *error)
{
    const QSMZipReader *reader = zipReader(error);
    return reader ? reader->openFile(path, error) : nullptr;
}

std::unique_ptr<QSMZipArchive> QSMZipArchive::openData(const QByteArray &bytes, QString *error)
{
    const QSMZipReader *reader = zipReader(error);
    return reader ? reader->openData(bytes, error) : nullptr;
}

bool QSMZipArchive::isAvailable(QString *reason)
{
    return zipReader(reason) != nullptr;
}
