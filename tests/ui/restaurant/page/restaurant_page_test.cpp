/*
 * Runs the restaurant page as a user would, from the table floor through ordering, the kitchen and
 * payment, and checks engine and screen together. The fixture owns the engine and builds the page
 * on request, so a test can arrange tables and drafts first and then open the page on the floor or
 * on one account. Input goes through object names or button captions and is followed by settle,
 * because the page rebuilds itself when the engine changes and widgets fetched earlier may be
 * gone. Payment and edit dialogs are answered by handlers registered before the click that opens
 * them. The last tests check the workspace that wraps controller and page, and the shell that
 * hosts it.
 */
#include "pos/controller.h"
#include "pos/management.h"
#include "pos/restaurant/restaurant.h"
#include "ui/common/catalog_quantity_control.h"
#include "ui/common/empty_state.h"
#include "ui/common/money_field.h"
#include "ui/common/pos_field.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/restaurant/restaurant_page.h"
#include "storage/wait.h"
#include "ui/shell/padarias_edition.h"
#include "ui/shell/register_shell.h"
#include "ui/restaurant/tables_workspace.h"
#include "ui/table_service_profile.h"
#include "ui/ui_test_support.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QList<Product> seedProducts() {
    QList<Product> products;
    for (const MenuItemPtr& item : seedMenu()) products.append(item->asProduct());
    return products;
}

// A page without a message area reads as an empty text, so a failed expectation shows a plain
// mismatch instead of crashing on a null pointer.
QString shownMessage(QWidget* page) {
    PosMessageArea* area = PosMessageArea::of(page, false);
    return area ? area->currentText() : QString();
}

// The page is not built here but in show, which leaves room to prepare the engine first. It is
// declared last, so it is destroyed before the controller it refers to.
class RestaurantScreen : public ::testing::Test {
  protected:
    RestaurantScreen() : pos("Ana"), management(pos, seedProducts()), r(pos, management) {}

    // A given account opens the page directly on it; without one the page starts on the floor.
    // Calling this again would replace the page, and pointers into the old one would dangle.
    void show(QSize size, const RestaurantAccountPtr& first = nullptr) {
        page = std::make_unique<RestaurantPage>(r, first);
        page->resize(size);
        page->show();
        settle();
    }
    // Returns null for a widget that is missing and also for one that exists but is hidden. Tests
    // can therefore state "not offered to the user" as one comparison with nullptr, without
    // knowing how the page hides things.
    template <class T = QWidget>
    T* key(const QString& name) const {
        T* found = page->findChild<T*>(name);
        return found && found->isVisible() ? found : nullptr;
    }
    // Clicks the centre of the widget and lets the page rebuild. The assertion leaves this helper
    // alone when the name is not found: the calling test carries on, so a failure here can cause
    // further ones below it.
    void tap(const QString& name) {
        QWidget* target = key(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        settle();
    }
    void press(const QString& text) {
        clickButton(page.get(), text);
        settle();
    }
    // One unit of a menu item, through its section chip and add button.
    void addFromMenu(const MenuItemPtr& item) {
        tap(QStringLiteral("section-") + item->sectionName());
        auto* control = key<CatalogQuantityControl>(QStringLiteral("menu-") + item->code);
        ASSERT_NE(control, nullptr) << item->code.toStdString();
        // The control offers a plain add button or, when it has none, a stepper. Picking whichever
        // exists lets the helper work for the first unit of an item and for later ones.
        QAbstractButton* add = control->addButton() ? static_cast<QAbstractButton*>(control->addButton())
                                                    : control->stepper()->increaseButton();
        QTest::mouseClick(add, Qt::LeftButton);
        settle();
    }
    // Opens the table in the engine, without touching the page, so it can be used before show.
    RestaurantAccountPtr openTable(qint64 id) {
        RestaurantAccountPtr account = r.floor().tableAccount(id);
        r.open(account);
        return account;
    }

    PosController pos;
    ManagementController management;
    RestaurantController r;
    std::unique_ptr<RestaurantPage> page;
};

// Up and Down change the people count of a table, and the arrow does not move the keyboard on
// (the account's rebuild that follows the change places it again).
TEST_F(RestaurantScreen, ArrowsChangeThePeopleCount) {
    ASSERT_TRUE(pos.openCash(0));
    const RestaurantAccountPtr account = openTable(1);
    show({1280, 720}, account);
    const qint64 before = account->guests;
    qint64 expected = before;
    // Two up, one down and one up make a net change of two: from a start of n the count reads n+1,
    // n+2, n+1, n+2.
    for (Qt::Key arrow : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Up}) {
        // Fetched anew in each round, since settle at the end of the previous round let the page
        // rebuild the button.
        auto* guests = key<QPushButton>(QStringLiteral("guests"));
        ASSERT_NE(guests, nullptr);
        guests->setFocus();
        QTest::keyClick(guests, arrow);
        expected += arrow == Qt::Key_Up ? 1 : -1;
        EXPECT_EQ(account->guests, expected);
        // Checked before settle on purpose: it shows that the key itself left the focus in place.
        // After settle the button may be another object, and this pointer could no longer be
        // compared.
        EXPECT_EQ(page->window()->focusWidget(), guests);
        settle();
    }
    EXPECT_EQ(account->guests, before + 2);
    EXPECT_EQ(key<QPushButton>(QStringLiteral("guests"))->text(), QStringLiteral("%1 pessoas").arg(before + 2));
}

