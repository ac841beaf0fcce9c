/*
 * Opens the details of a recorded sale and works through its return and fiscal dialogs as an
 * operator would. Every modal gets its answer from onNextModal, registered before the click or
 * call that opens it, so the answers nest: details, then return form, then quantity form. The
 * operator's role, the cash session and the drawer balance come from the shared pos and management
 * objects, which the tests change before or while a dialog is open. Results are read twice, from
 * the rows and messages in the dialog and from pos after it closes.
 */
#include "fixture.h"
#include "ui/register/history_page.h"
#include "ui/common/pos_field.h"
#include "ui/common/summary_row.h"

#include <QToolButton>

namespace {

// Reads only visible rows, top-level and nested alike. The flush comes first because findChildren
// also returns widgets that still wait for deleteLater.
QStringList rowLabels(QWidget* dialog) {
    flushDeletes();
    QStringList labels;
    for (SummaryRow* row : dialog->findChildren<SummaryRow*>())
        if (row->isVisible()) labels.append(row->labelWidget()->text());
    return labels;
}

// Asks for the area without creating one; a dialog that has had no message gives an empty string,
// not a failure.
QString message(QWidget* dialog) {
    PosMessageArea* area = PosMessageArea::of(dialog, false);
    return area ? area->currentText() : QString();
}

// Must be called while the dialog is open, since isVisible() is false under a hidden parent. A
// widget that does not exist counts as not shown.
bool shown(QWidget* dialog, const char* key) {
    auto* widget = dialog->findChild<QWidget*>(key);
    return widget && widget->isVisible();
}

}  // namespace

class SaleDetailsTest : public RegisterFixture {};

TEST_F(SaleDetailsTest, ShowsTheSaleAndOffersActionsByRoleAndStatus) {
    const SaleRecordPtr sale = sell(pos, {{piece("P1"), 3}});
    struct Case {
        bool manager;
        bool refund;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        management.selectOperator("Ana", c.manager);
        // The answer captures c by reference, which holds because it runs inside showSaleDetails,
        // within the same turn of the loop.
        onNextModal([&](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Venda #0001");
            EXPECT_EQ(shown(dialog, "sale-refund"), c.refund);
            EXPECT_TRUE(shown(dialog, "sale-second-copy"));
            EXPECT_EQ(dialog->findChild<QPushButton*>("sale-second-copy")->toolTip(), "Segunda via");
            const QStringList labels = rowLabels(dialog);
            EXPECT_TRUE(labels.contains("3 × Produto P1"));
            EXPECT_TRUE(labels.contains("Total"));
            EXPECT_TRUE(labels.contains("Dinheiro · Sessão #0001"));
            EXPECT_NE(dialog->findChild<QWidget*>("fiscal-1"), nullptr);
            if (c.manager) saveShot(dialog, "sale-details");
            clickButton(dialog, "Fechar");
        });
        showSaleDetails(&window, sale, management);
    }

    // A canceled service sale offers neither action.
    management.selectOperator("Ana", true);
    // The single line is paid and then reversed in full, which is what turns this sale into a
    // canceled one.
    const QList<SaleLine> lines{SaleLine{.product = piece("P1"), .quantity = 1}};
    const auto receipt = pos.recordServicePayment(200, 1, lines, PaymentMethod::pix, SaleMode::table, {},
                                                  "Mesa 4", std::nullopt);
    ASSERT_TRUE(receipt);
    ASSERT_TRUE(pos.reversePartialService(lines, SaleMode::table, "Desistência", {*receipt}, "Mesa 4"));
    // The sale made by sell() is already recorded, so first() finding the canceled one depends on
    // sales() listing the newest first.
    const SaleRecordPtr canceled = pos.sales().first();
    ASSERT_EQ(canceled->sale.status, SaleStatus::canceled);
    onNextModal([](QWidget* dialog) {
        EXPECT_FALSE(shown(dialog, "sale-refund"));
        EXPECT_FALSE(shown(dialog, "sale-second-copy"));
        clickButton(dialog, "Fechar");
    });
    showSaleDetails(&window, canceled, management);
}

