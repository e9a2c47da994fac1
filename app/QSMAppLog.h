#pragma once

#include <QLoggingCategory>

// Traces and failures of the main program's windows.
Q_DECLARE_LOGGING_CATEGORY(qsmAppLog)
