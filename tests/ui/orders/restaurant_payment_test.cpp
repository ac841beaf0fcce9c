/*
 * Tests the payment dialog on its own, without any order or controller. Each test passes a balance
 * in cents, options and a list of steps to runPayment, which opens the dialog and gives back what
 * it answered. The steps check what is shown while the dialog is open, and the checks after the
 * call look at the returned payment. A step that opens the item chooser or a form is followed by a
 * step for that dialog, and by another for the one beneath once it is active again.
 */
#include "modal_script.h"

#include "ui/common/money_field.h"
#include "ui/common/pos_field.h"
#include "ui/common/summary_row.h"
#include "ui/common/restaurant_payment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>

namespace {

// Runs the dialog with the steps driving it (and any dialog it opens) and answers its result.
std::optional<RestaurantPayment> runPayment(qint64 balance, const RestaurantPaymentOptions& options,
                                            QList<ModalStep> steps) {
    QWidget window;
    window.resize(1000, 760);
    window.show();
    // Stays empty if the dialog never answers, so the tests assert it before reading its fields.
    std::optional<RestaurantPayment> result;
    runModalScript(
        [&] {
            // The call blocks until the dialog closes. Starting it from a timer lets start()
            // return, and the wait in runModalScript can then end only after result has been set.
            QTimer::singleShot(0,
                               [&] { result = showRestaurantPayment(&window, balance, "Mesa 4", options); });
        },
        std::move(steps));
    return result;
}

// Reads the amount as the user sees it, so 3250 cents are compared as "32,50".
QString amountText(QWidget* dialog) {
    return child<MoneyField>(dialog, "service-amount")->text();
}

// Triggers the action directly, so no popup menu has to be opened and closed. The entry counts
// from 0 and must exist in the menu.
void chooseMenuEntry(QWidget* dialog, const QString& button, int entry) {
    auto* menuButton = child<QPushButton>(dialog, button);
    ASSERT_TRUE(menuButton && menuButton->menu());
    menuButton->menu()->actions().at(entry)->trigger();
}

// Walks through the limits of the amount, then a refusal, and confirms in the same dialog.
TEST(RestaurantPayment, StartsOnPixWithTheWholeBalanceAndChecksTheAmount) {
    const auto result =
        runPayment(3250, {}, {[](QWidget* dialog) {
                       EXPECT_EQ(dialog->windowTitle(), "Receber · Mesa 4");
                       EXPECT_EQ(amountText(dialog), "32,50");
                       EXPECT_TRUE(child<QPushButton>(dialog, "service-pay-pix")->isChecked());
                       auto* confirm = child<QPushButton>(dialog, "confirm-service-payment");
                       EXPECT_EQ(confirm->text(), "Simular aprovação");
                       EXPECT_FALSE(shownChild(dialog, "service-pay-voucher"));
                       EXPECT_FALSE(shownChild(dialog, "service-unknown"));  // not allowed by this caller

                       // One cent more than the balance, the smallest amount that is too high.
                       retype(child(dialog, "service-amount"), "32,51");
                       EXPECT_TRUE(shownChild(dialog, "service-over-balance"));
                       EXPECT_FALSE(confirm->isEnabled());
                       // Zero is not over the balance, so that notice goes, but there is still
                       // nothing to confirm.
                       retype(child(dialog, "service-amount"), "0");
                       EXPECT_FALSE(shownChild(dialog, "service-over-balance"));
                       EXPECT_FALSE(confirm->isEnabled());
                       clickButton(dialog, "Saldo total");
                       EXPECT_EQ(amountText(dialog), "32,50");

                       // A refusal keeps the dialog open and only changes the text of the confirm
                       // button, so the payment can be tried again.
                       clickButton(dialog, "Simular recusa");
                       EXPECT_TRUE(shownChild(dialog, "service-refused"));
                       EXPECT_EQ(confirm->text(), "Simular aprovação novamente");
                       saveShot(dialog, "service-payment-refused");
                       confirm->click();
                       confirm->click();  // the second press is ignored while closing
                   }});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->amount, 3250);
    EXPECT_EQ(result->method, PaymentMethod::pix);
    EXPECT_EQ(result->installments, 1);
    // The optional parts stay unset when Pix pays a plain amount.
    EXPECT_FALSE(result->tendered || result->items || result->person || result->unknown);
}