TEST_F(RestaurantScreen, ServesATableFromOpeningToPayment) {
    ASSERT_TRUE(pos.openCash(0));
    // Created before the page is shown, so announcements made while the page is built are recorded
    // too.
    AnnouncementLog log;
    show({1280, 720});
    saveShot(page.get(), QStringLiteral("restaurant-floor-1280"));
    EXPECT_EQ(key<QLabel>(QStringLiteral("free-count"))->text(), QStringLiteral("8 de 8 livres"));

    tap(QStringLiteral("table-1"));
    // Tapping a table selects it without opening it; the status changes with the open-table
    // button. The account is kept here because the page lets go of it once the bill is settled.
    const RestaurantAccountPtr account = page->selected();
    ASSERT_TRUE(account);
    tap(QStringLiteral("open-table"));
    EXPECT_EQ(account->status, TableStatus::open);
    ASSERT_NE(key(QStringLiteral("menu-pane")), nullptr);
    ASSERT_NE(key(QStringLiteral("tab-pane")), nullptr) << "both panes side by side on a wide screen";

    // One unit of each seeded item, which gives the three units expected in the draft.
    for (const MenuItemPtr& item : seedMenu()) addFromMenu(item);
    EXPECT_EQ(account->draftCount(), 3);
    saveShot(page.get(), QStringLiteral("restaurant-draft-1280"));

    tap(QStringLiteral("send-order"));
    EXPECT_EQ(account->draftCount(), 0);
    ASSERT_EQ(account->orders.size(), 1);
    // Taken before any payment, to compare with the sum of the receipts at the end. It has to
    // exceed 100, or the part payment below would settle the bill and the second one would have
    // nothing to pay.
    const qint64 total = account->tabCents();
    ASSERT_GT(total, 100);

    tap(QStringLiteral("request-bill"));
    EXPECT_EQ(account->status, TableStatus::billing);
    EXPECT_EQ(key(QStringLiteral("menu-pane")), nullptr) << "a bill being paid is no longer edited";

    const qint64 cash = 100;
    // The handler fills in the amount before it picks cash and the exact tender, then confirms. It
    // must be in place before receive-bill is tapped, since that tap opens the dialog.
    onNextModal([&](QWidget* dialog) {
        dialog->findChild<MoneyField*>(QStringLiteral("service-amount"))->setText(moneyInput(cash));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("service-pay-cash")),
                          Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("service-exact")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("confirm-service-payment")),
                          Qt::LeftButton);
    });
    tap(QStringLiteral("receive-bill"));
    settle();
    EXPECT_EQ(account->paidCents(), cash);
    // A part payment keeps the table selected because a balance is left. The list compared below
    // holds a single entry, so the new balance was announced once.
    EXPECT_EQ(page->selected(), account);
    ASSERT_NE(key(QStringLiteral("balance")), nullptr);
    const QStringList balanceSaid{QStringLiteral("Saldo a receber ") + money(account->balanceCents())};
    EXPECT_EQ(log.texts(QStringLiteral("balance")), balanceSaid);
    page->resize(1240, 720);  // rebuilt with the same balance: not read again
    settle();
    EXPECT_EQ(log.texts(QStringLiteral("balance")), balanceSaid);
    saveShot(page.get(), QStringLiteral("restaurant-part-paid-1280"));

    // The second dialog takes the whole remaining balance by card, which closes the account.
    onNextModal([&](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("service-whole")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("service-pay-card")),
                          Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("confirm-service-payment")),
                          Qt::LeftButton);
    });
    tap(QStringLiteral("receive-bill"));
    settle();

    EXPECT_TRUE(account->closed);
    EXPECT_EQ(page->selected(), nullptr) << "a settled table returns to the floor";
    EXPECT_EQ(shownMessage(page.get()), QStringLiteral("Conta quitada · confira os pedidos na cozinha."))
        << "its order is still in the queue";
    // Asks the floor for the table's account again instead of using the old pointer, which now
    // stands for a closed bill. The table can be seated although its order is still in the
    // kitchen.
    EXPECT_TRUE(r.floor().canSeat(r.floor().tableAccount(1)));
    ASSERT_FALSE(pos.sales().isEmpty());
    // Both payments belong to one sale, in the order they were made. With a bill of 1500, for
    // example, the receipts would be 100 in cash and 1400 by card.
    const QList<PaymentReceipt> receipts = pos.sales().first()->receipts;
    ASSERT_EQ(receipts.size(), 2);
    EXPECT_EQ(receipts[0].method, PaymentMethod::cash);
    EXPECT_EQ(receipts[1].method, PaymentMethod::card);
    EXPECT_EQ(receipts[0].amount + receipts[1].amount, total);
    saveShot(page.get(), QStringLiteral("restaurant-after-payment-1280"));
}

