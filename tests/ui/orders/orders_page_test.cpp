/*
 * Tests the orders page with a real point-of-sale controller, management controller and workspace,
 * so a press on a button goes through to the stored orders and the checks read both sides. The
 * fixture builds the page in a window. Its helpers click a row or the new-order button and hand a
 * list of steps to runModalScript, which runs one step each time another modal dialog becomes
 * active. Returning to the order dialog after a nested dialog closes therefore uses up a step of
 * its own. Amounts are in cents, and the tests share a stock of 3 cakes.
 */
#include "modal_script.h"

#include "pos/controller.h"
#include "pos/management.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/money_text.h"
#include "ui/common/pos_field.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"
#include "ui/orders/orders_workspace.h"
#include "ui/orders/segment_page.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>

#include <memory>

namespace {

// Costs 4500 cents, R$ 45,00, which the expected lines, balances and payments below are worked out
// from.
Product cake() {
    return {.code = "7001", .name = "Bolo de cenoura", .price = 4500, .category = ProductCategory::bakery};
}
// A second product that can be ordered, so the product list of the form has two entries and its
// filter can be told from a list of one.
Product candle() {
    return {.code = "7002", .name = "Vela", .price = 300, .category = ProductCategory::home};
}
// Its unit is service, which keeps it out of the order form; a catalog holding only this product
// has nothing to order.
Product cakeTopping() {
    return {.code = "9001", .name = "Decoração", .price = 2000, .unit = ProductUnit::service};
}

// Every test gets a fresh set of controllers and a shown page, so order ids start at 1 unless a
// test restores other state.
class OrdersPageTest : public ::testing::Test {
  protected:
    OrdersPageTest()
        : pos("Ana"), management(pos, {cake(), cakeTopping(), candle()}), workspace(pos, management) {
        // Leaves so few cakes that ordering 4 exceeds the stock; the refusal and proposal tests
        // rely on this number.
        EXPECT_TRUE(management.adjustStock(cake().code, -47, "Ajuste"));  // 3 cakes
        window.resize(1000, 760);
        page = workspace.build(&window);
        // The page is sized by hand to match the window, and built before window.show() so that it
        // is shown along with its parent.
        page->resize(window.size());
        window.show();
    }
    // A test may end with a message still up. The lookup with false can give null, hence the check
    // before dismissing.
    ~OrdersPageTest() override {
        if (auto* area = PosMessageArea::of(&window, false)) area->dismiss();
    }

    // This is the workspace's own controller, so orders made through it appear on the page without
    // any further call.
    OrdersController& orders() { return workspace.controller(); }

    // Creates an order directly, without the form. Freight is passed as 800 for either origin but
    // counts only for delivery: one cake has a balance of 4500 for pickup and 5300 for delivery.
    // The result can be empty when the order is refused, so tests that depend on it assert it
    // first.
    CounterOrderPtr make(qint64 quantity = 1, SaleMode origin = SaleMode::pickup,
                         const QString& address = {}) {
        return orders().create({.address = address,
                                .customer = "Marta",
                                .due = *Moment::parse(u"2026-12-24"),
                                .freight = 800,
                                .origin = origin,
                                .product = cake(),
                                .quantity = quantity});
    }

    // Finds only a row that is visible now, and gives null when the order is not listed.
    QWidget* row(qint64 id) { return shownChild(page, QStringLiteral("order-%1").arg(id)); }
    // Clicks the row and returns once the steps have run and the dialogs are closed. A failed
    // ASSERT_TRUE leaves only this helper, and the calling test goes on.
    void openRow(qint64 id, QList<ModalStep> steps) {
        QWidget* target = row(id);
        ASSERT_TRUE(target);
        runModalScript([target] { QTest::mouseClick(target, Qt::LeftButton); }, std::move(steps));
    }
    // Like openRow, but the first step receives the form for a new order, not an existing order's
    // dialog.
    void startNew(QList<ModalStep> steps) {
        QPushButton* create = shownChild<QPushButton>(page, "orders-new");
        ASSERT_TRUE(create);
        runModalScript([create] { QTest::mouseClick(create, Qt::LeftButton); }, std::move(steps));
    }
    // Gives an empty string when the window has no message area, so a comparison with QString()
    // means that nothing was announced there.
    QString message() {
        auto* area = PosMessageArea::of(&window, false);
        return area ? area->currentText() : QString();
    }

