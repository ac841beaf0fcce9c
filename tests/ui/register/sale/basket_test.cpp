/*
 * Runs the sale screen over a live pos and checks that the two stay in step through discounts,
 * held and canceled sales, payment and the narrow layout. A test either changes pos directly or
 * presses the page's own controls, then calls settle() before it reads widgets. Answers to modals
 * are registered before the control that opens them is used. Much of it is about the keyboard:
 * after a dialog closes, the search field must have the focus again, ready for the next scan.
 */
#include "sale_fixture.h"
#include "ui/common/pos_field.h"
#include "ui/common/summary_row.h"
#include "ui/register/sale_confirmation.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {

// Triggers the action by its data without opening the menu. A value that matches no action does
// nothing, and the assertion leaves only this helper, so the calling test goes on.
void chooseOption(QWidget* page, const QString& value) {
    auto* options = page->findChild<QToolButton*>(QStringLiteral("sale-options"));
    ASSERT_NE(options, nullptr);
    for (QAction* action : options->menu()->actions())
        if (action->data().toString() == value) action->trigger();
}

// Fills the discount form: kind is "Valor em reais" or "Percentual".
std::function<void(QWidget*)> discountForm(const QString& kind, const QString& value,
                                           QString* initial = nullptr) {
    // Kind and value are copied because the returned function runs after this call has ended. The
    // pointer is copied too, so the string behind it must live until the modal has been answered.
    return [=](QWidget* modal) {
        auto* combo = modal->findChild<PosField*>("operation-field-0")->findChild<QComboBox*>();
        combo->setCurrentIndex(combo->findText(kind));
        QLineEdit* edit = modal->findChild<PosField*>("operation-field-1")->lineEdit();
        // Read after the kind is chosen and before the text is replaced, so it is what the form
        // itself put in the field.
        if (initial) *initial = edit->text();
        edit->setText(value);
        clickButton(modal, "Salvar");
    };
}

}  // namespace

TEST_F(SaleTest, DiscountsRoundHalfUpAndRefuseWhatExceedsTheBase) {
    openPage();
    pos.addCounterProduct(products[5]);  // 9,99
    settle();
    struct Case {
        QString kind, value;
        qint64 expected;  // the sale's discount afterwards
        bool refused;
    };
    // The cases share one sale of 999 cents and run in order. 12,5% is 124,875 and rounds to 125.
    // 100,01% would round to 999 but is refused, as is 10,00 against 9,99; both leave the 999 set
    // by the case before them. Zero then clears the discount.
    const Case cases[] = {
        {"Percentual", "12,5", 125, false},  {"Percentual", "100", 999, false},
        {"Percentual", "100,01", 999, true}, {"Valor em reais", "10,00", 999, true},
        {"Valor em reais", "0", 0, false},
    };
    for (const Case& c : cases) {
        onNextModal(discountForm(c.kind, c.value));
        chooseOption(page.get(), "discount");
        settle();
        EXPECT_EQ(pos.draft()->discountCents, c.expected)
            << c.kind.toStdString() << " " << c.value.toStdString();
        if (c.refused) {
            EXPECT_EQ(floatingMessage(page.get()), "O desconto ultrapassa o valor disponível.");
        }
        // A refusal left on screen could otherwise pass for the message of the next refused case.
        if (auto* area = PosMessageArea::of(page.get(), false)) area->dismiss();
    }

    // A line's percentage is of its gross value, and its form starts with its current discount.
    pos.addCounterProduct(products[5]);
    pos.addCounterProduct(products[5]);  // 3 on offer: 24,00
    // Sets 3,00 on the line rather than on the sale, so that its form has a value to start with.
    pos.setDiscount(300, QStringLiteral("4001"));
    settle();
    QString initial;
    onNextModal(discountForm("Percentual", "10", &initial));
    QTest::mouseClick(page->findChild<QWidget*>("basket-line-4001")->findChild<QToolButton*>("line-discount"),
                      Qt::LeftButton);
    settle();
    EXPECT_EQ(initial, "3,00");
    // 10% of the gross 2400 is 240. Taken from the 2100 left after the old discount it would be
    // 210, so the new discount replaces the old one and does not build on it.
    EXPECT_EQ(pos.draft()->lines[0].discount, 240);
    auto* line = page->findChild<QWidget*>("basket-line-4001");
    // 2400 - 240 = 2160, while the unit price below stays before the discount: 2400 / 3 = 800.
    EXPECT_EQ(line->findChild<QLabel*>("line-total")->text(), money(2160));
    EXPECT_EQ(line->findChild<QLabel*>("line-price")->text(), money(800) + " / un");
}

