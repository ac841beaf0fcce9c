/*
 * Drives the payment dialog the way a cashier would, with clicks and keystrokes, and checks what
 * it shows, what the engine records and what it answers. Each test begins a sale, registers a
 * function to run on the next modal dialog, then opens the payment dialog, which returns once it
 * is closed. The answer is the sale's record when the sale was completed and null when the cashier
 * went back with money still owed. The engine, the management data and the checkout are shared
 * between test and dialog, so a test can change them behind an open dialog or reopen a checkout
 * left pending.
 */
#include "sale_fixture.h"

#include "pos/snapshot.h"
#include "ui/register/payment_dialog.h"
#include "ui/register/sale_confirmation.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>

namespace {

class PaymentTest : public ::testing::Test {
  protected:
    // Declared before products and management because members are built in this order and
    // management is constructed from both.
    PosController pos{QStringLiteral("Ana")};
    QList<Product> products = saleCatalogue();
    ManagementController management{pos, products};
    QWidget window;
    // Set by beginSale and kept for the whole test, so a second pay() reopens the same checkout
    // along with any charge left pending on it.
    CheckoutPtr checkout;

    void SetUp() override {
        window.resize(1000, 700);
        window.show();
        pos.openCash(0);
    }
    // Runs before the members are destroyed, so pending work can still reach the window and the
    // engine.
    void TearDown() override { settle(); }

    // A sale of the given amount in café units of R$ 5,00 plus cappuccinos of R$ 9,00.
    void beginSale(int coffees, int cappuccinos = 0) {
        // The indices follow the order of saleCatalogue: 1 is priced 500 cents and 2 is priced
        // 900, so beginSale(1, 1) owes 1400. Reordering that list changes the amounts the tests
        // expect.
        for (int i = 0; i < coffees; ++i) pos.addCounterProduct(products[1]);
        for (int i = 0; i < cappuccinos; ++i) pos.addCounterProduct(products[2]);
        checkout = pos.beginPayment();
        // A gtest ASSERT returns from a function that must be void, which is why the result is
        // left in checkout instead of being returned.
        ASSERT_TRUE(checkout);
    }
    SaleRecordPtr pay(const std::function<void(QWidget*)>& drive) {
        // Must come before the dialog opens: showPaymentDialog does not return until the dialog is
        // closed, so nothing after it could drive the dialog. Drivers may capture a test's locals
        // by reference because they run inside this call.
        onNextModal(drive);
        return showPaymentDialog(&window, checkout, management, pos);
    }
    static QPushButton* chip(QWidget* modal, const char* method) {
        return modal->findChild<QPushButton*>(QStringLiteral("pay-") + method);
    }
    // Names come back in the order of the list below, whatever order they were clicked in; an
    // empty list means no method is chosen.
    static QStringList checkedChips(QWidget* modal) {
        QStringList checked;
        for (const char* name : {"cash", "pix", "card", "debit", "voucher"})
            if (chip(modal, name)->isChecked()) checked << name;
        return checked;
    }
    // Answers an empty string when no visible row has the label. Tests use this to tell a row that
    // is not shown (\"\") from one showing zero (money(0)).
    static QString rowText(QWidget* modal, const QString& label) {
        for (SummaryRow* row : modal->findChildren<SummaryRow*>())
            if (row->isVisible() && row->labelWidget()->text() == label) return row->amount()->text();
        return {};
    }
    static bool shows(QWidget* modal, const QString& text) { return buttonWithText(modal, text) != nullptr; }
    // The back button is disabled while a payment is being saved, so its return to enabled marks
    // the end of the save. Needed after each accepted part before the dialog's new state is read
    // or the next button is pressed.
    static void waitIdle(QWidget* modal) {
        QTRY_VERIFY(buttonWithText(modal, "Voltar à venda")->isEnabled());
    }
};

}  // namespace