    // Collects what the user can read in the widgets of one name, in the order findChildren visits
    // them. A label gives its text and a summary row gives label and amount, so 500 cents of
    // freight become "Frete = R$ 5,00". Hidden widgets are skipped because replaced content may
    // linger.
    static QStringList texts(QWidget* root, const QString& name) {
        QStringList out;
        for (QWidget* widget : root->findChildren<QWidget*>(name)) {
            if (!widget->isVisibleTo(root)) continue;
            if (auto* label = qobject_cast<QLabel*>(widget)) out.append(label->text());
            if (auto* row = qobject_cast<SummaryRow*>(widget))
                out.append(row->labelWidget()->text() + " = " + money(row->amount()->cents()));
        }
        return out;
    }

    // The order of these members matters: management is constructed from pos, and workspace from
    // both. The window comes after them and is destroyed first, so its widgets do not outlive the
    // controllers.
    PosController pos;
    ManagementController management;
    OrdersWorkspace workspace;
    QWidget window;
    QWidget* page = nullptr;
};

// Orders made behind the page's back must replace the empty notice and show up with the latest on
// top.
TEST_F(OrdersPageTest, ListFollowsTheEngineNewestFirst) {
    EXPECT_EQ(texts(page, "orders-empty"), QStringList{"Nenhum pedido registrado."});
    ASSERT_TRUE(make(1));
    ASSERT_TRUE(make(1, SaleMode::delivery, "Rua A, 10"));
    EXPECT_TRUE(texts(page, "orders-empty").isEmpty());
    EXPECT_EQ(texts(page, "order-title"), (QStringList{"#2 · Marta", "#1 · Marta"}));
    EXPECT_EQ(texts(page, "order-subtitle"),
              (QStringList{"Confirmado · Entrega · 24/12/2026", "Confirmado · Retirada · 24/12/2026"}));
    QList<qint64> balances;
    for (auto* money : page->findChildren<MoneyText*>("order-row-balance"))
        if (money->isVisibleTo(page)) balances.append(money->cents());
    // The delivery comes first with 4500 + 800 = 5300; the pickup order leaves the freight out and
    // stays at 4500.
    EXPECT_EQ(balances, (QList<qint64>{5300, 4500}));
    saveShot(&window, "orders-list");
}

// Each round fills in the form and saves, after which the dialog of the new order opens by itself
// as the second step.
TEST_F(OrdersPageTest, NewOrderFormCreatesAndOpensTheOrder) {
    struct Case {
        const char* channel;
        const char* address;
        qint64 freight;
        QStringList lines;
    };
    // Both rounds type a freight of 5,00. Pickup stores 0 and shows no freight line, while
    // delivery stores 500 and adds one. Two cakes make 2 × 4500 = 9000, shown as R$ 90,00.
    const QList<Case> cases{
        {"Retirada", "", 0, {"2 un · Bolo de cenoura = R$ 90,00"}},
        {"Entrega",
         "Rua das Flores, 12",
         500,
         {"1 un · Bolo de cenoura = R$ 45,00", "1 un · Frete = R$ 5,00"}},
    };
    // The rounds order 2 cakes and then 1, together no more than the 3 in stock, so both can be
    // saved.
    int quantity = 2;
    for (const Case& c : cases) {
        // Filled inside the second step and read after startNew returns, which happens only when
        // the steps are done.
        QStringList shown;
        startNew({
            [&](QWidget* form) {
                EXPECT_EQ(form->windowTitle(), "Nova encomenda");
                EXPECT_EQ(formField(form, 2)->text(), QDate::currentDate().toString(Qt::ISODate));
                auto* product = form->findChild<QWidget*>("operation-field-5")->findChild<QComboBox*>();
                // Service products are never offered.
                EXPECT_EQ(product->count(), 2);
                // The cake is the first entry and stays selected, so the steps need not choose a
                // product.
                EXPECT_EQ(product->itemText(0), "7001 · Bolo de cenoura");
                setField(form, 0, "Joana");
                // On a list that is not editable, setCurrentText selects a matching entry and
                // leaves the choice alone if there is none, so the channel must be spelled as in
                // the form.
                form->findChild<QWidget*>("operation-field-1")
                    ->findChild<QComboBox*>()
                    ->setCurrentText(c.channel);
                setField(form, 2, "2020-01-31");  // the past is accepted
                setField(form, 3, c.address);
                setField(form, 4, "5,00");
                setField(form, 6, QString::number(quantity));
                clickButton(form, "Salvar");
            },
            [&](QWidget* dialog) {
                EXPECT_EQ(dialog->objectName(), "order-dialog");
                shown = texts(dialog, "order-line");
                saveShot(dialog, QStringLiteral("order-dialog-%1").arg(c.channel));
                clickButton(dialog, "Fechar");
            },
        });
        // The controller keeps the newest order first, so this is the one saved in the current
        // round.
        const CounterOrderPtr order = orders().orders().first();
        EXPECT_EQ(order->customer(), "Joana");
        EXPECT_EQ(order->freight(), c.freight) << c.channel;
        // A date typed without a time is stored as midnight of that day.
        EXPECT_EQ(order->due(), Moment(QDate(2020, 1, 31), QTime(0, 0)));
        EXPECT_EQ(shown, c.lines) << c.channel;
        quantity = 1;
    }
}

// The whole series of bad dates runs in one step, because a refused form stays open and no new
// dialog becomes active. Only the last, valid date leads to the second step.
TEST_F(OrdersPageTest, DueDateMustBeARealCalendarDate) {
    startNew({[&](QWidget* form) {
                  setField(form, 0, "Joana");
                  // These are a day February lacks, a month 13, the day-first order, a word, and a
                  // leap day in a year that has none.
                  for (const char* bad : {"2025-02-30", "2025-13-01", "31/01/2025", "amanhã", "2025-02-29"}) {
                      setField(form, 2, QString::fromUtf8(bad));
                      clickButton(form, "Salvar");
                      EXPECT_TRUE(form->isVisible()) << bad;
                      EXPECT_EQ(form->findChild<PosField*>("operation-field-2")->errorText(),
                                "Informe uma data válida.")
                          << bad;
                  }
                  // 2024 is a leap year, so the 29th exists here, and the typed time must survive
                  // into the stored order.
                  setField(form, 2, "2024-02-29T15:30");
                  clickButton(form, "Salvar");
              },
              [](QWidget* dialog) { clickButton(dialog, "Fechar"); }});
    ASSERT_EQ(orders().orders().size(), 1);
    EXPECT_EQ(orders().orders().first()->due(), Moment(QDate(2024, 2, 29), QTime(15, 30)));
}

// A refusal must keep the form open with its message and typed answers, create no order, and put
// no message on the window behind it.
TEST_F(OrdersPageTest, RefusedInputsStayInTheFormAndLeaveNothingBehind) {
    struct Case {
        const char* name;
        QStringList answers;  // customer, channel, address, freight, quantity
        const char* message;
    };
    // The second case asks for 4 cakes against 3 in stock. The quantity 1,5 is refused because
    // cakes are sold by the piece, and the freight is a word where an amount is needed.
    const QList<Case> cases{
        {"delivery without address",
         {"Joana", "Entrega", "", "0", "1"},
         "Confira o endereço e o saldo em estoque."},
        {"more than the stock",
         {"Joana", "Retirada", "", "0", "4"},
         "Confira o endereço e o saldo em estoque."},
        {"fractional piece",
         {"Joana", "Retirada", "", "0", "1,5"},
         "Confira a quantidade na unidade do produto."},
        {"zero", {"Joana", "Retirada", "", "0", "0"}, "Confira a quantidade na unidade do produto."},
        {"freight", {"Joana", "Entrega", "Rua B", "cinco", "1"}, "Confira o valor do frete."},
    };
    for (const Case& c : cases) {
        startNew({[&](QWidget* form) {
            // The five answers go to fields 0, 1, 3, 4 and 6; the date in field 2 and the product
            // in field 5 keep their starting values.
            setField(form, 0, c.answers[0]);
            form->findChild<QWidget*>("operation-field-1")
                ->findChild<QComboBox*>()
                ->setCurrentText(c.answers[1]);
            setField(form, 3, c.answers[2]);
            setField(form, 4, c.answers[3]);
            setField(form, 6, c.answers[4]);
            clickButton(form, "Salvar");
            settle();
            EXPECT_TRUE(form->isVisible()) << c.name;
            EXPECT_TRUE(formRefusals(form).contains(c.message)) << c.name << ": " << formRefusals(form).join(" | ").toStdString();
            EXPECT_EQ(formField(form, 0)->text(), c.answers[0]) << c.name;
            EXPECT_EQ(formField(form, 6)->text(), c.answers[4]) << c.name;
            // The form has to be closed here, since the script waits until no modal dialog is
            // left.
            clickButton(form, "Voltar");
        }});
        // As nothing was stored, each case also starts with the full stock of 3.
        EXPECT_TRUE(orders().orders().isEmpty()) << c.name;
        EXPECT_EQ(message(), QString()) << c.name;
    }
}

// Needs its own controllers and window, because the fixture's catalog already holds products that
// can be ordered.
TEST_F(OrdersPageTest, NoOrderableProductIsSaid) {
    PosController otherPos("Ana");
    ManagementController onlyServices(otherPos, {cakeTopping()});
    OrdersWorkspace other(otherPos, onlyServices);
    QWidget otherWindow;
    QWidget* otherPage = other.build(&otherWindow);
    otherWindow.show();
    // No form is expected to open, so this is a plain click followed by a wait for the message,
    // without a modal script.
    QTest::mouseClick(otherPage->findChild<QPushButton*>("orders-new"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return PosMessageArea::of(&otherWindow, false); }));
    EXPECT_EQ(PosMessageArea::of(&otherWindow)->currentText(), "Cadastre um produto para incluir no pedido.");
    // The fixture's destructor looks only at its own window, so this message is dismissed here.
    PosMessageArea::of(&otherWindow)->dismiss();
}

