#include "ui/ui_test_support.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Enter on a focused button presses it in any window, not only in dialogs; the theme (installed by
// the test main as by the program) brings it.
TEST(ButtonKeys, EnterPressesTheFocusedButtonOutsideDialogs) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        bool enabled;
        int presses;
    };
    const Case cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, false, true, 1},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, false, true, 1},
        {"a held key presses once", Qt::Key_Return, Qt::NoModifier, true, true, 0},
        {"Ctrl+Return is not a press", Qt::Key_Return, Qt::ControlModifier, false, true, 0},
        {"a disabled button", Qt::Key_Return, Qt::NoModifier, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* field = new QLineEdit(&window);
        auto* button = new QPushButton(QStringLiteral("Começar"), &window);
        layout->addWidget(field);
        layout->addWidget(button);
        int presses = 0;
        QObject::connect(button, &QPushButton::clicked, &window, [&presses] { ++presses; });
        window.show();
        window.activateWindow();
        QApplication::processEvents();
        button->setEnabled(c.enabled);
        button->setFocus();
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString(), c.autoRepeat);
        QApplication::sendEvent(button, &press);
        EXPECT_EQ(presses, c.presses);

        // Enter in a field next to it presses nothing.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(presses, c.presses);
    }
}

}  // namespace
