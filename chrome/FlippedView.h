#pragma once

#include "QSMView.h"

// A view whose y axis grows downwards. Qt widgets already use top-down coordinates, so this only
// names the role of the view (a document page laid out from its top edge).
class FlippedView : public QSMView
{
    Q_OBJECT
public:
    using QSMView::QSMView;
    static constexpr bool isFlipped() { return true; }
};
