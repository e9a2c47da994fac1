#pragma once

#include <QRect>
#include <Qt>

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

// Places the sheet on the window and shows it, window-modally unless told otherwise; returns at
// once. The sheet moves with its window until it is hidden.
void begin(QWidget *sheet, QWidget *window, Qt::WindowModality modality = Qt::WindowModal);

// Gives the sheet the Quit shortcut: the window under a sheet does not get keys, and quitting
// must work whatever is shown.
void addQuitShortcut(QWidget *sheet);

} // namespace QSMSheet
