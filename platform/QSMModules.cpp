#include "QSMModules.h"

#include "QSMConfig.h"

#include <QCoreApplication>
#include <QDir>

namespace QSMModules {

QString pathOf(const QString &fileName)
{
    QString folder = qEnvironmentVariable("QSM_MODULE_DIR");
    if (folder.isEmpty())
        folder = QDir::cleanPath(QDir(QCoreApplication::applicationDirPath())
                                     .filePath(QStringLiteral(QSM_MODULE_DIR_FROM_PROGRAMS)));
    return QDir(folder).filePath(fileName);
}

} // namespace QSMModules
