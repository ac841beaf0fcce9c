/*
 * Drives the kitchen board with mouse clicks and checks both what the cards show and what the
 * orders hold afterwards. A test places orders through the fixture's helpers, shows the page and
 * finds widgets by object names built from an order's sequence number, a station's number or a
 * status. Sequences start at 1 in sending order, which is why tests can write kitchen-1 or card(2)
 * outright. Changes made outside click() need a settle() before widgets are looked up again,
 * because the board replaces cards. Forms and previews are scripted with onNextModal before the
 * click or call that opens them.
 */
#include "pos/restaurant/service.h"
#include "ui/common/documents.h"
#include "ui/common/operation_form.h"
#include "ui/common/empty_state.h"
#include "ui/common/pos_field.h"
#include "ui/common/status_pill.h"
#include "ui/restaurant/kitchen_page.h"
#include "ui/ui_test_support.h"

#include <QComboBox>
#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Answers the print dialog as scripted and counts the jobs.
class ScriptedPrinter : public PrintGateway {
  public:
    // Handed back as the dialog's answer; false plays a print dialog that was cancelled.
    bool accept = true;
    int jobs = 0;
    bool printDocument(QWidget*, const PrintableDocument&, int) override {
        // Counted before the answer is given, so a refused job counts too.
        ++jobs;
        return accept;
    }
};

// Gathers the labels at any depth under root, leaving out those hidden by themselves or by a
// parent below root. Visibility is judged relative to root, so root itself need not be on screen,
// but it must not be null. contains() on the result compares whole label texts, not parts of them.
QStringList labelTexts(QWidget* root) {
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root)) out.append(label->text());
    return out;
}

// Puts a KitchenPage in a window on top of the service fixture. The constructor does not show the
// window, so a test can set up stations and orders first, or show an empty board and watch it
// follow later changes.
class KitchenPageTest : public ServiceTest {
  protected:
    KitchenPageTest() {
        window.resize(1280, 720);
        // The window is parent and central widget owner, so it deletes the page; the plain pointer
        // must not be deleted here.
        page = new KitchenPage(r, &window);
        window.setCentralWidget(page);
    }

    void show() {
        window.show();
        settle();
    }

