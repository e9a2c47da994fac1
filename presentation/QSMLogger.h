#pragma once

#include "QSMImportLog.h"

#include <QLoggingCategory>

// The log of the watched-file model: category "com.QSM.watchFileLog.WatchFileModelLog".
class QSMLogger
{
public:
    QSMLogger() = delete;

    static const QLoggingCategory &watchFileModelLog();
};

// Failures and traces of the statistics panels and their counting-service client.
Q_DECLARE_LOGGING_CATEGORY(qsmPresentationLog)