// A waiter at the keyboard: Tab and the arrows reach the tables, Enter opens one, Space adds an item
// again and again (the keyboard stays on it as the page is rebuilt), Enter sends the order.
TEST_F(RestaurantScreen, AWaiterServesATableByKeyboardAlone) {
    ASSERT_TRUE(pos.openCash(0));
    show({1280, 720});
    // Keyboard focus depends on an active window, so the page is activated before the first key.
    page->activateWindow();
    settle();
    // The focus is read from the window each time it is needed. A stored pointer would not follow
    // a rebuild, which puts the focus on a new widget.
    const auto focused = [&]() -> QWidget* { return page->window()->focusWidget(); };
    const auto keyPress = [&](Qt::Key key) {
        QWidget* target = focused();
        QTest::keyClick(target ? target : page.get(), key);
        settle();
    };
    const auto tabTo = [&](const QString& name) {
        // Stops after 60 tabs, so a control that cannot be reached ends in a failed assertion and
        // not in an endless loop.
        for (int i = 0; i < 60 && !(focused() && focused()->objectName() == name); ++i) keyPress(Qt::Key_Tab);
        return focused() && focused()->objectName() == name;
    };

    // A click on a table leaves the keyboard on what comes next, not on an area chip.
    tap(QStringLiteral("table-2"));
    ASSERT_TRUE(page->selected());
    ASSERT_TRUE(focused());
    EXPECT_EQ(focused()->objectName(), QStringLiteral("open-table"));
    tap(QStringLiteral("back"));
    ASSERT_TRUE(focused());
    EXPECT_EQ(focused()->objectName(), QStringLiteral("table-2")) << "back on the table just left";

    keyPress(Qt::Key_Left);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("table-1"));
    keyPress(Qt::Key_Down);
    // Which table lies below table 1 depends on the number of columns, so the test asks for some
    // other table and not for a fixed one. Going up again must return to the start.
    const QString below = focused()->objectName();
    EXPECT_TRUE(below.startsWith(QStringLiteral("table-")) && below != QStringLiteral("table-1")) << below.toStdString();
    keyPress(Qt::Key_Up);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("table-1"));
    // Before the first table comes a control, not an invisible stop on the floor's scroll area.
    keyPress(Qt::Key_Backtab);
    EXPECT_FALSE(qobject_cast<QAbstractScrollArea*>(focused())) << focused()->metaObject()->className();
    keyPress(Qt::Key_Tab);
    ASSERT_EQ(focused()->objectName(), QStringLiteral("table-1"));

    keyPress(Qt::Key_Return);
    const RestaurantAccountPtr account = page->selected();
    ASSERT_TRUE(account);
    ASSERT_EQ(focused()->objectName(), QStringLiteral("open-table"));
    keyPress(Qt::Key_Return);
    EXPECT_EQ(account->status, TableStatus::open);
    ASSERT_TRUE(focused());
    // The focus sits on a button inside the item's control, so the item's name is found on the
    // parent.
    const QWidget* item = focused()->parentWidget();
    ASSERT_TRUE(item && item->objectName().startsWith(QStringLiteral("menu-"))) << "the menu's first item";
    const QString itemName = item->objectName();
    // The first Space adds the item and the second has to land on the stepper's increase button,
    // which took the add button's place. That button lies two levels below the item's control,
    // hence the two parentWidget steps in the check.
    keyPress(Qt::Key_Space);
    keyPress(Qt::Key_Space);
    ASSERT_EQ(account->draftLines().size(), 1);
    EXPECT_EQ(account->draftLines().first()->quantity, 2);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("quantity-increase"));
    EXPECT_EQ(focused()->parentWidget()->parentWidget()->objectName(), itemName);

    ASSERT_TRUE(tabTo(QStringLiteral("send-order")));
    keyPress(Qt::Key_Return);
    EXPECT_EQ(account->draftCount(), 0);
    EXPECT_EQ(account->orders.size(), 1);
    ASSERT_TRUE(focused());
    EXPECT_TRUE(page->isAncestorOf(focused())) << "the keyboard stays in the page";
}

