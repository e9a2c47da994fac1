#pragma once

#include "QSMBackgroundWork.h"
#include "QSMProgressSummary.h"

#include <QDateTime>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

class QBarSet;
class QBarCategoryAxis;
class QCategoryAxis;
class QCheckBox;
class QChartView;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QValueAxis;
class QSMHistoryWriter;

// The Progress window: words written per day over the last month as a bar chart, today's and
// this week's totals, the daily goal, and the files worked on. It reads the history off the
// window's thread and reads it again whenever the writer keeps a new count, or, while shown,
// when another program's writer has changed the database.
class QSMProgressWindowController : public QWidget
{
    Q_OBJECT

public:
    explicit QSMProgressWindowController(QSMHistoryWriter *writer, QWidget *parent = nullptr);

    // Shows the one window of the program, creating it the first time.
    static QSMProgressWindowController *showShared(QSMHistoryWriter *writer);

    const QSMProgressSummary &summary() const { return m_summary; }
    QChartView *chartView() const { return m_chartView; }

    // Reads the history again (soon, coalescing bursts of counts).
    void reload();

signals:
    void summaryChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildInterface();
    void startReading();
    void reloadIfChangedElsewhere();
    QString databasePath() const;
    void apply(const QSMProgressSummary &summary);
    void updateGoal();
    void preferencesChanged();
    void clearHistoryAction();

    QPointer<QSMHistoryWriter> m_writer;
    QSMProgressSummary m_summary;
    QTimer m_reloadTimer;
    // Other programs write the same database: its files' sizes and times tell of their counts.
    QTimer m_changeTimer;
    QList<QPair<QDateTime, qint64>> m_databaseStamp;
    // One reading at a time, on a pool of the window's own: the window waits for a reading under
    // way when it goes (the pool goes after the work), so that none runs once the SQL driver is
    // unloaded at the end of the program.
    QThreadPool m_readingPool;
    QSMBackgroundWork m_reading{this, QSMBackgroundWork::Keep::LatestJob, &m_readingPool};
    bool m_isReading = false;
    bool m_readAgain = false;

    QChartView *m_chartView = nullptr;
    QBarSet *m_bars = nullptr;
    QBarCategoryAxis *m_daysAxis = nullptr;
    QCategoryAxis *m_dayNamesAxis = nullptr;
    QValueAxis *m_wordsAxis = nullptr;
    QLabel *m_todayLabel = nullptr;
    QLabel *m_weekLabel = nullptr;
    QLabel *m_goalLabel = nullptr;
    QLabel *m_problemLabel = nullptr;
    QProgressBar *m_goalBar = nullptr;
    QSpinBox *m_goalField = nullptr;
    QCheckBox *m_keepHistoryCheckBox = nullptr;
    QPushButton *m_clearButton = nullptr;
    QTreeWidget *m_filesList = nullptr;
};
