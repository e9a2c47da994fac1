#include "QSMLogger.h"

Q_LOGGING_CATEGORY(qsmWatchFileModelLog, "com.QSM.watchFileLog.WatchFileModelLog")
Q_LOGGING_CATEGORY(qsmPresentationLog, "com.QSM.presentation")

const QLoggingCategory &QSMLogger::watchFileModelLog()
{
    return qsmWatchFileModelLog();
}
