/*
 * Counts each beep atomically, then sounds the application beep.
 */
#include "QSMBeep.h"

#include <QApplication>
#include <atomic>

namespace QSMBeep {

namespace {
std::atomic<int> beeps{0};
}

void beep()
{
    ++beeps;
    QApplication::beep();
}

int count()
{
    return beeps;
}

} // namespace QSMBeep
