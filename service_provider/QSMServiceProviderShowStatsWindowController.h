#pragma once

#include "QSMActivityIndicator.h"
#include "QSMAttributedString.h"
#include "QSMWindowController.h"
#include "TallierViewControllerLayoutDelegate.h"

#include "TallierViewController.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

class QSMServiceProviderShowStatsWindowControllerDelegate;

// A small floating window with the figures of one text handed over by another program: the
// product name between an activity indicator and a close button, a line, and the statistic labels.
// The text is counted by the provider's counting service; the figures fade in when they arrive.
class QSMServiceProviderShowStatsWindowController : public QSMWindowController,
                                                    public TallierViewControllerLayoutDelegate
{
    Q_OBJECT
public:
    // How long the figures take to fade in.
    static constexpr int FadeInMilliseconds = 250;

    explicit QSMServiceProviderShowStatsWindowController(const QSMAttributedString &attributedStringToCount,
                                                         QObject *parent = nullptr);
    ~QSMServiceProviderShowStatsWindowController() override;

    const QSMAttributedString &attributedStringToCount() const { return m_attributedStringToCount; }

    QSMServiceProviderShowStatsWindowControllerDelegate *delegate() const { return m_delegate; }
    // Non-owning; the delegate must outlive the controller or be unset first.
    void setDelegate(QSMServiceProviderShowStatsWindowControllerDelegate *delegate) { m_delegate = delegate; }

    TallierViewController *tallierViewController() const { return m_tallierViewController; }
    QSMActivityIndicator *activityIndicator() const { return m_activityIndicator; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QToolButton *closeButton() const { return m_closeButton; }
    QFrame *lineSeparator() const { return m_lineSeparator; }

    // Shows the window in front and makes it the key window.
    void showWindow();
    void closeButtonAction();

    void tallierViewControllerDidRelayoutLabels() override;
    void windowContentViewFrameDidChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowDidLoad();
    void countDidFinish();
    void countDidFail(const QString &message);

    const QSMAttributedString m_attributedStringToCount;
    QSMServiceProviderShowStatsWindowControllerDelegate *m_delegate = nullptr;
    QPointer<TallierViewController> m_tallierViewController;
    QPointer<QSMActivityIndicator> m_activityIndicator;
    QPointer<QLabel> m_titleLabel;
    QPointer<QToolButton> m_closeButton;
    QPointer<QFrame> m_lineSeparator;
};
