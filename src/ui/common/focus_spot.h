#pragma once

#include <QStringList>

class QApplication;
class QWidget;

// Where the keyboard is inside a part of a screen that is about to be built again, by object names,
// so that the rebuilt part gives it back to the same control (or its successor: a product's add
// button becomes its stepper's plus) and the keyboard never falls out to the window's first control.
class FocusSpot {
  public:
    static FocusSpot inside(const QWidget* part);
    // Whether the keyboard was inside the part.
    bool held() const { return held_; }

    // Gives the keyboard to the same place in part; false when nothing there matches.
    bool restoreIn(QWidget* part) const;

  private:
    bool held_ = false;
    QStringList path_;  // the named widgets from part down to the focused one, outermost first
};

// The first shown, enabled control under root that takes the keyboard by Tab; null when none does.
QWidget* firstFocusable(QWidget* root);

// Where the keyboard goes when an area opens: the control the area marked with markEntry, else its
// first control that takes Tab.
QWidget* entryControl(QWidget* root);
void markEntry(QWidget* control);

// Application-wide: a plain scroll area is no Tab stop of its own (nothing on it would show the
// focus; the controls inside scroll it), and a control that gets the keyboard is scrolled into
// view in every scroll area around it.
void installFocusFollow(QApplication& app);
