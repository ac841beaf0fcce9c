/*
 * Exercises the pickup and delivery screens of a restaurant, its menu availability page and its
 * shift summary against a real engine instead of mocks. The fixture chains a register, a
 * management layer and a restaurant controller, and the tests change that engine directly or by
 * clicks, then read the labels, rows and switches the widgets show. Modal dialogs are driven by a
 * handler that must be registered before the call that opens them, because that call returns after
 * the dialog has closed. Pages stay open while the engine changes, so the tests let events settle
 * before they read the page again.
 */
#include "ui/common/format.h"
#include "ui/common/design.h"
#include "ui/common/money_text.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"
#include "ui/restaurant/menu_availability_page.h"
#include "ui/restaurant/outbound_page.h"
#include "ui/restaurant/restaurant_summary_page.h"
#include "ui/restaurant/settings/restaurant_reports.h"
#include "ui/ui_test_support.h"

#include "pos/controller.h"
#include "pos/management.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Lays out states that other screens build, so this page is tested alone.
struct RestaurantTestAccess {
    // Hands out the controller's own list by reference, so a test can put a finished account there
    // without ordering, serving and paying for it first.
    static RecordList<RestaurantAccountPtr>& closed(RestaurantController& c) { return c.state_.closed_; }
};

namespace {

// One fixed instant serves both as the controller's clock and as the time of the hand-made kitchen
// orders, so no label depends on when the tests run.
Moment noon() {
    return Moment(QDate(2026, 3, 10), QTime(12, 0));
}

// The line is const once built. A canceled line therefore has to be constructed with its reason
// already in it, as the closed case below does, and cannot be made from this helper's result.
TableItemPtr dish(const MenuItemPtr& menu, qint64 quantity = 1, qint64 id = 1) {
    return std::make_shared<const TableItem>(TableItem{.menu = menu, .quantity = quantity, .id = id});
}

// The same id is used for the single line and for both numbers of the order. An account that holds
// two orders passes different ids, such as 1 and 2, to keep them distinct.
KitchenOrderPtr kitchen(const MenuItemPtr& menu, KitchenStatus status, qint64 id = 1) {
    return KitchenOrder::create({dish(menu, 1, id)}, id, std::nullopt, noon(), id, status);
}

// Returns the texts in the order findChildren walks the widget tree, which is why callers can
// compare whole lists and so check row order too. Visibility is judged relative to root, so labels
// hidden inside it are left out even though they exist, while root itself need not be on screen.
QStringList texts(QWidget* root, const QString& name) {
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>(name))
        if (label->isVisibleTo(root)) out << label->text();
    return out;
}

// Matches the complete label text, not a part of it, so text that a page joins from several pieces
// must be passed joined in the same way.
bool showsText(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) && label->text() == text) return true;
    return false;
}

class OperationsTest : public ::testing::Test {
  protected:
    // The clock is replaced before any test body runs, so accounts and orders created by a test
    // are stamped with noon as well.
    OperationsTest() : pos("Ana"), management(pos, products()), r(pos, management) {
        r.setClock([] { return noon(); });
    }
    // Static because it runs in the constructor's initializer list, before the fixture is
    // complete. The catalog is derived from the same seed menu that the tests index, so a menu
    // item and its product agree.
    static QList<Product> products() {
        QList<Product> out;
        for (const MenuItemPtr& item : seedMenu()) out << item->asProduct();
        return out;
    }
    // The declaration order is the construction order: management is built on pos, and r on both.
    // Destruction runs backwards, so r goes before the objects it was given.
    PosController pos;
    ManagementController management;
    RestaurantController r;
};

