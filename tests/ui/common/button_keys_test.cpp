#include "ui/ui_test_support.h"

#include "ui/common/button_keys.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

#include <vector>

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

// A control that acts at every press of Enter or Space that is not marked as a repeat, as the
// table tiles do.
class Tile : public QWidget {
  public:
    int taps = 0;
    explicit Tile(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool acts = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                          event->key() == Qt::Key_Space;
        if (acts && !event->isAutoRepeat()) ++taps;
    }
};

// A held Enter or Space acts once, however the window system sends the hold: repeats marked as
// such, presses with no release between them, or a release and a press in the same instant (X
// marks only some of those). Presses of their own, however quick, each act; so does a press after
// a release that never came. Each key goes to the window, as the window system sends it.
TEST(ButtonKeys, AHeldKeyActsOnceWhateverTheRepeatsSay) {
    struct Key {
        QEvent::Type type;
        int at;  // ms
        bool marked = false;
        bool other = false;  // a key of another kind ("a") in between
    };
    const QEvent::Type P = QEvent::KeyPress, R = QEvent::KeyRelease;
    struct Case {
        const char* name;
        std::vector<Key> keys;
        int acts;
        int releaseActs = acts;  // where the control acts at the release (Space on a button)
    };
    const Case cases[] = {
        {"repeats marked", {{P, 0}, {P, 500, true}, {P, 530, true}, {P, 560, true}, {R, 600}}, 1},
        {"presses without releases", {{P, 0}, {P, 500}, {P, 530}, {P, 560}, {R, 600}}, 1},
        {"release and press in one instant", {{P, 0}, {R, 500}, {P, 500}, {R, 530}, {P, 530}, {R, 600}}, 1},
        {"every other pair marked",
         {{P, 0}, {R, 500}, {P, 500}, {R, 530, true}, {P, 530, true}, {R, 560}, {P, 560}, {R, 600}},
         1},
        {"three quick presses", {{P, 0}, {R, 60}, {P, 120}, {R, 170}, {P, 230}, {R, 290}}, 3},
        {"a release lost to another program", {{P, 0}, {P, 5000}, {R, 5050}}, 2, 1},
        {"a release lost, then another key", {{P, 0}, {P, 300, false, true}, {R, 320, false, true}, {P, 400}, {R, 450}}, 2, 1},
    };
    const struct Target {
        const char* name;
        Qt::Key key;
        QString text;
    } targets[] = {{"Enter on a button", Qt::Key_Return, QStringLiteral("\r")},
                   {"Space on a button", Qt::Key_Space, QStringLiteral(" ")},
                   {"Enter on a quantity's plus", Qt::Key_Enter, QStringLiteral("\r")},
                   {"Space on a tile", Qt::Key_Space, QStringLiteral(" ")},
                   {"Enter on a tile", Qt::Key_Return, QStringLiteral("\r")}};

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Abrir mesa"), &window);
    auto* plus = new QToolButton(&window);
    plus->setFocusPolicy(Qt::StrongFocus);
    auto* tile = new Tile(&window);
    auto* field = new QLineEdit(&window);
    for (QWidget* widget : std::initializer_list<QWidget*>{button, plus, tile, field}) layout->addWidget(widget);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, &window, [&clicks] { ++clicks; });
    QObject::connect(plus, &QToolButton::clicked, &window, [&clicks] { ++clicks; });
    window.show();
    window.activateWindow();
    QApplication::processEvents();

    // Apart from every earlier key, so that no instant of one case meets one of another.
    qint64 base = 1'000'000;
    const auto send = [&](Qt::Key key, const QString& text, const Key& event) {
        QKeyEvent sent(event.type, event.other ? Qt::Key_A : key,
                       key == Qt::Key_Enter && !event.other ? Qt::KeypadModifier : Qt::NoModifier,
                       event.other ? QStringLiteral("a") : text, event.marked);
        sent.setTimestamp(quint64(base + event.at));
        QCoreApplication::sendEvent(window.windowHandle(), &sent);
    };
    for (const Target& target : targets) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(target.name) + ", " + c.name);
            const bool onTile = QString::fromLatin1(target.name).endsWith(QLatin1String("tile"));
            QWidget* focus = onTile ? static_cast<QWidget*>(tile)
                             : target.key == Qt::Key_Enter ? static_cast<QWidget*>(plus)
                                                           : static_cast<QWidget*>(button);
            focus->setFocus();
            clicks = 0;
            tile->taps = 0;
            for (const Key& key : c.keys) send(target.key, target.text, key);
            const bool atRelease = !onTile && target.key == Qt::Key_Space;
            EXPECT_EQ(onTile ? tile->taps : clicks, atRelease ? c.releaseActs : c.acts);
            base += 100'000;
        }
    }

    // In a field a held Space goes on typing.
    field->setFocus();
    for (const Key& key : cases[1].keys) send(Qt::Key_Space, QStringLiteral(" "), key);
    EXPECT_EQ(field->text(), QStringLiteral("    "));
}

// Up and Down step a count held by a button and keep the keyboard there.
TEST(ButtonKeys, ArrowsStepACountAndKeepTheFocus) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Antes"), &window);
    auto* count = new QPushButton(QStringLiteral("2 pessoas"), &window);
    auto* after = new QPushButton(QStringLiteral("Depois"), &window);
    for (QWidget* widget : {before, count, after}) layout->addWidget(widget);
    int people = 2;
    arrowsStep(count, [&people](int step) { people += step; });
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    count->setFocus();
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Up}) QTest::keyClick(count, key);
    EXPECT_EQ(people, 4);
    EXPECT_TRUE(count->hasFocus());
    QTest::keyClick(count, Qt::Key_Right);
    EXPECT_EQ(people, 4) << "other arrows are left alone";
}

}  // namespace