TEST_F(PaymentTest, CashShowsChangeOrWhatIsMissing) {
    beginSale(2);  // R$ 10,00
    struct Case {
        QString tendered;
        QString change, missing;
        bool enabled, exactOffered;
    };
    // Against a total of 1000 cents: 20 gives 1000 change, 5,00 leaves 500 missing, and 10 shows a
    // change of zero and withdraws the exact amount since it is already entered. An empty field
    // shows neither row and cannot be confirmed.
    const Case cases[] = {
        {"20", money(1000), "", true, true},
        {"5,00", "", money(500), false, true},
        {"10", money(0), "", true, false},
        {"", "", "", false, true},
    };
    const SaleRecordPtr record = pay([&](QWidget* modal) {
        EXPECT_EQ(modal->findChild<QLabel*>("payment-balance")->text(), money(1000));
        EXPECT_TRUE(checkedChips(modal).isEmpty());
        EXPECT_FALSE(shows(modal, "Confirmar recebimento"));
        clickButton(modal, "Dinheiro");
        EXPECT_EQ(checkedChips(modal), QStringList{"cash"});
        // The cases share one dialog, each replacing the last text. The empty case must stay last:
        // it leaves the exact amount on offer for the click after the loop.
        for (const Case& c : cases) {
            modal->findChild<QLineEdit*>("cash-tendered")->setText(c.tendered);
            EXPECT_EQ(rowText(modal, "Troco"), c.change) << c.tendered.toStdString();
            EXPECT_EQ(rowText(modal, "Falta receber"), c.missing) << c.tendered.toStdString();
            EXPECT_EQ(buttonWithText(modal, "Confirmar recebimento")->isEnabled(), c.enabled);
            EXPECT_EQ(shows(modal, "Valor exato"), c.exactOffered) << c.tendered.toStdString();
        }
        clickButton(modal, "Valor exato");
        EXPECT_EQ(modal->findChild<QLineEdit*>("cash-tendered")->text(), "10,00");
        // Enter in the cash field confirms nothing.
        QTest::keyClick(modal->findChild<QLineEdit*>("cash-tendered"), Qt::Key_Return);
        EXPECT_TRUE(pos.receipts().isEmpty());
        clickButton(modal, "Confirmar recebimento");
    });
    ASSERT_TRUE(record);
    EXPECT_EQ(record->sale.status, SaleStatus::completed);
}

// Enter in an amount moves on to where it is confirmed and confirms nothing; a second Enter
// confirms. With the confirmation not ready (too little cash) Enter stays in the field.
TEST_F(PaymentTest, EnterInAnAmountMovesOnToItsConfirmationWithoutPressingIt) {
    struct Case {
        const char* name;
        const char* method;
        bool partial;
        QString typed;
        QString focused;  // a button's text, or a field's object name
    };
    // With 1000 owed, 20 covers it and focus goes to the confirmation, while 5 does not and focus
    // stays. A part by Pix leads straight to its approval; a part in cash leads to the cash field,
    // as the amount handed over is still to be typed.
    const Case cases[] = {
        {"Valor recebido", "Dinheiro", false, "20", "Confirmar recebimento"},
        {"Valor recebido short of the total", "Dinheiro", false, "5", "cash-tendered"},
        {"Valor desta parte by Pix", "Pix", true, "4", "Simular aprovação"},
        {"Valor desta parte in cash", "Dinheiro", true, "4", "cash-tendered"},
    };
    beginSale(2);
    const SaleRecordPtr record = pay([&](QWidget* modal) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The button for the whole balance is offered while receiving in parts, so its
            // presence tells the current mode. The toggle is clicked just when a case needs the
            // other mode, here once, before the third case.
            const bool partial = buttonWithText(modal, "Receber saldo total") != nullptr;
            if (c.partial != partial) clickButton(modal, c.partial ? "Receber em partes" : "Receber saldo total");
            clickButton(modal, c.method);
            auto* field = modal->findChild<QLineEdit*>(c.partial ? "part-amount" : "cash-tendered");
            field->setFocus();
            field->setText(c.typed);
            QTest::keyClick(field, Qt::Key_Return);
            // Tries a button text first and falls back to an object name, so one column can
            // describe both kinds of target.
            QWidget* expected = buttonWithText(modal, c.focused);
            if (!expected) expected = modal->findChild<QLineEdit*>(c.focused);
            ASSERT_TRUE(expected);
            EXPECT_TRUE(holdsFocus(expected));
            EXPECT_TRUE(pos.receipts().isEmpty());
            EXPECT_TRUE(modal->isVisible());
        }
        // The second Enter, on the focused button, confirms.
        clickButton(modal, "Receber saldo total");
        clickButton(modal, "Dinheiro");
        auto* tendered = modal->findChild<QLineEdit*>("cash-tendered");
        // Exactly the total, so the confirmation is enabled and the first Enter can move the focus
        // onto it.
        tendered->setText("10");
        QTest::keyClick(tendered, Qt::Key_Return);
        ASSERT_TRUE(holdsFocus(buttonWithText(modal, "Confirmar recebimento")));
        // Sent to whatever holds the focus rather than to the button by name, so the test follows
        // the same path as the keyboard.
        QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
    });
    ASSERT_TRUE(record);
    EXPECT_EQ(record->sale.status, SaleStatus::completed);
}