TEST_F(RestaurantScreen, ATableSettledAfterItsOrdersWereServedSaysSo) {
    ASSERT_TRUE(pos.openCash(0));
    const RestaurantAccountPtr account = openTable(2);
    // The quantity is given in the product's own scale, not as a bare 1, so it stands for one
    // whole unit whatever the scale is.
    r.adjust(account, seedMenu().first(), seedMenu().first()->asProduct().scale());
    r.send(account);
    ASSERT_EQ(account->orders.size(), 1);
    // Moves the order on one step at a time until it is served. The order is read from the account
    // on every pass, so the loop does not depend on an older pointer.
    while (account->orders.first()->status() != KitchenStatus::served)
        r.advance(account, account->orders.first());
    r.requestBill(account);
    show({1280, 720}, account);
    // No amount is entered here, yet the account ends up closed, so the dialog starts with the
    // full balance. With nothing left in the kitchen, the message comes without the hint to check
    // the orders.
    onNextModal([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("service-pay-card")),
                          Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("confirm-service-payment")),
                          Qt::LeftButton);
    });
    tap(QStringLiteral("receive-bill"));
    settle();
    EXPECT_TRUE(account->closed);
    EXPECT_EQ(page->selected(), nullptr);
    EXPECT_EQ(shownMessage(page.get()), QStringLiteral("Conta quitada"));
}

