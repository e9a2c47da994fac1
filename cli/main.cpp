#include "QSMCountCommand.h"
#include "QSMPrintSystem.h"

#include <QGuiApplication>
#include <QLoggingCategory>

int main(int argc, char **argv)
{
    // The application object takes Qt's own options (such as --style) out of argv, so the
    // command's arguments are read first.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Lines are measured with real fonts, but nothing is ever shown: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // One answer of the printing system serves every file, and CUPS does not stay in memory while
    // they are measured.
    QSMPrintSystem::answerOnceAndLetGo();
    // The command reports every failure itself, once; the libraries' traces and their own error
    // lines stay off unless asked for (QT_LOGGING_RULES).
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ncom.QSM.*.critical=false"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return static_cast<int>(QSMCountCommand::run(arguments, out, err));
}