TEST_F(OperationsTest, DispatchLabelTakesTheFirstRuleThatHolds) {
    const MenuItemPtr item = seedMenu().at(0);
    struct Case {
        const char* name;
        std::function<void(RestaurantAccount&)> arrange;
        QString expected;
    };
    // Most cases set up two or more facts that would each lead to a label, so the expected text
    // shows which rule wins. Moving a rule in dispatchLabel changes the outcome of at least one of
    // them.
    const QList<Case> cases = {
        {"cancel beats closed and in transit",
         [](RestaurantAccount& a) {
             // Three facts hold at once here: a cancel reason, a closed account and a courier on
             // the way. The cancel reason has to win over the other two.
             a.cancel = QStringLiteral("cliente desistiu");
             a.closed = true;
             a.inTransit = true;
         },
         "Cancelado"},
        {"in transit beats ready",
         [&](RestaurantAccount& a) {
             a.inTransit = true;
             a.orders = {kitchen(item, KitchenStatus::ready)};
         },
         "Em rota"},
        {"served with a tab",
         [&](RestaurantAccount& a) { a.orders = {kitchen(item, KitchenStatus::served)}; }, "Entregue"},
        {"closed with everything canceled",
         [&](RestaurantAccount& a) {
             a.closed = true;
             // The line has a reason and its order is canceled, so the closed account has no live
             // item left. Compare the served case above, which gives "Entregue" without the
             // account being closed.
             auto voided = std::make_shared<const TableItem>(
                 TableItem{.menu = item, .quantity = 1, .reason = QStringLiteral("erro"), .id = 1});
             a.orders = {KitchenOrder::create({voided}, 1, std::nullopt, noon(), 1, KitchenStatus::canceled)};
         },
         "Encerrado"},
        {"ready", [&](RestaurantAccount& a) { a.orders = {kitchen(item, KitchenStatus::ready)}; }, "Pronto"},
        {"preparing beats queued",
         [&](RestaurantAccount& a) {
             // The queued order stands first in the list, so a label taken from the first order
             // alone would read "Na fila". Expecting "Em preparo" proves that all orders are
             // looked at.
             a.orders = {kitchen(item, KitchenStatus::queued, 1), kitchen(item, KitchenStatus::preparing, 2)};
         },
         "Em preparo"},
        {"queued", [&](RestaurantAccount& a) { a.orders = {kitchen(item, KitchenStatus::queued)}; },
         "Na fila"},
        {"nothing at all", [](RestaurantAccount&) {}, "Sem itens ativos"},
        {"items only in the draft",
         [&](RestaurantAccount& a) { a.draft.insert(QStringLiteral("k"), dish(item)); }, "Em edição"},
    };
    for (const Case& c : cases) {
        // A new account for each case keeps flags and orders from one case out of the next. It is
        // opened before arrange runs, so a case can still override what it needs.
        RestaurantAccountPtr account = RestaurantAccount::create(1, SaleMode::pickup);
        account->status = TableStatus::open;
        c.arrange(*account);
        EXPECT_EQ(dispatchLabel(*account), c.expected) << c.name;
    }
}

// ---- the new-order dialog ------------------------------------------------------------------------------
TEST_F(OperationsTest, DeliveryWithoutAreasNeedsCustomerAndAddressAndKeepsTextsAsTyped) {
    QWidget host;
    host.resize(1280, 720);
    // Registered ahead of showOutboundDetails, which does not return until the dialog is closed.
    // The last click in the handler is what lets the test go on.
    onNextModal([](QWidget* dialog) {
        auto* confirm = buttonWithText(dialog, QStringLiteral("Abrir cardápio"));
        ASSERT_TRUE(confirm);
        // The dialog starts in pickup mode. The address field already exists then but is hidden,
        // so the check is on visibility and not on a null pointer.
        EXPECT_FALSE(dialog->findChild<QLineEdit*>(QStringLiteral("order-address"))->isVisible());
        clickButton(dialog, QStringLiteral("Entrega"));
        auto* customer = dialog->findChild<QLineEdit*>(QStringLiteral("order-customer"));
        auto* address = dialog->findChild<QLineEdit*>(QStringLiteral("order-address"));
        ASSERT_TRUE(address->isVisible());
        EXPECT_FALSE(dialog->findChild<QLineEdit*>(QStringLiteral("order-coverage"))->isVisible());
        typeText(customer, QStringLiteral(" João "));
        EXPECT_FALSE(confirm->isEnabled());
        // Three blanks count as no address. typeText adds to what the field holds, so the next
        // call leaves "   Rua A, 10", and the result below must still carry those three blanks:
        // trimming is for the check, not for the stored text.
        typeText(address, QStringLiteral("   "));
        EXPECT_FALSE(confirm->isEnabled()) << "a blank address";
        typeText(address, QStringLiteral("Rua A, 10"));
        EXPECT_TRUE(confirm->isEnabled());
        saveShot(dialog, QStringLiteral("ops-new-order"));
        clickButton(dialog, QStringLiteral("Abrir cardápio"));
    });
    const std::optional<OutboundDetails> details = showOutboundDetails(&host, r);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->origin, SaleMode::delivery);
    EXPECT_EQ(details->customer, QStringLiteral(" João "));
    EXPECT_EQ(details->address, QStringLiteral("   Rua A, 10"));
    EXPECT_EQ(details->coverage, QString());
}

