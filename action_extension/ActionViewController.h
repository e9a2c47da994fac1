#pragma once

#include "QSMBottomUpFrames.h"
#include "QSMExtensionViewController.h"
#include "QSMView.h"
#include "TallierViewController.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

// The action extension's view: a title, the statistic labels of the text the host handed over,
// stacked in the middle of a container, a line and a Done button. The text is counted in this
// process. The controller asks its host for the size that fits the visible labels.
//
// Layout rules are bottom-up (see QSMBottomUpFrames); labels may rest on half points until the
// view appears, when they snap to whole points.
class ActionViewController : public TallierViewController, public QSMExtensionViewController
{
    Q_OBJECT
public:
    // The interface definition the controller is made from.
    static QString nibName() { return QStringLiteral("ActionViewController"); }

    // Also writes the first-launch preferences, for an extension used before the main program.
    explicit ActionViewController(QObject *parent = nullptr);
    ~ActionViewController() override;

    QSMView *containerView() const { return m_containerView; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QPushButton *doneButton() const { return m_doneButton; }
    QFrame *lineBottom() const { return m_lineBottom; }

    const QSMBottomUpFrames &bottomUpFrames() const { return m_frames; }

    QWidget *extensionView() override { return view(); }
    void viewDidAppear() override;
    void doneButtonAction();

    void repositionLabels() override;
    void adjustViewHeightToFitVisibleLabels() override;
    void stackLabelsVertically() override;

protected:
    void viewDidLoad() override;

private:
    void loadInterfaceDefinition();
    void placeTitleLabel();

    QPointer<QSMView> m_containerView;
    QPointer<QLabel> m_titleLabel;
    QPointer<QPushButton> m_doneButton;
    QPointer<QFrame> m_lineBottom;
    QSMBottomUpFrames m_frames;
};
