/*
 * Command-line host that takes the text from --text, from standard input ("-") or from the primary
 * selection. It loads the extension from --extension or the default path, presents it at the
 * pointer and quits when the request finishes. Bad arguments exit with 2; unreadable input or an
 * extension that will not load exits with 1.
 */
#include "QSMExtensionHost.h"
#include "QSMExtensionText.h"

#include <QApplication>
#include <QClipboard>
#include <QCommandLineParser>
#include <QCursor>
#include <QFile>
#include <QMimeData>
#include <cstdio>

namespace {

// The primary selection: rich text when its owner offers HTML, else its plain text; no text when
// nothing is selected.
QSMExtensionItem selectionItem()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    // Platforms without a primary selection give no text.
    const QMimeData *selection =
        clipboard->supportsSelection() ? clipboard->mimeData(QClipboard::Selection) : nullptr;
    // HTML is preferred over plain text so the formatting reaches the extension.
    if (selection && selection->hasHtml())
        return QSMExtensionItem(QSMExtensionText::fromHtml(selection->html()));
    if (selection && selection->hasText())
        return QSMExtensionItem(QSMExtensionText::fromPlainText(selection->text()));
    // An item without rich text; the extension then counts no text.
    return QSMExtensionItem();
}

} // namespace

// Shows the figures of a text in the Quillsum action extension, in a popup at the pointer.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillsum-extension-host"));
    QApplication::setOrganizationName(QStringLiteral("Inkhollow"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Shows the Quillsum figures of the selected text, of --text, or of standard input (-)."));
    parser.addHelpOption();
    const QCommandLineOption textOption(QStringLiteral("text"), QStringLiteral("The text to count."),
                                        QStringLiteral("TEXT"));
    const QCommandLineOption extensionOption(
        QStringLiteral("extension"), QStringLiteral("The extension to load (default: the installed one)."),
        QStringLiteral("FILE"), QSMExtensionHost::defaultExtensionPath());
    parser.addOption(textOption);
    parser.addOption(extensionOption);
    parser.addPositionalArgument(QStringLiteral("-"), QStringLiteral("Read the text from standard input."),
                                 QStringLiteral("[-]"));
    parser.process(application);

    const QStringList positional = parser.positionalArguments();
    // Allowed: no positional argument, or exactly "-", and never "-" together with --text.
    if (positional.size() > 1 || (positional.size() == 1 && positional.first() != QLatin1String("-")) ||
        (parser.isSet(textOption) && !positional.isEmpty())) {
        std::fprintf(stderr,
                     "Give the text with --text, or - for standard input, or neither for the selection.\n");
        return 2;
    }

    QSMExtensionItem item;
    if (parser.isSet(textOption)) {
        item = QSMExtensionItem(QSMExtensionText::fromPlainText(parser.value(textOption)));
    } else if (!positional.isEmpty()) {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly)) {
            std::fprintf(stderr, "Could not read standard input: %s\n", qPrintable(input.errorString()));
            return 1;
        }
        // Standard input is read whole and decoded as UTF-8.
        item = QSMExtensionItem(QSMExtensionText::fromPlainText(QString::fromUtf8(input.readAll())));
    } else {
        item = selectionItem();
    }

    QSMExtensionHost host;
    QString error;
    if (!host.loadExtension(parser.value(extensionOption), &error)) {
        std::fprintf(stderr, "Could not load the extension: %s\n", qPrintable(error));
        return 1;
    }
    // Queued, so the quit is delivered through the event loop after finish returns.
    QObject::connect(&host, &QSMExtensionHost::requestFinished, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // QCursor::pos is in global coordinates, as presentExtensionForItem expects.
    host.presentExtensionForItem(item, QCursor::pos());
    return QApplication::exec();
}