TEST_F(PaymentTest, PartsStayOpenAndResetAfterEachAcceptedPart) {
    beginSale(2);
    const SaleRecordPtr record = pay([&](QWidget* modal) {
        clickButton(modal, "Receber em partes");
        auto* part = modal->findChild<QLineEdit*>("part-amount");
        // The part starts out as the full balance.
        EXPECT_EQ(part->text(), "10,00");
        clickButton(modal, "Pix");
        // Unusable parts disable every approval.
        for (const char* bad : {"0", "10,01", ","}) {
            part->setText(bad);
            EXPECT_FALSE(buttonWithText(modal, "Simular aprovação")->isEnabled()) << bad;
            EXPECT_FALSE(buttonWithText(modal, "Simular timeout")->isEnabled()) << bad;
        }
        part->setText("4,00");
        clickButton(modal, "Simular aprovação");
        // The part is saved asynchronously; the figures below hold once that has ended.
        waitIdle(modal);
        EXPECT_TRUE(modal->isVisible());
        EXPECT_EQ(rowText(modal, "Já recebido"), money(400));
        EXPECT_EQ(modal->findChild<QLabel*>("payment-balance")->text(), money(600));
        // An accepted part clears the method and returns to receiving the whole balance, so the
        // next payment covers the remaining 600 unless parts are chosen again.
        EXPECT_TRUE(checkedChips(modal).isEmpty());
        EXPECT_TRUE(shows(modal, "Receber em partes"));
        // The field still exists while hidden, so its visibility is checked and not its presence.
        EXPECT_FALSE(modal->findChild<QLineEdit*>("part-amount")->isVisible());

        // Switching methods clears the tendered cash; restarting cash keeps it.
        clickButton(modal, "Dinheiro");
        modal->findChild<QLineEdit*>("cash-tendered")->setText("7");
        clickButton(modal, "Dinheiro");
        EXPECT_EQ(modal->findChild<QLineEdit*>("cash-tendered")->text(), "7");
        clickButton(modal, "Pix");
        clickButton(modal, "Dinheiro");
        EXPECT_TRUE(modal->findChild<QLineEdit*>("cash-tendered")->text().isEmpty());
        // Equals the remaining balance, so this confirmation completes the sale and closes the
        // dialog.
        modal->findChild<QLineEdit*>("cash-tendered")->setText("6");
        clickButton(modal, "Confirmar recebimento");
    });
    ASSERT_TRUE(record);
    EXPECT_EQ(record->receipts.size(), 2);
    // A sale paid in one go carries its attempt, with the change, as the failed-save test below
    // reads; one paid in parts has its receipts instead.
    EXPECT_FALSE(record->attempt) << "paid in parts";
}

