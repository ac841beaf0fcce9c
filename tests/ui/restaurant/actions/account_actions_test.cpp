/*
 * Runs the actions of a restaurant account the way a user does: choose an entry, answer the
 * dialogs it opens, then check the account and the message shown. Answers are registered with
 * onNextModal() before the action starts, because the dialogs run inside the call. Mistakes a form
 * can see leave it open with an error on the field; those found afterwards close it and arrive as
 * a message, leaving the account as it was. The fixture also records which account the flow
 * selected and how often it returned to the overview. Money is in centavos.
 */
#include "actions_fixture.h"
#include "ui/restaurant/restaurant_account_actions.h"

namespace {

TEST_F(AccountActionsTest, MenuOffersWhatTheAccountAllows) {
    r.configuration().setRestaurantOptions(false, false, false, true);
    const RestaurantAccountPtr open = visit(1);
    EXPECT_EQ(offered(open, "actions-menu"),
              QStringList({"Pré-conta", "Desconto e gorjeta", "Mover consumo ou unir contas",
                           "Cliente e fidelidade"}));

    // Once the bill is requested the equal split joins the menu in second place. value(1) gives an
    // empty string when the menu is shorter, so a missing entry fails the comparison instead of
    // crashing.
    r.requestBill(open);
    EXPECT_EQ(offered(open).value(1), "Dividir igualmente");

    ASSERT_TRUE(pos.openCash(0));
    ASSERT_TRUE(r.receive(open, PaymentMethod::pix, 100, 1));
    // With part of the bill received, neither the discount nor the customer can be changed from
    // the menu.
    EXPECT_FALSE(offered(open).contains("Desconto e gorjeta"));
    EXPECT_FALSE(offered(open).contains("Cliente e fidelidade"));

    // A parked payment leaves only the documents.
    const RestaurantAccountPtr pickup = r.createOutbound(SaleMode::pickup, "Bia", "", "");
    // The order gets an item and is sent before its menu is read.
    r.adjust(pickup, seedMenu().at(0), 1);
    r.send(pickup);
    EXPECT_TRUE(offered(pickup).contains("Cancelar pedido"));

    const RestaurantAccountPtr tab = r.reception().openNumberedTab(7, "Caio");
    ASSERT_TRUE(tab);
    const QStringList tabActions = offered(tab);
    EXPECT_TRUE(tabActions.contains("Lançar buffet por peso"));
    EXPECT_TRUE(tabActions.contains("Vincular ou desvincular mesa"));
    EXPECT_TRUE(tabActions.contains("Substituir comanda"));

    const RestaurantAccountPtr empty = r.floor().tableAccount(2);
    // Closed by setting the field, which skips the payment. A closed account opens no menu and
    // gives a message in its place.
    empty->closed = true;
    EXPECT_TRUE(offered(empty).isEmpty());
    EXPECT_EQ(lastMessage(), "A comanda está encerrada.");
}

TEST_F(AccountActionsTest, EqualSplitValidatesPeopleAgainstTheBalance) {
    const RestaurantAccountPtr account = visit(1);
    // The number of guests is what the form proposes as the number of people.
    account->guests = 4;
    r.requestBill(account);
    onNextModal([&](QWidget* modal) {
        EXPECT_EQ(title(modal), "Dividir igualmente");
        EXPECT_EQ(field(modal, 0)->lineEdit()->text(), "4");
        // One below the minimum of 2, one above the maximum of 99 and one that is no number. The
        // form stays open after each refusal, so a single handler can try all three.
        for (const char* refused : {"1", "100", "dois"}) {
            setField(modal, 0, refused);
            confirmForm(modal);
            EXPECT_EQ(field(modal, 0)->errorText(), "Informe de 2 a 99 pessoas dentro do saldo.") << refused;
        }
        setField(modal, 0, "3");
        clickButton(modal, "Dividir saldo");
    });
    choose(account, "Dividir igualmente");
    // One share for each of the three people, not for the four guests first proposed.
    EXPECT_EQ(account->equal.size(), 3);
}

TEST_F(AccountActionsTest, DiscountFormNamesTheApproverOnlyWhenOneIsNeeded) {
    const RestaurantAccountPtr account = visit(1);
    const qint64 total = account->itemTotalCents();
    ASSERT_TRUE(r.configuration().saveStaff("Gerente", RestaurantRole::manager, "", "", std::nullopt));
    // A second manager gives the approver's list more than one name, so the check on the
    // preselected one means something.
    ASSERT_TRUE(r.configuration().saveStaff("Rui", RestaurantRole::manager, "", "", std::nullopt));
    ASSERT_TRUE(r.configuration().saveStaff("Garçom", RestaurantRole::waiter, "", "", std::nullopt));

    struct Case {
        bool approval;
        bool waiter;
        QString discount;
        QStringList fields;
        qint64 applied;  // -1: refused
    };
    const QStringList three{"Desconto em reais", "Gorjeta em reais", "Motivo"};
    const QStringList four = three + QStringList{"Gerente que autoriza"};
    // The discount has to be smaller than the consumption, so the full total is the lowest amount
    // refused.
    const QString tooMuch = moneyInput(total);
    // The approver's field appears only when approval is required and a waiter is on duty; either
    // one alone gives three fields. The cases share one account and each discount replaces the one
    // before, so the third leaves 300 and not 100 + 200 + 300.
    for (const Case& c : {Case{false, true, "1,00", three, 100}, Case{true, false, "2,00", three, 200},
                          Case{true, true, "3,00", four, 300}, Case{true, true, tooMuch, four, -1}}) {
        const auto onDuty = [this](const QString& name) {
            for (const RestaurantStaff& staff : r.configuration().staff())
                if (staff.name == name) r.configuration().selectStaff(staff.id);
        };
        onDuty("Gerente");  // options change only under a manager
        r.configuration().setRestaurantOptions(c.approval, false, false, true);
        // The order matters: the manager has to be on duty while the options are changed, and the
        // waiter takes over only afterwards.
        if (c.waiter) onDuty("Garçom");
        onNextModal([&](QWidget* modal) {
            EXPECT_EQ(labels(modal), c.fields);
            // Guards the access to the fourth field, so a form with the wrong fields is reported
            // by the comparison above and does not crash the test.
            if (c.fields.size() == 4 && labels(modal).size() == 4) {
                EXPECT_EQ(qobject_cast<QComboBox*>(field(modal, 3)->editor())->currentText(), "Gerente");
            }
            if (c.approval && c.waiter) saveShot(modal, "actions-discount-form");
            setField(modal, 0, "abc");
            // Unreadable money is caught by the form, which stays open for the real value.
            confirmForm(modal);
            EXPECT_EQ(field(modal, 0)->errorText(), "Informe um valor válido.");
            setField(modal, 0, c.discount);
            setField(modal, 2, "Cliente frequente");
            confirmForm(modal);
        });
        // For the refused case this is the 300 left by the case before, which must survive.
        const qint64 before = account->discount;
        choose(account, "Desconto e gorjeta");
        if (c.applied < 0) {
            EXPECT_EQ(account->discount, before);
            EXPECT_EQ(lastMessage(),
                      "O desconto deve ser menor que o consumo. Confira a autorização e o saldo.");
        } else {
            EXPECT_EQ(account->discount, c.applied);
        }
    }
}

// The first plate is 0,500 kg at 79,90, that is 39,95 or 3995 centavos. The others have a tare
// above the gross weight, an unreadable weight, no price, and a product too large: about 10^10
// grams times 10^11 centavos is 10^21, beyond the 9.2 × 10^18 that a qint64 holds.
TEST_F(AccountActionsTest, BuffetPlateRefusesImpossibleAndOverflowingWeighings) {
    r.configuration().setRestaurantOptions(false, false, false, true);
    struct Case {
        QString gross, tare, price;
        qint64 added;  // centavos of the plate; 0: refused
    };
    // Each case opens a tab under its own number, so its total starts from nothing and shows that
    // case's plate alone.
    qint64 number = 10;
    for (const Case& c : {Case{"0,500", "0,000", "79,90", 3995}, Case{"0,300", "0,400", "79,90", 0},
                          Case{"", "0,000", "79,90", 0}, Case{"0,500", "0,000", "0,00", 0},
                          Case{"9999999,999", "0,000", "999999999,99", 0}}) {
        const RestaurantAccountPtr tab = r.reception().openNumberedTab(number++, "Caio");
        ASSERT_TRUE(tab);
        onNextModal([&](QWidget* modal) {
            EXPECT_EQ(title(modal), "Pesagem de buffet");
            EXPECT_EQ(labels(modal), QStringList({"Peso bruto (kg)", "Tara (kg)", "Preço por kg em reais"}));
            // An empty weight in the table is typed as "x", which no number parser accepts.
            setField(modal, 0, c.gross.isEmpty() ? "x" : c.gross);
            setField(modal, 1, c.tare);
            setField(modal, 2, c.price);
            if (c.added == 3995) saveShot(modal, "actions-buffet-form");
            clickButton(modal, "Lançar consumo");
        });
        choose(tab, "Lançar buffet por peso");
        EXPECT_EQ(tab->itemTotalCents(), c.added) << c.gross.toStdString() << " " << c.price.toStdString();
        // The four refusals share one message, shown after the form is gone, and the tab stays at
        // 0.
        if (c.added == 0) {
            EXPECT_EQ(lastMessage(), "Confira peso bruto, tara e preço por quilo.");
        }
    }
}

TEST_F(AccountActionsTest, CorrectionsRecordTheirKindAndRemakeOneUnit) {
    const RestaurantAccountPtr account = visit(1, 3);
    // Looks the item up again at each use, because a correction may change the order's list of
    // items.
    const auto item = [&] { return account->orders.first()->items.first(); };

    onNextModal([&](QWidget* modal) {
        EXPECT_EQ(title(modal), item()->menu->name);
        EXPECT_EQ(labels(modal).first(), "Ação");
        // The line holds 3 units, so 4 is one too many and the form refuses it.
        setField(modal, 1, "4");
        setField(modal, 2, "forno");
        confirmForm(modal);
        EXPECT_EQ(field(modal, 1)->errorText(), "Confira a quantidade lançada.");
        setField(modal, 0, "Refazer uma unidade");
        // Two is typed on purpose: a remake covers one unit whatever the quantity says, as the
        // check on the new order's item shows.
        setField(modal, 1, "2");
        clickButton(modal, "Registrar correção");
    });
    correctItem(&window, host, account, account->orders.first(), item());
    ASSERT_EQ(account->orders.size(), 2);
    // The remake goes to a separate order marked for production only, next to the one the customer
    // made.
    EXPECT_TRUE(account->orders.last()->productionOnly);
    EXPECT_EQ(account->orders.last()->items.first()->quantity, 1);

    onNextModal([&](QWidget* modal) {
        setField(modal, 0, "Cortesia");
        setField(modal, 1, "1");
        setField(modal, 2, "aniversário");
        confirmForm(modal);
    });
    correctItem(&window, host, account, account->orders.first(), item());
    // The courtesy unit may be split off into a line of its own, so every line of the order is
    // searched for the reason together with a quantity of 1.
    bool courtesy = false;
    for (const TableItemPtr& line : account->orders.first()->items)
        courtesy |= line->reason == QStringLiteral("Cortesia · aniversário") && line->quantity == 1;
    EXPECT_TRUE(courtesy);
}

TEST_F(AccountActionsTest, MovingOneLineAsksItsQuantityAndOpensTheDestination) {
    const RestaurantAccountPtr account = visit(1, 3);
    const QString destination = r.floor().tableAccount(2)->label();
    onNextModal([&](QWidget* modal) {
        EXPECT_EQ(title(modal), "Mover consumo");
        // The list ends with the entry for moving everything. The test leaves the preselected
        // entry alone, which is a single line and therefore leads to the question about quantity.
        auto* consumption = qobject_cast<QComboBox*>(field(modal, 1)->editor());
        EXPECT_EQ(consumption->itemText(consumption->count() - 1), "Todos os itens sem pagamento");
        setField(modal, 0, destination + " · " + displayLabel(TableStatus::available));
        clickButton(modal, "Revisar transferência");
    });
    // Answers the second dialog of the same flow. Both handlers are registered before the action
    // starts, in the order in which the dialogs open.
    onNextModal([&](QWidget* modal) {
        EXPECT_EQ(title(modal), "Mover para " + destination);
        // Five exceeds the 3 units on the line; the form stays open and takes 2.
        setField(modal, 0, "5");
        confirmForm(modal);
        EXPECT_EQ(field(modal, 0)->errorText(), "Confira a quantidade disponível.");
        setField(modal, 0, "2");
        clickButton(modal, "Mover item");
    });
    choose(account, "Mover consumo ou unir contas");
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected, r.floor().tableAccount(2));
    // Compares the split without knowing the price: 2 units moved and 1 left means that the moved
    // total times 1 equals the remaining total times 2.
    EXPECT_EQ(selected->itemTotalCents() * 1, account->itemTotalCents() * 2);
}