TEST_F(SaleDetailsTest, ReturnsOneLineByQuantityAndRefusesWhatIsNotLeft) {
    management.selectOperator("Ana", true);
    const SaleRecordPtr sale = sell(pos, {{piece("P1"), 3}});
    // Two of the three units go back beforehand, so 3 - 2 = 1 is the most the dialog may still
    // return.
    ASSERT_TRUE(pos.refund(sale, 0, 2, "Troca", true));

    onNextModal([&](QWidget* dialog) {
        EXPECT_EQ(rowLabels(dialog).filter("Devolução · ").size(), 1);
        onNextModal([&](QWidget* form) {
            EXPECT_EQ(form->windowTitle(), "Devolver venda");
            EXPECT_EQ(formOptions(form, 0), QStringList({"Todos os itens restantes", "1 · Produto P1"}));
            EXPECT_EQ(formOptions(form, 2), QStringList({"Repor itens", "Não repor"}));
            // Picking one line is what brings up the quantity form after "Continuar"; with this
            // field left alone, as in the tests below, no such form is expected.
            chooseOption(form, 0, "1 · Produto P1");
            setFieldText(form, 1, "Avaria");
            onNextModal([&](QWidget* amount) {
                EXPECT_EQ(amount->windowTitle(), "Produto P1");
                auto* field = amount->findChild<PosField*>("operation-field-0");
                EXPECT_EQ(field->label(), "Quantidade a devolver (un)");
                EXPECT_EQ(field->lineEdit()->text(), "1");
                // One more than the unit left, nothing at all, and a fraction of a product counted
                // in units. Each refusal keeps the form open, so the next value goes into the same
                // field.
                for (const char* wrong : {"2", "0", "1,5"}) {
                    field->lineEdit()->setText(wrong);
                    clickButton(amount, "Confirmar devolução");
                    EXPECT_EQ(field->errorText(), "Confira a quantidade disponível.") << wrong;
                    EXPECT_TRUE(amount->isVisible());
                }
                field->lineEdit()->setText("1");
                clickButton(amount, "Confirmar devolução");
            });
            clickButton(form, "Continuar");
        });
        clickButton(dialog, "Devolver");
        // Polls, so the message may also arrive a little after the click returns.
        QTRY_COMPARE(message(dialog), QString("Devolução registrada."));
        EXPECT_EQ(rowLabels(dialog).filter("Devolução · ").size(), 2);
        EXPECT_TRUE(rowLabels(dialog).contains("Devolução · Avaria"));
        saveShot(dialog, "sale-details-returned");

        // Nothing is left: no form opens.
        PosMessageArea::of(dialog)->dismiss();
        clickButton(dialog, "Devolver");
        EXPECT_EQ(message(dialog), "A venda já foi devolvida por inteiro.");
        clickButton(dialog, "Fechar");
    });
    showSaleDetails(&window, sale, management);
    // One return from the setup and one from the dialog. Unlike sales(), returns() has the newest
    // at the end.
    ASSERT_EQ(pos.returns().size(), 2);
    EXPECT_EQ(pos.returns().last().quantity, 1);
    EXPECT_EQ(pos.returns().last().reason, "Avaria");
    // Field 2 was never touched, so this also fixes "Repor itens" as the form's default.
    EXPECT_TRUE(pos.returns().last().restock);
}

TEST_F(SaleDetailsTest, ReturnNeedsAnOpenSessionAndAManagerAtTheMomentItIsMade) {
    management.selectOperator("Ana", true);
    const SaleRecordPtr sale = sell(pos, {{piece("P1"), 2}});

    // The profile loses the manager flag while the form is open.
    onNextModal([&](QWidget* dialog) {
        onNextModal([&](QWidget* form) {
            setFieldText(form, 1, "Cliente desistiu");
            chooseOption(form, 2, "Não repor");
            // The button was offered while Ana was a manager, so the refusal after "Continuar"
            // shows that the role is checked again when the return is made. The open dialog then
            // drops the button as well.
            management.selectOperator("Ana", false);
            clickButton(form, "Continuar");
        });
        clickButton(dialog, "Devolver");
        EXPECT_EQ(message(dialog),
                  "Somente um gerente pode devolver. Confira o perfil do operador nas configurações.");
        EXPECT_FALSE(shown(dialog, "sale-refund"));
        clickButton(dialog, "Fechar");
    });
    showSaleDetails(&window, sale, management);
    EXPECT_TRUE(pos.returns().isEmpty());

    management.selectOperator("Ana", true);
    ASSERT_TRUE(pos.closeCash(pos.totals()->expectedCashCents()));
    onNextModal([&](QWidget* dialog) {
        // With the cash closed the button is still there to click; the refusal comes as a message
        // and no form is answered here.
        clickButton(dialog, "Devolver");
        EXPECT_EQ(message(dialog), "Abra o caixa antes de devolver.");
        clickButton(dialog, "Fechar");
    });
    showSaleDetails(&window, sale, management);
}

TEST_F(SaleDetailsTest, RefusedReturnAndFiscalChangesShowInPlace) {
    management.selectOperator("Ana", true);
    const SaleRecordPtr sale = sell(pos, {{piece("P1"), 1}});
    // Withdraw the cash the return would pay back.
    ASSERT_TRUE(pos.moveCash(-pos.totals()->expectedCashCents(), "Sangria"));
    onNextModal([&](QWidget* dialog) {
        onNextModal([&](QWidget* form) {
            setFieldText(form, 1, "Troca");
            clickButton(form, "Continuar");
        });
        clickButton(dialog, "Devolver");
        EXPECT_EQ(message(dialog), "Confira a quantidade e o saldo em dinheiro.");

        // The refused return leaves the dialog open and usable, so the fiscal document is opened
        // from that same dialog.
        auto* fiscal = dialog->findChild<QAbstractButton*>("fiscal-1");
        ASSERT_NE(fiscal, nullptr);
        onNextModal([&](QWidget* document) {
            EXPECT_EQ(document->windowTitle(), "NFC-e · DEMO-65-00001");
            clickButton(document, "Simular autorização");
            clickButton(document, "Fechar");
        });
        QTest::mouseClick(fiscal, Qt::LeftButton);
        // Labels replaced by the new status must be gone before the texts are collected, otherwise
        // old ones could be listed too.
        flushDeletes();
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible()) texts.append(label->text());
        EXPECT_TRUE(texts.contains("Autorizada · teste"));
        clickButton(dialog, "Fechar");
    });
    showSaleDetails(&window, sale, management);
    EXPECT_TRUE(pos.returns().isEmpty());
}
