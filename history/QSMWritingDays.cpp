/*
 * Turns history entries into per-file writing and then sums it. files() replays the counts in time
 * order and matches each count to a file by device and inode first, then by path. It books the
 * change in word count on the local day of that count. wordsPerDay() and wordsBetween() then add
 * up those daily figures across files.
 */
#include "QSMWritingDays.h"

#include <QHash>

#include <algorithm>

QList<QSMFileWriting> QSMWritingDays::files(QList<QSMHistoryEntry> entries, const QTimeZone &zone)
{
    // Sorting by time makes each difference be taken against the previous count of the same file;
    // stable_sort keeps entries with equal times in their given order.
    std::stable_sort(entries.begin(), entries.end(), [](const QSMHistoryEntry &a, const QSMHistoryEntry &b) {
        return a.countedAt < b.countedAt;
    });

    QList<QSMFileWriting> result;
    QList<quint64> lastWords;
    QHash<QPair<quint64, quint64>, qsizetype> byNode;
    QHash<QString, qsizetype> byPath;

    for (const QSMHistoryEntry &entry : std::as_const(entries)) {
        const QPair<quint64, quint64> node{entry.device, entry.inode};
        qsizetype index = -1;
        if (entry.hasFileNode())
            index = byNode.value(node, -1);
        if (index < 0)
            index = byPath.value(entry.path, -1);

        const QDate day = entry.countedAt.toTimeZone(zone).date();
        const quint64 words = entry.stats.numberOfWords;
        if (index < 0) {
            index = result.size();
            result.append(QSMFileWriting{});
            lastWords.append(words);
            // A file's first count only sets its baseline: that day gets an entry of 0 words, so
            // the file still shows as counted on that day.
            result[index].wordsPerDay.insert(day, 0);
        } else {
            // Example: counts of 1000, then 1200, then 1150 words add +200 and then -50 to the
            // days of the later two counts.
            result[index].wordsPerDay[day] += qint64(words) - qint64(lastWords[index]);
            lastWords[index] = words;
        }
        QSMFileWriting &file = result[index];
        // Renamed: a new file at the old path is another file.
        if (!file.path.isEmpty() && file.path != entry.path && byPath.value(file.path, -1) == index)
            byPath.remove(file.path);
        file.path = entry.path;
        if (!file.paths.contains(entry.path))
            file.paths.append(entry.path);
        if (entry.hasFileNode()) {
            file.nodes.insert(node);
            byNode.insert(node, index);
        }
        byPath.insert(entry.path, index);
    }
    return result;
}

QMap<QDate, qint64> QSMWritingDays::wordsPerDay(const QList<QSMFileWriting> &files)
{
    QMap<QDate, qint64> total;
    for (const QSMFileWriting &file : files)
        for (auto it = file.wordsPerDay.cbegin(); it != file.wordsPerDay.cend(); ++it)
            total[it.key()] += it.value();
    return total;
}

qint64 QSMWritingDays::wordsBetween(const QList<QSMFileWriting> &files, QDate first, QDate last)
{
    qint64 sum = 0;
    for (const QSMFileWriting &file : files)
        for (auto it = file.wordsPerDay.lowerBound(first); it != file.wordsPerDay.cend() && it.key() <= last;
             ++it)
            sum += it.value();
    return sum;
}