// The dialog keeps its size, place and buttons where they are while its sections come and go, and
// opens again at the same size on a charge left pending.
TEST_F(PaymentTest, SizeAndButtonsStayPutWhileOpen) {
    beginSale(2);
    // Kept outside the first driver so that the reopened dialog can be compared with the first
    // one.
    QRect frame;
    int contentLeft = -1;
    pay([&](QWidget* modal) {
        frame = modal->geometry();
        auto* content = modal->findChild<QWidget*>("dialog-content");
        contentLeft = content->mapTo(modal, QPoint()).x();
        QPushButton* back = buttonWithText(modal, "Voltar à venda");
        const QPoint backAt = back->mapTo(modal, QPoint());
        QPoint approveAt;
        const auto steady = [&](const char* step) {
            // Lets pending layout work finish, so that positions are measured after the step has
            // taken effect.
            settle();
            EXPECT_EQ(modal->geometry(), frame) << step;
            EXPECT_EQ(back->mapTo(modal, QPoint()), backAt) << step;
            EXPECT_EQ(content->mapTo(modal, QPoint()).x(), contentLeft) << step;
            if (QPushButton* approve = buttonWithText(modal, "Simular aprovação")) {
                // The approval button is missing in some steps, such as cash, so its place is
                // recorded the first time it is found and compared whenever it is back.
                if (approveAt.isNull()) approveAt = approve->mapTo(modal, QPoint());
                EXPECT_EQ(approve->mapTo(modal, QPoint()), approveAt) << step;
            }
        };
        clickButton(modal, "Pix");
        steady("pix");
        clickButton(modal, "Receber em partes");
        steady("in parts");
        clickButton(modal, "Simular recusa");
        steady("declined");
        clickButton(modal, "Tentar novamente");
        steady("again");
        clickButton(modal, "Receber saldo total");
        steady("whole balance");
        clickButton(modal, "Cartão");
        steady("card");
        clickButton(modal, "Dinheiro");
        modal->findChild<QLineEdit*>("cash-tendered")->setText("5");
        steady("cash short");
        clickButton(modal, "Vale");
        modal->findChild<QLineEdit*>("voucher-code")->setText("VALE-1");
        steady("voucher");
        clickButton(modal, "Pix");
        // Leaves the charge undecided on purpose: the second dialog below has to open on it.
        clickButton(modal, "Simular timeout");
        steady("pending");
        clickButton(modal, "Voltar à venda");
    });
    // The same checkout again. The offer to consult the payment, before anything is clicked, shows
    // that the pending charge was picked up.
    pay([&](QWidget* modal) {
        EXPECT_TRUE(shows(modal, "Consultar pagamento"));
        EXPECT_EQ(modal->geometry(), frame);
        EXPECT_EQ(modal->findChild<QWidget*>("dialog-content")->mapTo(modal, QPoint()).x(), contentLeft);
        clickButton(modal, "Voltar à venda");
    });
}

TEST_F(PaymentTest, TimedOutChargeIsConsultedAndSettledLater) {
    beginSale(1, 1);  // R$ 14,00
    // Created before the dialog opens so that the first announcement is caught too.
    AnnouncementLog log;
    const SaleRecordPtr first = pay([&](QWidget* modal) {
        clickButton(modal, "Débito");
        EXPECT_EQ(modal->findChild<StatusPill*>("payment-status")->label(), "Pagamento de teste");
        clickButton(modal, "Simular recusa");
        EXPECT_EQ(modal->findChild<StatusPill*>("payment-status")->label(), "Pagamento recusado");
        clickButton(modal, "Tentar novamente");
        clickButton(modal, "Simular expiração");
        EXPECT_EQ(modal->findChild<StatusPill*>("payment-status")->label(), "Cobrança expirada");
        clickButton(modal, "Tentar novamente");
        clickButton(modal, "Simular timeout");
        EXPECT_EQ(modal->findChild<StatusPill*>("payment-status")->label(), "Confirmação pendente");
        // While a charge is undecided, neither another method nor a split can be chosen, as the
        // money may already have been taken.
        EXPECT_FALSE(chip(modal, "cash")->isEnabled());
        EXPECT_FALSE(shows(modal, "Receber em partes"));
        clickButton(modal, "Voltar à venda");
    });
    // Null, since going back with a pending charge does not complete the sale.
    EXPECT_FALSE(first);
    // The pill is read out at each change of the charge.
    EXPECT_EQ(log.texts("payment-status"),
              (QStringList{"Pagamento de teste", "Pagamento recusado", "Pagamento de teste", "Cobrança expirada",
                           "Pagamento de teste", "Confirmação pendente"}));
    pos.resumeSale(checkout);
    EXPECT_TRUE(pos.checkout()) << "the pending charge keeps the sale in payment";

    const SaleRecordPtr record = pay([&](QWidget* modal) {
        EXPECT_EQ(modal->findChild<StatusPill*>("payment-status")->label(), "Confirmação pendente");
        // The two outcomes are offered after the consultation, not before it.
        EXPECT_FALSE(shows(modal, "Simular pagamento recebido"));
        clickButton(modal, "Consultar pagamento");
        EXPECT_TRUE(shows(modal, "Simular não recebido"));
        clickButton(modal, "Simular pagamento recebido");
    });
    ASSERT_TRUE(record);
    // No method was picked in the second dialog: debit was carried over with the pending charge.
    EXPECT_EQ(record->receipts.first().method, PaymentMethod::debit);
}