TEST_F(OperationsTest, UncoveredDeliveryOffersPickupThatKeepsTheAddress) {
    // One saved delivery area is enough to make the dialog ask for coverage. In the test before
    // this one there was none, and the coverage field stayed hidden.
    ASSERT_TRUE(r.configuration().saveDeliveryArea(
        DeliveryArea{.name = QStringLiteral("Centro"), .fee = 700, .minutes = 35}, std::nullopt));
    QWidget host;
    host.resize(1280, 720);
    onNextModal([](QWidget* dialog) {
        auto* confirm = buttonWithText(dialog, QStringLiteral("Abrir cardápio"));
        clickButton(dialog, QStringLiteral("Entrega"));
        typeText(dialog->findChild<QLineEdit*>(QStringLiteral("order-customer")), QStringLiteral("Ana"));
        typeText(dialog->findChild<QLineEdit*>(QStringLiteral("order-address")), QStringLiteral("Rua B"));
        auto* coverage = dialog->findChild<QLineEdit*>(QStringLiteral("order-coverage"));
        ASSERT_TRUE(coverage->isVisible());
        EXPECT_FALSE(confirm->isEnabled()) << "no area matched yet";
        // The offer of a pickup answers a coverage text that matches no area, so an empty field
        // must not bring it up, although the order cannot be confirmed yet either.
        EXPECT_FALSE(buttonWithText(dialog, QStringLiteral("Fora da cobertura · oferecer retirada")))
            << "nothing typed, nothing offered";

        typeText(coverage, QStringLiteral("Centro"));
        EXPECT_EQ(texts(dialog, QStringLiteral("order-area")),
                  QStringList{QStringLiteral("Centro · ") + money(700) + QStringLiteral(" · 35 min")});
        EXPECT_TRUE(confirm->isEnabled());

        // setText replaces the field's content. Typing here would give "CentroLonge", since typed
        // text is added to the end.
        coverage->setText(QStringLiteral("Longe"));
        EXPECT_TRUE(texts(dialog, QStringLiteral("order-area")).isEmpty());
        EXPECT_FALSE(confirm->isEnabled());
        saveShot(dialog, QStringLiteral("ops-new-order-uncovered"));
        // This way into pickup hides the address but keeps its text, so "Rua B" is still in the
        // details although the origin is now pickup. Choosing pickup through its own button clears
        // the address, as the next test shows.
        clickButton(dialog, QStringLiteral("Fora da cobertura · oferecer retirada"));
        EXPECT_FALSE(dialog->findChild<QLineEdit*>(QStringLiteral("order-address"))->isVisible());
        EXPECT_TRUE(confirm->isEnabled()) << "a pickup needs the customer alone";
        clickButton(dialog, QStringLiteral("Abrir cardápio"));
    });
    const std::optional<OutboundDetails> details = showOutboundDetails(&host, r);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->origin, SaleMode::pickup);
    EXPECT_EQ(details->address, QStringLiteral("Rua B"));
}

