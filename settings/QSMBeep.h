#pragma once

// The system beep of refused input. Every beep is counted, so that a test can tell that a control
// refused something.
namespace QSMBeep {

void beep();
// Beeps since the program started.
int count();

} // namespace QSMBeep
