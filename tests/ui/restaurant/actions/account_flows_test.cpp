/*
 * Opens the actions menu of an account, answers the dialogs that follow and checks both the
 * account and the message left on screen. Each handler for a dialog is armed before the click that
 * opens it, so a chain of dialogs reads as nested lambdas, the inner one armed by the outer.
 * Table-driven tests run their rows in order, and where rows share an account, each starts from
 * what the former left behind. The till belongs to the fixture, so one opened by a helper stays
 * open for the steps after it.
 */
#include "actions_fixture.h"
#include "ui/restaurant/restaurant_account_actions.h"
#include "ui/common/money_field.h"

namespace {

// Google Test builds a new fixture for each test, so tabs, contacts and points start over, while
// the rows inside one test share them. The helpers that use ASSERT return void, as it requires,
// and a failure there leaves only the helper, not the test that called it.
class AccountFlowsTest : public AccountActionsTest {
  protected:
    AccountFlowsTest() { r.configuration().setRestaurantOptions(false, false, false, true); }

    RestaurantAccountPtr pickup(const QString& customer = QStringLiteral("Bia")) {
        RestaurantAccountPtr account = r.createOutbound(SaleMode::pickup, customer, "", "");
        // One unit of the first dish costs 14,90, so the 5,00 that some tests receive leaves a
        // balance and the order stays open.
        r.adjust(account, seedMenu().at(0), 1);
        r.send(account);
        r.requestBill(account);  // ready to take a payment
        return account;
    }

    // A tab whose only item is a plate of grams at centavos per kilogram.
    RestaurantAccountPtr plate(qint64 number, qint64 grams, qint64 pricePerKg) {
        RestaurantAccountPtr tab = r.reception().openNumberedTab(number, "Caio");
        // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. The
        // check on tab comes first and keeps a refused number from reaching buffet().
        EXPECT_TRUE(tab && r.reception().buffet(tab, grams, 0, pricePerKg));
        return tab;
    }

    // Carla's earlier visit at table 3: units of the first dish, paid, one point per real.
    void carlaPaid(qint64 units) {
        const RestaurantAccountPtr earlier = visit(3, units);
        // Linked first, since the payment closes the visit. Points drop the centavos: 18 units at
        // 14,90 make 268,20 and give 268 points.
        ASSERT_TRUE(r.billing().linkContact(earlier, "Carla"));
        payInFull(earlier);
    }