TEST_F(AccountActionsTest, FlowStopsWhenTheScreenGoesAwayDuringTheForm) {
    const RestaurantAccountPtr account = visit(1);
    r.requestBill(account);
    onNextModal([&](QWidget* modal) {
        // Hidden while the form is open and before it is confirmed. The answer itself is valid, so
        // only the vanished screen can be the reason why no share is created.
        window.hide();
        setField(modal, 0, "2");
        confirmForm(modal);
    });
    choose(account, "Dividir igualmente");
    EXPECT_TRUE(account->equal.isEmpty());
}

TEST_F(AccountActionsTest, ConsultationResolvesTheParkedPaymentAndSaves) {
    ASSERT_TRUE(pos.openCash(0));
    struct Case {
        QString answer, message;
    };
    for (const Case& c : {Case{"Recusado", "Recusa registrada. O saldo está disponível para cobrança."},
                          Case{"Aprovado", "Pagamento registrado."}}) {
        // The refused payment leaves the account open with its balance, so the second turn takes
        // up that same account. A new visit starts only when the table is free or its account is
        // closed.
        const RestaurantAccountPtr account =
            r.floor().tableAccount(1)->closed || r.floor().tableAccount(1)->status == TableStatus::available
                ? visit(1)
                : r.floor().tableAccount(1);
        // Skipped when the account has already moved on from the open status.
        if (account->status == TableStatus::open) r.requestBill(account);
        const qint64 balance = account->balanceCents();
        ASSERT_TRUE(r.billing().markUnconfirmed(account, {.method = PaymentMethod::card, .amount = balance}));
        int saves = 0;
        // Installed after the payment is parked, so the count covers the consultation alone:
        // recording the answer has to save exactly once.
        pos.persistHook = [&saves] {
            ++saves;
            return QtFuture::makeReadyFuture(true);
        };
        onNextModal([&](QWidget* modal) {
            EXPECT_EQ(title(modal), "Consultar pagamento de teste");
            EXPECT_EQ(labels(modal), QStringList({"Cartão · " + money(balance)}));
            // The form has one field per parked payment, labelled with its method and amount, and
            // the answer decides between freeing the balance and settling it.
            setField(modal, 0, c.answer);
            clickButton(modal, "Registrar resultado");
        });
        consultPayment(&window, host, account);
        EXPECT_FALSE(account->pending);
        EXPECT_EQ(saves, 1);
        EXPECT_EQ(lastMessage(), c.message);
        // Paid in full, the table's account is closed and the screen goes back to the floor.
        EXPECT_EQ(overviews, c.answer == "Aprovado" ? 1 : 0);
    }
}

TEST_F(AccountActionsTest, PreBillListsTheBillAndTheTotals) {
    const RestaurantAccountPtr account = visit(1);
    onNextModal([&](QWidget* modal) {
        EXPECT_EQ(title(modal), "Pré-conta · " + account->label());
        QStringList lines;
        for (QLabel* label : modal->findChild<QWidget*>("document-lines")->findChildren<QLabel*>())
            lines << label->text();
        // The expected lines are built from the account's own figures, so the document has to
        // agree with the account whatever the menu prices are.
        EXPECT_TRUE(lines.contains("Total · " + money(account->tabCents())));
        EXPECT_TRUE(lines.contains("Saldo · " + money(account->balanceCents())));
        // The document is modal too, and choose() returns only after it is closed.
        clickButton(modal, "Fechar");
    });
    choose(account, "Pré-conta");
}

}  // namespace
