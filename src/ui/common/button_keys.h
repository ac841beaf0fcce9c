#pragma once

#include <functional>

class QApplication;
class QWidget;

// Enter and Return press the button that has the keyboard, in every window and dialog, as Space
// does. Buttons are never default or auto-default, so Enter typed in a field still presses nothing.
// A held Enter or Space acts once, wherever its repeats land: they are dropped before any window
// handles them, whether or not the window system marks them as repeats. Installed with the theme.
void installButtonKeys(QApplication& app);

// Up and Down on a control that holds a count (a button that shows it) step the count by +1 and -1
// and leave the keyboard on the control, as on a spin box, instead of moving the focus away.
void arrowsStep(QWidget* control, std::function<void(int step)> step);