TEST_F(RestaurantScreen, PanesShareTheWidthFrom780) {
    const RestaurantAccountPtr account = openTable(1);
    r.adjust(account, seedMenu().at(0), 1);
    // The page has 16 px of margin each side.
    show({780 + 32, 700}, account);
    EXPECT_NE(key(QStringLiteral("menu-pane")), nullptr);
    EXPECT_NE(key(QStringLiteral("tab-pane")), nullptr);
    EXPECT_EQ(key(QStringLiteral("review-order")), nullptr);

    // One pixel less than before: 811 minus the 32 of margins leaves 779. The tab pane gives way
    // to a review button, while the menu stays.
    page->resize(779 + 32, 700);
    settle();
    EXPECT_NE(key(QStringLiteral("menu-pane")), nullptr);
    EXPECT_EQ(key(QStringLiteral("tab-pane")), nullptr);
    auto* review = key<QPushButton>(QStringLiteral("review-order"));
    ASSERT_NE(review, nullptr);
    EXPECT_TRUE(review->text().startsWith(QStringLiteral("Revisar pedido · ")));

    tap(QStringLiteral("review-order"));
    EXPECT_NE(key(QStringLiteral("tab-pane")), nullptr);
    EXPECT_NE(buttonWithText(page.get(), QStringLiteral("Voltar ao cardápio")), nullptr);

    // Sending keeps a narrow screen on the tab; the bill in progress shows the tab alone at any width.
    tap(QStringLiteral("send-order"));
    EXPECT_NE(key(QStringLiteral("tab-pane")), nullptr);
    ASSERT_EQ(account->orders.size(), 1);
    // The bill is requested in the engine and the window widened to 1280, where both panes would
    // fit. That the menu stays away shows that the bill's state decides here and not the width.
    r.requestBill(account);
    page->resize(1280, 720);
    settle();
    EXPECT_EQ(key(QStringLiteral("menu-pane")), nullptr);
    EXPECT_EQ(buttonWithText(page.get(), QStringLiteral("Voltar ao cardápio")), nullptr);
}

TEST_F(RestaurantScreen, FloorColumnsFollowTheWidth) {
    show({1280, 720});
    // Widths at and beyond the limits. For example, 319 / 160 is 1 and is raised to 2, while 1200
    // / 160 is 7 and is cut to 6. The added 32 makes up for the page margins.
    const struct {
        int width;
        int columns;
    } cases[] = {{319 + 32, 2}, {600, 3}, {1200 + 32, 6}, {1600, 6}};
    for (const auto& c : cases) {
        page->resize(c.width, 720);
        settle();
        QWidget* room = key(QStringLiteral("dining-room"));
        ASSERT_NE(room, nullptr);
        // Guards against a loop that finds no table grid. Without it the test would pass when no
        // visible child has a columns property.
        bool seen = false;
        for (QWidget* child : room->findChildren<QWidget*>()) {
            if (!child->property("columns").isValid() || !child->isVisible()) continue;
            seen = true;
            // The expected count comes from the grid's real width and not from the window's, as
            // margins and a scroll bar can take some of it. At the wide sizes the result is also
            // compared with the fixed figure from the table.
            const int expected = std::clamp(child->width() / 160, 2, 6);
            EXPECT_EQ(child->property("columns").toInt(), expected) << c.width;
            if (c.width >= 1200) {
                EXPECT_EQ(child->property("columns").toInt(), c.columns) << c.width;
            }
        }
        EXPECT_TRUE(seen);
    }
    page->resize(600, 800);
    settle();
    saveShot(page.get(), QStringLiteral("restaurant-floor-600"));
}

TEST_F(RestaurantScreen, FloorCountsOnlyActiveTablesAndShowsEmptyState) {
    // A false result means the change was accepted. Blocking one table and archiving another
    // leaves 6 of the 8, and opening table 2 leaves 5 of those free.
    ASSERT_FALSE(r.floor().setTableState(7, DiningTableState::blocked));
    ASSERT_FALSE(r.floor().setTableState(8, DiningTableState::archived));
    openTable(2);
    show({1000, 700});
    EXPECT_EQ(key<QLabel>(QStringLiteral("free-count"))->text(), QStringLiteral("5 de 6 livres"));
    EXPECT_EQ(key(QStringLiteral("table-7")), nullptr);
    saveShot(page.get(), QStringLiteral("restaurant-floor-1000"));

    // Removes all tables while the page is open; the page has to replace the room with its empty
    // state instead of showing a blank area.
    r.floor().startEmptyFloor();
    page->selectArea(RestaurantArea::tables);
    settle();
    EXPECT_NE(page->findChild<EmptyState*>(), nullptr);
}