    // Receives the whole balance by Pix, which closes the visit.
    void payInFull(const RestaurantAccountPtr& account) {
        // carlaPaid() may run with no till open, while a later payment finds the one it opened, so
        // a till is opened only when there is none.
        if (!pos.session()) {
            ASSERT_TRUE(pos.openCash(0));
        }
        r.requestBill(account);
        ASSERT_TRUE(r.receive(account, PaymentMethod::pix, account->balanceCents(), 1));
        ASSERT_TRUE(account->closed);
    }
};

TEST_F(AccountFlowsTest, ServerChangeNamesTheChosenProfile) {
    ASSERT_TRUE(r.configuration().saveStaff("Lia", RestaurantRole::manager, "", "", std::nullopt));
    ASSERT_TRUE(r.configuration().saveStaff("Rui", RestaurantRole::waiter, "", "", std::nullopt));
    ASSERT_TRUE(r.configuration().saveStaff("Téo", RestaurantRole::waiter, "", "", std::nullopt));
    const RestaurantAccountPtr account = visit(1);
    const RestaurantAccountPtr unseated = r.floor().tableAccount(2);

    // The first three rows follow one account: Lia hands over to Rui, Rui to Téo, and the third
    // picks Lia but leaves with Voltar, so Téo stays. The initial name of a row must therefore
    // match the result of the row above.
    struct Case {
        RestaurantAccountPtr account;
        QString initial, choice;
        bool back;  // leaves the form with Voltar
        QString after;
    };
    // A table nobody sat at has no visit to hand over: refused without a word.
    for (const Case& c : {Case{account, "Lia", "Rui", false, "Rui"},
                          Case{account, "Rui", "Téo", false, "Téo"}, Case{account, "Téo", "Lia", true, "Téo"},
                          Case{unseated, "Lia", "Rui", false, unseated->operator_}}) {
        clearMessages();
        onNextModal([&](QWidget* modal) {
            EXPECT_EQ(title(modal), "Trocar responsável");
            EXPECT_EQ(labels(modal), QStringList{"Responsável"});
            EXPECT_EQ(options(modal, 0), QStringList({"Lia", "Rui", "Téo"}));
            EXPECT_EQ(combo(modal, 0)->currentText(), c.initial);
            EXPECT_EQ(confirmLabel(modal), "Salvar");
            setField(modal, 0, c.choice);
            clickButton(modal, c.back ? "Voltar" : "Salvar");
        });
        choose(c.account, "Trocar responsável");
        // For the unseated table the expected name was read before the loop, so this shows that
        // confirming the form changed nothing.
        EXPECT_EQ(c.account->operator_, c.after) << c.choice.toStdString();
        EXPECT_EQ(lastMessage(), "");
    }

    // Only a manager on duty, or nobody, hands accounts over.
    r.configuration().selectStaff(staffId("Rui"));
    // offered() lists enabled entries only, so this holds whether the entry is absent or merely
    // disabled for a waiter.
    EXPECT_FALSE(offered(account).contains("Trocar responsável"));
}

TEST_F(AccountFlowsTest, CustomerLinkShowsThePointsAndRedeemsWholeHundredsOnly) {
    // Two contacts share the name Carla, yet the form lists it once. Moinho Sul, added with true
    // as its last argument, is not listed at all.
    management.addContact("Carla", "", false);
    management.addContact("Moinho Sul", "", true);
    management.addContact("Davi", "", false);
    management.addContact("Carla", "outra ficha", false);
    carlaPaid(18);  // 268,20
    ASSERT_EQ(r.billing().loyaltyPoints("Carla"), 268);

    const RestaurantAccountPtr account = visit(1);            // 29,80
    const RestaurantAccountPtr exact = plate(20, 1000, 100);  // 1,00: too little to redeem on
    const RestaurantAccountPtr above = plate(21, 1010, 100);  // 1,01

    const QString refused = "Use múltiplos de 100 dentro do saldo de pontos e do total da conta.";
    struct Case {
        RestaurantAccountPtr account;
        QString initial, choice;
        std::optional<QString> points;  // typed in the redemption form; none: no form expected
        QString contact;
        qint64 discount;
        QString message;
    };
    // The order of the rows matters. Carla starts with 268 points; the redemption on above leaves
    // 168, so on account 300 is refused and 100 accepted, which leaves 68. A refused redemption
    // still links her, which is why the rows after it start with Carla selected.
    const QList<Case> cases{
        {account, "Venda avulsa", "Davi", std::nullopt, "Davi", 0, "Davi · 0 pontos"},
        {account, "Davi", "Venda avulsa", std::nullopt, "", 0, ""},
        {exact, "Venda avulsa", "Carla", std::nullopt, "Carla", 0, "Carla · 268 pontos"},
        {above, "Venda avulsa", "Carla", "100", "Carla", 100, ""},  // 100 of the points now held
        {account, "Venda avulsa", "Carla", "150", "Carla", 0, refused},
        {account, "Carla", "Carla", "300", "Carla", 0, refused},  // above the 168 points left
        {account, "Carla", "Carla", "cem", "Carla", 0, refused},
        {account, "Carla", "Carla", "100", "Carla", 100, ""},
        // Points already redeemed keep the customer: the link is refused silently.
        {account, "Carla", "Davi", std::nullopt, "Carla", 100, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice.toStdString() + " " + c.points.value_or("-").toStdString());
        clearMessages();
        // Set only by the inner handler, so a redemption form that never opens is told apart from
        // one that was answered.
        bool redemption = false;
        onNextModal([&](QWidget* modal) {
            EXPECT_EQ(title(modal), "Cliente e fidelidade");
            EXPECT_EQ(labels(modal), QStringList{"Cliente"});
            EXPECT_EQ(options(modal, 0), QStringList({"Venda avulsa", "Carla", "Davi"}));
            EXPECT_EQ(combo(modal, 0)->currentText(), c.initial);
            setField(modal, 0, c.choice);
            // Armed only for rows that expect the second form, and before the click on Vincular
            // cliente, because that click leads to it.
            if (c.points) {
                onNextModal([&](QWidget* form) {
                    redemption = true;
                    EXPECT_EQ(title(form),
                              QStringLiteral("Carla · %1 pontos").arg(r.billing().loyaltyPoints("Carla")));
                    EXPECT_EQ(labels(form), QStringList{"Pontos a usar (100 pontos = R$ 1,00)"});
                    EXPECT_EQ(field(form, 0)->lineEdit()->text(), "100");
                    // The field comes filled with 100, so it has to be emptied to show that a
                    // blank is stopped in the form, which stays open for the value typed next.
                    setField(form, 0, "");
                    confirmForm(form);
                    EXPECT_EQ(field(form, 0)->errorText(), "Preencha este campo.");
                    saveShot(form, "actions-redeem-form");
                    setField(form, 0, *c.points);
                    clickButton(form, "Aplicar desconto");
                });
            }
            clickButton(modal, "Vincular cliente");
        });
        choose(c.account, "Cliente e fidelidade");
        EXPECT_EQ(redemption, c.points.has_value());
        EXPECT_EQ(c.account->contact, c.contact);
        EXPECT_EQ(c.account->discount, c.discount);
        // One point is worth one centavo, as 100 points make R$ 1,00, so the same number serves
        // for the points redeemed and the discount in centavos.
        EXPECT_EQ(c.account->redeemed, c.discount);
        EXPECT_EQ(lastMessage(), c.message);
    }
}

TEST_F(AccountFlowsTest, ReplacingATabTakesOnlyAFreeNumber) {
    const RestaurantAccountPtr tab = r.reception().openNumberedTab(12, "Ana");
    ASSERT_TRUE(r.reception().openNumberedTab(13, "Bia"));
    const QString refused = "Escolha um número livre de 1 a 9999.";
    struct Case {
        QString typed;
        qint64 number;
        QString message;
    };
    // 0 and 10000 lie just outside the range of 1 to 9999, 13 belongs to Bia, and 12 is the tab's
    // own number, which does not count as free. The row with 40 comes last because it changes the
    // number that the others expect to find.
    for (const Case& c : {Case{"doze", 12, refused}, Case{"0", 12, refused}, Case{"10000", 12, refused},
                          Case{"13", 12, refused}, Case{"12", 12, refused}, Case{"40", 40, ""}}) {
        clearMessages();
        onNextModal([&](QWidget* modal) {
            EXPECT_EQ(title(modal), "Substituir cartão da comanda");
            EXPECT_EQ(labels(modal), QStringList{"Novo número"});
            EXPECT_EQ(field(modal, 0)->lineEdit()->text(), "");
            // A blank is caught inside the form with an error on the field, whereas the values of
            // the refused rows get past it and are answered with a message.
            confirmForm(modal);
            EXPECT_EQ(field(modal, 0)->errorText(), "Preencha este campo.");
            setField(modal, 0, c.typed);
            clickButton(modal, "Bloquear anterior e substituir");
        });
        choose(tab, "Substituir comanda");
        EXPECT_EQ(tab->tabNumber, c.number) << c.typed.toStdString();
        EXPECT_EQ(lastMessage(), c.message) << c.typed.toStdString();
    }
    EXPECT_EQ(tab->label(), "Comanda #40");
    // The five refused attempts blocked nothing; the list holds just the number that the tab gave
    // up.
    EXPECT_EQ(r.reception().blockedTabs(), QList<qint64>{12});
}

TEST_F(AccountFlowsTest, LinkingATabOffersTheTablesInService) {
    const RestaurantAccountPtr first = visit(1);
    visit(2);
    const RestaurantAccountPtr tab = r.reception().openNumberedTab(5, "Ana");
    struct Case {
        QString initial, choice;
        bool billedMeanwhile;  // the table asks for the bill while the form is open
        std::optional<qint64> linked;
        QString message;
    };
    // The row that bills table 1 comes last, because the table stays billed for the rest of the
    // test and the rows before it need it in service.
    for (const Case& c :
         {Case{"Sem mesa", "Mesa 02 · nº 2", false, 2, ""},
          Case{"Mesa 02 · nº 2", "Sem mesa", false, std::nullopt, ""},
          Case{"Sem mesa", "Mesa 01 · nº 1", true, std::nullopt, "A mesa deixou de estar em atendimento."}}) {
        clearMessages();
        onNextModal([&](QWidget* modal) {
            EXPECT_EQ(title(modal), "Mesa da comanda");
            EXPECT_EQ(labels(modal), QStringList{"Mesa"});
            // Table 3 is free, so it is not offered.
            EXPECT_EQ(options(modal, 0), QStringList({"Sem mesa", "Mesa 01 · nº 1", "Mesa 02 · nº 2"}));
            EXPECT_EQ(combo(modal, 0)->currentText(), c.initial);
            setField(modal, 0, c.choice);
            // The list was built while table 1 was in service, so the choice can still be picked.
            // The table is looked at again on saving, which gives the message and leaves the tab
            // unlinked.
            if (c.billedMeanwhile) r.requestBill(first);
            clickButton(modal, "Salvar");
        });
        choose(tab, "Vincular ou desvincular mesa");
        // Sem mesa is held as an empty optional, not as a table numbered 0.
        EXPECT_EQ(tab->linkedTable, c.linked) << c.choice.toStdString();
        EXPECT_EQ(lastMessage(), c.message);
    }
}

TEST_F(AccountFlowsTest, CancellingAnOrderReversesWhatWasPaidOnAnOpenTill) {
    const QString drawer = "Confira o saldo do caixa ou faça a devolução no Histórico.";
    struct Case {
        std::optional<PaymentMethod> paid;  // 5,00 received before cancelling
        bool tillClosed;
        bool confirm;                    // answer to the reversal
        std::optional<QString> opening;  // typed in the cash opening; none: Voltar
        bool cancelled;
        QString message;
    };
    // A payment brings up the reversal, and a closed till brings up a cash opening after it is
    // accepted. Voltar at either step leaves the order open without a message. The last two rows
    // differ only in the opening amount: 0,00 cannot cover the 5,00 to give back, 10,00 can.
    const QList<Case> cases{
        {std::nullopt, false, false, std::nullopt, true, ""},
        {PaymentMethod::pix, false, false, std::nullopt, false, ""},
        {PaymentMethod::pix, false, true, std::nullopt, true, ""},
        {PaymentMethod::pix, true, true, std::nullopt, false, ""},
        {PaymentMethod::pix, true, true, QStringLiteral("0,00"), true, ""},
        // The drawer cannot give back cash it does not hold.
        {PaymentMethod::cash, true, true, QStringLiteral("0,00"), false, drawer},
        {PaymentMethod::cash, true, true, QStringLiteral("10,00"), true, ""},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        // A row may end with the till closed, as when the opening is left with Voltar, so the next
        // one needs a new opening before it can receive.
        if (!pos.session()) {
            ASSERT_TRUE(pos.openCash(0));
        }
        const RestaurantAccountPtr account = pickup();
        if (c.paid) {
            ASSERT_TRUE(r.receive(account, *c.paid, 500, 1, std::nullopt, std::nullopt, 500));
        }
        if (c.tillClosed) {
            // Closes with the very amount the till expects. The payment was taken before this, so
            // its reversal needs a session other than the one that received it.
            ASSERT_TRUE(pos.closeCash(pos.totals()->expectedCashCents(), true, "troca"));
        }
        clearMessages();
        // Cleared for each row and set only inside the handlers, so the checks below tell a dialog
        // that opened from one that was skipped.
        bool reversal = false, opening = false;
        onNextModal([&](QWidget* modal) {
            EXPECT_EQ(title(modal), "Cancelar " + account->label());
            EXPECT_EQ(labels(modal), QStringList{"Motivo"});
            confirmForm(modal);
            EXPECT_EQ(field(modal, 0)->errorText(), "Preencha este campo.");
            // The spaces around the reason are typed on purpose: the account is expected to keep
            // it trimmed, as "cliente desistiu".
            setField(modal, 0, "  cliente desistiu ");
            if (c.paid) {
                onNextModal([&](QWidget* confirmation) {
                    reversal = true;
                    EXPECT_EQ(title(confirmation), "Estornar o recebimento parcial?");
                    EXPECT_EQ(confirmMessage(confirmation), money(500) + " será estornado no turno aberto.");
                    // Armed before the confirmation is clicked, and only when that click should
                    // lead to a cash opening: the reversal accepted with no till open.
                    if (c.confirm && c.tillClosed) {
                        onNextModal([&](QWidget* cash) {
                            opening = true;
                            EXPECT_EQ(cash->objectName(), "cash-opening");
                            if (!c.opening) return clickButton(cash, "Voltar");
                            cash->findChild<MoneyField*>("opening-cash")->setText(*c.opening);
                            clickButton(cash, "Confirmar abertura");
                        });
                    }
                    clickButton(confirmation, c.confirm ? "Estornar e cancelar" : "Voltar");
                });
            }
            clickButton(modal, "Cancelar pedido");
        });
        choose(account, "Cancelar pedido");
        EXPECT_EQ(reversal, c.paid.has_value());
        EXPECT_EQ(opening, c.paid && c.confirm && c.tillClosed);
        EXPECT_EQ(account->closed, c.cancelled);
        EXPECT_EQ(account->cancel.value_or(""), c.cancelled ? "cliente desistiu" : "");
        // A sale is expected only where a payment was reversed; an order cancelled without one has
        // none, and neither has an order that stayed open.
        EXPECT_EQ(account->sale.has_value(), c.cancelled && c.paid.has_value());
        EXPECT_EQ(lastMessage(), c.message);
    }
}

TEST_F(AccountFlowsTest, CancellingAnOrderWithAPaymentParkedMeanwhileAsksToConsultIt) {
    ASSERT_TRUE(pos.openCash(0));
    const RestaurantAccountPtr account = pickup();
    onNextModal([&](QWidget* modal) {
        setField(modal, 0, "cliente desistiu");
        // Parked when the reason form is already open, so the flow has to look at the payments
        // again after the reason is confirmed. The order then stays open, and the message says
        // what to do first.
        ASSERT_TRUE(r.billing().markUnconfirmed(account, {.method = PaymentMethod::card, .amount = 500}));
        clickButton(modal, "Cancelar pedido");
    });
    choose(account, "Cancelar pedido");
    EXPECT_FALSE(account->closed);
    EXPECT_EQ(lastMessage(), "Consulte o pagamento antes de cancelar.");
}

TEST_F(AccountFlowsTest, CounterTicketNamesTheOrderAndTheChannel) {
    FakePlatformDialogs dialogs;
    struct Case {
        SaleMode origin;
        QString customer, printer;
        bool cancelled;
        QStringList lines;
    };
    // With no printer set, the ticket shows just the customer and the channel; a printer adds a
    // third line. The delivery order is cancelled before printing and still gets its ticket.
    const QList<Case> cases{
        {SaleMode::pickup, "Bia", "", false, {"Bia", "Retirada"}},
        {SaleMode::counter, "Davi", "Térmica do balcão", false, {"Davi", "Balcão", "Térmica do balcão"}},
        {SaleMode::delivery, "Eva", "Térmica do balcão", true, {"Eva", "Entrega", "Térmica do balcão"}},
    };
    for (const Case& c : cases) {
        r.configuration().setPrinterFor("Recibo", c.printer);
        const RestaurantAccountPtr account = r.createOutbound(
            c.origin, c.customer, c.origin == SaleMode::delivery ? "Rua das Flores, 10" : "", "");
        ASSERT_TRUE(account);
        r.adjust(account, seedMenu().at(1), 1);
        r.send(account);
        if (c.cancelled) {
            ASSERT_TRUE(r.reception().cancelOutbound(account, "desistência"));
        }
        // The PDF and the print job share this stem, so visit 7 would give senha-7.pdf for the
        // file and senha-7 for the job.
        const QString stem = QStringLiteral("senha-%1").arg(account->visit);
        onNextModal([&](QWidget* modal) {
            EXPECT_EQ(title(modal), account->label());
            EXPECT_EQ(documentLines(modal), c.lines);
            EXPECT_TRUE(modal->findChild<QPushButton*>("document-width-58"));  // roll, not a page
            if (c.origin == SaleMode::counter) saveShot(modal, "actions-counter-ticket");
            clickButton(modal, "Baixar PDF");
            // The name may be recorded some time after the click, so the test keeps the event loop
            // running for up to two seconds before comparing it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs.lastSuggestedName.isEmpty(); }, 2000));
            EXPECT_EQ(dialogs.lastSuggestedName, stem + ".pdf");
            // A click on a disabled button does nothing, and the job name would then stay that of
            // the row before, so the button has to be enabled first.
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return buttonWithText(modal, "Imprimir")->isEnabled(); }, 2000));
            clickButton(modal, "Imprimir");
            EXPECT_EQ(dialogs.lastJobName, stem);
            // dialogs outlives the row, so the name is emptied here; otherwise the wait in the
            // next row would end at once on the old one.
            dialogs.lastSuggestedName.clear();
            clickButton(modal, "Fechar");
        });
        choose(account, "Imprimir senha");
    }
}

