#include "ui/common/button_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

namespace {

// Tells the repeats of a held Enter or Space from new presses. The window system may send a held
// key as presses without releases, or as pairs of a release and a press in the same instant, and
// marks only some of them as repeats; so a press counts as new only after a release of its own or
// a press of another key.
class HeldKeys {
  public:
    // Answers true for a press that repeats a key still held; takes every event of the key, in order.
    bool repeats(const QKeyEvent& event) {
        Held* held = slot(event.key());
        // Another key pressed ends the repeats of a held one: the window system repeats the last key.
        if (event.type() == QEvent::KeyPress && !modifier(event.key()))
            for (Held* other : {&return_, &enter_, &space_})
                if (other != held) *other = Held{};
        if (!held) return false;
        const quint64 at = event.timestamp();
        if (event.type() == QEvent::KeyRelease) {
            if (event.isAutoRepeat()) return false;
            held->down = false;
            held->released = true;
            held->releasedAt = at;
            return false;
        }
        const bool repeat =
            event.isAutoRepeat() || (held->down && !stale(*held, at)) ||
            (held->released && at == held->releasedAt && at >= held->pressedAt + minimumHoldMs);
        if (!repeat) held->pressedAt = at;
        held->down = true;
        held->released = false;
        held->lastAt = at;
        return repeat;
    }

  private:
    // Window systems start repeating a held key after 200 ms or more; a release and a press in one
    // instant sooner than that are two quick presses of a test's synthetic keyboard.
    static constexpr quint64 minimumHoldMs = 150;
    // A release that never came (the keyboard went to another program meanwhile) is forgotten.
    static constexpr quint64 staleMs = 2000;

    struct Held {
        bool down = false;
        bool released = false;
        quint64 pressedAt = 0;  // the press that began the hold
        quint64 lastAt = 0;     // the last press or repeat
        quint64 releasedAt = 0;
    };

    static bool stale(const Held& held, quint64 at) { return at > held.lastAt + staleMs; }
    static bool modifier(int key) {
        return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
               key == Qt::Key_AltGr;
    }

    Held* slot(int key) {
        switch (key) {
            case Qt::Key_Return:
                return &return_;
            case Qt::Key_Enter:
                return &enter_;
            case Qt::Key_Space:
                return &space_;
            default:
                return nullptr;
        }
    }

    Held return_, enter_, space_;
};

// Where a held key goes on writing (Space in a field, Enter in a text of several lines), it repeats.
bool typesText(int key) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    if (qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus)) return true;
    return key == Qt::Key_Space && focus->testAttribute(Qt::WA_InputMethodEnabled);
}

class ButtonKeys : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Each key reaches its window once, before it goes on to the widget with the keyboard.
        if (watched->isWindowType())
            return held_.repeats(*key) && !typesText(key->key());
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button) return false;
        // A key that a widget inside the button ignored passes the button on its way up.
        if (QWidget* focus = QApplication::focusWidget(); focus && focus != button && button->isAncestorOf(focus))
            return false;
        if (!key->isAutoRepeat() && button->isEnabled() && button->isVisible()) button->click();
        return true;
    }

  private:
    HeldKeys held_;
};

class ArrowsStep : public QObject {
  public:
    ArrowsStep(QWidget* control, std::function<void(int)> step) : QObject(control), step_(std::move(step)) {
        control->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier) return false;
        if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) return false;
        // The step may rebuild the screen around the control: it runs from a copy.
        const std::function<void(int)> step = step_;
        step(key->key() == Qt::Key_Up ? 1 : -1);
        return true;
    }

  private:
    std::function<void(int)> step_;
};

}  // namespace

void arrowsStep(QWidget* control, std::function<void(int)> step) {
    if (control && step) new ArrowsStep(control, std::move(step));
}

void installButtonKeys(QApplication& app) {
    static constexpr const char* installed = "pdvButtonKeys";
    if (app.property(installed).toBool()) return;
    app.setProperty(installed, true);
    app.installEventFilter(new ButtonKeys(&app));
}
