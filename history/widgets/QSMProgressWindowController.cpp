/*
 * The Progress window shows the recent days' words as a bar chart, today's and this week's totals,
 * a daily goal with its progress bar, and the files worked on. It also lets the user change the
 * goal, turn the history off or clear it. Reading happens through m_reading, one read at a time,
 * and requests made during a read fold into a single further read. Reloads come from the writer's
 * signals, debounced by a 150 ms timer, and from a once-a-second check of the database files while
 * the window is shown, which catches counts kept elsewhere.
 */
#include "QSMProgressWindowController.h"

#include "QSMDistributedNotificationCenter.h"
#include "QSMHistoryStore.h"
#include "QSMHistoryWriter.h"
#include "QSMUserDefaultsController.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace {

// Opens its own store connection for each read. A missing file gives an empty summary without
// creating the file, and if open() fails the entries stay empty, so the summary is empty and no
// message is shown.
QSMProgressSummary readSummary(const QString &databasePath)
{
    const QDate today = QDate::currentDate();
    const Qt::DayOfWeek firstDay = QLocale().firstDayOfWeek();
    if (!QFile::exists(databasePath))
        return QSMProgressSummary::make({}, today, firstDay);
    QSMHistoryStore store(databasePath);
    QList<QSMHistoryEntry> entries;
    if (store.open())
        entries = store.entries();
    return QSMProgressSummary::make(QSMWritingDays::files(entries), today, firstDay);
}

// The database and its write-ahead log as they stand: any count kept changes one of them.
QList<QPair<QDateTime, qint64>> databaseStamp(const QString &databasePath)
{
    QList<QPair<QDateTime, qint64>> stamp;
    // A size of -1 marks a missing file, so the log appearing or vanishing still changes the
    // stamp.
    for (const QString &path : {databasePath, databasePath + QLatin1String("-wal")}) {
        const QFileInfo file(path);
        stamp.append({file.lastModified(), file.exists() ? file.size() : -1});
    }
    return stamp;
}

QString words(qint64 n)
{
    return QSMProgressWindowController::tr("%1 words").arg(QLocale().toString(n));
}

} // namespace

QSMProgressWindowController::QSMProgressWindowController(QSMHistoryWriter *writer, QWidget *parent)
    : QWidget(parent, Qt::Window), m_writer(writer)
{
    setObjectName(QStringLiteral("progressWindow"));
    setWindowTitle(tr("Progress"));
    setAccessibleName(tr("Progress"));
    buildInterface();

    // Single-shot and restarted by each reload(), so a burst of signals within 150 ms leads to a
    // single read.
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(150);
    connect(&m_reloadTimer, &QTimer::timeout, this, &QSMProgressWindowController::startReading);
    m_changeTimer.setInterval(1000);
    connect(&m_changeTimer, &QTimer::timeout, this, &QSMProgressWindowController::reloadIfChangedElsewhere);
    // At most one thread in this pool.
    m_readingPool.setMaxThreadCount(1);
    if (m_writer) {
        connect(m_writer, &QSMHistoryWriter::recorded, this, &QSMProgressWindowController::reload);
        connect(m_writer, &QSMHistoryWriter::cleared, this, &QSMProgressWindowController::reload);
        // The label is the context object, so this connection ends when the label is destroyed.
        connect(m_writer, &QSMHistoryWriter::unavailable, m_problemLabel, [this](const QString &message) {
            m_problemLabel->setText(message);
            m_problemLabel->show();
        });
    }
    connect(QSMDistributedNotificationCenter::defaultCenter(),
            &QSMDistributedNotificationCenter::preferencesChanged, this,
            &QSMProgressWindowController::preferencesChanged);
    // Fills the goal field and the check box from the preferences before the first summary is
    // applied.
    preferencesChanged();
    // Shows an empty summary until the first read finishes, so the chart and labels have values
    // from the start.
    apply(QSMProgressSummary::make({}, QDate::currentDate(), QLocale().firstDayOfWeek()));
}

