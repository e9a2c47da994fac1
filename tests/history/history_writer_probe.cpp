// Writes COUNT entries for PATH to DATABASE through a history writer, as a second program would.
#include "QSMHistoryWriter.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    QSMHistoryWriter writer(args.at(1));
    int failures = 0;
    QObject::connect(&writer, &QSMHistoryWriter::unavailable, [&failures] { ++failures; });
    const int count = args.at(3).toInt();
    for (int i = 0; i < count; ++i) {
        QSMTallierStats stats;
        stats.numberOfWords = quint64(i);
        writer.record(args.at(2), stats);
    }
    writer.waitForQueuedWrites();
    return failures == 0 ? 0 : 1;
}