// Follows one delivery of 5300 cents through a deposit, its stages and the final payment. The five
// steps alternate between the order dialog and the payment dialog it opens.
TEST_F(OrdersPageTest, PaymentsStagesAndButtonsFollowTheOrder) {
    // Without an open cash session the payment button would lead to the cash opening, and the
    // second step would get the wrong dialog.
    ASSERT_TRUE(pos.openCash(0));
    const CounterOrderPtr order = make(1, SaleMode::delivery, "Rua A, 10");  // 45,00 + 8,00
    ASSERT_TRUE(order);
    openRow(order->id(),
            {
                [](QWidget* dialog) {
                    EXPECT_EQ(dialog->windowTitle(), "Pedido #1 · Marta");
                    EXPECT_TRUE(buttonWithText(dialog, "Cancelar pedido"));
                    clickButton(dialog, "Receber sinal ou total");
                },
                [](QWidget* payment) {
                    EXPECT_EQ(payment->windowTitle(), "Receber · Pedido #1");
                    retype(child(payment, "service-amount"), "20,00");
                    clickButton(payment, "Simular aprovação");
                },
                [&](QWidget* dialog) {
                    EXPECT_EQ(order->paid(), 2000);
                    EXPECT_EQ(texts(dialog, "order-paid"), QStringList{"Recebido = R$ 20,00"});
                    // 5300 - 2000 leaves 3300.
                    EXPECT_EQ(texts(dialog, "order-balance"), QStringList{"Saldo = R$ 33,00"});
                    // Once money has been received the order can no longer be canceled, and the
                    // payment button changes its text to "Receber saldo".
                    EXPECT_FALSE(buttonWithText(dialog, "Cancelar pedido"));
                    EXPECT_FALSE(buttonWithText(dialog, "Receber sinal ou total"));
                    // Each press moves the order one stage on and offers the next one under a new
                    // text, so the order of this list matters. After delivery no advance button
                    // remains.
                    for (const char* step : {"Iniciar preparo", "Marcar pronto", "Confirmar entrega"})
                        clickButton(dialog, step);
                    EXPECT_EQ(order->stage(), OrderStage::delivered);
                    EXPECT_EQ(child<StatusPill>(dialog, "order-stage")->label(), "Entregue");
                    EXPECT_FALSE(shownChild<QPushButton>(dialog, "order-advance"));
                    saveShot(dialog, "order-dialog-delivered");
                    clickButton(dialog, "Receber saldo");  // stays while a balance is left
                },
                [](QWidget* payment) {
                    child<QPushButton>(payment, "service-pay-cash")->click();
                    // The amount already stands at the remaining 33,00. The 50,00 is only what the
                    // customer hands over, so the balance ends at 0 and not below.
                    retype(child(payment, "service-tendered"), "50,00");
                    clickButton(payment, "Registrar pagamento");
                },
                [&](QWidget* dialog) {
                    EXPECT_EQ(order->balance(), 0);
                    EXPECT_FALSE(shownChild<QPushButton>(dialog, "order-pay"));
                    clickButton(dialog, "Fechar");
                },
            });
    EXPECT_EQ(order->receipts().size(), 2);
    EXPECT_EQ(order->receipts().last().method, PaymentMethod::cash);
}