QSMProgressWindowController *QSMProgressWindowController::showShared(QSMHistoryWriter *writer)
{
    // Keeps one window for the program; the QPointer turns null once the window is deleted on
    // close, so the next call builds a new one.
    static QPointer<QSMProgressWindowController> window;
    if (!window) {
        window = new QSMProgressWindowController(writer);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Gone, with any reading finished, before the SQL driver is unloaded at the end.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void QSMProgressWindowController::buildInterface()
{
    auto *layout = new QVBoxLayout(this);

    auto *totals = new QHBoxLayout;
    m_todayLabel = new QLabel(this);
    m_todayLabel->setObjectName(QStringLiteral("todayLabel"));
    m_weekLabel = new QLabel(this);
    m_weekLabel->setObjectName(QStringLiteral("weekLabel"));
    for (QLabel *label : {m_todayLabel, m_weekLabel}) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * 1.3);
        font.setBold(true);
        label->setFont(font);
        totals->addWidget(label);
    }
    totals->setSpacing(24);
    totals->addStretch();
    layout->addLayout(totals);

    m_problemLabel = new QLabel(this);
    m_problemLabel->setObjectName(QStringLiteral("historyProblemLabel"));
    m_problemLabel->setWordWrap(true);
    m_problemLabel->setAccessibleName(tr("History problem"));
    m_problemLabel->setStyleSheet(QStringLiteral("color: palette(highlight);"));
    if (m_writer && !m_writer->problem().isEmpty())
        m_problemLabel->setText(m_writer->problem());
    m_problemLabel->setVisible(!m_problemLabel->text().isEmpty());
    layout->addWidget(m_problemLabel);

    m_bars = new QBarSet(tr("Words written"));
    auto *series = new QBarSeries;
    series->append(m_bars);
    auto *chart = new QChart;
    chart->addSeries(series);
    chart->legend()->hide();
    chart->setTitle(tr("Words written per day, last %1 days").arg(QSMProgressSummary::DaysShown));
    // Thirty day names do not fit under thirty narrow bars: the bars' own axis shows none, and a
    // second axis names every seventh day, counting back from today.
    m_daysAxis = new QBarCategoryAxis;
    m_daysAxis->setLabelsVisible(false);
    m_dayNamesAxis = new QCategoryAxis;
    m_dayNamesAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_dayNamesAxis->setGridLineVisible(false);
    // Bar i sits at x = i, so the range -0.5 to DaysShown-0.5 spans the bars' full width, and a
    // label placed on value i lands under bar i.
    m_dayNamesAxis->setStartValue(-0.5);
    m_dayNamesAxis->setRange(-0.5, QSMProgressSummary::DaysShown - 0.5);
    m_wordsAxis = new QValueAxis;
    m_wordsAxis->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(m_daysAxis, Qt::AlignBottom);
    chart->addAxis(m_dayNamesAxis, Qt::AlignBottom);
    chart->addAxis(m_wordsAxis, Qt::AlignLeft);
    series->attachAxis(m_daysAxis);
    series->attachAxis(m_dayNamesAxis);
    series->attachAxis(m_wordsAxis);
    m_chartView = new QChartView(chart, this);
    m_chartView->setObjectName(QStringLiteral("progressChart"));
    m_chartView->setAccessibleName(tr("Words written per day"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumSize(640, 300);
    layout->addWidget(m_chartView, 1);

    auto *goalRow = new QHBoxLayout;
    auto *goalTitle = new QLabel(tr("Daily &goal:"), this);
    m_goalField = new QSpinBox(this);
    m_goalField->setObjectName(QStringLiteral("dailyGoalField"));
    m_goalField->setAccessibleName(tr("Daily goal in words"));
    m_goalField->setRange(0, 1000000);
    m_goalField->setSingleStep(100);
    m_goalField->setSpecialValueText(tr("None"));
    m_goalField->setSuffix(tr(" words"));
    goalTitle->setBuddy(m_goalField);
    m_goalBar = new QProgressBar(this);
    m_goalBar->setObjectName(QStringLiteral("dailyGoalProgress"));
    m_goalBar->setAccessibleName(tr("Progress toward today's goal"));
    m_goalLabel = new QLabel(this);
    m_goalLabel->setObjectName(QStringLiteral("dailyGoalLabel"));
    goalRow->addWidget(goalTitle);
    goalRow->addWidget(m_goalField);
    goalRow->addWidget(m_goalBar, 1);
    goalRow->addWidget(m_goalLabel);
    layout->addLayout(goalRow);
    // The value is compared first, so setting the field to the stored goal does not write the
    // preference again.
    connect(m_goalField, &QSpinBox::valueChanged, this, [this](int value) {
        if (quint64(value) != QSMUserDefaultsController::dailyWordGoal())
            QSMUserDefaultsController::setDailyWordGoal(quint64(value));
        updateGoal();
    });

    auto *filesTitle = new QLabel(tr("Files worked on in these days:"), this);
    layout->addWidget(filesTitle);
    m_filesList = new QTreeWidget(this);
    m_filesList->setObjectName(QStringLiteral("filesWorkedOnList"));
    m_filesList->setAccessibleName(tr("Files worked on"));
    m_filesList->setRootIsDecorated(false);
    m_filesList->setHeaderLabels({tr("Words"), tr("File")});
    m_filesList->setMaximumHeight(140);
    layout->addWidget(m_filesList);

    auto *bottom = new QHBoxLayout;
    m_keepHistoryCheckBox = new QCheckBox(tr("&Keep a writing history"), this);
    m_keepHistoryCheckBox->setObjectName(QStringLiteral("keepHistoryCheckBox"));
    connect(m_keepHistoryCheckBox, &QCheckBox::toggled, this, [](bool on) {
        if (on != QSMUserDefaultsController::shouldKeepWritingHistory())
            QSMUserDefaultsController::setShouldKeepWritingHistory(on);
    });
    m_clearButton = new QPushButton(tr("&Clear History…"), this);
    m_clearButton->setObjectName(QStringLiteral("clearHistoryButton"));
    // Clearing goes through the writer, so without a writer the button stays disabled.
    m_clearButton->setEnabled(m_writer);
    connect(m_clearButton, &QPushButton::clicked, this, &QSMProgressWindowController::clearHistoryAction);
    bottom->addWidget(m_keepHistoryCheckBox);
    bottom->addStretch();
    bottom->addWidget(m_clearButton);
    layout->addLayout(bottom);
}

void QSMProgressWindowController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Reads at once on showing instead of waiting for the debounce timer, and watches the files
    // only while the window is visible.
    startReading();
    m_changeTimer.start();
}

void QSMProgressWindowController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_changeTimer.stop();
}