TEST_F(OperationsTest, ChoosingPickupClearsTheAddressAndAClosedChannelBlocksTheOrder) {
    // Pickup is the mode the dialog opens in, so pausing that channel blocks the order from the
    // start, even with a customer typed. Delivery has its own rule and stays usable.
    ASSERT_TRUE(r.configuration().setChannel(SaleMode::pickup, ChannelRule{.paused = true}));
    QWidget host;
    host.resize(1280, 720);
    onNextModal([](QWidget* dialog) {
        auto* confirm = buttonWithText(dialog, QStringLiteral("Abrir cardápio"));
        typeText(dialog->findChild<QLineEdit*>(QStringLiteral("order-customer")), QStringLiteral("Ana"));
        EXPECT_TRUE(showsText(dialog, QStringLiteral("Canal pausado ou fora do horário.")));
        EXPECT_FALSE(confirm->isEnabled());

        clickButton(dialog, QStringLiteral("Entrega"));
        auto* address = dialog->findChild<QLineEdit*>(QStringLiteral("order-address"));
        typeText(address, QStringLiteral("Rua C"));
        EXPECT_FALSE(showsText(dialog, QStringLiteral("Canal pausado ou fora do horário.")));
        EXPECT_TRUE(confirm->isEnabled());
        clickButton(dialog, QStringLiteral("Retirada"));
        // The round trip through pickup and back makes the address visible again, so the empty
        // text proves it was cleared and not just hidden.
        clickButton(dialog, QStringLiteral("Entrega"));
        EXPECT_EQ(address->text(), QString());
        clickButton(dialog, QStringLiteral("Voltar"));
    });
    EXPECT_FALSE(showOutboundDetails(&host, r));
}

// ---- pages ---------------------------------------------------------------------------------------------
TEST_F(OperationsTest, OutboundPageListsIncomingOrdersThenAccountsAndFollowsTheEngine) {
    // These three containers record what the page's callbacks receive. The simulate callback is
    // passed empty, and with no callback the page leaves that button out.
    QList<RestaurantAccountPtr> selected;
    int created = 0;
    QList<IncomingRestaurantOrderPtr> reviewed;
    OutboundPage page(
        r, [&](const RestaurantAccountPtr& a) { selected << a; }, [&] { ++created; },
        [&](const IncomingRestaurantOrderPtr& o) { reviewed << o; }, {});
    page.resize(1280, 720);
    page.show();
    EXPECT_TRUE(showsText(&page, QStringLiteral("Nenhum pedido de retirada ou entrega")));
    EXPECT_FALSE(buttonWithText(&page, QStringLiteral("Simular pedido digital")));
    clickButton(&page, QStringLiteral("Novo pedido"));
    EXPECT_EQ(created, 1);

    // The pickup is created before the incoming order arrives, and its two units stay in the draft
    // because nothing is sent to the kitchen.
    const RestaurantAccountPtr pickup = r.createOutbound(SaleMode::pickup, QStringLiteral("Bia"), {}, {});
    ASSERT_TRUE(pickup);
    r.adjust(pickup, seedMenu().at(0), 2);
    r.configuration().setRestaurantOptions(false, true, false, false);
    const auto incoming = r.reception().addIncoming(std::make_shared<IncomingRestaurantOrder>(
        IncomingRestaurantOrder{.provider = QStringLiteral("Entregas Já"),
                                .reference = QStringLiteral("A1"),
                                .customer = QStringLiteral("Caio"),
                                .sku = seedMenu().at(0)->code,
                                .quantity = 1}));
    ASSERT_TRUE(incoming);
    settle();
    EXPECT_FALSE(showsText(&page, QStringLiteral("Nenhum pedido de retirada ou entrega")));
    // The incoming order comes first although it was added last, so the list is ordered by kind
    // before time.
    EXPECT_EQ(texts(&page, QStringLiteral("row-title")),
              (QStringList{QStringLiteral("Entregas Já · A1"), pickup->label()}));
    // "Em edição" follows from the unsent draft: it is the label the dispatch rules give an
    // account whose items are all still being edited.
    EXPECT_EQ(texts(&page, QStringLiteral("row-subtitle")),
              (QStringList{QStringLiteral("Caio · Aguardando aceite"), QStringLiteral("Bia · Em edição")}));
    auto* row = page.findChild<QPushButton*>(QStringLiteral("order-") + QString::number(pickup->number));
    ASSERT_TRUE(row);
    // Asserting a single amount in the row makes first() unambiguous. The amount is compared in
    // cents, so the currency format plays no part.
    const auto amounts = row->findChildren<MoneyText*>();
    ASSERT_EQ(amounts.size(), 1);
    EXPECT_EQ(amounts.first()->cents(), pickup->tabCents());
    saveShot(&page, QStringLiteral("ops-outbound"));

    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first(), pickup);
    QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("incoming-") + incoming->key()),
                      Qt::LeftButton);
    ASSERT_EQ(reviewed.size(), 1);
    EXPECT_EQ(reviewed.first(), incoming);
}