// The cash session is deliberately left closed here, so asking for payment must open another
// dialog first.
TEST_F(OrdersPageTest, PaymentNeedsAnOpenCashSession) {
    const CounterOrderPtr order = make();
    QStringList opened;
    openRow(order->id(), {
                             [](QWidget* dialog) { clickButton(dialog, "Receber sinal ou total"); },
                             [&](QWidget* opening) {
                                 // The cash opening comes first; leaving it must not start the payment.
                                 opened.append(opening->objectName());
                                 // Rejecting must lead back to the order dialog, which then takes
                                 // the third step.
                                 qobject_cast<QDialog*>(opening)->reject();
                             },
                             [&](QWidget* dialog) {
                                 opened.append(dialog->objectName());
                                 clickButton(dialog, "Fechar");
                             },
                         });
    // Guards the two index reads below in case the script stopped early.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_NE(opened[0], "service-payment");
    EXPECT_EQ(opened[1], "order-dialog");
    EXPECT_TRUE(order->receipts().isEmpty());
}

// The same order goes through both rounds: declining must leave it confirmed, so that the second
// round can still cancel it.
TEST_F(OrdersPageTest, CancelAsksFirst) {
    const CounterOrderPtr order = make(2);
    for (const bool confirm : {false, true}) {
        openRow(order->id(), {
                                 [](QWidget* dialog) { clickButton(dialog, "Cancelar pedido"); },
                                 [&](QWidget* question) {
                                     EXPECT_EQ(question->windowTitle(), "Cancelar pedido?");
                                     // Either answer closes the question and makes the order
                                     // dialog active again, which is why the third step suits both
                                     // rounds.
                                     clickButton(question, confirm ? "Cancelar pedido" : "Voltar");
                                 },
                                 [](QWidget* dialog) { clickButton(dialog, "Fechar"); },
                             });
        EXPECT_EQ(order->stage(), confirm ? OrderStage::canceled : OrderStage::confirmed);
    }
    // The canceled order for 2 cakes must no longer hold any of the stock.
    EXPECT_EQ(orders().reservedQuantity(cake().code), 0);
}

