/*
 * Places sheets at the top centre of their window's content, lets a per-window delegate correct
 * that rectangle, keeps the sheet following the window, and shows it modally or not. The delegate
 * is stored as a raw pointer in a dynamic property of the window, with no ownership. begin() sets
 * modality and the Quit shortcut and sizes the sheet before proposing a place. The follower is set
 * up only after the final move.
 */
#include "QSMSheet.h"

#include "QSMSheetFollower.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QMainWindow>
#include <QVariant>

namespace {

constexpr auto DelegateProperty = "qsmSheetPositioningDelegate";
constexpr auto QuitShortcutName = "quitShortcut";

// The part of the window that sheets drop from: the central widget of a main window (under the
// menu bar), the window itself otherwise.
const QWidget *contentOf(const QWidget *window)
{
    if (const auto *main = qobject_cast<const QMainWindow *>(window); main && main->centralWidget())
        return main->centralWidget();
    return window;
}

} // namespace

namespace QSMSheet {

void setPositioningDelegate(QWidget *window, QSMSheetPositioningDelegate *delegate)
{
    // The pointer goes in as void *, and positioningDelegate() casts it back.
    window->setProperty(DelegateProperty, QVariant::fromValue(static_cast<void *>(delegate)));
}

QSMSheetPositioningDelegate *positioningDelegate(QWidget *window)
{
    // A null window gives null, and so does a window without the property, whose invalid QVariant
    // converts to a null pointer.
    return window ? static_cast<QSMSheetPositioningDelegate *>(
                        window->property(DelegateProperty).value<void *>())
                  : nullptr;
}

QRect proposedRect(QWidget *window, const QSize &sheetSize)
{
    const QWidget *content = contentOf(window);
    const QPoint topLeft = content->mapToGlobal(QPoint(0, 0));
    // Example: content at global (100, 50), 800 wide, and a 300x110 sheet give x = 100 + 250 = 350
    // and y = 50. A sheet wider than the content gets a negative offset and starts left of it.
    return {QPoint(topLeft.x() + (content->width() - sheetSize.width()) / 2, topLeft.y()), sheetSize};
}

void begin(QWidget *sheet, QWidget *window, Qt::WindowModality modality)
{
    sheet->setWindowModality(modality);
    addQuitShortcut(sheet);
    // Sizing the sheet and settling the window's layout first means the proposed rectangle uses
    // the sheet's final size and the content's final position.
    sheet->adjustSize();
    QSMSheetFollower::settleLayout(window);
    QRect rect = proposedRect(window, sheet->size());
    if (QSMSheetPositioningDelegate *delegate = positioningDelegate(window))
        rect = delegate->windowWillPositionSheet(window, sheet, rect);
    sheet->move(rect.topLeft());
    // Following starts after the move, so the recorded offset is the one the delegate chose.
    QSMSheetFollower::follow(sheet, window);
    if (auto *dialog = qobject_cast<QDialog *>(sheet); dialog && modality != Qt::NonModal) {
        // Keys go back to the window once its sheet is done.
        QObject::connect(dialog, &QDialog::finished, window, [window] { window->activateWindow(); });
        // open() shows the dialog window-modally and returns at once, unlike exec().
        dialog->open();
    } else {
        sheet->show();
    }
}

void addQuitShortcut(QWidget *sheet)
{
    // Found by object name, so calling this again on the same sheet adds no second action.
    if (sheet->findChild<QAction *>(QLatin1String(QuitShortcutName), Qt::FindDirectChildrenOnly))
        return;
    auto *quit = new QAction(sheet);
    quit->setObjectName(QLatin1String(QuitShortcutName));
    // Ctrl+Q also where the platform's key bindings know no Quit key.
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (!keys.contains(QKeySequence(Qt::CTRL | Qt::Key_Q)))
        keys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcuts(keys);
    // Queued, so the application quits on a later turn of the event loop, after the shortcut's
    // handling has returned.
    QObject::connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // Added to the sheet, so its shortcut works while the sheet's window is active.
    sheet->addAction(quit);
}

} // namespace QSMSheet