TEST_F(RestaurantScreen, AreasComeAndGoWithoutLosingTheChoice) {
    // The fourth option is the one that brings the tabs chip, as the steps below turn just that
    // one on and off.
    r.configuration().setRestaurantOptions(false, false, false, true);
    show({1280, 720});
    tap(QStringLiteral("area-tabs"));
    EXPECT_EQ(page->area(), RestaurantArea::tabs);
    EXPECT_TRUE(key<QPushButton>(QStringLiteral("area-tabs"))->isChecked());

    // With the option off and no tab open the chip disappears, and the page falls back to the
    // tables. The earlier choice is remembered and not overwritten, which the end of this test
    // relies on.
    r.configuration().setRestaurantOptions(false, false, false, false);
    settle();
    EXPECT_EQ(key(QStringLiteral("area-tabs")), nullptr);
    EXPECT_EQ(key(QStringLiteral("area-reception")), nullptr);
    EXPECT_TRUE(key<QPushButton>(QStringLiteral("area-tables"))->isChecked());
    EXPECT_NE(key(QStringLiteral("dining-room")), nullptr);

    // A numbered tab still open keeps the chip with the option off, and the area chosen before returns.
    r.configuration().setRestaurantOptions(false, false, false, true);
    // The tab is opened while the option is on and stays open after it is switched off. No chip is
    // tapped after this, so the checked chip proves that the page restored the choice itself.
    ASSERT_TRUE(r.reception().openNumberedTab(12, QStringLiteral("Bia")));
    r.configuration().setRestaurantOptions(false, false, false, false);
    settle();
    ASSERT_NE(key(QStringLiteral("area-tabs")), nullptr);
    EXPECT_TRUE(key<QPushButton>(QStringLiteral("area-tabs"))->isChecked());
}

TEST_F(RestaurantScreen, ClosingATableWithLinkedTabsSaysWhy) {
    r.configuration().setRestaurantOptions(false, false, false, true);
    const RestaurantAccountPtr account = openTable(3);
    // The last argument links the new tab to table 3. That link is what stops the table from being
    // closed.
    ASSERT_TRUE(r.reception().openNumberedTab(20, QStringLiteral("Caio"), 3));
    show({1280, 720}, account);
    // Confirms the question that the release button raises. The refusal comes after this
    // confirmation: the account stays open, the page returns to the floor and the reason is shown
    // as a message.
    onNextModal([](QWidget* dialog) { clickButton(dialog, QStringLiteral("Encerrar mesa")); });
    press(QStringLiteral("Liberar mesa"));
    EXPECT_FALSE(account->closed);
    EXPECT_EQ(page->selected(), nullptr);
    EXPECT_EQ(shownMessage(page.get()), QStringLiteral("Encerre ou desvincule as comandas desta mesa."));
}

TEST_F(RestaurantScreen, ServiceFeeFormKeepsToZeroToThirty) {
    const RestaurantAccountPtr account = openTable(1);
    r.adjust(account, seedMenu().at(0), 1);
    r.send(account);
    show({1280, 720}, account);
    onNextModal([](QWidget* dialog) {
        auto* field = dialog->findChild<QLineEdit*>();
        // Both values lie just outside or below the allowed range of 0 to 30. Each must leave the
        // dialog open with the error on the field, so the user can correct the entry in place.
        for (const QString& refused : {QStringLiteral("31"), QStringLiteral("-1")}) {
            field->setText(refused);
            clickButton(dialog, QStringLiteral("Salvar"));
            EXPECT_TRUE(dialog->isVisible()) << refused.toStdString();
            EXPECT_EQ(dialog->findChild<PosField*>(QStringLiteral("operation-field-0"))->errorText(),
                      QStringLiteral("Informe um percentual de 0 a 30."));
        }
        field->setText(QStringLiteral("12"));
        clickButton(dialog, QStringLiteral("Salvar"));
    });
    // The caption has no percentage while no fee is set. After 12 is saved the button reads "Taxa
    // de serviço · 12%", so a later search by the old caption would not match it.
    press(QStringLiteral("Taxa de serviço"));
    EXPECT_EQ(account->servicePercent, 12);
    EXPECT_NE(buttonWithText(page.get(), QStringLiteral("Taxa de serviço · 12%")), nullptr);
}

