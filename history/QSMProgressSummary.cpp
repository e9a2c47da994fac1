/*
 * Works out the Progress window's figures from per-file writing: words per day over the last
 * DaysShown days, today's and this week's totals, and each file's total for those days. The files
 * are ordered by most words first, and ties keep their file order.
 */
#include "QSMProgressSummary.h"

#include <algorithm>

QSMProgressSummary QSMProgressSummary::make(const QList<QSMFileWriting> &files, QDate today,
                                            Qt::DayOfWeek firstDayOfWeek)
{
    QSMProgressSummary summary;
    summary.firstDay = today.addDays(1 - DaysShown);
    const QMap<QDate, qint64> perDay = QSMWritingDays::wordsPerDay(files);
    for (int i = 0; i < DaysShown; ++i)
        summary.wordsPerDay.append(perDay.value(summary.firstDay.addDays(i)));
    summary.today = perDay.value(today);
    // This is the number of days back to the week's first day. Example: today Wednesday (3) with
    // weeks starting Monday (1) gives (3-1+7)%7 = 2, so the week starts two days back.
    const QDate weekStart = today.addDays(-((today.dayOfWeek() - firstDayOfWeek + 7) % 7));
    summary.thisWeek = QSMWritingDays::wordsBetween(files, weekStart, today);
    for (const QSMFileWriting &file : files) {
        const auto from = file.wordsPerDay.lowerBound(summary.firstDay);
        if (from == file.wordsPerDay.cend() || from.key() > today)
            continue;
        summary.filesWorkedOn.append(
            {file.path, QSMWritingDays::wordsBetween({file}, summary.firstDay, today)});
    }
    std::stable_sort(summary.filesWorkedOn.begin(), summary.filesWorkedOn.end(),
                     [](const FileTotal &a, const FileTotal &b) { return a.words > b.words; });
    return summary;
}