TEST_F(AccountFlowsTest, MovingListsEachLineInItsUnitAndConfirmsMovingEverything) {
    const RestaurantAccountPtr tab = plate(30, 500, 7990);
    // The lines add up to 1.319,15: 0,5 kg at 79,90 is 39,95, 1234,5 kg at 1,00 is 1.234,50, and
    // three units at 14,90 are 44,70.
    ASSERT_TRUE(r.reception().buffet(tab, 1234500, 0, 100));
    r.adjust(tab, seedMenu().at(0), 3);
    r.send(tab);
    // Read before the move, because the tab's own total falls to zero with it.
    const qint64 total = tab->itemTotalCents();
    const RestaurantAccountPtr destination = r.floor().tableAccount(2);
    window.resize(600, 800);
    onNextModal([&](QWidget* modal) {
        // Weights are listed in kilograms without trailing zeros or a thousands separator, so 500
        // g reads 0,5 and 1234500 g reads 1234,5, while a dish shows its count.
        EXPECT_EQ(options(modal, 1), QStringList({"1 · Buffet por peso (0,5)", "2 · Buffet por peso (1234,5)",
                                                  "3 · Misto quente (3)", "Todos os itens sem pagamento"}));
        setField(modal, 0, destination->label() + " · " + displayLabel(TableStatus::available));
        setField(modal, 1, "Todos os itens sem pagamento");
        saveShot(modal, "actions-move-form-narrow");
        onNextModal([&](QWidget* confirmation) {
            EXPECT_EQ(title(confirmation), "Unir consumo em " + destination->label() + "?");
            EXPECT_EQ(confirmMessage(confirmation),
                      "Os itens sem pagamento serão movidos com a etapa atual de preparo.");
            clickButton(confirmation, "Mover consumo");
        });
        clickButton(modal, "Revisar transferência");
    });
    choose(tab, "Mover consumo ou unir contas");
    // The host callback of the fixture stores the account it is given in selected, so this shows
    // that the flow ended on the destination.
    EXPECT_EQ(selected, destination);
    EXPECT_EQ(destination->itemTotalCents(), total);
    EXPECT_EQ(tab->itemTotalCents(), 0);
}

