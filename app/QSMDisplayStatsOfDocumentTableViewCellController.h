#pragma once

#include "QSMAttributedString.h"
#include "QSMBackgroundWork.h"
#include "QSMOwnedView.h"
#include "QSMTallierStats.h"
#include "TallierModel.h"
#include "TallierViewControllerLayoutDelegate.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <optional>

#include "QSMView.h"
#include "TallierViewController.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

class QSMDisplayStatsOfDocumentTableViewCellController;

class QSMDisplayStatsOfDocumentTableViewCellControllerDelegate
{
public:
    virtual ~QSMDisplayStatsOfDocumentTableViewCellControllerDelegate() = default;
    // The row has its figures.
    virtual void displayStatsCellControllerFinishedCountingWithResults(
        QSMDisplayStatsOfDocumentTableViewCellController *controller, const TallierModel &results) = 0;
    // Optional: the row's document could not be read or counted; the row will have no figures.
    virtual bool respondsToDisplayStatsCellControllerFailedToCount() const { return false; }
    virtual void displayStatsCellControllerFailedToCount(QSMDisplayStatsOfDocumentTableViewCellController *)
    {
    }

protected:
    QSMDisplayStatsOfDocumentTableViewCellControllerDelegate() = default;
    QSMDisplayStatsOfDocumentTableViewCellControllerDelegate(
        const QSMDisplayStatsOfDocumentTableViewCellControllerDelegate &) = default;
    QSMDisplayStatsOfDocumentTableViewCellControllerDelegate &
    operator=(const QSMDisplayStatsOfDocumentTableViewCellControllerDelegate &) = default;
};

// One row of the multiple-document sheet: a document's name over its own statistics panel, which
// counts the document out of process. A row without a document shows given figures (the total).
class QSMDisplayStatsOfDocumentTableViewCellController : public QObject,
                                                         public TallierViewControllerLayoutDelegate
{
    Q_OBJECT
public:
    static constexpr int RowWidth = 420;
    static constexpr auto FailedToCountMessage = "This document could not be read.";

    explicit QSMDisplayStatsOfDocumentTableViewCellController(QObject *parent = nullptr);
    ~QSMDisplayStatsOfDocumentTableViewCellController() override;

    // The row's view; loaded at the first call.
    QWidget *view();

    bool startedTheCount() const { return m_startedTheCount; }
    // The document could not be read or counted: the row says so instead of showing figures.
    bool failedToCount() const { return m_failedToCount; }
    QLabel *failureLabel() const { return m_failureLabel; }
    QUrl documentURL() const { return m_documentURL; }
    void setDocumentURL(const QUrl &url) { m_documentURL = url; }
    QSMDisplayStatsOfDocumentTableViewCellControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(QSMDisplayStatsOfDocumentTableViewCellControllerDelegate *delegate)
    {
        m_delegate = delegate;
    }

    // The row as a screen reader says it: the title, then the figures it shows (without their
    // bullets), the failure message, or that it is still counting.
    QString accessibleText() const;

    QLabel *titleLabel() const { return m_titleLabel; }
    TallierViewController *tallierViewController() const { return m_tallierViewController; }
    QProgressBar *activityIndicator() const { return m_activityIndicator; }
    QFrame *titleLineSeparatorBottom() const { return m_titleLineSeparatorBottom; }
    QFrame *titleLineSeparatorTop() const { return m_titleLineSeparatorTop; }
    QSMView *titleBackgroundColorView() const { return m_titleBackgroundColorView; }

    QString title() const { return m_title; }
    void setTitle(const std::optional<QString> &title);

    // Starts the row's count, once.
    void count();
    QSize fittingSize();
    void sizeToFit();
    // The height the row took at its last sizeToFit(); the table may have resized the view since.
    int fittedHeight() const { return m_fittedHeight; }
    void displayPrepopulatedStats(const QSMTallierStats &stats);
    void makeTitleBold();
    QString htmlRepresentation() const;
    std::optional<QSMAttributedString> attributedStringRepresentation() const;

    void tallierViewControllerDidRelayoutLabels() override {}
    bool respondsToTallierViewControllerDidChangeVisibleLabelsCount() const override { return true; }
    void tallierViewControllerDidChangeVisibleLabelsCount() override {}

    void frameDidChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadView();
    void viewDidLoad();
    void countAttributedString(const QSMAttributedString &string);
    void finishCount();
    void failCount();

    bool m_startedTheCount = false;
    bool m_failedToCount = false;
    QUrl m_documentURL;
    QSMDisplayStatsOfDocumentTableViewCellControllerDelegate *m_delegate = nullptr;
    QSMOwnedView<> m_view{this};
    QPointer<QLabel> m_titleLabel;
    QPointer<TallierViewController> m_tallierViewController;
    QPointer<QProgressBar> m_activityIndicator;
    QPointer<QFrame> m_titleLineSeparatorBottom;
    QPointer<QFrame> m_titleLineSeparatorTop;
    QPointer<QSMView> m_titleBackgroundColorView;
    QPointer<QLabel> m_failureLabel;
    QString m_title;
    int m_fittedHeight = 0;
    // Reads the row's document off the main thread.
    QSMBackgroundWork m_reading;
};
