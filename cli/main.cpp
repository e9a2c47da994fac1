#include "QSMCountCommand.h"

#include <QGuiApplication>

int main(int argc, char **argv)
{
    // Lines are measured with real fonts, but nothing is ever shown: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const auto status = QSMCountCommand::run(app.arguments().mid(1), out, err);
    return static_cast<int>(status);
}