TEST_F(SaleTest, HeldSalesComeBackFromTheList) {
    openPage();
    pos.addCounterProduct(products[2]);
    pos.addCounterProduct(products[2]);
    pos.setDiscount(60);
    settle();
    // Kept now because holding the sale leaves no draft to ask; the resumed sale must have the
    // same number.
    const qint64 number = pos.draft()->number;
    chooseOption(page.get(), "hold");
    settle();
    EXPECT_FALSE(pos.draft());
    QPushButton* held = buttonWithText(page.get(), "Vendas em espera (1)");
    ASSERT_NE(held, nullptr);

    onNextModal([&](QWidget* modal) {
        EXPECT_EQ(modal->findChild<QLabel*>("dialog-title")->text(), "Vendas em espera");
        // Two at 9,00 less the 0,60 discount make 17,40, so the button's text also shows that the
        // discount was held with the sale.
        clickButton(modal, "Venda " + orderNumber(number) + " · R$ 17,40");
    });
    QTest::mouseClick(held, Qt::LeftButton);
    settle();
    ASSERT_TRUE(pos.draft());
    EXPECT_EQ(pos.draft()->number, number);
    // With nothing left on hold the button goes away altogether; it does not stay with a zero.
    EXPECT_EQ(buttonWithText(page.get(), "Vendas em espera (1)"), nullptr);
}