// The proposal comes from restored state because make() gives confirmed orders. It starts without
// items and has id 4, which names its row.
TEST_F(OrdersPageTest, ProposalTakesItemsAndMayLackStock) {
    workspace.restore(parseJson(std::string_view(R"({"next":5,"orders":[{"id":4,"customer":"Rui",
        "origin":"pickup","due":"2026-12-20T10:00:00.000","address":"","stage":"proposal"}]})"))
                          .as_object());
    delete page;  // a restore does not notify; the shell builds its screen afterwards
    page = workspace.build(&window);
    page->resize(window.size());
    // The window is already visible, and Qt does not show a child added to a visible parent by
    // itself.
    page->show();
    openRow(4, {
                   [](QWidget* dialog) {
                       EXPECT_FALSE(shownChild<QPushButton>(dialog, "order-pay"));
                       clickButton(dialog, "Adicionar item");
                   },
                   [](QWidget* form) {
                       EXPECT_EQ(form->windowTitle(), "Adicionar item");
                       // In this form field 1 is the quantity. A proposal takes 4 × 4500 = 18000
                       // although the stock falls short, and only the conversion below is refused.
                       setField(form, 1, "4");  // 4 cakes, 3 in stock
                       clickButton(form, "Salvar");
                   },
                   [&](QWidget* dialog) {
                       EXPECT_EQ(texts(dialog, "order-line"),
                                 QStringList{"4 un · Bolo de cenoura = R$ 180,00"});
                       clickButton(dialog, "Converter em pedido");
                       // The message belongs to the dialog, not the window, so the fixture's
                       // message() would not find it.
                       EXPECT_EQ(PosMessageArea::of(dialog)->currentText(),
                                 "Estoque insuficiente para reservar o pedido.");
                       PosMessageArea::of(dialog)->dismiss();
                       clickButton(dialog, "Fechar");
                   },
               });
    EXPECT_EQ(orders().orders().first()->stage(), OrderStage::proposal);
}

