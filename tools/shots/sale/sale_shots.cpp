// Renders the sale screen, closed and with a basket at four sizes, and the payment dialog.

#include "ui/register/sale/sale_fixture.h"

namespace {

// Opens the sale page before any cash session exists, then opens the till and fills the basket on
// the same page for the remaining shots. Payment is opened with F4 and photographed for cash and
// card, then left through the button back to the sale.
class SaleShots : public SaleTest {};

TEST_F(SaleShots, ClosedFilledNarrowAndPayment) {
    pos.addCounterProduct(products[1]);  // refused: no session yet
    openPage({1280, 720}, {}, false);
    saveShot(page.get(), "sale-closed-1280x720");
    pos.openCash(10000);
    pos.addCounterProduct(products[1]);
    pos.addCounterProduct(products[0], 1250);
    pos.addCounterProduct(products[5]);
    pos.setDiscount(100, QStringLiteral("4001"));
    settle();
    // The narrow 600 × 800 size comes last because the basket button is clicked at that size right
    // after the loop.
    for (QSize size : {QSize(1280, 720), QSize(1000, 700), QSize(700, 470), QSize(600, 800)}) {
        page->resize(size);
        settle();
        saveShot(page.get(), QStringLiteral("sale-%1x%2").arg(size.width()).arg(size.height()));
    }
    QTest::mouseClick(page->findChild<QPushButton*>("view-basket"), Qt::LeftButton);
    settle();
    saveShot(page.get(), "sale-600x800-basket");
    page->resize(1280, 720);
    settle();
    onNextModal([](QWidget* modal) {
        clickButton(modal, "Dinheiro");
        // The tendered amount is entered after choosing cash and before the shot, so the picture
        // includes it.
        modal->findChild<QLineEdit*>("cash-tendered")->setText("50");
        settle();
        saveShot(modal, "payment-cash");
        clickButton(modal, "Cartão");
        settle();
        saveShot(modal, "payment-card");
        clickButton(modal, "Voltar à venda");
    });
    QTest::keyClick(search(), Qt::Key_F4);
    settle();
}

}  // namespace
