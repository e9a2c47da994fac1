#pragma once

#include "QSMActivityIndicator.h"
#include "QSMOwnedView.h"
#include "TallierViewController.h"
#include "TallierViewControllerLayoutDelegate.h"
#include "WatchTextFileViewControllerDelegate.h"

#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

// The panel of a file watch: the watched file's name at the top with a close button and an
// activity indicator, a line, the figures of an embedded statistics panel, and a stop button at
// the bottom. It lays its controls out itself, sizes itself to the visible labels and reports its
// two buttons to its delegate. The same panel serves in the popover, the torn-off window and the
// floating window of a watch. Main thread only.
class WatchTextFileViewController : public QObject, public TallierViewControllerLayoutDelegate
{
    Q_OBJECT
public:
    static constexpr auto StopButtonTitle = "Stop Watching";
    static constexpr auto CloseButtonDescription = "Close";
    static constexpr int InitialWidth = 260;

    // initWatchTextFileViewControllerAutoSyncActivityIndicator: with the argument, or
    // initWatchTextFileViewController without. The embedded statistics panel reaches the counting
    // service of that name.
    explicit WatchTextFileViewController(bool autoSyncActivityIndicator = false,
                                         const QString &tallierServiceName = QString(),
                                         QObject *parent = nullptr);
    ~WatchTextFileViewController() override;

    // The panel's view, made at the first call. Owned by the widget it is placed in; the panel
    // deletes it at destruction only while it has no parent.
    QWidget *view();

    WatchTextFileViewControllerDelegate *delegate() const { return m_delegate; }
    // Not owned; must outlive the panel or be unset.
    void setDelegate(WatchTextFileViewControllerDelegate *delegate) { m_delegate = delegate; }

    TallierViewController *tallierViewController() const { return m_tallierViewController; }
    QLabel *titleForFileBeingWatchedLabel() const { return m_titleForFileBeingWatchedLabel; }
    QPushButton *stopButton() const { return m_stopButton; }
    QFrame *horizontalLine() const { return m_horizontalLine; }
    QToolButton *closeButton() const { return m_closeButton; }
    QSMActivityIndicator *activityIndicator() const { return m_activityIndicator; }

    QString title() const { return m_title; }
    // Shows the text in the title label; no title shows as an empty one.
    void setTitle(const QString &title);
    // The reason the last save could not be counted, or nothing. While there is one, the figures
    // (those of an earlier save) are greyed out and the reason is their tool tip.
    QString countFailure() const { return m_countFailure; }
    void setCountFailure(const QString &message);
    bool showsCloseButton() const { return m_showsCloseButton; }
    void setShowsCloseButton(bool shows);
    bool spinActivityIndicator() const { return m_spinActivityIndicator; }
    void setSpinActivityIndicator(bool spin);
    bool shouldAutosyncActivityIndicator() const { return m_shouldAutosyncActivityIndicator; }

    void closeButtonAction();
    void stopButtonAction();
    // Lays the controls out for the view's current size.
    void viewsFrameDidChange();
    // Sizes the panel to its visible labels.
    void tallierViewControllerDidRelayoutLabels() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadView();
    void viewDidLoad();
    void asyncCountOperationInProgressChanged(bool inProgress);

    bool m_showsCloseButton = true;
    bool m_spinActivityIndicator = false;
    bool m_shouldAutosyncActivityIndicator = false;
    QString m_title;
    QString m_countFailure;
    QPointer<TallierViewController> m_tallierViewController;
    WatchTextFileViewControllerDelegate *m_delegate = nullptr;
    QSMOwnedView<> m_view{this};
    QPointer<QLabel> m_titleForFileBeingWatchedLabel;
    QPointer<QPushButton> m_stopButton;
    QPointer<QFrame> m_horizontalLine;
    QPointer<QToolButton> m_closeButton;
    QPointer<QSMActivityIndicator> m_activityIndicator;
};
