/*
 * Turns daily word totals per file into rows and prints them either as an aligned table or as one
 * compact JSON object per line. rows picks the files that match any wanted name, keeps their days
 * from since on and sorts by day, then path. table and jsonLines only format the rows they are
 * given, in their order.
 */
#include "QSMHistoryReport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include <sys/stat.h>

namespace {

// A relative name is taken from the current folder and cleaned first. When the file exists, its
// device and inode are tried against every node the file had; a rename keeps that pair. If stat
// fails or the pair is not known, any recorded path still matches.
bool matches(const QSMFileWriting &file, const QString &wanted)
{
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(wanted));
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 &&
        file.nodes.contains({quint64(info.st_dev), quint64(info.st_ino)}))
        return true;
    return file.paths.contains(path);
}

} // namespace

QList<QSMHistoryReport::Row> QSMHistoryReport::rows(const QList<QSMFileWriting> &files, QDate since,
                                                    const QStringList &wanted)
{
    QList<Row> result;
    for (const QSMFileWriting &file : files) {
        // An empty wanted list keeps every file.
        if (!wanted.isEmpty() &&
            std::none_of(wanted.cbegin(), wanted.cend(), [&](const QString &w) { return matches(file, w); }))
            continue;
        // lowerBound starts at the first day not before since, so that day itself is included.
        for (auto it = file.wordsPerDay.lowerBound(since); it != file.wordsPerDay.cend(); ++it)
            result.append({it.key(), file.path, it.value()});
    }
    std::sort(result.begin(), result.end(),
              [](const Row &a, const Row &b) { return a.day != b.day ? a.day < b.day : a.path < b.path; });
    return result;
}

QString QSMHistoryReport::table(const QList<Row> &rows)
{
    const QString dateTitle = QStringLiteral("DATE");
    const QString wordsTitle = QStringLiteral("WORDS");
    // The column is as wide as the widest count or the title: counts up to 99999 keep width 5,
    // while 1234567 widens it to 7.
    qsizetype wordsWidth = wordsTitle.size();
    for (const Row &row : rows)
        wordsWidth = std::max(wordsWidth, QString::number(row.words).size());
    // The date column is 10 wide, the length of an ISO date such as 2024-03-09.
    QString out = dateTitle.leftJustified(10) + QLatin1String("  ") + wordsTitle.rightJustified(wordsWidth) +
                  QLatin1String("  FILE\n");
    for (const Row &row : rows)
        out += row.day.toString(Qt::ISODate) + QLatin1String("  ") +
               QString::number(row.words).rightJustified(wordsWidth) + QLatin1String("  ") + row.path +
               QLatin1Char('\n');
    return out;
}

QString QSMHistoryReport::jsonLines(const QList<Row> &rows)
{
    QString out;
    for (const Row &row : rows) {
        const QJsonObject object{{QStringLiteral("date"), row.day.toString(Qt::ISODate)},
                                 {QStringLiteral("file"), row.path},
                                 {QStringLiteral("words"), row.words}};
        out += QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
    }
    return out;
}