QString QSMProgressWindowController::databasePath() const
{
    return m_writer ? m_writer->databasePath() : QSMHistoryStore::defaultPath();
}

void QSMProgressWindowController::reloadIfChangedElsewhere()
{
    // Compares against the stamp taken at the start of the last read.
    if (databaseStamp(databasePath()) != m_databaseStamp)
        reload();
}

void QSMProgressWindowController::reload()
{
    m_reloadTimer.start();
}

void QSMProgressWindowController::startReading()
{
    // A request made during a read only sets a flag; that read's completion starts one more, so
    // any number of requests made meanwhile become a single read.
    if (m_isReading) {
        m_readAgain = true;
        return;
    }
    // Taken before reading: a count kept while the history is read is seen at the next look.
    m_databaseStamp = databaseStamp(databasePath());
    m_isReading = true;
    // The path is copied into the lambda, so the read does not touch the window.
    m_reading.start([path = databasePath()] { return readSummary(path); },
                    [this](const QSMProgressSummary &summary) {
                        m_isReading = false;
                        apply(summary);
                        // exchange clears the flag before starting the next read, so a request
                        // made during that read sets it afresh.
                        if (std::exchange(m_readAgain, false))
                            startReading();
                    });
}

void QSMProgressWindowController::apply(const QSMProgressSummary &summary)
{
    m_summary = summary;
    QStringList days;
    QList<qreal> values;
    qint64 top = 0;
    for (int i = 0; i < summary.wordsPerDay.size(); ++i) {
        days << QLocale().toString(summary.firstDay.addDays(i), QStringLiteral("d MMM"));
        values << qreal(summary.wordsPerDay[i]);
        top = std::max(top, summary.wordsPerDay[i]);
    }
    // The bottom is 0 unless some day is negative, as when text was deleted. make() always fills
    // DaysShown values, so min_element has an element to dereference.
    const qint64 bottom =
        std::min<qint64>(0, *std::min_element(summary.wordsPerDay.cbegin(), summary.wordsPerDay.cend()));
    m_bars->remove(0, m_bars->count());
    m_bars->append(values);
    m_daysAxis->setCategories(days);
    // Copies the previous labels first, because remove() changes the axis's list while removing
    // them.
    const QStringList named = m_dayNamesAxis->categoriesLabels();
    for (const QString &label : named)
        m_dayNamesAxis->remove(label);
    const qsizetype last = days.size() - 1;
    // Starting at last % 7 always labels today: with 30 days, last is 29, so labels go under bars
    // 1, 8, 15, 22 and 29.
    for (qsizetype i = last % 7; i <= last; i += 7)
        m_dayNamesAxis->append(days.at(i), qreal(i));
    // The top is at least 10, so a window of zero-word days still has a scale; applyNiceNumbers
    // then rounds both ends.
    m_wordsAxis->setRange(qreal(bottom), qreal(std::max<qint64>(top, 10)));
    m_wordsAxis->applyNiceNumbers();

    m_todayLabel->setText(tr("Today: %1").arg(words(summary.today)));
    m_weekLabel->setText(tr("This week: %1").arg(words(summary.thisWeek)));
    m_filesList->clear();
    for (const auto &file : summary.filesWorkedOn) {
        auto *item = new QTreeWidgetItem(m_filesList, {QLocale().toString(file.words), file.path});
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(1, file.path);
    }
    m_filesList->resizeColumnToContents(0);
    updateGoal();
    emit summaryChanged();
}

