/*
 * Reads and fills operation forms by field number, answers popup menus and sets up the controllers
 * and the window that account action tests run on. onNextMenu() polls from a timer, so it must be
 * armed before showAccountActions() is called; choose() and offered() do both in that order. Tests
 * then read the outcome from the account, from the message area of the window, or from selected
 * and overviews, which the host callbacks update.
 */
#pragma once

#include "builders.h"
#include "pos/controller.h"
#include "pos/management.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_field.h"
#include "ui/restaurant/restaurant_account_actions.h"
#include "ui/ui_test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

inline PosField* field(QWidget* modal, int index) {
    return modal->findChild<PosField*>(QStringLiteral("operation-field-%1").arg(index));
}
inline void setField(QWidget* modal, int index, const QString& text) {
    PosField* f = field(modal, index);
    ASSERT_TRUE(f) << index;
    // On a combo box that is not editable, setCurrentText() ignores a text that is not in the
    // list, so a misspelt choice leaves the former selection in place.
    if (auto* combo = qobject_cast<QComboBox*>(f->editor()))
        combo->setCurrentText(text);
    else
        f->lineEdit()->setText(text);
}
inline QStringList labels(QWidget* modal) {
    QStringList out;
    // Stops at the first number with no field, so it relies on fields being numbered from 0
    // without gaps.
    for (int i = 0; field(modal, i); ++i) out << field(modal, i)->label();
    return out;
}
inline QString title(QWidget* modal) {
    auto* label = modal->findChild<QLabel*>("dialog-title");
    return label ? label->text() : QString();
}
inline void confirmForm(QWidget* modal) {
    QTest::mouseClick(modal->findChild<QPushButton*>("operation-form-confirm"), Qt::LeftButton);
}

// Runs action on the next popup menu, the way a click on one of its entries would.
inline QComboBox* combo(QWidget* modal, int index) {
    PosField* f = field(modal, index);
    // Null if the field is missing or is not a combo box; options() turns that into an empty list.
    return f ? qobject_cast<QComboBox*>(f->editor()) : nullptr;
}
inline QStringList options(QWidget* modal, int index) {
    QStringList out;
    if (QComboBox* box = combo(modal, index))
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}
inline QString confirmLabel(QWidget* modal) {
    auto* button = modal->findChild<QPushButton*>("operation-form-confirm");
    return button ? button->text() : QString();
}
inline QString confirmMessage(QWidget* modal) {
    auto* label = modal->findChild<QLabel*>("confirm-message");
    return label ? label->text() : QString();
}
inline QStringList documentLines(QWidget* modal) {
    QStringList lines;
    if (auto* body = modal->findChild<QWidget*>("document-lines"))
        for (QLabel* label : body->findChildren<QLabel*>()) lines << label->text();
    return lines;
}

// While it lives, closes every modal dialog that opens and remembers its title: for the flows that
// must stop before asking anything.
class ModalWatch {
  public:
    ModalWatch() {
        poll_.setInterval(5);
        // The lambda holds this, so the object must stay where it was built; the QTimer member
        // already rules out copies and moves.
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            // Recorded before rejecting. A dialog without a title still adds an empty string, so
            // titles is empty only if none was caught.
            titles << title(dialog);
            dialog->reject();
        });
        poll_.start();
    }
    QStringList titles;

  private:
    QTimer poll_;
};

inline QPointer<QTimer> onNextMenu(const std::function<void(QMenu*)>& action) {
    auto* poll = new QTimer(qApp);
    // Shared, because the lambda captures by value and is const, yet the count has to grow from
    // tick to tick.
    auto waited = std::make_shared<int>(0);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // Stopped before the action runs, since an action that spins the event loop would
            // otherwise be started again on the same menu.
            poll->stop();
            poll->deleteLater();
            action(menu);
            if (menu->isVisible()) menu->close();
            return;
        }
        // Counts 5 ms per tick, so it gives up after about five seconds instead of polling
        // forever.
        if ((*waited += 5) > 5000) {
            ADD_FAILURE() << "no menu opened";
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
    return poll;
}

class AccountActionsTest : public ::testing::Test {
  protected:
    AccountActionsTest()
        : pos("Ana"),
          management(pos, {seedMenu().at(0)->asProduct(), seedMenu().at(1)->asProduct(),
                           seedMenu().at(2)->asProduct()}),
          r(pos, management),
          host{r, [this](const RestaurantAccountPtr& a) { selected = a; }, [this] { ++overviews; }} {
        r.floor().loadExampleFloor();
        window.resize(1280, 720);
        // The window owns the button, and adding it before show() makes both visible together.
        anchor = new QPushButton(QStringLiteral("Ações da comanda"), &window);
        window.show();
    }

    RestaurantAccountPtr visit(qint64 table, qint64 units = 2) {
        return servedTable(r, table, {{seedMenu().at(0), units}});
    }

    // The entries of the actions menu, closing it without choosing.
    QStringList offered(const RestaurantAccountPtr& account, const QString& shot = {}) {
        QStringList texts;
        bool opened = false;
        const QPointer<QTimer> poll = onNextMenu([&](QMenu* menu) {
            opened = true;
            if (!shot.isEmpty()) saveShot(menu, shot);
            ASSERT_FALSE(menu->actions().isEmpty());
            EXPECT_EQ(menu->actions().first()->text(), account->label());  // the heading
            EXPECT_FALSE(menu->actions().first()->isEnabled());
            for (QAction* action : menu->actions())
                if (!action->isSeparator() && action->isEnabled()) texts << action->text();
        });
        showAccountActions(anchor, host, account);
        // Left alive, the timer would answer the next test step's menu or report a failure later.
        // The QPointer is null if it has already gone.
        if (!opened && poll) delete poll.data();  // nothing offered: no menu, only the message
        return texts;
    }

    void choose(const RestaurantAccountPtr& account, const QString& text) {
        onNextMenu([text](QMenu* menu) {
            for (QAction* action : menu->actions())
                if (action->text() == text) return action->trigger();
            ADD_FAILURE() << "no action " << text.toStdString();
        });
        showAccountActions(anchor, host, account);
    }

    void clearMessages() {
        // Queued messages count too, so dismissing goes on until nothing is shown or waiting.
        if (PosMessageArea* area = PosMessageArea::of(&window, false))
            while (!area->currentText().isEmpty() || !area->pendingTexts().isEmpty()) area->dismiss();
    }

    qint64 staffId(const QString& name) const {
        for (const RestaurantStaff& staff : r.configuration().staff())
            if (staff.name == name) return staff.id;
        return 0;
    }

    QString lastMessage() {
        PosMessageArea* area = PosMessageArea::of(&window, false);
        if (!area) return {};
        // The newest message is the last one queued, or the one on screen when the queue is empty.
        return area->pendingTexts().isEmpty() ? area->currentText() : area->pendingTexts().last();
    }

    // The order of these members matters: management is built from pos, r from both, and host
    // refers to r. The window comes later, so it is destroyed before the controllers.
    PosController pos;
    ManagementController management;
    RestaurantController r;
    RestaurantAccountPtr selected;
    int overviews = 0;
    AccountActionsHost host;
    QWidget window;
    QPushButton* anchor = nullptr;
};
