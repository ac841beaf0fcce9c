#include "sale_fixture.h"
#include "ui/register/sale_confirmation.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The sale screen in a top-level window of its own, under a header with a button of its own, as
// in the register, so that a focus that falls out of the screen shows.
class KeyboardJourney : public SaleTest {
  protected:
    QWidget window;
    Keyboard keys;

    void SetUp() override {
        pos.openCash(10000);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QPushButton(QStringLiteral("Menu"), &window));
        auto* sale = new SalePage(pos, products, management, {}, &window);
        layout->addWidget(sale, 1);
        window.resize(1024, 700);
        window.show();
        window.activateWindow();
        settle();
        sale_ = sale;
    }
    void TearDown() override {
        if (QWidget* message = PosMessageArea::of(&window, false)) message->deleteLater();
        settle();
    }

    QLineEdit* searchField() const { return sale_->searchField(); }
    bool confirming() const { return sale_->confirmation() && sale_->confirmation()->isVisible(); }
    // F4, cash, R$ 50,00 and Enter on to "Confirmar recebimento", then Tab or Enter there.
    void payInCash(Qt::Key toConfirm = Qt::Key_Tab) {
        onNextModal([this, toConfirm](QWidget* payment) {
            settle();
            keys.press(Qt::Key_Return);
            keys.type(QStringLiteral("50"));
            keys.press(toConfirm);
            keys.press(Qt::Key_Return);
            EXPECT_FALSE(payment->isVisible());
        });
        keys.press(Qt::Key_F4);
        settle();
    }
    QWidget* line(const QString& code) const {
        return sale_->findChild<QWidget*>(QStringLiteral("basket-line-") + code);
    }
    qint64 discountOf(const QString& code) const {
        for (const SaleLine& line : pos.draft()->lines)
            if (line.product.code == code) return line.discount;
        return -1;
    }

    SalePage* sale_ = nullptr;
};

TEST_F(KeyboardJourney, ASaleByKeyboardAndScannerAlone) {
    ASSERT_EQ(QApplication::focusWidget(), searchField());
    keys.scan(QStringLiteral("7891000100103"));  // café coado
    ASSERT_EQ(quantityOf("2001"), 1);

    // A discount on the item: Tab to its "%" and press it.
    ASSERT_TRUE(keys.tabTo(line("2001")->findChild<QToolButton*>("line-discount")));
    onNextModal([&](QWidget* form) {
        settle();
        EXPECT_TRUE(qobject_cast<QComboBox*>(QApplication::focusWidget())) << "the first field is the kind";
        keys.press(Qt::Key_Tab);
        keys.type(QStringLiteral("1,50"));
        keys.press(Qt::Key_Return);  // on to "Salvar"
        EXPECT_TRUE(form->isVisible()) << "Enter in a field of a longer form confirms nothing";
        EXPECT_EQ(QApplication::focusWidget(), buttonWithText(form, QStringLiteral("Salvar")));
        keys.press(Qt::Key_Return);
    });
    keys.press(Qt::Key_Space);
    EXPECT_EQ(discountOf("2001"), 150);

    keys.scan(QStringLiteral("7891000100110"));  // cappuccino, right after the form
    EXPECT_EQ(quantityOf("2002"), 1);

    // One more café from its line's plus button, then a length of ribbon through its form.
    ASSERT_TRUE(keys.tabTo(line("2001")->findChild<QToolButton*>("quantity-increase")));
    keys.press(Qt::Key_Space);
    EXPECT_EQ(quantityOf("2001"), 2);
    onNextModal([&](QWidget*) {
        settle();
        keys.type(QStringLiteral("2,5"));
        keys.press(Qt::Key_Return);
    });
    keys.scan(QStringLiteral("3001"));
    EXPECT_EQ(quantityOf("3001"), 2500);
    const qint64 total = pos.balanceCents();
    ASSERT_EQ(total, 2 * 500 - 150 + 900 + 625);

    // F4, cash, the amount and Enter (on to "Confirmar recebimento"), Enter again.
    onNextModal([&](QWidget* payment) {
        settle();
        EXPECT_EQ(QApplication::focusWidget(), payment->findChild<QPushButton*>("pay-cash"));
        keys.press(Qt::Key_Return);
        auto* tendered = payment->findChild<QLineEdit*>("cash-tendered");
        EXPECT_EQ(QApplication::focusWidget(), tendered);
        keys.type(QStringLiteral("50"));
        keys.press(Qt::Key_Return);
        EXPECT_TRUE(payment->isVisible()) << "Enter in the cash field confirms nothing";
        EXPECT_EQ(QApplication::focusWidget(),
                  buttonWithText(payment, QStringLiteral("Confirmar recebimento")));
        keys.press(Qt::Key_Return);
    });
    keys.press(Qt::Key_F4);
    ASSERT_EQ(pos.sales().size(), 1);
    EXPECT_EQ(pos.sales().first()->sale.status, SaleStatus::completed);
    EXPECT_EQ(pos.sales().first()->sale.totalCents(), total);

    // "Venda concluída" shows in the window; the search keeps the keyboard, and Enter closes it.
    settle();
    ASSERT_TRUE(confirming());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), searchField());
    keys.press(Qt::Key_Return);
    EXPECT_FALSE(confirming());
    EXPECT_FALSE(pos.draft()) << "Enter in the empty search starts nothing";
    // The next customer's first product typed right behind it.
    Keyboard::typeAhead(&window, QStringLiteral("bolo\r"));
    settle();
    ASSERT_TRUE(pos.draft());
    EXPECT_NE(pos.draft()->number, pos.sales().first()->sale.number);

    // The next customer: the typed product, then a scan.
    EXPECT_EQ(quantityOf("4001"), 1);
    keys.scan(QStringLiteral("7891000100103"));
    EXPECT_EQ(quantityOf("4001"), 1);
    EXPECT_EQ(quantityOf("2001"), 1);
    EXPECT_EQ(QApplication::focusWidget(), searchField());
    EXPECT_TRUE(searchField()->text().isEmpty());
}