// Pays part of a balance of 50,00 in cash. The amount and the money handed over are separate
// fields and both must be valid before confirming.
TEST(RestaurantPayment, CashTakesTheTenderedAmountAndShowsTheChange) {
    const auto result =
        runPayment(5000, {}, {[](QWidget* dialog) {
                       child<QPushButton>(dialog, "service-pay-cash")->click();
                       EXPECT_FALSE(shownChild(dialog, "service-refuse"));
                       auto* confirm = child<QPushButton>(dialog, "confirm-service-payment");
                       EXPECT_EQ(confirm->text(), "Registrar pagamento");
                       retype(child(dialog, "service-amount"), "32,50");
                       EXPECT_FALSE(confirm->isEnabled());  // nothing tendered yet
                       // Fills in the tendered field with the amount due, which is enough to
                       // enable the button.
                       clickButton(dialog, "Valor exato");
                       EXPECT_TRUE(confirm->isEnabled());
                       retype(child(dialog, "service-tendered"), "50,00");
                       // 5000 - 3250 = 1750 cents of change.
                       EXPECT_EQ(child<SummaryRow>(dialog, "service-change")->amount()->cents(), 1750);
                       // Enter in an amount goes on towards the confirmation and presses nothing.
                       QTest::keyClick(child<MoneyField>(dialog, "service-amount")->lineEdit(), Qt::Key_Return);
                       EXPECT_EQ(dialog->focusWidget(), child<MoneyField>(dialog, "service-tendered")->lineEdit());
                       QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
                       // Two presses of Enter have moved the focus from the amount to the tendered
                       // field and on to the button, and the payment is still not sent.
                       EXPECT_EQ(dialog->focusWidget(), confirm);
                       EXPECT_TRUE(dialog->isVisible());
                       saveShot(dialog, "service-payment-cash");
                       confirm->click();
                   }});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->amount, 3250);
    EXPECT_EQ(result->tendered, 5000);
    EXPECT_EQ(result->method, PaymentMethod::cash);
}

// Both rounds choose 6 installments on the card. Ending on the card keeps them, while ending on
// Pix must go back to 1.
TEST(RestaurantPayment, InstallmentsOnlyForCard) {
    for (const char* last : {"card", "pix"}) {
        const auto result =
            runPayment(9000, {}, {[last](QWidget* dialog) {
                           EXPECT_FALSE(shownChild(dialog, "service-installments"));
                           child<QPushButton>(dialog, "service-pay-card")->click();
                           auto* box = child(dialog, "service-installments")->findChild<QComboBox*>();
                           EXPECT_EQ(box->count(), 12);
                           EXPECT_EQ(box->itemText(5), "6×");
                           // As the waiter does: Down on the closed box, one count at a time.
                           box->setFocus();
                           // The box starts at index 0 for one payment, so five presses reach
                           // index 5, the entry for 6.
                           for (int i = 0; i < 5; ++i) QTest::keyClick(box, Qt::Key_Down);
                           EXPECT_EQ(box->currentIndex(), 5);
                           child<QPushButton>(dialog, QStringLiteral("service-pay-") + last)->click();
                           clickButton(dialog, "Simular aprovação");
                       }});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->installments, QString(last) == "card" ? 6 : 1) << last;
    }
}

// A split rounds up to whole cents, so the shares together always cover the balance.
TEST(RestaurantPayment, SplitRoundsUpAndIsOnlyOfferedWithoutUnknownOutcomes) {
    struct Case {
        qint64 balance;
        int entry;  // 0: by 2, 1: by 3, 2: by 4
        QString amount;
    };
    // Entry n divides by n + 2. 1000 by 3 is 333.33 and gives 334, 1001 by 2 is 500.5 and gives
    // 501, and a single cent stays 1 even when divided by 4.
    for (const Case& c : QList<Case>{{1000, 1, "3,34"}, {1, 0, "0,01"}, {1, 2, "0,01"}, {1001, 0, "5,01"}}) {
        runPayment(c.balance, {}, {[&](QWidget* dialog) {
                       chooseMenuEntry(dialog, "service-split", c.entry);
                       EXPECT_EQ(amountText(dialog), c.amount) << c.balance;
                       // Leaves without paying, so the result of these calls is not used.
                       clickButton(dialog, "Voltar");
                   }});
    }
    // With unknown outcomes allowed, the split goes away and a button for a failed communication
    // appears; pressing it closes the dialog with the unknown mark set.
    const auto unknown = runPayment(1000, {.allowUnknown = true}, {[](QWidget* dialog) {
                                        EXPECT_FALSE(shownChild(dialog, "service-split"));
                                        clickButton(dialog, "Simular falha de comunicação");
                                    }});
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->unknown);
}