TEST_F(OperationsTest, CounterCopyReadsPaidAtTheCounterAndSimulateShowsWhenGiven) {
    // Built by hand as a closed counter sale whose order was served. An ordinary account with a
    // served order reads "Entregue"; the counterCopy flag is what changes the pill to "Pago no
    // balcão", and the row shows no amount.
    RestaurantAccountPtr copy = RestaurantAccount::create(7, SaleMode::counter);
    copy->counterCopy = true;
    copy->customer = QStringLiteral("Balcão");
    copy->closed = true;
    copy->orders = {kitchen(seedMenu().at(0), KitchenStatus::served)};
    // Added before the page is constructed, so the row is there from the first build and no settle
    // is needed.
    RestaurantTestAccess::closed(r).append(copy);
    int simulated = 0;
    OutboundPage page(r, {}, {}, {}, [&] { ++simulated; });
    page.show();
    const auto pills = page.findChildren<StatusPill*>();
    ASSERT_EQ(pills.size(), 1);
    EXPECT_EQ(pills.first()->label(), QStringLiteral("Pago no balcão"));
    EXPECT_EQ(pills.first()->tone(), StatusTone::good);
    EXPECT_TRUE(page.findChildren<MoneyText*>().isEmpty());
    clickButton(&page, QStringLiteral("Simular pedido digital"));
    EXPECT_EQ(simulated, 1);
}

}  // namespace