// A code that finds nothing is left selected, so the next scan replaces it; and the next customer's
// scan, read while "Venda concluída" still shows, closes it and goes into the next sale.
TEST_F(KeyboardJourney, NoScanIsLost) {
    keys.scan(QStringLiteral("7890000000001"));
    EXPECT_FALSE(pos.draft());
    EXPECT_EQ(searchField()->selectedText(), QStringLiteral("7890000000001"));
    keys.scan(QStringLiteral("7891000100103"));
    EXPECT_EQ(quantityOf("2001"), 1);
    // A name that lists several products adds none: the results stay, the text is selected.
    keys.type(QStringLiteral("ca"));
    keys.press(Qt::Key_Return);
    EXPECT_EQ(searchField()->selectedText(), QStringLiteral("ca"));
    EXPECT_GT(sale_->productList()->model()->rowCount(), 1);
    keys.scan(QStringLiteral("7891000100110"));
    EXPECT_EQ(quantityOf("2002"), 1);

    payInCash();
    ASSERT_TRUE(confirming());
    keys.scan(QStringLiteral("7891000100110"));
    EXPECT_FALSE(confirming());
    settle();
    ASSERT_EQ(pos.sales().size(), 1);
    EXPECT_EQ(pos.sales().first()->sale.lines.size(), 2);
    ASSERT_TRUE(pos.draft());
    EXPECT_EQ(pos.draft()->lines.size(), 1);
    EXPECT_EQ(quantityOf("2002"), 1);
    EXPECT_EQ(QApplication::focusWidget(), searchField());
    EXPECT_TRUE(searchField()->text().isEmpty());

    // Typed into the confirmation and left there: it stays in the field, to be finished.
    payInCash();
    ASSERT_TRUE(confirming());
    keys.type(QStringLiteral("bol"));
    settle();
    ASSERT_EQ(pos.sales().size(), 2);
    EXPECT_EQ(searchField()->text(), QStringLiteral("bol"));
    keys.type(QStringLiteral("o"));
    keys.press(Qt::Key_Return);
    EXPECT_EQ(quantityOf("4001"), 1);
}

// The confirmation never takes the window's keyboard away: Tab steps through the search and its
// buttons only, keys typed on a button go on to the search with their Enter, and Escape closes it.
TEST_F(KeyboardJourney, TheConfirmationKeepsTheKeyboardInTheWindow) {
    keys.scan(QStringLiteral("7891000100103"));
    payInCash(Qt::Key_Return);
    ASSERT_TRUE(confirming());
    SaleConfirmation* confirmation = sale_->confirmation();
    QStringList stops;
    for (int i = 0; i < 4; ++i) {
        keys.press(Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        stops << (focus == searchField() ? QStringLiteral("search")
                  : focus && confirmation->isAncestorOf(focus)
                      ? (focus->objectName().isEmpty() ? focus->property("text").toString() : focus->objectName())
                      : QStringLiteral("outside"));
        EXPECT_EQ(QGuiApplication::focusWindow(), window.windowHandle());
    }
    EXPECT_EQ(stops, QStringList({"Ver venda", "print-receipt", "Nova venda", "search"}));
    keys.press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), confirmation->nextButton());
    keys.scan(QStringLiteral("7891000100110"));
    EXPECT_FALSE(confirming());
    EXPECT_EQ(quantityOf("2002"), 1);
    EXPECT_EQ(QApplication::focusWidget(), searchField());

    keys.scan(QStringLiteral("7891000100103"));
    payInCash(Qt::Key_Return);
    ASSERT_TRUE(confirming());
    keys.press(Qt::Key_Escape);
    EXPECT_FALSE(confirming());
    EXPECT_EQ(QApplication::focusWidget(), searchField());
    EXPECT_EQ(pos.sales().size(), 2);
}

// F2 from anywhere gives the field with its text selected, so the keys right behind it replace a
// search left there; Down goes from the field into the results, and Enter adds the row.
TEST_F(KeyboardJourney, F2SelectsTheLeftTextAndDownEntersTheResults) {
    keys.type(QStringLiteral("capp"));
    ASSERT_TRUE(keys.tabTo(sale_->findChild<QToolButton*>(QStringLiteral("clear-search"))));
    // F2 and the next customer's product in one burst, handled once the screen gets to them.
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QCoreApplication::postEvent(window.windowHandle(), new QKeyEvent(type, Qt::Key_F2, Qt::NoModifier));
    Keyboard::typeAhead(&window, QStringLiteral("bolo"));
    settle();
    EXPECT_EQ(searchField()->text(), QStringLiteral("bolo"));

    keys.press(Qt::Key_Down);
    auto* results = sale_->findChild<QAbstractItemView*>(QStringLiteral("product-list"));
    ASSERT_EQ(QApplication::focusWidget(), results);
    EXPECT_EQ(results->currentIndex().row(), 0);
    keys.press(Qt::Key_Return);
    EXPECT_EQ(quantityOf("4001"), 1);
}

}  // namespace
