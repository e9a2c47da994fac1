#include "QSMImportLog.h"

Q_LOGGING_CATEGORY(qsmImportLog, "com.QSM.import")
