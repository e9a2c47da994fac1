/*
 * Defines the two logging categories that the header declares, each under its own name.
 */
#include "QSMImportLog.h"

Q_LOGGING_CATEGORY(qsmImportLog, "com.QSM.import")
Q_LOGGING_CATEGORY(qsmWatchFileModelLog, "com.QSM.watchFileLog.WatchFileModelLog")