void QSMProgressWindowController::updateGoal()
{
    const qint64 goal = m_goalField->value();
    m_goalBar->setVisible(goal > 0);
    m_goalLabel->setVisible(goal > 0);
    if (goal <= 0)
        return;
    // The progress bar takes ints, and the field caps the goal at 1,000,000. Today's count is
    // clamped into 0..goal, so a negative day shows an empty bar and a day past the goal shows a
    // full one.
    m_goalBar->setRange(0, int(goal));
    m_goalBar->setValue(int(std::clamp<qint64>(m_summary.today, 0, goal)));
    // Example: a goal of 500 with 320 words today shows "180 words to go".
    m_goalLabel->setText(m_summary.today >= goal ? tr("Goal reached")
                                                 : tr("%1 to go").arg(words(goal - m_summary.today)));
}

void QSMProgressWindowController::preferencesChanged()
{
    // Signals are blocked so that setting the field and the box from the preferences does not
    // write them back through their handlers.
    const QSignalBlocker blockGoal(m_goalField);
    // The stored goal is an unsigned 64-bit value, so it is capped at the field's maximum before
    // narrowing to int.
    m_goalField->setValue(int(std::min<quint64>(QSMUserDefaultsController::dailyWordGoal(), 1000000)));
    const QSignalBlocker blockKeep(m_keepHistoryCheckBox);
    m_keepHistoryCheckBox->setChecked(QSMUserDefaultsController::shouldKeepWritingHistory());
    // Called directly because the blocked valueChanged did not run the handler that would have
    // updated the goal.
    updateGoal();
}

void QSMProgressWindowController::clearHistoryAction()
{
    if (!m_writer)
        return;
    QMessageBox box(QMessageBox::Warning, tr("Clear the writing history?"),
                    tr("Every count kept so far is removed. This cannot be undone."), QMessageBox::Cancel,
                    this);
    QPushButton *clear = box.addButton(tr("Clear History"), QMessageBox::DestructiveRole);
    // Cancel is the default, so pressing Return does not clear the history.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    // Only the added button clears; Cancel or closing the box does nothing. The clear is queued to
    // the writer's thread, and the window reloads when cleared() arrives.
    if (box.clickedButton() == clear)
        m_writer->clear();
}
