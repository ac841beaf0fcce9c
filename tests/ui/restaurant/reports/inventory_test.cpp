/*
 * Runs a restaurant's stock count through the real reports panel: clicks open the inventory page,
 * forms are filled field by field, and results are read from both the reporting engine and the
 * rows on screen. The fixture sets farinha to 10000 thousandths of a kilogram and opens the page,
 * so the counts are measured against that figure. Answers to a dialog are armed before the click
 * that opens it, and settle() lets the page rebuild before it is looked at.
 */
#include "pos/restaurant/fixture.h"
#include "ui/common/operation_form.h"
#include "ui/common/empty_state.h"
#include "ui/common/pos_field.h"
#include "ui/restaurant/settings/restaurant_inventory_page.h"
#include "ui/restaurant/settings/restaurant_reports.h"
#include "ui/form_refusals.h"
#include "ui/ui_test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QToolButton>

namespace {

class InventoryTest : public RestaurantTest {
  protected:
    InventoryTest() {
        window.resize(1280, 720);
        // EXPECT, not ASSERT: googletest's fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(management.saveProduct(
            Product{.code = "farinha", .name = "Farinha", .price = 500, .unit = ProductUnit::kilogram},
            false));
        // adjustStock takes a change, not a new balance. Subtracting the present stock lands on
        // 10000 from any start: from 2500 the change is 7500.
        EXPECT_TRUE(management.adjustStock("farinha", 10000 - management.stockFor("farinha"), "Acerto"));
        // This station adds the place "Bar · Produção" to the count form, which shifts the fields
        // after it.
        EXPECT_TRUE(config().saveStation("Bar", PrepOutput::screen, "", 80, {}, std::nullopt));
        reports = new RestaurantReports(r, {}, &window);
        (new QVBoxLayout(&window))->addWidget(reports);  // as the shell holds it: the full window
        window.show();
        settle();  // the panel's sections come back from a worker
        QTest::mouseClick(reports->findChild<QPushButton*>("inventory-count"), Qt::LeftButton);
        page = window.findChild<RestaurantInventoryPage*>("inventory-page");
    }

    static PosField* field(QWidget* form, int index) {
        return form->findChild<PosField*>(QString("operation-field-%1").arg(index));
    }

    // Records a count of farinha through both forms: the first places' quantities (the rest stay
    // at 0) and the reason, which is the last field.
    void countFlour(const QStringList& quantities, const std::function<void(QWidget*)>& checkForm = {},
                    const std::function<void(QWidget*)>& afterSending = {}) {
        // The first form picks the item and the second takes the quantities. The second handler is
        // armed from inside the first, and the captures are copies because both run later.
        onNextModal([=](QWidget* form) {
            auto* combo = qobject_cast<QComboBox*>(field(form, 0)->editor());
            combo->setCurrentIndex(combo->findText("Farinha · farinha"));
            clickButton(form, "Contar estoque");
            onNextModal([=](QWidget* places) {
                // Runs before the fields are filled, so a check may leave bad text behind in a
                // field that the loop then overwrites.
                if (checkForm) checkForm(places);
                const auto fields = places->findChildren<PosField*>();
                for (int i = 0; i < quantities.size(); ++i)
                    field(places, i)->lineEdit()->setText(quantities[i]);
                // With six fields the reason is field 5, so at most five quantities fit.
                field(places, int(fields.size()) - 1)->lineEdit()->setText("Fechamento");
                clickButton(places, "Enviar para conferência");
                // Sees the form right after sending. When the count was refused the form is still
                // open, and this callback has to close it.
                if (afterSending) afterSending(places);
            });
        });
        QTest::mouseClick(page->findChild<QPushButton*>("record-count"), Qt::LeftButton);
        settle();
    }

    // A count without a row gives an empty string, so a comparison fails instead of dereferencing
    // null.
    QString status(qint64 id) {
        auto* header = page->findChild<QWidget*>(QString("count-%1").arg(id));
        return header ? header->findChild<QLabel*>("row-subtitle")->text() : QString();
    }

    QWidget window;
    RestaurantReports* reports;
    // Becomes null once the page is destroyed, which lets a test check that going back really
    // removed it.
    QPointer<RestaurantInventoryPage> page;
};

