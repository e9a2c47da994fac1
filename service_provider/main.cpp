/*
 * One program with three roles picked by its first argument: count-selection reads the primary
 * selection and sends it to the provider, watch sends file names, and anything else runs the
 * provider itself, which stays on the bus until its delegate asks it to end. The client roles exit
 * with 0 only when the provider answers with an empty message.
 */
#include "QSMConfig.h"
#include "QSMPrintSystem.h"
#include "QSMServiceProviderAppDelegate.h"
#include "QSMServiceProviderClient.h"
#include "QSMServiceProviderProtocol.h"

#include <QApplication>
#include <QClipboard>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QMimeData>
#include <cstdio>
#include <cstring>

namespace {

constexpr auto CountSelectionCommand = "count-selection";
constexpr auto WatchCommand = "watch";

QString serviceName()
{
    return QStringLiteral(QSM_SERVICE_PROVIDER_NAME);
}

// Exit status 1 both when the provider could not be reached and when it answered with a message
// for the user, which is printed; 0 only for an empty answer.
int finish(const QSMServiceProviderClient::Answer &answer)
{
    if (!answer.message) {
        std::fprintf(stderr, "Could not reach the Quillsum services: %s\n",
                     qPrintable(answer.transportError));
        return 1;
    }
    if (!answer.message->isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(*answer.message));
        return 1;
    }
    return 0;
}

// The primary selection, as rich text when its owner offers RTF or HTML, else as plain text.
int countSelection(int argc, char *argv[])
{
    // A GUI application is needed for clipboard access. Where the platform has no selection
    // clipboard the data stays empty, and the command fails before any bus call.
    QGuiApplication application(argc, argv);
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *selection =
        clipboard->supportsSelection() ? clipboard->mimeData(QClipboard::Selection) : nullptr;
    QString mimeType;
    QByteArray data;
    if (selection) {
        const QStringList formats = selection->formats();
        // The first format that yields non-empty data wins, in the order text/rtf,
        // application/rtf, HTML, plain text; a listed format with empty data falls through to the
        // next. Example: a selection offering application/rtf and HTML is sent as application/rtf.
        for (const char *rtf : {"text/rtf", "application/rtf"}) {
            if (data.isEmpty() && formats.contains(QLatin1String(rtf))) {
                mimeType = QString::fromLatin1(rtf);
                data = selection->data(mimeType);
            }
        }
        if (data.isEmpty() && selection->hasHtml()) {
            mimeType = QStringLiteral("text/html");
            data = selection->html().toUtf8();
        }
        if (data.isEmpty() && selection->hasText()) {
            mimeType = QStringLiteral("text/plain");
            data = selection->text().toUtf8();
        }
    }
    if (data.isEmpty()) {
        std::fprintf(stderr, "%s\n", QSMServiceProviderProtocol::FailedToReadTextMessage);
        return 1;
    }
    QSMServiceProviderClient client(QDBusConnection::sessionBus(), serviceName());
    return finish(client.wordCountSelectedTextService(mimeType, data));
}

int watch(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // The first two arguments, the program path and the watch command, are dropped.
    const QStringList files =
        QSMServiceProviderClient::filesFromArguments(QCoreApplication::arguments().mid(2));
    QSMServiceProviderClient client(QDBusConnection::sessionBus(), serviceName());
    return finish(client.watchTheTextFileService(files));
}

int provide(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillsum"));
    QApplication::setOrganizationName(QStringLiteral("Inkhollow"));
    QApplication::setDesktopFileName(QStringLiteral("quillsum-services"));
    QSMPrintSystem::followPrinterChanges();
    // The delegate decides when the program ends, alerts included.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Counts text selected in other programs and watches documents for Quillsum.\n\n"
                       "  %1 count-selection   count the primary selection\n"
                       "  %1 watch FILE...     watch documents while you write")
            .arg(QString::fromLatin1(QSMServiceProviderProtocol::ProgramName)));
    parser.addHelpOption();
    const QCommandLineOption idleOption(
        QStringLiteral("idle-timeout"),
        QStringLiteral(
            "Seconds after the start without any window after which the program ends (default 60)."),
        QStringLiteral("SECONDS"), QStringLiteral("60"));
    parser.addOption(idleOption);
    parser.process(application);
    bool validTimeout = false;
    const int idleSeconds = parser.value(idleOption).toInt(&validTimeout);
    // Accepts whole seconds from 1 to 86400; anything else ends the program with status 2 before
    // the bus name is taken.
    if (!validTimeout || idleSeconds <= 0 || idleSeconds > 24 * 60 * 60) {
        std::fprintf(stderr, "Invalid --idle-timeout: %s\n", qPrintable(parser.value(idleOption)));
        return 2;
    }

    QSMServiceProviderAppDelegate delegate(idleSeconds * 1000);
    QObject::connect(&delegate, &QSMServiceProviderAppDelegate::applicationShouldTerminate, &application, [] {
        // Give the name up first, so that a request from now on starts a new instance.
        QDBusConnection::sessionBus().unregisterService(serviceName());
        QCoreApplication::quit();
    });
    QString error;
    // If the bus name cannot be taken, the program ends with status 1 and prints the bus's reason.
    if (!delegate.applicationDidFinishLaunching(serviceName(), &error)) {
        std::fprintf(stderr, "Could not offer the services as %s: %s\n", qPrintable(serviceName()),
                     qPrintable(error));
        return 1;
    }
    return QApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    // Only an exact first argument selects a client role; no arguments, or any other first
    // argument, start the provider.
    if (argc > 1 && std::strcmp(argv[1], CountSelectionCommand) == 0)
        return countSelection(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], WatchCommand) == 0)
        return watch(argc, argv);
    return provide(argc, argv);
}