// Checks the printable text made from an order alone; no dialog is involved.
TEST_F(OrdersPageTest, TicketCarriesTheOrderAndEndsWithTheBalance) {
    // Sets the next id to 8, so the number in the ticket's title and file name is known.
    orders().restore(parseJson(std::string_view(R"({"next":8,"orders":[]})")).as_object());
    const CounterOrderPtr order = make(1, SaleMode::delivery, "Rua A");
    ASSERT_EQ(order->id(), 8);
    const PrintableDocument ticket = orderTicket(*order);
    EXPECT_EQ(ticket.fileName, "pedido-8");
    EXPECT_EQ(ticket.title, "Pedido #8");
    EXPECT_TRUE(ticket.fullPage);
    ASSERT_EQ(ticket.lines.size(), 6);  // customer, stage, date, cake, freight, balance
    EXPECT_EQ(ticket.lines.mid(0, 3), (QStringList{"Marta", "Confirmado", "24/12/2026"}));
    // One cake and the freight, 4500 + 800, with nothing paid yet.
    EXPECT_EQ(ticket.lines.last(), "Saldo R$ 53,00");
}

// The workspace must report a change in its orders once, and its saved state must rebuild an equal
// workspace on other controllers.
TEST_F(OrdersPageTest, WorkspacePassesNoticesOnAndKeepsItsState) {
    int notices = 0;
    const auto handle = workspace.addListener([&] { ++notices; });
    ASSERT_TRUE(make());
    EXPECT_EQ(notices, 1);
    const json::object saved = workspace.snapshot();
    EXPECT_EQ(saved, orders().snapshot());

    PosController otherPos("Ana");
    ManagementController otherManagement(otherPos, {cake()});
    OrdersWorkspace restored(otherPos, otherManagement);
    // The second catalog holds the cake too, so the restored order line refers to a product that
    // exists there.
    restored.restore(saved);
    EXPECT_EQ(restored.snapshot(), saved);
    EXPECT_TRUE(otherManagement.reservedQuantityHook);
    // While the workspace is in use, management has a hook for reserved quantities; dispose() must
    // take it out again.
    restored.dispose();
    EXPECT_FALSE(otherManagement.reservedQuantityHook);
    // The listener refers to a local variable, while the workspace lives on until the fixture is
    // destroyed.
    workspace.removeListener(handle);
}

}  // namespace