TEST_F(RestaurantScreen, ItemDialogLimitsTheNoteAndOffersSeats) {
    const MenuItemPtr item = seedMenu().at(0);
    // The line is assigned to person 5 although the dialog is told of 3 guests. The choice must
    // still reach 5, or saving the dialog would lose the seat.
    auto line = std::make_shared<const TableItem>(TableItem{.menu = item, .quantity = 2, .seat = 5, .id = 1});
    std::optional<ItemNoteAnswer> answer;
    QWidget context;
    context.resize(1000, 700);
    onNextModal([](QWidget* dialog) {
        auto* note = dialog->findChild<QPlainTextEdit*>(QStringLiteral("item-note"));
        // Ten characters more than the limit; the text is cut to 120 and not refused, and the
        // counter agrees.
        note->setPlainText(QString(130, QLatin1Char('a')));
        EXPECT_EQ(note->toPlainText().size(), 120);
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("item-note-counter"))->text(),
                  QStringLiteral("120/120"));
        auto* seat = dialog->findChild<QComboBox*>(QStringLiteral("item-seat"));
        ASSERT_NE(seat, nullptr);
        EXPECT_EQ(seat->count(), 6) << "shared, then persons 1 to 5 although 3 guests";
        // Index 0 is the shared entry, so an index equals the person's number and 2 comes back as
        // seat 2.
        seat->setCurrentIndex(2);
        dialog->findChild<QCheckBox*>(QStringLiteral("item-one-unit"))->setChecked(true);
        clickButton(dialog, QStringLiteral("Salvar observação"));
    });
    // The last argument validates the chosen add-ons. An empty result accepts them and lets the
    // dialog close; a text is shown as the error and keeps it open, as the second half of the test
    // does.
    answer = showItemNoteDialog(&context, line, 3, [](const QList<MenuAddon>&) { return std::nullopt; });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->note.size(), 120);
    EXPECT_EQ(answer->seat, 2);
    EXPECT_TRUE(answer->oneUnit);

    // One guest and one unit: no seat choice, no split, the seat kept; a refusal keeps the dialog open.
    auto single = std::make_shared<const TableItem>(TableItem{.menu = item, .quantity = 1, .id = 2});
    onNextModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("item-seat")), nullptr);
        EXPECT_EQ(dialog->findChild<QCheckBox*>(QStringLiteral("item-one-unit")), nullptr);
        clickButton(dialog, QStringLiteral("Salvar observação"));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("item-error"))->text(),
                  QStringLiteral("Escolha o ponto"));
        // Leaving through the back button yields no answer at all, which differs from an answer
        // with an empty note.
        clickButton(dialog, QStringLiteral("Voltar"));
    });
    EXPECT_FALSE(showItemNoteDialog(&context, single, 1, [](const QList<MenuAddon>&) {
        return std::optional<QString>(QStringLiteral("Escolha o ponto"));
    }));
}

TEST_F(RestaurantScreen, OrderTicketKeepsCanceledItems) {
    const RestaurantAccountPtr account = openTable(1);
    auto kept = std::make_shared<const TableItem>(
        TableItem{.menu = seedMenu().at(0), .quantity = 2, .note = QStringLiteral("sem sal"), .id = 1});
    // The reason marks this line as canceled. It is kept in the order so the ticket can tell the
    // kitchen what was dropped.
    auto dropped = std::make_shared<const TableItem>(
        TableItem{.menu = seedMenu().at(1), .quantity = 1, .reason = QStringLiteral("erro"), .id = 2});
    // The 7 near the end is the number on the ticket: plain in the file name and padded to four
    // digits in the title.
    const KitchenOrderPtr order =
        KitchenOrder::create({kept, dropped}, 1, std::nullopt, r.now(), 7, KitchenStatus::queued);
    const PrintableDocument ticket = orderTicket(*account, *order);
    EXPECT_EQ(ticket.fileName, QStringLiteral("comanda-7"));
    EXPECT_EQ(ticket.title, QStringLiteral("Comanda #0007"));
    EXPECT_FALSE(ticket.fullPage);
    EXPECT_TRUE(ticket.lines.contains(QStringLiteral("2 × ") + seedMenu().at(0)->name));
    EXPECT_TRUE(ticket.lines.contains(QStringLiteral("sem sal")));
    // The canceled item is the second of the two, so its reason ends the ticket.
    EXPECT_EQ(ticket.lines.last(), QStringLiteral("Cancelado · erro"));
}

