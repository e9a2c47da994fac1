#pragma once

#include <QSizeF>

class QWidget;

// Operations added to windows.
namespace QSMExtension {

// Resizes the window keeping its lower-left corner where it is (so its top edge moves).
void setFrameSize(QWidget *window, const QSizeF &size, bool display);
void setFrameSize(QWidget *window, const QSizeF &size, bool display, bool animate);

// Whether the window offers a close button; changing it adds or removes only that flag, and only
// when it differs from the current state.
bool qsm_windowClosable(const QWidget *window);
void setQsm_windowClosable(QWidget *window, bool closable);

// The same for the minimize button.
bool qsm_windowMiniaturizable(const QWidget *window);
void setQsm_windowMiniaturizable(QWidget *window, bool miniaturizable);

} // namespace QSMExtension