    // Null means the order is not on the board in the current view, and the tests rely on that. It
    // searches afresh on each call because a change may have replaced the card.
    QWidget* card(qint64 sequence) const {
        return page->findChild<QWidget*>(QStringLiteral("kitchen-card-%1").arg(sequence));
    }
    // The button that moves an order one step on. A card can be present without it, as with served
    // orders, so null here says nothing about the card.
    QPushButton* action(qint64 sequence) const {
        return page->findChild<QPushButton*>(QStringLiteral("kitchen-%1").arg(sequence));
    }
    QAbstractButton* named(const QString& key) const { return page->findChild<QAbstractButton*>(key); }
    // The ASSERT leaves only this helper when the button is missing; the calling test records the
    // failure and runs on.
    void click(const QString& key) {
        QAbstractButton* button = named(key);
        ASSERT_TRUE(button) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    // Second station "Bar" for drinks and desserts.
    void addBar() {
        // The new station gets number 2, which the tests use in routings and in keys such as
        // kitchen-station-2; the station already there is 1.
        ASSERT_TRUE(
            config().saveStation("Bar", PrepOutput::screen, "", 58, {"Bebidas", "Sobremesas"}, std::nullopt));
    }

    // As members of the derived class are destroyed before the base, the window and its page go
    // before whatever ServiceTest holds.
    QMainWindow window;
    KitchenPage* page;
};

// Walks one order through its whole life on a board with a single station, where no station chips
// are offered, and then checks which status views list it.
TEST_F(KitchenPageTest, OneStationBoardAdvancesTicketsAndFiltersByStatus) {
    show();
    EXPECT_FALSE(named("kitchen-station-all"));
    EXPECT_TRUE(page->findChild<EmptyState*>("kitchen-empty"));
    EXPECT_TRUE(labelTexts(page).contains("Nenhum pedido nesta etapa"));

    // Sent after the page is on screen, so the card must appear without the page being opened
    // again. Two units of one item make a single line, "2 × Misto quente".
    const RestaurantAccountPtr account = visit(3, {{seed(0), 2}});
    settle();
    ASSERT_TRUE(card(1));
    EXPECT_TRUE(labelTexts(card(1)).contains("2 × Misto quente"));
    EXPECT_TRUE(named("kitchen-print-1"));
    EXPECT_TRUE(named("kitchen-waste-1"));
    EXPECT_TRUE(named("kitchen-issue-1"));

    // The two lists run in step: steps[i] is the caption before the click and after[i] the status
    // it leads to. For i = 0, "Iniciar preparo" takes the order from queued to preparing.
    const QStringList steps{"Iniciar preparo", "Marcar pronto", "Marcar entregue"};
    const QList<KitchenStatus> after{KitchenStatus::preparing, KitchenStatus::ready, KitchenStatus::served};
    for (int i = 0; i < steps.size(); ++i) {
        ASSERT_TRUE(action(1)) << i;
        EXPECT_EQ(action(1)->text(), steps[i]);
        click("kitchen-1");
        // Read again through the account each time, since a step puts another order object in the
        // list.
        EXPECT_EQ(account->orders[0]->status(), after[i]);
    }
    // Served leaves the default view; its own chip shows it, without an action.
    EXPECT_FALSE(card(1));
    click("kitchen-status-served");
    ASSERT_TRUE(card(1));
    EXPECT_FALSE(action(1));
    EXPECT_TRUE(named("kitchen-status-served")->isChecked());
    click("kitchen-status-served");  // choosing it again keeps it
    EXPECT_TRUE(named("kitchen-status-served")->isChecked());
    EXPECT_FALSE(named("kitchen-status-all")->isChecked());
    // Despite its key, this chip is the default view, which leaves served orders out, so the card
    // goes away again.
    click("kitchen-status-all");
    EXPECT_FALSE(card(1));
}

// Order 1 has a sandwich for station 1 and a coffee for station 2, so its card depends on the
// station filter: unfiltered it sums up both stations, filtered it speaks for one.
TEST_F(KitchenPageTest, SplitOrderShowsEachStationAndStartsOnlyTheQueuedOne) {
    addBar();
    const RestaurantAccountPtr account = visit(1, {{seed(0), 1}, {seed(1), 1}});
    const RestaurantAccountPtr soup = visit(2, {{seed(0), 1}});
    // update() returns a changed order, which has to be put back in the list to count. Setting the
    // stations apart, 1 queued and 2 ready, lets the test tell which one a click moves. It happens
    // before show(), so the first drawing already has it.
    account->orders[0] = account->orders[0]->update(
        {.routing = KitchenRouting{{1, KitchenStatus::queued}, {2, KitchenStatus::ready}}});
    show();

    ASSERT_TRUE(named("kitchen-station-all"));
    EXPECT_TRUE(named("kitchen-station-all")->isChecked());
    const QStringList texts = labelTexts(card(1));
    EXPECT_TRUE(texts.contains("Cozinha · Na fila"));
    EXPECT_TRUE(texts.contains("Bar · Pronto"));
    // The pill sums up the order: one station queued and one ready reads as in preparation, though
    // neither station has that status.
    EXPECT_EQ(card(1)->findChild<StatusPill*>()->label(), "Em preparo");
    EXPECT_FALSE(named("kitchen-print-1"));  // two stations and no filter: no single station
    EXPECT_FALSE(named("kitchen-waste-1"));
    EXPECT_TRUE(named("kitchen-print-2"));
    ASSERT_TRUE(action(1));
    // Unfiltered, the button offers the step of the station that is furthest behind. The click
    // takes station 1 from queued to preparing and must leave the ready coffee at station 2 alone.
    EXPECT_EQ(action(1)->text(), "Iniciar preparo");
    click("kitchen-1");
    EXPECT_EQ(account->orders[0]->routing,
              (KitchenRouting{{1, KitchenStatus::preparing}, {2, KitchenStatus::ready}}));

    // The bar's view: the other table's order is not routed there; this card shows only the coffee.
    click("kitchen-station-2");
    EXPECT_FALSE(named("kitchen-station-all")->isChecked());
    EXPECT_FALSE(card(2));
    ASSERT_TRUE(card(1));
    // With a station chosen, the pill shows that station's own status, and the per-station lines
    // checked below are dropped.
    EXPECT_EQ(card(1)->findChild<StatusPill*>()->label(), "Pronto");
    EXPECT_TRUE(labelTexts(card(1)).contains("1 × Café coado"));
    EXPECT_FALSE(labelTexts(card(1)).contains("1 × Misto quente"));
    EXPECT_FALSE(labelTexts(card(1)).contains("Bar · Pronto"));
    EXPECT_TRUE(named("kitchen-print-1"));
    ASSERT_TRUE(action(1));
    EXPECT_EQ(action(1)->text(), "Marcar entregue");
    click("kitchen-1");  // only the bar moves
    EXPECT_EQ(account->orders[0]->routing,
              (KitchenRouting{{1, KitchenStatus::preparing}, {2, KitchenStatus::served}}));
    // Served at the bar, the order leaves the bar's view, but station 1 is still preparing, so the
    // unfiltered board lists it again.
    EXPECT_FALSE(card(1));
    click("kitchen-station-all");
    EXPECT_TRUE(card(1));
    EXPECT_TRUE(card(2));
}

// A paid visit is archived with its order still in the kitchen: the board keeps it until every
// station is done, and from then on lists it only under the served filter, in ticket order.
TEST_F(KitchenPageTest, ArchivedVisitsStayOnTheBoardUntilServed) {
    show();
    // Bills a visit, pays its whole balance and closes it, then confirms it reached the history.
    // It uses EXPECT because a gtest ASSERT returns without a value and cannot stand in a lambda
    // that returns the account.
    const auto archived = [this](qint64 tableId) {
        RestaurantAccountPtr account = billed(tableId, {{seed(0), 1}});
        EXPECT_TRUE(pay(account, account->balanceCents()));
        r.close(account);
        EXPECT_TRUE(RestaurantTestAccess::closed(r).contains(account));
        return account;
    };
    archived(1);
    // Takes sequence 2 and stays open, so the board has to merge an archived order with a live
    // one.
    const RestaurantAccountPtr live = visit(2, {{seed(0), 1}});
    settle();
    ASSERT_TRUE(card(1));
    ASSERT_TRUE(card(2));
    // Queued to preparing, to ready, to served: three steps finish order 1 while order 2 stays
    // untouched.
    for (int step = 0; step < 3; ++step) click("kitchen-1");
    EXPECT_FALSE(card(1));
    EXPECT_TRUE(card(2));

    archived(3);  // archived after the board walked the first
    settle();
    EXPECT_TRUE(card(3));

    click("kitchen-status-served");
    EXPECT_TRUE(card(1));
    EXPECT_FALSE(card(2));
    EXPECT_FALSE(card(3));
    // Finishes the live order behind the page's back while the served filter is on, so its card
    // must join the list. orders[0] is fetched on each pass because a step replaces it.
    for (int step = 0; step < 3; ++step) r.advance(live, live->orders[0]);
    settle();
    ASSERT_TRUE(card(1));
    ASSERT_TRUE(card(2));
    // Both cards stand in the first of the three columns' rows, so the smaller x means the earlier
    // place. Positions are mapped to the page to share one origin.
    EXPECT_LT(card(1)->mapTo(page, QPoint()).x(), card(2)->mapTo(page, QPoint()).x());
}

// A step on an archived visit puts a copy of it in its place; the board follows the copy wherever it
// stands in the history, and a step on the newest one does not make it read the history again.
TEST_F(KitchenPageTest, StepsOnArchivedVisitsFollowTheirCopies) {
    show();
    QList<RestaurantAccountPtr> archived;
    // Closed in this order, table 1 is the older entry in the history and table 2 the newest.
    for (qint64 table : {1, 2}) {
        RestaurantAccountPtr account = billed(table, {{seed(0), 1}});
        ASSERT_TRUE(pay(account, account->balanceCents()));
        r.close(account);
        archived.append(account);
    }
    settle();
    const QStringList steps{"Iniciar preparo", "Marcar pronto", "Marcar entregue"};
    // Each visit goes through all its steps before the next begins, so copies are followed at an
    // older place in the history as well as at its end.
    for (qint64 sequence : {1, 2})  // the older visit, then the newest
        for (const QString& step : steps) {
            ASSERT_TRUE(action(sequence)) << sequence << ' ' << step.toStdString();
            EXPECT_EQ(action(sequence)->text(), step) << sequence;
            click(QStringLiteral("kitchen-%1").arg(sequence));
        }
    // Read from the history, because the pointers kept in archived are those from before the
    // steps, and copies have taken their place since.
    for (const RestaurantAccountPtr& account : RestaurantTestAccess::closed(r))
        EXPECT_EQ(account->orders[0]->status(), KitchenStatus::served);
    EXPECT_FALSE(card(1));
    EXPECT_FALSE(card(2));
}

// A ready order gets the hand-over button when it belongs to a table or a tab. Pickup and delivery
// orders keep their card but offer no step.
TEST_F(KitchenPageTest, ReadyOrdersAreHandedOverFromTablesOnly) {
    const RestaurantAccountPtr table = visit(1, {{seed(0), 1}});
    const RestaurantAccountPtr tab = linkedTab(7, 2);
    sendUnits(tab, {{seed(0), 1}});
    const RestaurantAccountPtr takeAway = pickup({{seed(0), 1}});
    const RestaurantAccountPtr delivery = r.createOutbound(SaleMode::delivery, "Caio", "Rua A, 1", "");
    ASSERT_TRUE(delivery);
    sendUnits(delivery, {{seed(0), 1}});
    // Writing to orders.back() hits the right order because each of the four accounts has exactly
    // one. The ticket is const, but it holds the account by pointer, so the visit itself changes.
    for (const RestaurantController::KitchenTicket& ticket : r.tickets())
        ticket.account->orders.back() = ticket.order->update({.status = KitchenStatus::ready});
    show();

    struct Case {
        RestaurantAccountPtr account;
        bool handed;
    };
    for (const Case& c : {Case{table, true}, Case{tab, true}, Case{takeAway, false}, Case{delivery, false}}) {
        const qint64 sequence = c.account->orders.back()->sequence;
        // The card must be there in all four cases; otherwise a missing button would prove
        // nothing.
        ASSERT_TRUE(card(sequence)) << c.account->label().toStdString();
        EXPECT_EQ(action(sequence) != nullptr, c.handed) << c.account->label().toStdString();
    }
}

TEST_F(KitchenPageTest, RemakesAreHeadedRefacaoButCounterCopiesStayPedido) {
    const RestaurantAccountPtr account = visit(1, {{seed(0), 1}});
    // Refiring adds a new order with the next sequence, 2, beside the original 1.
    ASSERT_TRUE(r.refire(account, account->orders[0], account->orders[0]->items[0], "Queimou", std::nullopt));
    RestaurantAccountPtr copy = RestaurantAccount::create(90, SaleMode::counter);
    copy->counterCopy = true;
    // Sequence 3 is set by hand to follow the two orders above. The order is marked
    // productionOnly, yet its card must read "Pedido", because its account is a counterCopy.
    copy->orders.append(KitchenOrder::create({line(seed(0), 1, 99)}, 1, std::nullopt, clock, 3,
                                             KitchenStatus::queued, {.productionOnly = true}));
    RestaurantTestAccess::closed(r).append(copy);
    show();

    // Finds the label that carries the order number and returns its first word: a label starting
    // "Refação #000" gives "Refação". With no such label it returns an empty string, which fails
    // the comparison.
    const auto heading = [this](qint64 sequence) {
        for (const QString& text : labelTexts(card(sequence)))
            if (text.contains(" #000")) return text.section(' ', 0, 0);
        return QString();
    };
    EXPECT_EQ(heading(1), "Pedido");
    EXPECT_EQ(heading(2), "Refação");
    EXPECT_EQ(heading(3), "Pedido");
}

TEST_F(KitchenPageTest, IssuesAndLossesGoThroughTheirForms) {
    const RestaurantAccountPtr account = visit(1, {{seed(0), 1}});
    // adjustStock() takes a change, not a target. Subtracting the current stock makes the result 5
    // whatever the seed holds; from 12, the change would be -7.
    ASSERT_TRUE(management.adjustStock("pad-misto", 5 - management.stockFor("pad-misto"), "Acerto"));
    show();

    onNextModal([](QWidget* modal) {
        auto* type = modal->findChild<PosField*>("operation-field-0")->editor();
        qobject_cast<QComboBox*>(type)->setCurrentText("Item indisponível");
        modal->findChild<PosField*>("operation-field-1")->lineEdit()->setText("Sem pão de forma");
        clickButton(modal, "Salvar");
    });
    click("kitchen-issue-1");
    settle();
    EXPECT_TRUE(labelTexts(card(1)).contains("Item indisponível · Sem pão de forma"));

    // A quantity that does not parse is sent as 0 and refused.
    const auto loss = [this](const QString& quantity, qint64 sequence = 1) {
        onNextModal([quantity](QWidget* modal) {
            auto* choice =
                qobject_cast<QComboBox*>(modal->findChild<PosField*>("operation-field-0")->editor());
            EXPECT_TRUE(choice->findText("Misto quente · pad-misto") >= 0);
            choice->setCurrentText("Misto quente · pad-misto");
            onNextModal([quantity](QWidget* second) {
                EXPECT_EQ(second->findChild<PosField*>("operation-field-0")->label(),
                          "Quantidade perdida (un)");
                second->findChild<PosField*>("operation-field-0")->lineEdit()->setText(quantity);
                second->findChild<PosField*>("operation-field-1")->lineEdit()->setText("Caiu no chão");
                clickButton(second, "Baixar do estoque");
            });
            clickButton(modal, "Informar perda");
        });
        click(QStringLiteral("kitchen-waste-%1").arg(sequence));
        settle();
    };
    loss("dois");
    EXPECT_EQ(PosMessageArea::of(page)->currentText(), "Confira a quantidade e o saldo em estoque.");
    EXPECT_EQ(management.stockFor("pad-misto"), 5);
    // Cleared so that the check after the next loss cannot read this old refusal.
    PosMessageArea::of(page)->dismiss();
    // An accepted loss leaves stock at once: 5 - 2 = 3.
    loss("2");
    EXPECT_EQ(management.stockFor("pad-misto"), 3);
    EXPECT_NE(PosMessageArea::of(page)->currentText(), "Confira a quantidade e o saldo em estoque.");

    // A paid visit whose order is still in the kitchen takes a loss as well.
    const RestaurantAccountPtr paid = billed(2, {{seed(0), 1}});
    ASSERT_TRUE(pay(paid, paid->balanceCents()));
    r.close(paid);
    ASSERT_TRUE(RestaurantTestAccess::closed(r).contains(paid));
    settle();
    // Taken after billing, payment and closing, so the difference measures the loss alone.
    const qint64 before = management.stockFor("pad-misto");
    loss("1", paid->orders[0]->sequence);
    EXPECT_EQ(management.stockFor("pad-misto"), before - 1);
}

TEST_F(KitchenPageTest, LossWithoutStockedProductsAsksForOne) {
    visit(1, {{seed(0), 1}});
    // Each product is copied, changed and saved back, until none tracks stock and the loss form
    // would have nothing to offer.
    for (Product product : management.products()) {
        product.tracksStock = false;
        ASSERT_TRUE(management.saveProduct(product, true));
    }
    show();
    click("kitchen-waste-1");
    EXPECT_EQ(PosMessageArea::of(page)->currentText(), "Cadastre um produto para registrar a perda.");
    // The message stands in for the product form, so no dialog may be open.
    EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST_F(KitchenPageTest, CardsFlowInThreeTwoOrOneColumns) {
    // Four cards fill the first row at up to three columns, so the number of different left edges
    // equals the number of columns.
    for (int t = 1; t <= 4; ++t) visit(t, {{seed(0), 1}});
    show();
    struct Case {
        int width;
        int columns;
    };
    // 1280 comes again after 800 to check that the columns grow back as well as shrink.
    for (const Case& c : {Case{1280, 3}, Case{800, 2}, Case{1280, 3}, Case{600, 1}}) {
        window.resize(c.width, 720);
        settle();
        QSet<int> lefts;
        for (qint64 s = 1; s <= 4; ++s) lefts.insert(card(s)->x());
        EXPECT_EQ(lefts.size(), c.columns) << c.width;
        const int viewport = page->findChild<QScrollArea*>("kitchen-tickets")->viewport()->width();
        // The layout shares the width in whole pixels.
        // NOLINTNEXTLINE(bugprone-integer-division)
        EXPECT_NEAR(card(1)->width(), (viewport - 12 * (c.columns - 1)) / c.columns, 2) << c.width;
        // Gaps of 12 separate the columns: three columns lose 24, so a viewport of 1224 would give
        // cards of 400. With one column, card 2 lies below card 1 and there is no sideways gap to
        // measure.
        if (c.columns > 1) {
            EXPECT_EQ(card(2)->x() - card(1)->x() - card(1)->width(), 12) << c.width;
        }
    }
}

// A change remakes only the cards of the tickets it changes; the others stay the very same widgets,
// moving up a cell when a ticket leaves the board, and Tab still goes through the chips and then the
// cards in board order.
TEST_F(KitchenPageTest, AChangeRemakesOnlyTheCardsOfItsTickets) {
    for (int t = 1; t <= 4; ++t) visit(t, {{seed(0), 1}});
    show();
    // A QPointer turns null when its widget is deleted, so a new card that happens to reuse the
    // old address cannot pass for the same one.
    QList<QPointer<QWidget>> before;
    for (qint64 s = 1; s <= 4; ++s) before.append(card(s));
    const auto same = [&](qint64 sequence) {
        return before[sequence - 1] && card(sequence) == before[sequence - 1];
    };
    // The status chips and step buttons as Tab reaches them from the first chip.
    const auto tabOrder = [this] {
        // Matches keys like kitchen-status-ready and kitchen-2, but not kitchen-card-2 or
        // kitchen-print-2.
        static const QRegularExpression stop(QStringLiteral("^kitchen-(status-\\w+|\\d+)$"));
        QStringList out;
        QWidget* first = named("kitchen-status-all");
        // Qt's focus chain is a ring, so the walk stops on coming back to the first chip; the
        // empty list lets that chip through the first time. The chain also holds hidden widgets,
        // which are skipped.
        for (QWidget* w = first; w && (w != first || out.isEmpty()); w = w->nextInFocusChain())
            if (w->isVisible() && stop.match(w->objectName()).hasMatch()) out.append(w->objectName());
        return out.join(' ');
    };
    const QString chips =
        "kitchen-status-all kitchen-status-queued kitchen-status-preparing kitchen-status-ready "
        "kitchen-status-served kitchen-status-canceled";

    click("kitchen-1");
    EXPECT_FALSE(same(1));
    ASSERT_TRUE(action(1));
    EXPECT_EQ(action(1)->text(), "Marcar pronto");
    EXPECT_TRUE(same(2) && same(3) && same(4));
    // The remade card 1 is the newest widget, and Qt appends new widgets to the end of the focus
    // chain, so the page has to put it back ahead of card 2.
    EXPECT_EQ(tabOrder(), chips + " kitchen-1 kitchen-2 kitchen-3 kitchen-4");

    r.recordKitchenIssue(3, "Atraso", "forno cheio");
    settle();
    EXPECT_FALSE(same(3));
    EXPECT_TRUE(labelTexts(card(3)).contains("Atraso · forno cheio"));
    EXPECT_TRUE(same(2) && same(4));

    // Noted while card 1 still exists; card 2 must take over this cell once it is gone.
    const int firstCell = card(1)->x();
    click("kitchen-1");
    click("kitchen-1");  // served: off the board
    EXPECT_FALSE(card(1));
    EXPECT_TRUE(same(2) && same(4));
    EXPECT_EQ(card(2)->x(), firstCell);
    // With three columns, the rows 1 2 3 / 4 become 2 3 4.
    EXPECT_EQ(card(4)->y(), card(2)->y()) << "the fourth moved up to the first row";

    click("kitchen-status-queued");  // new chips, the same cards
    EXPECT_TRUE(same(2) && same(4));
    EXPECT_EQ(tabOrder(), chips + " kitchen-2 kitchen-3 kitchen-4");
}

TEST_F(KitchenPageTest, StationTicketIsASecondCopyOnlyAfterAPrintWasSent) {
    ASSERT_TRUE(config().saveStation("Bar", PrepOutput::print, "Térmica Bar", 58, {"Bebidas", "Sobremesas"},
                                     std::nullopt));
    // Placed among the drinks so that it is routed to the bar; its 450 units must be printed as
    // "450 × queijo".
    const MenuItemPtr queijo =
        addItem("queijo", 6000, {.category = MenuCategory::drinks, .unit = ProductUnit::kilogram});
    const RestaurantAccountPtr account = visit(4, {{seed(1), 2}});
    sendUnits(account, {{queijo, 450}});
    // The order sent last, the one with queijo. The same ticket is printed in all three rounds.
    const RestaurantController::KitchenTicket ticket = r.tickets().back();
    ScriptedPrinter printer;
    // The gateway is a local object, so it must be unset before the test returns. Only EXPECT is
    // used in between, as a failing ASSERT would return early and leave the pointer behind.
    setPrintGateway(&printer);

    struct Step {
        bool accept;
        bool secondCopy;
    };
    // A cancelled print dialog does not make the next one a second copy.
    for (const Step& step : {Step{false, false}, Step{true, false}, Step{true, true}}) {
        printer.accept = step.accept;
        onNextModal([step](QWidget* modal) {
            const QStringList texts = labelTexts(modal);
            EXPECT_EQ(texts.join('\n').contains("Segunda via"), step.secondCopy);
            EXPECT_TRUE(texts.join('\n').contains("Bar · Pedido"));
            EXPECT_TRUE(texts.join('\n').contains("450 × queijo"));
            EXPECT_TRUE(texts.join('\n').contains("Térmica Bar"));
            auto* narrow = modal->findChild<QAbstractButton*>("document-width-58");
            EXPECT_TRUE(narrow && narrow->isChecked());
            clickButton(modal, "Imprimir");
            clickButton(modal, "Fechar");
        });
        printKitchenTicket(&window, r, ticket, 2);
    }
    setPrintGateway(nullptr);
    EXPECT_EQ(printer.jobs, 3);
    EXPECT_EQ(looseString(management.printAttempts().front(), "document"),
              QString("comanda-%1-praca-2").arg(ticket.order->sequence));
}

// The bar's ticket of a split order, saved as PDF from the preview, is named after the order and
// the station.
TEST_F(KitchenPageTest, AStationTicketIsSavedAsPdfFromThePreview) {
    ASSERT_TRUE(config().saveStation("Bar", PrepOutput::both, "Térmica Bar", 58, {"Bebidas", "Sobremesas"},
                                     std::nullopt));
    const MenuItemPtr queijo =
        addItem("queijo", 6000, {.category = MenuCategory::drinks, .unit = ProductUnit::kilogram});
    // Order 1 is there to give the printed order sequence 2, so the file name shows the order's
    // number and the station's.
    visit(1, {{seed(0), 2}, {seed(1), 1}});
    visit(2, {{seed(2), 1}, {queijo, 450}});
    show();

    FakePlatformDialogs dialogs;
    dialogs.pathToSave = dialogs.filePath("ticket.pdf");
    onNextModal([](QWidget* modal) {
        clickButton(modal, "Baixar PDF");
        clickButton(modal, "Fechar");
    });
    // No station filter is set, and the unfiltered board offers printing only for orders with a
    // single station.
    click("kitchen-print-2");
    EXPECT_EQ(dialogs.lastSuggestedName, "comanda-2-praca-2.pdf");
    QFile pdf(dialogs.filePath("ticket.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF file begins with this marker, so the check shows that a document was written and not
    // just an empty file.
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}

}  // namespace
