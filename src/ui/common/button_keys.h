#pragma once

class QApplication;

// Enter and Return press the button that has the keyboard, in every window and dialog, as Space
// does; a held key presses it once. Buttons are never default or auto-default, so Enter typed in a
// field still presses nothing. Installed with the theme.
void installButtonKeys(QApplication& app);
