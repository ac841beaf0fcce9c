// Renders the finance and stock areas to PNG files for review.

#include "ui/management/page/fixture.h"

// Fills the books with titles, sales, a refund, stock movements and contacts, then opens the page
// and moves from finance to stock. The stock area is shot at several window sizes, with a product
// sheet opened from one of its rows in between. Events are processed before each shot so that it
// shows the latest change.
class OfficeShots : public OfficeFixture {};

TEST_F(OfficeShots, FinanceAndStock) {
    const QDate today = QDate::currentDate();
    // Due dates are counted from today, so on any run one title is two days past, one is a week
    // ahead and one falls today.
    management.createTitle("Aluguel da loja", 180000, true, Moment(today.addDays(-2), QTime(0, 0)), "Fixas");
    management.createTitle("Encomenda de festa", 45000, false, Moment(today.addDays(7), QTime(0, 0)),
                           "Vendas");
    management.createTitle("Conta de luz", 32050, true, Moment(today, QTime(0, 0)), "Contas");
    management.settle(management.titles().first(), 32050);
    sell(pos, {{piece("P1"), 4}}, {.method = PaymentMethod::card});
    const SaleRecordPtr returned = sell(pos, {{piece("P1"), 2}, {kilo("K1"), 1250}});
    pos.refund(returned, 0, 1, "Embalagem aberta", true);
    management.adjustStock("K1", 12500, "Inventário inicial");
    management.adjustStock("P1", 40, "Forno da manhã");
    management.adjustStock("K1", 2300, "Moinho Central", 9200, true);
    management.addContact("Moinho Central", "CNPJ 12.345.678/0001-90", true);
    management.addContact("Maria Oliveira", "Encomendas de bolo", false);
    open();
    QCoreApplication::processEvents();
    saveShot(&window, "office-finance");
    page->selectArea(OfficeArea::stock);
    flushDeletes();
    QCoreApplication::processEvents();
    saveShot(&window, "office-stock");
    window.resize(1100, 1500);
    QCoreApplication::processEvents();
    saveShot(&window, "office-stock-tall");
    window.resize(1100, 800);
    // Registered before the tap that opens the sheet; Escape dismisses it once the shot is saved.
    onNextModal([](QWidget* sheet) {
        QCoreApplication::processEvents();
        saveShot(sheet, "office-product-sheet");
        QTest::keyClick(sheet, Qt::Key_Escape);
    });
    tapRow("stock-product-K1");
    window.resize(420, 800);
    QCoreApplication::processEvents();
    saveShot(&window, "office-stock-phone");
}
