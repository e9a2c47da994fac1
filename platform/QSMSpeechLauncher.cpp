/*
 * Finds the speech command from the environment or the default name, then starts it detached, with
 * the text as its only argument and all three standard streams on the null device.
 */
#include "QSMSpeechLauncher.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

QString QSMSpeechLauncher::speechCommand()
{
    QString command = qEnvironmentVariable(CommandVariable);
    if (command.isEmpty())
        command = QString::fromLatin1(DefaultCommand);
    // A command containing a slash is taken as a path and must be an executable regular file; a
    // bare name is searched on PATH, and an empty result means nothing to run.
    if (command.contains(QLatin1Char('/'))) {
        const QFileInfo info(command);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(command);
}

bool QSMSpeechLauncher::speak(const QString &text, QString *error)
{
    const QString command = speechCommand();
    if (command.isEmpty()) {
        if (error) {
            // The variable is read again here because speechCommand gives only an empty string,
            // and the message should name what was asked for.
            const QString wanted = qEnvironmentVariable(CommandVariable, QString::fromLatin1(DefaultCommand));
            *error = QStringLiteral("The speech command \"%1\" was not found. Install espeak-ng, or name "
                                    "another program in the environment variable %2.")
                         .arg(wanted, QString::fromLatin1(CommandVariable));
        }
        return false;
    }
    QProcess process;
    process.setProgram(command);
    process.setArguments({text});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Nothing waits on the detached process, so the local QProcess can go as soon as this returns.
    if (!process.startDetached()) {
        if (error)
            *error = QStringLiteral("The speech command %1 could not be started: %2")
                         .arg(command, process.errorString());
        return false;
    }
    return true;
}
