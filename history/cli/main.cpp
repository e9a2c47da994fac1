/*
 * Command-line report of words written per day and file. It parses the options and reads every
 * entry from the default history database when that file exists. It then turns the entries into
 * per-file writing and prints the rows as a table or as JSON lines. It exits with 2 for a bad
 * --since date, 1 when the database cannot be opened or read, and 0 otherwise.
 */
#include "QSMHistoryReport.h"
#include "QSMHistoryStore.h"
#include "QSMWritingDays.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

// quillsum-history [--json] [--since YYYY-MM-DD] [FILE...]: words written per day and file.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillsum-history"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Words written per day and file, from the writing history."));
    parser.addHelpOption();
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("One JSON object a line."));
    const QCommandLineOption since(QStringLiteral("since"), QStringLiteral("First day to show."),
                                   QStringLiteral("YYYY-MM-DD"));
    parser.addOption(json);
    parser.addOption(since);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Only these files."),
                                 QStringLiteral("[FILE...]"));
    parser.process(app);

    QTextStream err(stderr);
    // Without --since, the first day is 1 January of year 1, earlier than any day a count can fall
    // on.
    QDate first = QDate(1, 1, 1);
    if (parser.isSet(since)) {
        first = QDate::fromString(parser.value(since), Qt::ISODate);
        if (!first.isValid()) {
            err << "quillsum-history: --since wants a date as YYYY-MM-DD, not \"" << parser.value(since)
                << "\"\n";
            return 2;
        }
    }

    const QString path = QSMHistoryStore::defaultPath();
    QList<QSMHistoryEntry> entries;
    // A missing database is not an error: the report is built from no entries, and open() is never
    // called, so no file or folder is created.
    if (QFile::exists(path)) {
        QSMHistoryStore store(path);
        bool ok = store.open();
        if (ok)
            entries = store.entries(&ok);
        if (!ok) {
            err << "quillsum-history: " << store.error() << '\n';
            return 1;
        }
    }

    const auto rows =
        QSMHistoryReport::rows(QSMWritingDays::files(entries), first, parser.positionalArguments());
    QTextStream out(stdout);
    out << (parser.isSet(json) ? QSMHistoryReport::jsonLines(rows) : QSMHistoryReport::table(rows));
    return 0;
}
