#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// Application-modal alerts: a short message, an informative text under it, and OK.
namespace QSMAlert {

// Narrower than this, one-line messages wrap into several lines.
inline constexpr int MinimumWidth = 420;

// Gives the box at least the alert width. Call it before the box is shown.
void applyMinimumWidth(QMessageBox &box);

// Shows the alert application-modally and returns when the user has dismissed it. The window
// title is the application's name unless one is given.
void run(QWidget *parent, QMessageBox::Icon icon, const QString &message, const QString &informativeText,
         const QString &title = QString());

// Shows the alert without waiting for it, for news that arrives while the user works; it goes
// when dismissed.
QMessageBox *show(QMessageBox::Icon icon, const QString &message, const QString &informativeText);

} // namespace QSMAlert