TEST_F(PaymentTest, InstalmentsReachTheCardReceiptOnly) {
    beginSale(2);
    const SaleRecordPtr record = pay([&](QWidget* modal) {
        clickButton(modal, "Receber em partes");
        modal->findChild<QLineEdit*>("part-amount")->setText("4");
        clickButton(modal, "Cartão");
        auto* combo = modal->findChild<QComboBox*>("installments");
        EXPECT_EQ(combo->count(), 12);
        // Index i stands for i + 1 instalments, so index 2 reads as 3 followed by the
        // multiplication sign and gives 3 on the receipt.
        EXPECT_EQ(combo->itemText(2), QString("3") + QChar(0x00D7));
        combo->setCurrentIndex(2);
        clickButton(modal, "Simular aprovação");
        waitIdle(modal);
        clickButton(modal, "Pix");
        EXPECT_FALSE(modal->findChild<QComboBox*>("installments")->isVisible());
        // Settles the remaining 600 by Pix. Its receipt must say 1, not the 3 chosen for the card
        // part.
        clickButton(modal, "Simular aprovação");
    });
    ASSERT_TRUE(record);
    ASSERT_EQ(record->receipts.size(), 2);
    EXPECT_EQ(record->receipts[0].installments, 3);
    EXPECT_EQ(record->receipts[1].installments, 1);
}

// The closed "Parcelas" box takes the next and previous counts from Down and Up.
TEST_F(PaymentTest, ArrowsOnTheClosedInstallmentsBoxChangeTheCount) {
    beginSale(2);
    const SaleRecordPtr record = pay([&](QWidget* modal) {
        clickButton(modal, "Cartão");
        auto* combo = modal->findChild<QComboBox*>("installments");
        combo->setFocus();
        // Three steps down from index 0 reach 3 and one step up returns to 2, which is 3
        // instalments.
        for (int i = 0; i < 3; ++i) QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Up);
        EXPECT_FALSE(combo->view()->isVisible());
        EXPECT_EQ(combo->currentIndex(), 2);
        clickButton(modal, "Simular aprovação");
    });
    ASSERT_TRUE(record);
    EXPECT_EQ(record->receipts.first().installments, 3);
}

TEST_F(PaymentTest, VoucherPaysUpToItsBalanceCheckedAgainAtApproval) {
    // Changes the vouchers alone in a snapshot and restores it, so the rest of the management data
    // stays as it was. Balances are in cents.
    json::object stored = management.snapshot();
    stored["vouchers"] = json::array{json::object{{"code", "VALE5"}, {"balance", 500}}};
    management.restore(stored);
    beginSale(2);
    const SaleRecordPtr record = pay([&](QWidget* modal) {
        clickButton(modal, "Receber em partes");
        auto* part = modal->findChild<QLineEdit*>("part-amount");
        clickButton(modal, "Vale");
        modal->findChild<QLineEdit*>("voucher-code")->setText("NADA");
        // An unknown code shows a balance of zero instead of hiding the row.
        EXPECT_EQ(rowText(modal, "Saldo do vale"), money(0));
        modal->findChild<QLineEdit*>("voucher-code")->setText("VALE5");
        EXPECT_EQ(rowText(modal, "Saldo do vale"), money(500));
        // One cent above the voucher's 500 though well below the 1000 owed, so it is the voucher
        // that sets the limit here.
        part->setText("5,01");
        EXPECT_FALSE(buttonWithText(modal, "Usar vale")->isEnabled());
        part->setText("3");
        EXPECT_TRUE(buttonWithText(modal, "Usar vale")->isEnabled());
        clickButton(modal, "Usar vale");
        waitIdle(modal);
        EXPECT_EQ(management.voucherBalance("VALE5"), 200);
        EXPECT_EQ(rowText(modal, "Já recebido"), money(300));

        // Spent elsewhere after its balance was shown: the approval finds too little and takes nothing.
        clickButton(modal, "Receber em partes");
        // Exactly what the voucher has left, 500 - 300 = 200, so the button is enabled until the
        // balance is lowered to 100 behind the dialog's back.
        part->setText("2");
        clickButton(modal, "Vale");
        EXPECT_TRUE(buttonWithText(modal, "Usar vale")->isEnabled());
        json::object spent = management.snapshot();
        spent["vouchers"] = json::array{json::object{{"code", "VALE5"}, {"balance", 100}}};
        management.restore(spent);
        clickButton(modal, "Usar vale");
        waitIdle(modal);
        // Both sides are checked: the sale still counts the first 300, and the voucher keeps its
        // 100.
        EXPECT_EQ(pos.paidCents(), 300);
        EXPECT_EQ(management.voucherBalance("VALE5"), 100);
        clickButton(modal, "Voltar à venda");
    });
    EXPECT_FALSE(record);
}

