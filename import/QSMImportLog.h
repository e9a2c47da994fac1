#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(qsmImportLog)

// The log of the watched-file model, "com.QSM.watchFileLog.WatchFileModelLog"; declared here so that
// the loading rules write the watcher's reload failures into it.
Q_DECLARE_LOGGING_CATEGORY(qsmWatchFileModelLog)