TEST(RestaurantWorkspaceTest, WiresTheReservationHookUntilDisposed) {
    PosController pos("Ana");
    ManagementController management(pos, seedProducts());
    auto workspace = RestaurantWorkspace::withMenu(pos, management);
    ASSERT_TRUE(workspace);
    EXPECT_TRUE(bool(management.reservedDuringPaymentHook));
    // This code is not on the menu. A product the restaurant does not manage counts as available,
    // so the menu's switches cannot block other goods.
    Product outside;
    outside.code = QStringLiteral("fora-do-cardapio");
    EXPECT_TRUE(workspace->isAvailable(outside));

    int heard = 0;
    // The handle is needed to unsubscribe. The counter it refers to is a local variable, so the
    // listener is removed once the count has been checked.
    const Observable::Handle handle = workspace->addListener([&] { ++heard; });
    workspace->controller().open(workspace->controller().floor().tableAccount(1));
    workspace->startEmptyFloor();
    EXPECT_GT(heard, 0);
    workspace->removeListener(handle);

    const json::object saved = workspace->snapshot();
    // The second workspace starts from the menu with tables of its own, so the empty list after
    // restore comes from the snapshot of the emptied floor.
    auto other = RestaurantWorkspace::withMenu(pos, management);
    other->restore(saved);
    EXPECT_TRUE(other->controller().tables().isEmpty());

    // The caller owns the widget that build returns. It is released before the workspaces go away,
    // because the page works on their controller.
    std::unique_ptr<QWidget> first(workspace->build());
    EXPECT_NE(qobject_cast<RestaurantPage*>(first.get()), nullptr);
    EXPECT_EQ(static_cast<RestaurantPage*>(first.get())->selected(), nullptr);
    first.reset();

    // The hook sits in the shared management object and not in a workspace, so it has to be taken
    // out on dispose; otherwise it would outlive the workspace that serves it.
    other->dispose();
    EXPECT_FALSE(bool(management.reservedDuringPaymentHook));
}

}  // namespace

namespace {

TEST(RestaurantShellTest, BakeryEditionShowsTablesWhenTheProfileServesThem) {
    // Declared first so that it is destroyed last: the folder must exist for as long as the store
    // inside the shell may use it.
    QTemporaryDir dir;
    LocalStorePtr store = await(
        LocalStore::open(StoreLocation{.storageId = padariasEdition().storageId, .dataFolder = dir.path()}));
    const StoreProfile profile = tableServiceProfile();
    // The store is moved into the shell, which owns it from here on. Both callbacks return futures
    // that are already finished, so nothing in the test waits for them.
    auto shell = std::make_unique<RegisterShell>(
        padariasEdition(), profile, [](const StoreProfile&) { return QtFuture::makeReadyFuture(); },
        [] { return QtFuture::makeReadyFuture(); }, std::move(store), std::nullopt);
    shell->resize(1280, 720);
    shell->show();
    settle();
    shell->select(RegisterShell::Area::tables);
    settle();
    EXPECT_EQ(shell->areaInView(), RegisterShell::Area::tables);
    EXPECT_NE(shell->findChild<RestaurantPage*>(), nullptr);
    // The tables have to be part of what the shell saves, under their own key, or open tables
    // would be lost with the session.
    EXPECT_TRUE(shell->snapshot().at("tables").is_object());
    // Waits for the pending save before the shell and the temporary folder are destroyed, so that
    // no write is still running when the folder is removed.
    await(shell->pos().persist());
}

}  // namespace
