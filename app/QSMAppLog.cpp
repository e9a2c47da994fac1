/*
 * Defines the logging category under which the program's windows report traces and failures.
 */
#include "QSMAppLog.h"

Q_LOGGING_CATEGORY(qsmAppLog, "com.qsm.app")
