#include <QCoreApplication>
#include <QTextStream>

// The floor of a Qt command: an application object and one line printed.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream(stdout) << "hello\n";
    return 0;
}
