#include "QSMModules.h"

#include "QSMConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace QSMModules {

QString pathOf(const QString &fileName)
{
    QString folder = qEnvironmentVariable("QSM_MODULE_DIR");
    if (folder.isEmpty()) {
        // A program without an application object (a fuzz target) finds its folder by itself.
        const QString programs = QCoreApplication::instance()
                                     ? QCoreApplication::applicationDirPath()
                                     : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        folder = QDir::cleanPath(QDir(programs).filePath(QStringLiteral(QSM_MODULE_DIR_FROM_PROGRAMS)));
    }
    return QDir(folder).filePath(fileName);
}

} // namespace QSMModules
