#pragma once

#include <QString>

// Modules loaded the first time they are needed lie in one folder: QSM_MODULE_DIR when set (the
// tests of the build tree), else their place relative to the programs, the same in the build tree
// and when installed.
namespace QSMModules {

QString pathOf(const QString &fileName);

} // namespace QSMModules
