#pragma once

#include "FlippedView.h"
#include "QSMOwnedView.h"
#include "QSMPageTextView.h"
#include "QSMScrollView.h"

#include <QObject>
#include <QPointer>

// A page of a paper with a text set between its side margins. Never shown, it is the surface on
// which lines are measured; shown, it is the page preview of the settings.
class PageSizeForMeasuringPreviewViewController : public QObject
{
    Q_OBJECT
public:
    static constexpr double kMinMagnification = 0.15;

    PageSizeForMeasuringPreviewViewController();
    ~PageSizeForMeasuringPreviewViewController() override;

    // The controller's view (the scroll view), built at the first request. The controller deletes
    // it unless a host has taken it into its own widget tree.
    QSMScrollView *view();
    void loadView();

    // Paper size W by H and side insets L and R, in points. Does nothing when L + R >= W.
    void setPreviewContentFrameSize(QSizeF size, double leftInset, double rightInset);
    // The horizontal room that the magnified page leaves free in the scroll view.
    double embeddedTextViewOffsetMagnifiedWidth();
    // "W x H inches" of the page.
    QString formattedPageSizeInInches();

    QSMPageTextView *previewTextView() const { return m_previewTextView.get(); }
    FlippedView *wrapperView() const { return m_wrapperView; }
    QSMScrollView *mainScrollView() const { return m_mainScrollView; }
    // The text area's frame on the page, in points.
    QRectF textFrame() const { return m_textFrame; }

    // Four copies of the placeholder paragraph, each after a line feed.
    static QString sampleText();

private:
    QPointer<QSMPageTextView> m_previewTextView;
    QPointer<FlippedView> m_wrapperView;
    QSMOwnedView<QSMScrollView> m_mainScrollView;
    QRectF m_wrapperFrame;
    QRectF m_textFrame;
};
