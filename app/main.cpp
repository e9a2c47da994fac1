#include "AppDelegate.h"
#include "QSMAppResources.h"
#include "QSMConfig.h"
#include "QSMSingleInstance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillsum"));
    QApplication::setOrganizationName(QStringLiteral("Inkhollow"));
    QApplication::setApplicationVersion(QStringLiteral(QSM_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillsum"));
    QApplication::setQuitOnLastWindowClosed(false);
    QSMAppResources::initialize();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/AppIcon")));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Counts the words and more of what you write."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Documents to count."),
                                 QStringLiteral("[files...]"));
    parser.process(application);

    QStringList files;
    const QStringList arguments = parser.positionalArguments();
    for (const QString &argument : arguments)
        files.append(QFileInfo(argument).absoluteFilePath());

    QSMSingleInstance instance;
    if (!instance.registerInstance() && QSMSingleInstance::forwardToRunningInstance(files))
        return 0;

    AppDelegate delegate;
    QObject::connect(&instance, &QSMSingleInstance::reopenRequested, &delegate, &AppDelegate::reopen);
    delegate.applicationDidFinishLaunching();
    delegate.openFiles(files);
    return QApplication::exec();
}