namespace {

TEST_F(OperationsTest, AvailabilitySwitchesTurnItemsAndAreInertForNonManagers) {
    // The new section has no items. Its heading must appear all the same, or a section just
    // created would seem lost.
    ASSERT_TRUE(r.configuration().saveSection(QStringLiteral("Especiais")));
    int configured = 0;
    MenuAvailabilityPage page(r, [&] { ++configured; });
    page.resize(1280, 720);
    page.show();
    EXPECT_TRUE(showsText(&page, QStringLiteral("Especiais"))) << "an empty section keeps its heading";
    clickButton(&page, QStringLiteral("Configurar cardápio"));
    EXPECT_EQ(configured, 1);

    const MenuItemPtr item = seedMenu().at(0);
    auto* toggle = page.findChild<QCheckBox*>(QStringLiteral("available-") + item->code);
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(toggle->isEnabled());
    toggle->click();
    settle();
    EXPECT_FALSE(r.isAvailable(item->code));
    EXPECT_TRUE(showsText(&page, money(item->price) + QStringLiteral(" · Indisponível")));
    // Looked up again after settle, because the page may have rebuilt its rows and the earlier
    // pointer could then belong to a deleted checkbox.
    toggle = page.findChild<QCheckBox*>(QStringLiteral("available-") + item->code);
    EXPECT_FALSE(toggle->isChecked());
    saveShot(&page, QStringLiteral("ops-availability"));

    ASSERT_TRUE(r.configuration().saveStaff(QStringLiteral("Gerente"), RestaurantRole::manager, {}, {},
                                            std::nullopt));
    ASSERT_TRUE(
        r.configuration().saveStaff(QStringLiteral("Rui"), RestaurantRole::waiter, {}, {}, std::nullopt));
    // The manager was saved first and the waiter second, so 2 selects the waiter. The assertion on
    // canManage confirms this before the switches are checked, as a wrong choice would make the
    // rest meaningless.
    r.configuration().selectStaff(2);
    ASSERT_FALSE(r.configuration().canManage());
    settle();
    for (QCheckBox* box : page.findChildren<QCheckBox*>())
        EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
    MenuAvailabilityPage waiterPage(r, {});
    EXPECT_FALSE(buttonWithText(&waiterPage, QStringLiteral("Configurar cardápio")));
}

TEST_F(OperationsTest, SummaryShowsShiftReceiptsByOriginAndTheServiceInProgress) {
    RestaurantSummaryPage page(r, {});
    page.resize(1280, 900);
    page.show();
    EXPECT_TRUE(showsText(&page, QStringLiteral("Caixa fechado")));
    EXPECT_TRUE(page.findChildren<SummaryRow*>().isEmpty());
    EXPECT_TRUE(showsText(&page, QStringLiteral("Mesas em atendimento · 0")));

    // The opening float of 10000 is not a receipt. The total expected further down is 500, not
    // 10500.
    ASSERT_TRUE(pos.openCash(10000));
    const RestaurantAccountPtr table = r.tables().first();
    r.open(table);
    r.adjust(table, seedMenu().at(0), 1);
    r.send(table);
    // This pickup has no items, yet it counts as an open order. It adds nothing to the kitchen
    // count, which comes from the one order sent for the table.
    const RestaurantAccountPtr pickup = r.createOutbound(SaleMode::pickup, QStringLiteral("Bia"), {}, {});
    const QList<SaleLine> lines{{.product = seedMenu().at(0)->asProduct(), .quantity = 2}};
    // The payment is for 500, whatever the two units in its lines would cost. The rows report
    // money received, so delivery and the total both show 500.
    ASSERT_TRUE(pos.recordServicePayment(500, 1, lines, PaymentMethod::pix, SaleMode::delivery, {},
                                         QStringLiteral("Entrega #001"), std::nullopt));
    settle();

    // Each row is flattened to "label=cents", which lets one list comparison cover order, names
    // and amounts. Rows that sit directly in the reports widget are skipped, since they are not
    // part of the receipts block.
    QStringList rows;
    for (SummaryRow* row : page.findChildren<SummaryRow*>())
        if (row->isVisibleTo(&page) && !row->parentWidget()->inherits("RestaurantReports"))
            rows << row->labelWidget()->text() + QLatin1Char('=') + QString::number(row->amount()->cents());
    // Limits the comparison to the first six rows, so rows that may follow the receipts do not
    // matter. Origins without sales must still appear, with zero.
    EXPECT_EQ(rows.mid(0, 6),
              (QStringList{"Balcão=0", "Mesa=0", "Retirada=0", QStringLiteral("Entrega=500"),
                           QStringLiteral("Serviços=0"), QStringLiteral("Total recebido=500")}));
    EXPECT_FALSE(showsText(&page, QStringLiteral("Caixa fechado")));
    EXPECT_TRUE(showsText(&page, QStringLiteral("Mesas em atendimento · 1")));
    EXPECT_TRUE(showsText(&page, QStringLiteral("Pedidos de retirada e entrega abertos · 1")));
    EXPECT_TRUE(showsText(&page, QStringLiteral("Pedidos na fila ou em preparo · 1")));
    saveShot(&page, QStringLiteral("ops-summary"));
}

}  // namespace