TEST_F(InventoryTest, CountsEveryPlaceInOrderAndRefusesASecondOpenCount) {
    ASSERT_TRUE(page);
    // Varanda is archived (its tables first) and is not asked any more; Terraço is new.
    for (const DiningTable& table : r.floor().tablesIn(2))
        ASSERT_EQ(r.floor().setTableState(table.id, DiningTableState::archived), std::nullopt);
    ASSERT_EQ(r.floor().setAreaArchived(2, true), std::nullopt);
    ASSERT_TRUE(r.floor().saveArea("Terraço", std::nullopt));
    settle();
    EXPECT_TRUE(page->findChild<EmptyState*>());

    const QString unit = unitLabel(ProductUnit::kilogram);
    // Comma and point both work as the decimal mark. The fifth place, Terraço, is left out here
    // and stays at 0.
    countFlour({"2", "1,250", "0", "0.5"}, [&](QWidget* form) {
        QStringList labels;
        for (PosField* f : form->findChildren<PosField*>()) labels.append(f->label());
        EXPECT_EQ(labels, (QStringList{"Depósito (" + unit + ")", "Cozinha · Produção (" + unit + ")",
                                       "Bar · Produção (" + unit + ")", "Salão · Salão (" + unit + ")",
                                       "Terraço · Salão (" + unit + ")", "Motivo"}));
        // Four decimals are finer than a thousandth, so the field refuses them and the form stays
        // open for countFlour to type 1,250 over it.
        field(form, 1)->lineEdit()->setText("1,2345");
        clickButton(form, "Enviar para conferência");
        EXPECT_EQ(field(form, 1)->errorText(), "Confira a quantidade.");
    });
    ASSERT_EQ(r.reporting().inventoryCounts().size(), 1);
    const auto count = r.reporting().inventoryCounts().front();
    EXPECT_EQ(count->parts.value("Cozinha · Produção"), 1250);
    EXPECT_EQ(count->parts.value("Terraço · Salão"), 0);
    // 2000 + 1250 + 0 + 500 + 0 = 3750 counted, against 10000 in stock.
    EXPECT_EQ(count->difference(), 3750 - 10000);
    EXPECT_EQ(status(count->id), "Pendente de conferência");

    // A second count of the same item waits in its form, which keeps what was typed.
    countFlour({"1"}, {}, [](QWidget* places) {
        EXPECT_TRUE(places->isVisible());
        EXPECT_EQ(formRefusals(places),
                  QStringList{"Confira ou descarte a contagem que já está pendente para este item."});
        EXPECT_EQ(places->findChild<PosField*>("operation-field-0")->lineEdit()->text(), "1");
        clickButton(places, "Voltar");
    });
    EXPECT_EQ(r.reporting().inventoryCounts().size(), 1);
    // The refusal belongs to the form alone: the page has either no message area or an empty one.
    EXPECT_FALSE(PosMessageArea::of(page, false) && !PosMessageArea::of(page)->currentText().isEmpty());

    QTest::mouseClick(page->findChild<QWidget*>(QString("count-%1").arg(count->id)), Qt::LeftButton);
    settle();
    saveShot(&window, "inventory-count-1280");
    window.resize(600, 800);
    settle();
    saveShot(&window, "inventory-count-600");
}

TEST_F(InventoryTest, AManagerApprovesOnlyWhileTheStockStayedPut) {
    // Recorded straight in the engine with one place: 8500 - 10000 = -1500, the -1,5 the review
    // form shows below.
    ASSERT_TRUE(r.reporting().recordInventory("farinha", {{"Depósito", 8500}}, "Fechamento"));
    settle();
    const auto count = r.reporting().inventoryCounts().front();
    const QString review = QString("review-%1").arg(count->id);

    waiterOnDuty();
    settle();
    EXPECT_FALSE(page->findChild<QPushButton*>(review));
    config().selectStaff(1);
    settle();
    ASSERT_TRUE(page->findChild<QPushButton*>(review));

    // The balance is now 9900, yet the form still says -1,5 and not -1,4: the difference is kept
    // against the stock at the time of the count.
    ASSERT_TRUE(management.adjustStock("farinha", -100, "Venda"));
    auto reviewAs = [&](const QString& choice) {
        onNextModal([=](QWidget* form) {
            EXPECT_EQ(field(form, 0)->label(), "Diferença de -1,5 " + unitLabel(ProductUnit::kilogram));
            auto* combo = qobject_cast<QComboBox*>(field(form, 0)->editor());
            combo->setCurrentIndex(combo->findText(choice));
            clickButton(form, "Registrar conferência");
        });
        QTest::mouseClick(page->findChild<QPushButton*>(review), Qt::LeftButton);
        settle();
    };
    // Approval is refused because the stock moved, and the count stays pending, so its review
    // button is still there for the second call. Discarding does not depend on the balance.
    reviewAs("Aprovar diferença");
    EXPECT_EQ(PosMessageArea::of(page)->currentText(),
              "O saldo mudou. Descarte esta contagem e confira o estoque novamente.");
    EXPECT_EQ(status(count->id), "Pendente de conferência");
    reviewAs("Descartar contagem");
    EXPECT_EQ(status(count->id), "Descartada");
    EXPECT_FALSE(page->findChild<QPushButton*>(review));

    QTest::mouseClick(page->findChild<QToolButton*>("back"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(page);
}

TEST_F(InventoryTest, WithoutAStockTrackedProductThereIsNothingToCount) {
    for (Product product : management.products()) {
        // The loop works on copies, so each change must be saved back. The second argument is true
        // here and false for the new product in the fixture.
        product.tracksStock = false;
        ASSERT_TRUE(management.saveProduct(product, true));
    }
    // Has to exist before the click in order to notice a dialog opened by it.
    DialogWatch watch;
    QTest::mouseClick(page->findChild<QPushButton*>("record-count"), Qt::LeftButton);
    settle();
    EXPECT_EQ(watch.shown(), 0) << watch.titles().join(", ").toStdString();
    EXPECT_EQ(PosMessageArea::of(page)->currentText(), "Cadastre um insumo em Gestão → Estoque.");
    EXPECT_TRUE(r.reporting().inventoryCounts().isEmpty());
}

}  // namespace