// Choosing a person fills in that person's share. In the menu people count from 1 while the
// entries count from 0.
TEST(RestaurantPayment, PersonSharesAndTypingClearsTheChoice) {
    const auto result = runPayment(
        3000, {.shares = {1500, 0, 1500}}, {[](QWidget* dialog) {
            const QList<QAction*> entries = child<QPushButton>(dialog, "service-person")->menu()->actions();
            // A failed assertion leaves only this step; the dialog then stays open until the
            // script's timeout rejects it.
            ASSERT_EQ(entries.size(), 3);
            // The second share is 0, so that person is shown as paid and cannot be chosen.
            EXPECT_EQ(entries[1]->text(), "Pessoa 2 · Paga");
            EXPECT_FALSE(entries[1]->isEnabled());
            EXPECT_EQ(entries[2]->text(), "Pessoa 3 · R$ 15,00");
            entries[2]->trigger();
            EXPECT_EQ(child<QLabel>(dialog, "service-person-text")->text(), "Pessoa 3");
            EXPECT_EQ(amountText(dialog), "15,00");
            clickButton(dialog, "Simular aprovação");
        }});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->person, 3);
    EXPECT_EQ(result->amount, 1500);

    const auto typed = runPayment(3000, {.shares = {1500, 1500}}, {[](QWidget* dialog) {
                                      chooseMenuEntry(dialog, "service-person", 0);
                                      // The typed amount equals the chosen share, which shows that
                                      // typing itself drops the person and not a difference in
                                      // value.
                                      retype(child(dialog, "service-amount"), "15,00");
                                      EXPECT_FALSE(shownChild(dialog, "service-person-text"));
                                      clickButton(dialog, "Simular aprovação");
                                  }});
    ASSERT_TRUE(typed);
    EXPECT_FALSE(typed->person);
}

// Seven steps go from the payment to the chooser, to a form and back, twice, to pay part of two
// lines and end with one amount.
TEST(RestaurantPayment, ItemChooserAllocatesLinesWholeOrInPart) {
    // Here amount is what is still open and total the full price, so the water with 0 of 500 is
    // settled. The open amounts add up to the balance of 1800.
    const QList<RestaurantPaymentItem> items{
        {.id = 11, .label = "Suco", .quantity = 1, .amount = 800, .total = 800, .seat = 1},
        {.id = 12, .label = "Pizza", .quantity = 3, .amount = 1000, .total = 1000, .seat = 2},
        {.id = 13, .label = "Água", .quantity = 1, .amount = 0, .total = 500, .seat = 3},
    };
    const auto result = runPayment(
        1800, {.shares = {900, 900}, .items = items},
        {
            [](QWidget* dialog) {
                // A person is chosen first only so that the last step can show that picking lines
                // takes the choice away.
                chooseMenuEntry(dialog, "service-person", 0);
                clickButton(dialog, "Escolher itens");
            },
            [](QWidget* chooser) {
                EXPECT_EQ(chooser->windowTitle(), "Itens da conta");
                // Seat 3 has only a settled line, so it gets no button.
                EXPECT_FALSE(buttonWithText(chooser, "Itens da pessoa 3"));
                auto* settled = child<QCheckBox>(chooser, "service-item-13");
                EXPECT_TRUE(settled->isChecked());
                EXPECT_FALSE(settled->isEnabled());
                clickButton(chooser, "Itens da pessoa 2");
                // Person 2 has just the pizza, with its whole 1000 still open.
                EXPECT_EQ(child<SummaryRow>(chooser, "service-items-subtotal")->amount()->cents(), 1000);
                saveShot(chooser, "service-items");
                clickButton(chooser, "Escolher unidades");
            },
            [](QWidget* form) {
                EXPECT_EQ(form->windowTitle(), "Pizza");
                // One unit more than the line holds. The form stays open with the error, so the
                // same step can correct it.
                setField(form, 0, "4");
                clickButton(form, "Usar quantidade");
                EXPECT_EQ(form->findChild<PosField*>("operation-field-0")->errorText(),
                          "Informe de 1 a 3 unidades.");
                setField(form, 0, "2");
                clickButton(form, "Usar quantidade");
            },
            [](QWidget* chooser) {
                // Two of three units are 1000 × 2 / 3 = 666.67, rounded to 667.
                EXPECT_EQ(child<SummaryRow>(chooser, "service-items-subtotal")->amount()->cents(), 667);
                child<QCheckBox>(chooser, "service-item-11")->click();
                clickButton(chooser, "Valor deste item · R$ 8,00");
            },
            [](QWidget* form) {
                // One cent above what is open on the juice; the 5,00 entered next is accepted as a
                // part of it.
                setField(form, 0, "8,01");
                clickButton(form, "Usar valor");
                EXPECT_EQ(form->findChild<PosField*>("operation-field-0")->errorText(),
                          "Informe um valor dentro do saldo do item.");
                setField(form, 0, "5,00");
                clickButton(form, "Usar valor");
            },
            [](QWidget* chooser) { clickButton(chooser, "Usar subtotal"); },
            [](QWidget* dialog) {
                // 667 for the pizza and 500 for the juice make 1167.
                EXPECT_EQ(amountText(dialog), "11,67");
                EXPECT_FALSE(shownChild(dialog, "service-person-text"));  // lines replace the person
                clickButton(dialog, "Simular aprovação");
            },
        });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->amount, 1167);
    EXPECT_FALSE(result->person);
    ASSERT_TRUE(result->items);
    // The keys come in the order the lines were picked, not by id: the pizza was chosen before the
    // juice.
    EXPECT_EQ(result->items->keys(), (std::vector<qint64>{12, 11}));
    EXPECT_EQ(result->items->value(12), 667);
    EXPECT_EQ(result->items->value(11), 500);
}

}  // namespace