// Each chained flow looks at the account again after every wait and stops without a word once it
// is gone.
TEST_F(AccountFlowsTest, ChainedFlowsStopWhenTheAccountGoesAwayMeanwhile) {
    management.addContact("Carla", "", false);
    carlaPaid(11);

    // Paid in full while the redemption form is open.
    const RestaurantAccountPtr table = visit(1);
    onNextModal([&](QWidget* modal) {
        setField(modal, 0, "Carla");
        onNextModal([&](QWidget* form) {
            // The 100 typed next fits both the 163 points from 11 units and the total of 29,80, so
            // a discount that stays at 0 comes from the visit having closed, not from the amount.
            payInFull(table);
            setField(form, 0, "100");
            clickButton(form, "Aplicar desconto");
        });
        clickButton(modal, "Vincular cliente");
    });
    clearMessages();
    choose(table, "Cliente e fidelidade");
    EXPECT_EQ(table->discount, 0);
    EXPECT_EQ(lastMessage(), "");

    // Cancelled elsewhere while the reversal is being confirmed: nothing more is asked or said.
    const RestaurantAccountPtr order = pickup();
    // A partial payment makes the flow stop to confirm a reversal, and the order can then go away
    // during that wait.
    ASSERT_TRUE(r.receive(order, PaymentMethod::pix, 500, 1));
    clearMessages();
    std::optional<ModalWatch> later;  // a cash opening now would be a flow running past its account
    onNextModal([&](QWidget* modal) {
        setField(modal, 0, "cliente desistiu");
        onNextModal([&](QWidget* confirmation) {
            ASSERT_TRUE(r.reception().cancelOutbound(order, "duplicado"));
            // With the till closed, a flow that went on would have to ask for a cash opening,
            // which gives the watch something to catch.
            ASSERT_TRUE(pos.closeCash(pos.totals()->expectedCashCents(), true, "troca"));
            clickButton(confirmation, "Estornar e cancelar");
            // Started after the click, so the watch neither records nor rejects the confirmation
            // being answered.
            later.emplace();
        });
        clickButton(modal, "Cancelar pedido");
    });
    choose(order, "Cancelar pedido");
    ASSERT_TRUE(later);
    EXPECT_TRUE(later->titles.isEmpty()) << later->titles.join(", ").toStdString();
    // The watch rejects whatever dialog opens while it lives, so it ends here and the next part
    // starts its own.
    later.reset();
    // The reason given by the other cancellation stands; the one typed in this flow was not
    // written over it.
    EXPECT_EQ(order->cancel.value_or(""), "duplicado");
    EXPECT_EQ(lastMessage(), "");

    // Paid while the menu is open: the discount is no longer possible, so no form opens.
    ASSERT_TRUE(pos.openCash(0));
    const RestaurantAccountPtr second = visit(2);
    r.requestBill(second);
    onNextMenu([&](QMenu* menu) {
        // The menu was built before this payment, so it still holds the discount entry, and only a
        // fresh look at the account can stop the form.
        ASSERT_TRUE(r.receive(second, PaymentMethod::pix, 100, 1));
        // Started before the trigger this time, because the form to catch would be the very first
        // dialog.
        later.emplace();
        for (QAction* action : menu->actions())
            if (action->text() == "Desconto e gorjeta") action->trigger();
    });
    showAccountActions(anchor, host, second);
    ASSERT_TRUE(later);
    EXPECT_TRUE(later->titles.isEmpty()) << later->titles.join(", ").toStdString();
}