// The sale is complete in the engine: its outcome is answered, with the failed save, so that the
// change is still shown.
TEST_F(PaymentTest, FailedSaveAfterTheLastPartStillAnswersTheSale) {
    beginSale(1);
    // Answers a future that is already finished with false, which is a save that has failed by the
    // time the dialog looks at it.
    pos.persistHook = [] {
        QPromise<bool> promise;
        promise.start();
        promise.addResult(false);
        promise.finish();
        return promise.future();
    };
    // Registered directly because pay() does not pass the saved flag on.
    onNextModal([&](QWidget* modal) {
        clickButton(modal, "Dinheiro");
        modal->findChild<QLineEdit*>("cash-tendered")->setText("20");
        clickButton(modal, "Confirmar recebimento");
    });
    // Starts as true so that false afterwards proves the dialog wrote it.
    bool saved = true;
    const SaleRecordPtr record = showPaymentDialog(&window, checkout, management, pos, &saved);
    ASSERT_TRUE(record);
    EXPECT_FALSE(saved);
    // 2000 handed over for 500.
    EXPECT_EQ(record->attempt->change, 1500);
    EXPECT_EQ(pos.sales().size(), 1);
}

TEST_F(PaymentTest, SecondPressWhileSavingIsIgnored) {
    beginSale(2);
    // Shared because the hook is stored as a copyable function and QPromise can only be moved.
    // Started but not finished, it keeps the save running until the test ends it.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    pos.persistHook = [promise] { return promise->future(); };
    const SaleRecordPtr record = pay([&](QWidget* modal) {
        clickButton(modal, "Receber em partes");
        modal->findChild<QLineEdit*>("part-amount")->setText("1");
        clickButton(modal, "Pix");
        QPushButton* approve = buttonWithText(modal, "Simular aprovação");
        // Pressed through the button itself, since the second press below must be tried on a
        // disabled button, where click() does nothing.
        approve->click();
        EXPECT_FALSE(approve->isEnabled());
        EXPECT_FALSE(chip(modal, "cash")->isEnabled());
        EXPECT_FALSE(buttonWithText(modal, "Voltar à venda")->isEnabled());
        approve->click();
        // The part counts as paid in the engine while its save is still running.
        waitUntil([&] { return pos.paidCents() == 100; });
        settle();  // a second payment, were the click taken, would show by now
        EXPECT_EQ(pos.paidCents(), 100);
        promise->addResult(true);
        promise->finish();
        waitIdle(modal);
        // Leaves 900 unpaid, hence the null record.
        clickButton(modal, "Voltar à venda");
    });
    EXPECT_FALSE(record);
}

// Escape while the last part is saved does not hide the sale's outcome: the dialog waits for it.
TEST_F(PaymentTest, EscapeWhileSavingWaitsForTheOutcome) {
    beginSale(1);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    pos.persistHook = [promise] { return promise->future(); };
    const SaleRecordPtr record = pay([&](QWidget* modal) {
        clickButton(modal, "Dinheiro");
        modal->findChild<QLineEdit*>("cash-tendered")->setText("5");
        clickButton(modal, "Confirmar recebimento");
        QTest::keyClick(modal, Qt::Key_Escape);
        // The save is still open here, so the dialog has had its chance to close on Escape and
        // must not have taken it.
        settle(10);
        EXPECT_TRUE(modal->isVisible());
        // Ends the save; the dialog then closes by itself, with no further key or click, and
        // answers the record.
        promise->addResult(true);
        promise->finish();
    });
    ASSERT_TRUE(record);
    EXPECT_EQ(pos.sales().size(), 1);
}

