#pragma once

#include <QRect>

class QWidget;

// Decides where a sheet drops from on its window. The proposed rectangle (global, top-down) is
// centred at the top of the window's content.
class QSMSheetPositioningDelegate
{
public:
    virtual ~QSMSheetPositioningDelegate() = default;
    virtual QRect windowWillPositionSheet(QWidget *window, QWidget *sheet, const QRect &proposed) = 0;

protected:
    QSMSheetPositioningDelegate() = default;
    QSMSheetPositioningDelegate(const QSMSheetPositioningDelegate &) = default;
    QSMSheetPositioningDelegate &operator=(const QSMSheetPositioningDelegate &) = default;
};

// Sheets: window-modal dialogs attached to the top of their window.
namespace QSMSheet {

// Non-owning; the positioning delegate of the window is asked for every sheet begun on it.
void setPositioningDelegate(QWidget *window, QSMSheetPositioningDelegate *delegate);
QSMSheetPositioningDelegate *positioningDelegate(QWidget *window);

// The rectangle a sheet of that size takes without a delegate's correction.
QRect proposedRect(QWidget *window, const QSize &sheetSize);

// Places the sheet on the window and shows it window-modally; returns at once.
void begin(QWidget *sheet, QWidget *window);

} // namespace QSMSheet