// The restaurant screen rebuilds its account view, the actions button included, after every
// notification; a flow started from that button carries on past the rebuild.
TEST_F(AccountFlowsTest, FlowsOutliveTheRebuiltActionsButton) {
    management.addContact("Carla", "", false);
    carlaPaid(11);
    const RestaurantAccountPtr account = visit(1);

    auto* page = new QWidget(&window);
    page->setObjectName("restaurant-page");
    page->resize(window.size());
    page->show();
    QPointer<QWidget> content;
    QPushButton* button = nullptr;
    // The old content is detached at once but deleted later, since code still on the stack may be
    // using its button. On the first run content is null and there is nothing to drop.
    const auto rebuild = [&] {
        if (content) {
            content->hide();
            content->setParent(nullptr);
            content->deleteLater();
        }
        content = new QWidget(page);
        button = new QPushButton("Ações da comanda", content);
        content->show();
    };
    rebuild();
    // The zero timer runs the rebuild from the event loop, after the notification has returned and
    // not in the middle of it. With page as its context, the call is dropped if the page is gone.
    const auto listener = r.addListener([&] { QTimer::singleShot(0, page, rebuild); });

    onNextMenu([&](QMenu* menu) {
        // The new content is allocated while the old one still exists, so their addresses must
        // differ and comparing them shows that a rebuild took place.
        QWidget* const before = content;
        r.setGuests(account, 3);  // rebuilt under the open menu
        EXPECT_TRUE(waitUntil([&] { return content != before; }));
        for (QAction* action : menu->actions())
            if (action->text() == "Cliente e fidelidade") action->trigger();
    });
    onNextModal([&](QWidget* modal) {
        setField(modal, 0, "Carla");
        onNextModal([&](QWidget* form) {
            setField(form, 0, "100");
            clickButton(form, "Aplicar desconto");
        });
        clickButton(modal, "Vincular cliente");
    });
    // The button passed here is replaced while the menu is open, so both forms have to open
    // without relying on it.
    showAccountActions(button, host, account);
    EXPECT_EQ(account->contact, "Carla");
    EXPECT_EQ(account->discount, 100);
    // The listener captures locals of this test by reference, so it has to be removed before they
    // go out of scope.
    r.removeListener(listener);
}

}  // namespace
