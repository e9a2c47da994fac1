/*
 * Defines the presentation log category and forwards the watch-file log.
 */
#include "QSMLogger.h"

Q_LOGGING_CATEGORY(qsmPresentationLog, "com.QSM.presentation")

const QLoggingCategory &QSMLogger::watchFileModelLog()
{
    return qsmWatchFileModelLog();
}