// A scan typed right after the confirming Enter, while the sale is still being saved, is the next
// customer's: it presses nothing in the dialog and is handed on whole, with its Enter.
TEST_F(PaymentTest, KeysTypedWhileTheSaleIsSavedAreHandedOn) {
    beginSale(1);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    pos.persistHook = [promise] { return promise->future(); };
    onNextModal([&](QWidget* modal) {
        clickButton(modal, "Dinheiro");
        modal->findChild<QLineEdit*>("cash-tendered")->setText("5");
        clickButton(modal, "Confirmar recebimento");
        // The button just pressed may have lost the focus by being disabled for the save, so the
        // dialog itself stands in when no child holds it.
        QWidget* focus = modal->focusWidget() ? modal->focusWidget() : modal;
        QTest::keyClicks(focus, "pad-1");
        QTest::keyClick(focus, Qt::Key_Return);
        // Swallowed by the dialog: the count of 12 below has no room for it.
        QTest::keyClick(focus, Qt::Key_Escape);
        settle(10);
        EXPECT_TRUE(modal->isVisible());
        promise->addResult(true);
        promise->finish();
    });
    TypedAhead typed;
    const SaleRecordPtr record = showPaymentDialog(&window, checkout, management, pos, nullptr, &typed);
    ASSERT_TRUE(record);
    QString text;
    int enters = 0;
    for (const auto& key : typed) {
        // Releases carry text as well, so presses alone are read to get each character once.
        if (key->type() != QEvent::KeyPress) continue;
        text += key->text();
        enters += key->key() == Qt::Key_Return;
    }
    // Enter contributes the carriage return at the end.
    EXPECT_EQ(text, QStringLiteral("pad-1\r"));
    EXPECT_EQ(enters, 1);
    // Five characters and Enter make 6 keys, with two events each.
    EXPECT_EQ(typed.size(), 12u) << "each key's press and release";
}

TEST_F(PaymentTest, ConfirmationLabelsASaleInPartsAsTotal) {
    beginSale(2);
    const SaleRecordPtr record = pay([&](QWidget* modal) {
        clickButton(modal, "Receber em partes");
        modal->findChild<QLineEdit*>("part-amount")->setText("4");
        clickButton(modal, "Pix");
        clickButton(modal, "Simular aprovação");
        waitIdle(modal);
        clickButton(modal, "Cartão");
        clickButton(modal, "Simular aprovação");
    });
    ASSERT_TRUE(record);
    SaleConfirmation* confirmation = showSaleConfirmation(&window, record, management, nullptr);
    ASSERT_TRUE(confirmation);
    // Turns null when the confirmation is deleted, which lets the end of the test tell deletion
    // from mere hiding.
    QPointer<SaleConfirmation> shown(confirmation);
    EXPECT_EQ(confirmation->findChild<QLabel*>("sale-number")->text(), "Venda #0001");
    EXPECT_EQ(confirmation->findChild<SummaryRow*>("sale-total")->labelWidget()->text(), "Total");
    // The whole sale of 1000, not the last part of 600.
    EXPECT_EQ(confirmation->findChild<SummaryRow*>("sale-total")->amount()->cents(), 1000);
    EXPECT_EQ(confirmation->findChild<SummaryRow*>("sale-change"), nullptr);
    saveShot(&window, "sale-confirmation");
    bool detailsShown = false;
    // Registered before the click because the details open as a modal dialog; rejecting it lets
    // the click return, and the flag proves that it was opened.
    onNextModal([&](QWidget* details) {
        detailsShown = true;
        if (auto* dialog = qobject_cast<QDialog*>(details)) dialog->reject();
    });
    clickButton(confirmation, "Ver venda");
    EXPECT_TRUE(detailsShown);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(confirmation->isVisible());
    QTest::keyClick(confirmation->nextButton(), Qt::Key_Escape);
    // Lets the deletion that follows Escape take place before the pointer is checked.
    settle();
    EXPECT_FALSE(shown);
}
