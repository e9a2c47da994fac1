/*
 * Starts the program. It sets the application's identity, parses the files and the --watch option,
 * and then either hands them to an already running instance and exits, or starts the delegate
 * itself.
 */
#include "AppDelegate.h"
#include "QSMAppResources.h"
#include "QSMConfig.h"
#include "QSMPrintSystem.h"
#include "QSMSingleInstance.h"
#include "QSMTextView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>

int main(int argc, char *argv[])
{
    QSMTextView::mapLargeBuffers();
    // The newsletter window's web view shares its graphics contexts with the rest of the program.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillsum"));
    QApplication::setOrganizationName(QStringLiteral("Inkhollow"));
    QApplication::setApplicationVersion(QStringLiteral(QSM_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillsum"));
    // The program keeps running with no window open, so it keeps its bus name and can still take
    // files from later launches.
    QApplication::setQuitOnLastWindowClosed(false);
    QSMAppResources::initialize();
    QSMPrintSystem::followPrinterChanges();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/AppIcon")));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Counts the words and more of what you write."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption watchOption(
        QStringLiteral("watch"), QStringLiteral("Watch the file and recount it every time it is saved."),
        QStringLiteral("FILE"));
    parser.addOption(watchOption);
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Documents to count."),
                                 QStringLiteral("[files...]"));
    // process() exits the program itself for --help, --version or unknown options.
    parser.process(application);

    QStringList files;
    const QStringList arguments = parser.positionalArguments();
    // Paths are made absolute here because the program that receives them may have a different
    // working directory.
    for (const QString &argument : arguments)
        files.append(QFileInfo(argument).absoluteFilePath());

    const QString watchedFile =
        parser.isSet(watchOption) ? QFileInfo(parser.value(watchOption)).absoluteFilePath() : QString();

    QSMSingleInstance instance;
    // When --watch is given, only the watched file is handed over and the positional files are
    // dropped. If the hand-over fails, this launch carries on as a program of its own.
    if (!instance.registerInstance()) {
        const bool handedOver = watchedFile.isEmpty()
                                    ? QSMSingleInstance::forwardToRunningInstance(files)
                                    : QSMSingleInstance::forwardWatchToRunningInstance(watchedFile);
        if (handedOver)
            return 0;
    }

    AppDelegate delegate;
    // Both connections are made before launching finishes, so a request that arrives during
    // startup still reaches the delegate.
    QObject::connect(&instance, &QSMSingleInstance::reopenRequested, &delegate, &AppDelegate::reopen);
    QObject::connect(&instance, &QSMSingleInstance::watchRequested, &delegate, &AppDelegate::watchFile);
    delegate.applicationDidFinishLaunching();
    // --watch takes the place of opening the positional files.
    if (watchedFile.isEmpty())
        delegate.openFiles(files);
    else
        delegate.watchFile(watchedFile);
    return QApplication::exec();
}
