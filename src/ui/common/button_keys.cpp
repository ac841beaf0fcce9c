#include "ui/common/button_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

namespace {

class ButtonKeys : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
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
};

}  // namespace

void installButtonKeys(QApplication& app) {
    static constexpr const char* installed = "pdvButtonKeys";
    if (app.property(installed).toBool()) return;
    app.setProperty(installed, true);
    app.installEventFilter(new ButtonKeys(&app));
}