TEST_F(SaleTest, CancellingAsksFirst) {
    openPage();
    pos.addCounterProduct(products[1]);
    settle();
    onNextModal([](QWidget* modal) {
        EXPECT_EQ(modal->findChild<QLabel*>("dialog-title")->text(), "Cancelar venda?");
        clickButton(modal, "Voltar");
    });
    QTest::mouseClick(page->findChild<QToolButton*>("cancel-sale"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(pos.draft());

    onNextModal([](QWidget* modal) { clickButton(modal, "Cancelar venda"); });
    QTest::mouseClick(page->findChild<QToolButton*>("cancel-sale"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(pos.draft());
    // A canceled sale is not discarded: it leaves the draft and is recorded with its status.
    ASSERT_EQ(pos.sales().size(), 1);
    EXPECT_EQ(pos.sales().first()->sale.status, SaleStatus::canceled);
    EXPECT_TRUE(holdsFocus(search()));
}

TEST_F(SaleTest, TotalBarCountsItemsAndNarrowWindowsSwitchPanes) {
    openPage({600, 800});
    EXPECT_EQ(page->findChild<QWidget*>("register-total"), nullptr)
        << "no bar before a sale on the catalogue";
    pos.addCounterProduct(products[1]);
    settle();
    EXPECT_EQ(page->findChild<QLabel*>("basket-quantity")->text(), "Carrinho · 1 item");
    // A measured quantity counts as one item whatever its size. Two units of products[1] and this
    // line make 3, not 1252.
    pos.addCounterProduct(products[0], 1250);
    pos.addCounterProduct(products[1]);
    settle();
    EXPECT_EQ(page->findChild<QLabel*>("basket-quantity")->text(), "Carrinho · 3 itens");

    QTest::mouseClick(page->findChild<QPushButton*>("view-basket"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(page->showingBasket());
    EXPECT_FALSE(search()->isVisible());
    EXPECT_TRUE(page->findChild<QWidget*>("basket-line-2001")->isVisible());
    // The same label changes its wording with the pane: "Carrinho" over the catalogue, "Total"
    // over the basket.
    EXPECT_EQ(page->findChild<QLabel*>("basket-quantity")->text(), "Total · 3 itens");
    // F2 from anywhere in the screen goes back to the search.
    QTest::keyClick(page->findChild<QPushButton*>("receive"), Qt::Key_F2);
    settle();
    EXPECT_FALSE(page->showingBasket());
    EXPECT_TRUE(search()->isVisible());

    // On a phone a cancelled sale brings the catalogue back.
    QTest::mouseClick(page->findChild<QPushButton*>("view-basket"), Qt::LeftButton);
    settle();
    onNextModal([](QWidget* modal) { clickButton(modal, "Cancelar venda"); });
    QTest::mouseClick(page->findChild<QToolButton*>("cancel-sale"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(page->showingBasket());
    EXPECT_TRUE(search()->isVisible());
}

TEST_F(SaleTest, ReceiveRefusesWithoutASaleOrWithTheCheckoutIssue) {
    openPage();
    // With no sale F4 is ignored silently: neither a payment dialog nor a message.
    QTest::keyClick(search(), Qt::Key_F4);
    settle();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(floatingMessage(page.get()).isEmpty());

    // A text returned from the hook stops the checkout before it starts and is shown to the
    // operator as it is.
    pos.checkoutIssueHook = [](const Sale&) {
        return std::optional<QString>("Confira o estoque de Café coado.");
    };
    pos.addCounterProduct(products[1]);
    settle();
    QTest::keyClick(search(), Qt::Key_F4);
    settle();
    EXPECT_EQ(floatingMessage(page.get()), "Confira o estoque de Café coado.");
    EXPECT_FALSE(pos.checkout());
}

// The confirmation shows over the screen, in its window: the search keeps the keyboard meanwhile.
TEST_F(SaleTest, CashSaleEndsWithTheConfirmationAndAnEmptySearch) {
    openPage();
    scan("7891000100103");
    scan("7891000100110");
    // Left in the field on purpose, to show that finishing the sale clears it.
    search()->setText("bolo");
    onNextModal([&](QWidget* modal) {
        clickButton(modal, "Dinheiro");
        auto* tendered = modal->findChild<QLineEdit*>("cash-tendered");
        EXPECT_TRUE(holdsFocus(tendered));
        // 20,00 against 5,00 + 9,00 = 14,00, which gives the 600 cents of change checked below.
        tendered->setText("20");
        clickButton(modal, "Confirmar recebimento");
    });
    QTest::mouseClick(page->findChild<QPushButton*>("receive"), Qt::LeftButton);
    // Waits for both the recorded sale and the returned focus, since either one alone would let
    // the checks below run too early.
    waitUntil([&] { return !pos.sales().isEmpty() && holdsFocus(search()); });
    settle();
    EXPECT_FALSE(pos.draft());
    ASSERT_EQ(pos.sales().size(), 1);
    EXPECT_EQ(pos.sales().first()->sale.status, SaleStatus::completed);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    SaleConfirmation* confirmation = page->confirmation();
    ASSERT_TRUE(confirmation);
    EXPECT_TRUE(confirmation->isVisible());
    // Part of the page's own window and as large as the page, not a dialog; that is why no modal
    // is active while it shows.
    EXPECT_EQ(confirmation->window(), page->window());
    EXPECT_EQ(confirmation->geometry(), page->rect());
    EXPECT_EQ(confirmation->findChild<QLabel*>("confirmation-title")->text(), "Venda concluída");
    auto* total = confirmation->findChild<SummaryRow*>("sale-total");
    EXPECT_EQ(total->labelWidget()->text(), "Dinheiro");
    EXPECT_EQ(total->amount()->cents(), 1400);
    EXPECT_EQ(confirmation->findChild<SummaryRow*>("sale-change")->amount()->cents(), 600);
    EXPECT_NE(buttonWithText(confirmation, "Ver venda"), nullptr);
    EXPECT_NE(confirmation->findChild<QToolButton*>("print-receipt"), nullptr);
    EXPECT_TRUE(search()->text().isEmpty());
    EXPECT_TRUE(holdsFocus(search()));
    EXPECT_EQ(page->findChild<QLabel*>("basket-quantity")->text(), "0 itens");

    clickButton(confirmation, "Nova venda");
    settle();
    EXPECT_FALSE(page->confirmation());
    EXPECT_TRUE(holdsFocus(search()));
}

TEST_F(SaleTest, UnfinishedPaymentReturnsALockedBasketWithTheRest) {
    openPage();
    pos.addCounterProduct(products[1]);
    pos.addCounterProduct(products[2]);
    settle();
    onNextModal([&](QWidget* modal) {
        clickButton(modal, "Receber em partes");
        // 4,00 of the 14,00 is paid by Pix, so 10,00 is the rest that the basket shows afterwards.
        modal->findChild<QLineEdit*>("part-amount")->setText("4");
        clickButton(modal, "Pix");
        clickButton(modal, "Simular aprovação");
        // The way back is awaited because it may not be enabled right after the approval is
        // simulated.
        QTRY_VERIFY(buttonWithText(modal, "Voltar à venda")->isEnabled());
        clickButton(modal, "Voltar à venda");
    });
    QTest::keyClick(search(), Qt::Key_F4);
    settle();
    EXPECT_FALSE(pos.checkout());
    // The draft survives the closed checkout but is locked, as part of it is already paid.
    // Quantity and remove buttons stay visible and disabled, the discount and cancel buttons are
    // not there, and receiving the rest remains possible.
    EXPECT_FALSE(pos.canEditSale());
    EXPECT_EQ(page->findChild<QLabel*>("total-amount")->text(), money(1000));
    auto* line = page->findChild<QWidget*>("basket-line-2001");
    EXPECT_FALSE(line->findChild<QToolButton*>("quantity-increase")->isEnabled());
    EXPECT_FALSE(line->findChild<QToolButton*>("line-remove")->isEnabled());
    EXPECT_EQ(line->findChild<QToolButton*>("line-discount"), nullptr);
    EXPECT_EQ(page->findChild<QToolButton*>("cancel-sale"), nullptr);
    EXPECT_TRUE(page->findChild<QPushButton*>("receive")->isEnabled());
}

// Whatever form or dialog the screen opened, and however it closed, the search field has the focus
// again with its text selected, so that the next scan replaces what was left in it.
TEST_F(SaleTest, EveryDialogHandsTheFocusBackToTheSearchWithItsTextSelected) {
    openPage();
    // Moves the focus onto the control before pressing it. If the search kept the focus all along,
    // its return would prove nothing.
    const auto pressed = [](QWidget* control) {
        ASSERT_NE(control, nullptr);
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, Qt::Key_Space);
    };
    // Looks the button up at the moment of the press, so the cases hold no pointer to a line that
    // a refresh may have replaced.
    const auto lineButton = [this](const char* key) -> QWidget* {
        QWidget* line = page->findChild<QWidget*>("basket-line-2001");
        return line ? line->findChild<QToolButton*>(key) : nullptr;
    };
    const auto back = [](QWidget* modal) { clickButton(modal, "Voltar"); };
    const auto escape = [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); };
    // open brings up the modal and answer closes it. The search text is also what some cases act
    // on: it lists the ribbon or finds the weighed product.
    struct Case {
        const char* name;
        QString searchText;
        std::function<void()> open;
        std::function<void(QWidget*)> answer;
    };
    const Case cases[] = {
        {"item discount saved", "caf", [&] { pressed(lineButton("line-discount")); },
         [](QWidget* modal) {
             formField(modal, 1)->setText("1");
             clickButton(modal, "Salvar");
         }},
        {"item discount left", "caf", [&] { pressed(lineButton("line-discount")); }, back},
        {"sale discount escaped", "caf", [&] { chooseOption(page.get(), "discount"); }, escape},
        {"quantity form left", "fita",
         [&] {
             list()->setFocus(Qt::TabFocusReason);
             list()->setCurrentIndex(row("3001"));
             QTest::keyClick(list(), Qt::Key_Space);  // the row's plus button
         },
         back},
        {"tare refused", "1001", [&] { QTest::keyClick(search(), Qt::Key_Return); },
         [](QWidget* modal) {
             // Equal values in both fields leave no net weight once the tare is taken off.
             formField(modal, 0)->setText("1");
             formField(modal, 1)->setText("1");
             clickButton(modal, "Adicionar");
         }},
        {"weight form escaped", "1001", [&] { QTest::keyClick(search(), Qt::Key_Return); }, escape},
        {"cancel left", "caf", [&] { pressed(page->findChild<QToolButton*>("cancel-sale")); }, back},
        {"payment left", "caf", [&] { pressed(page->findChild<QPushButton*>("receive")); },
         [](QWidget* modal) { clickButton(modal, "Voltar à venda"); }},
        {"held sale resumed", "caf",
         [&] {
             // The sale is held inside the case, and the page has to settle before the button for
             // held sales can be pressed.
             pos.suspendSale();
             settle();
             pressed(page->findChild<QPushButton*>("held-sales"));
         },
         [](QWidget* modal) {
             // The pattern asks for digits after "held-", so only the entries of single sales
             // match.
             QTest::keyClick(modal->findChildren<QPushButton*>(QRegularExpression("^held-\\d+$")).value(0),
                             Qt::Key_Space);
         }},
    };
    for (const Case& c : cases) {
        // The cases share one sale; a new one is started only if there is none, since most
        // controls used here need a line or a draft.
        if (!pos.draft()) pos.addCounterProduct(products[1]);
        search()->setText(c.searchText);
        settle();
        onNextModal(c.answer);
        c.open();
        settle();
        EXPECT_TRUE(holdsFocus(search())) << c.name;
        EXPECT_EQ(search()->text(), c.searchText) << c.name;
        EXPECT_EQ(search()->selectedText(), c.searchText) << c.name;
        if (auto* area = PosMessageArea::of(page.get(), false)) area->dismiss();
    }
    // The first case saved 1,00 on the line. Still finding 100 here shows that the forms left or
    // escaped later, and the hold and resume, did not touch it.
    EXPECT_EQ(pos.draft()->lines.first().discount, 100);
}

// In a low window the basket shows a couple of lines: the one just added or changed scrolls into view.
TEST_F(SaleTest, TheLineJustAddedOrChangedIsInView) {
    openPage({800, 600});
    // Settles first, then maps the line into the viewport's coordinates. The whole line must fit,
    // so one that is cut off at an edge counts as out of view.
    const auto inView = [this](const QString& code) {
        settle();
        auto* scroll = page->findChild<QScrollArea*>("basket-lines");
        QWidget* line = page->findChild<QWidget*>("basket-line-" + code);
        if (!scroll || !line) return false;
        const QRect shown(line->mapTo(scroll->viewport(), QPoint(0, 0)), line->size());
        return scroll->viewport()->rect().contains(shown);
    };
    for (const Product& product : products) {
        // Products with a scale above 1 get an explicit quantity equal to that scale, which is one
        // whole unit; the others are added without a quantity.
        pos.addCounterProduct(product,
                              product.scale() > 1 ? std::optional<qint64>(product.scale()) : std::nullopt);
        EXPECT_TRUE(inView(product.code)) << product.code.toStdString();
    }
    // This line is already in the basket, above later ones, so the view has to scroll back up to
    // it.
    pos.addCounterProduct(products[1]);
    EXPECT_TRUE(inView(products[1].code));
    pos.setDiscount(100, products[2].code);
    EXPECT_TRUE(inView(products[2].code));
    // A refresh that changes no line leaves the basket where the operator scrolled it.
    auto* bar = page->findChild<QScrollArea*>("basket-lines")->verticalScrollBar();
    // Without this the last check could compare 0 with 0 in a basket that does not scroll.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    page->refresh();
    settle();
    // The scroll area is found again because the refresh may have replaced the one that bar
    // belongs to.
    EXPECT_EQ(page->findChild<QScrollArea*>("basket-lines")->verticalScrollBar()->value(),
              page->findChild<QScrollArea*>("basket-lines")->verticalScrollBar()->maximum());
}
