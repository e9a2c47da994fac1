#pragma once

#include "QSMUserDefaultsController.h"

#include <QFile>

namespace QSMTestSupport {

// Deletes the shared preferences file, so that a test starts from a store that is not configured.
// Call it before anything reads the store.
inline void resetPreferencesStore()
{
    QFile::remove(QSMUserDefaultsController::storeFilePath());
}

} // namespace QSMTestSupport
