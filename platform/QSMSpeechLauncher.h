#pragma once

#include <QString>

// Speaks a text with the system's speech command, started on its own: the text is its single
// argument (never a shell line), nothing waits for it and its output is not read.
//
// The command is the program named by the environment variable QSM_SPEECH_COMMAND when it is set
// (a path, or a name looked up on PATH), otherwise "espeak-ng" on PATH.
class QSMSpeechLauncher
{
public:
    static constexpr auto CommandVariable = "QSM_SPEECH_COMMAND";
    static constexpr auto DefaultCommand = "espeak-ng";

    QSMSpeechLauncher() = delete;

    // The full path of the command, or an empty string when there is none to run.
    static QString speechCommand();

    // Starts one speech process. False, with the reason in error, when it could not be started.
    static bool speak(const QString &text, QString *error);
};
