#pragma once

#include "QSMOwnedView.h"
#include "TallierViewControllerLayoutDelegate.h"

#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <array>

class QWidget;

// The block of eight statistic labels behind every panel that shows figures. It decides which
// labels are visible from the shared preferences, keeps the visible ones sorted by tag, places them
// at the positions captured at load (policy 0) or in a centred vertical stack (any other policy),
// and tells its layout delegate about every relayout.
//
// Positions and the stack are computed in bottom-up coordinates (see QSMBottomUpGeometry).
//
// The view is loaded at the first call of view(): either the one handed over with setView() and
// the eight label setters, or the default one that loadView() builds (eight labels in outlet
// order, stacked from the top). All eight labels must be set and be children of the view tree.
class BaseTallierViewController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 labelPositionPolicy READ labelPositionPolicy WRITE setLabelPositionPolicy)
public:
    static constexpr int NumberOfLabels = 8;

    explicit BaseTallierViewController(QObject *parent = nullptr);
    ~BaseTallierViewController() override;

    // The panel's view; loads it (loadView() unless one was set, then viewDidLoad()) at the first
    // call. The view is owned by the widget tree it is placed in; the panel deletes it at
    // destruction only while it has no parent.
    QWidget *view();
    bool isViewLoaded() const { return m_viewLoaded; }
    // Hands over a view made by the host; only before the view is loaded.
    void setView(QWidget *view);

    qint64 labelPositionPolicy() const { return m_labelPositionPolicy; }
    void setLabelPositionPolicy(qint64 policy) { m_labelPositionPolicy = policy; }

    QLabel *wordCountTextField() const { return m_wordCountTextField; }
    QLabel *characterCountTextField() const { return m_characterCountTextField; }
    QLabel *characterCountTextFieldIncludingWhiteSpace() const
    {
        return m_characterCountTextFieldIncludingWhiteSpace;
    }
    QLabel *numberOfSentecesTextField() const { return m_numberOfSentecesTextField; }
    QLabel *numberOfLinesTextField() const { return m_numberOfLinesTextField; }
    QLabel *numberOfHardLineBreaksTextField() const { return m_numberOfHardLineBreaksTextField; }
    QLabel *numberOfParagraphsTextField() const { return m_numberOfParagraphsTextField; }
    QLabel *numberOfIndentedParagraphsTextField() const { return m_numberOfIndentedParagraphsTextField; }
    void setWordCountTextField(QLabel *label) { m_wordCountTextField = label; }
    void setCharacterCountTextField(QLabel *label) { m_characterCountTextField = label; }
    void setCharacterCountTextFieldIncludingWhiteSpace(QLabel *label)
    {
        m_characterCountTextFieldIncludingWhiteSpace = label;
    }
    void setNumberOfSentecesTextField(QLabel *label) { m_numberOfSentecesTextField = label; }
    void setNumberOfLinesTextField(QLabel *label) { m_numberOfLinesTextField = label; }
    void setNumberOfHardLineBreaksTextField(QLabel *label) { m_numberOfHardLineBreaksTextField = label; }
    void setNumberOfParagraphsTextField(QLabel *label) { m_numberOfParagraphsTextField = label; }
    void setNumberOfIndentedParagraphsTextField(QLabel *label)
    {
        m_numberOfIndentedParagraphsTextField = label;
    }

    // The labels shown, in layout order (ascending tag).
    const QList<QLabel *> &visibleTextfieldsForLayout() const { return m_visibleTextfieldsForLayout; }
    // All eight labels in outlet order.
    const QList<QLabel *> &allTextfieldsForLayout() const { return m_allTextfieldsForLayout; }
    // Bottom-up frame origin of each label at load, in outlet order.
    const QList<QPointF> &labelPositions() const { return m_labelPositions; }

    TallierViewControllerLayoutDelegate *layoutDelegate() const { return m_layoutDelegate; }
    // Non-owning; the delegate must outlive the panel or be unset first.
    void setLayoutDelegate(TallierViewControllerLayoutDelegate *delegate) { m_layoutDelegate = delegate; }

    // Re-reads the visibility preferences, rebuilds the visible list and lays it out again.
    void updateArray();
    // Lays the visible labels out under the current policy and tells the delegate.
    virtual void repositionLabels();
    virtual void stackLabelsVertically();
    // Resizes the view so that it ends 5 points below the last visible label.
    virtual void adjustViewHeightToFitVisibleLabels();
    // Relayout after the view changed its size.
    void viewsFrameDidChange();

protected:
    // Makes @p label the text field of figure @p tag (1 to NumberOfLabels, in the order of the
    // figures) and tags it so.
    void setTextFieldForTag(int tag, QLabel *label);
    // Builds the default view with its eight labels and sets the outlets.
    virtual void loadView();
    virtual void viewDidLoad();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::array<QLabel *, NumberOfLabels> outlets() const;
    void placeLabelsAtCapturedPositions();
    void _ourViewsFrameDidChangeNotification();

    qint64 m_labelPositionPolicy = 0;
    QSMOwnedView<> m_view;
    bool m_viewLoaded = false;
    QSize m_lastViewSize;

    QPointer<QLabel> m_wordCountTextField;
    QPointer<QLabel> m_characterCountTextField;
    QPointer<QLabel> m_characterCountTextFieldIncludingWhiteSpace;
    QPointer<QLabel> m_numberOfSentecesTextField;
    QPointer<QLabel> m_numberOfLinesTextField;
    QPointer<QLabel> m_numberOfHardLineBreaksTextField;
    QPointer<QLabel> m_numberOfParagraphsTextField;
    QPointer<QLabel> m_numberOfIndentedParagraphsTextField;

    QList<QLabel *> m_visibleTextfieldsForLayout;
    QList<QLabel *> m_allTextfieldsForLayout;
    QList<QPointF> m_labelPositions;
    TallierViewControllerLayoutDelegate *m_layoutDelegate = nullptr;
};
