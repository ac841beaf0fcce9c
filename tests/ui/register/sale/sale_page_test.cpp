/*
 * Drives the sale screen with clicks, keys and simulated scans, then checks two sides: the
 * engine's draft sale and the widgets, found by object name. A test opens one page, acts on it and
 * calls settle() before reading what a refresh has to bring. Where an action opens a dialog, the
 * code that answers it is set up first, because the dialog keeps its own event loop running inside
 * the click. Table-driven tests reuse one page, so a turn begins by resizing it or cancelling the
 * sale. Quantities are integers: units for counted products, thousandths for scaled ones, so 455
 * means 0,455 kg.
 */
#include "sale_fixture.h"

#include "pos/catalog.h"
#include "ui/common/empty_state.h"
#include "ui/common/key_badge.h"
#include "ui/common/pos_field.h"

#include <QAction>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>

// The sizes sit on the edges of the rules. At a height of 800, a width of 780 is wide and 779 is
// not, while at a height of 470 a width of 700 is already wide. The expected column widths fit 34%
// of the page held between 276 and 380: 1000 gives 340, 1118 gives 380, and 780 would give 265 and
// is raised to 276.
TEST_F(SaleTest, ArrangementFollowsTheWindow) {
    struct Case {
        QSize size;
        bool wide;
        int column;
    };
    const Case cases[] = {
        {{780, 800}, true, 276},  {{779, 800}, false, 276}, {{700, 470}, true, 276},
        {{600, 470}, false, 276}, {{1000, 700}, true, 340}, {{1118, 700}, true, 380},
        {{1600, 900}, true, 380},
    };
    // One page goes through the whole table, so the arrangement is also tested when it turns from
    // wide to narrow and back, not just when it is first built.
    openPage();
    for (const Case& c : cases) {
        page->resize(c.size);
        settle();
        EXPECT_EQ(page->isWide(), c.wide) << c.size.width() << "x" << c.size.height();
        auto* column = page->findChild<QWidget*>(QStringLiteral("basket-column"));
        // A narrow page hides the column, so its width means nothing there and is left unchecked.
        if (c.wide) {
            EXPECT_EQ(column->width(), c.column) << c.size.width();
        }
        // Narrow windows show one pane at a time: the catalogue first.
        EXPECT_EQ(column->isVisible(), c.wide) << c.size.width();
        EXPECT_TRUE(search()->isVisible());
    }
}

TEST_F(SaleTest, ClosedRegisterShowsOnlyThePlaceholder) {
    // The last argument leaves the cash register closed; the same page sees it open further down.
    openPage({1000, 700}, {}, false);
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("closed-register"))->isVisible());
    EXPECT_FALSE(search()->isVisible());
    EXPECT_NE(buttonWithText(page.get(), QStringLiteral("Abrir caixa")), nullptr);
    // Leaving the cash dialog keeps the placeholder.
    QTimer leave;
    // The click on "Abrir caixa" may not return while the cash dialog is open, so a repeating
    // timer looks for the dialog from inside its event loop and rejects it. Ticks that find no
    // modal dialog do nothing.
    QObject::connect(&leave, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
    // Started before the click, since nothing after the click runs until the dialog is gone.
    leave.start(20);
    clickButton(page.get(), QStringLiteral("Abrir caixa"));
    // Stopped before F4 is pressed, or the timer could close a dialog that the key had wrongly
    // opened and hide it from the check below.
    leave.stop();
    settle();
    QTest::keyClick(page->findChild<QPushButton*>("open-cash"), Qt::Key_F4);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("closed-register"))->isVisible());

    // The register is opened on the engine, not through the page, so the page has to notice the
    // change by itself and swap the placeholder for the catalogue.
    pos.openCash(0);
    settle();
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("closed-register"))->isVisible());
    EXPECT_TRUE(search()->isVisible());
}

// Four scans in a row with no click between them: this works only if the field empties itself and
// holds the focus after a scan. The repeated barcode adds to the line it already has, which gives
// 2 for product 2001, and the scale label carries its own weight, so 455 arrives without a form.
TEST_F(SaleTest, ScannedCodesAddEachProductAndKeepTheFieldReady) {
    openPage();
    ASSERT_TRUE(search()->hasFocus());
    scan(QStringLiteral("7891000100103"));
    scan(QStringLiteral("7891000100110"));
    scan(QStringLiteral("7891000100103"));
    scan(scaleLabel(QStringLiteral("1001"), 455));  // weighed bread: no form
    EXPECT_EQ(quantityOf("2001"), 2);
    EXPECT_EQ(quantityOf("2002"), 1);
    EXPECT_EQ(quantityOf("1001"), 455);
    EXPECT_TRUE(search()->text().isEmpty());
    EXPECT_TRUE(search()->hasFocus());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SaleTest, EnterAddsOnlyAnExactCodeOrASingleTextMatch) {
    openPage();
    struct Case {
        QString typed;
        QString added;  // empty: nothing added
    };
    const Case cases[] = {
        {"400", ""},        // digits found in one code only: no exact code, no guess
        {"cappu", "2002"},  // the single match of a text
        {"caf", "2001"},    // single match of a text
        {"2001", "2001"},   // an exact code among several that contain it
        {"0100", ""},       // several barcodes contain it
        {"bolo x", ""},     // no result at all
        {"   ", ""},
    };
    // The sale is cancelled at the start of a turn, so a quantity of 1 can come only from the text
    // typed in that turn.
    for (const Case& c : cases) {
        pos.cancelSale();
        search()->setText(c.typed);
        QTest::keyClick(search(), Qt::Key_Return);
        settle();
        // No draft exists until a product is added, so a null draft counts as zero lines.
        const qint64 lines = pos.draft() ? pos.draft()->lines.size() : 0;
        if (c.added.isEmpty()) {
            EXPECT_EQ(lines, 0) << c.typed.toStdString();
            EXPECT_EQ(search()->text(), c.typed) << "results stay listed";
        } else {
            // Exactly 1 also shows that Enter did not add the product twice, once for its code and
            // once for its text.
            EXPECT_EQ(quantityOf(c.added), 1) << c.typed.toStdString();
            EXPECT_TRUE(search()->text().isEmpty());
        }
    }
}

// The tare is taken off the weight in thousandths: 1,000 less 0,999 leaves 1, the smallest amount
// that can be sold, and 1,000 less 1,000 leaves 0 and is refused. Product 3001 has no tare, and
// 2,5 becomes 2500.
TEST_F(SaleTest, ScaledUnitsAskForQuantityAndTare) {
    openPage();
    struct Case {
        QString code, quantity, tare;
        qint64 added;
        QString message;
    };
    const Case cases[] = {
        {"1001", "1,000", "0,999", 1, ""},
        {"1001", "1,000", "1,000", 0, "A tara precisa ser menor que o peso."},
        {"3001", "2,5", "", 2500, ""},
    };
    for (const Case& c : cases) {
        pos.cancelSale();
        // Registered before the row is clicked, because the click opens the form and the handler
        // has to answer it from within.
        onNextModal([&](QWidget* modal) {
            EXPECT_EQ(modal->findChild<QLabel*>("dialog-title")->text(),
                      products[c.code == "1001" ? 0 : 3].name);
            formField(modal, 0)->setText(c.quantity);
            // Only the kilogram has a tare.
            EXPECT_EQ(formField(modal, 1) != nullptr, !c.tare.isEmpty());
            // An empty tare in the table stands for a form without that field, so there is nothing
            // to fill in.
            if (formField(modal, 1)) formField(modal, 1)->setText(c.tare);
            clickButton(modal, "Adicionar");
        });
        clickRow(c.code, CatalogControl::add);
        settle();
        EXPECT_EQ(quantityOf(c.code), c.added) << c.code.toStdString() << " " << c.tare.toStdString();
        // This refusal is read from the page, not from a field of the form: both numbers are
        // readable and only their difference is wrong.
        if (!c.message.isEmpty()) {
            EXPECT_EQ(floatingMessage(page.get()), c.message);
        }
    }

    // An unreadable quantity keeps the form open with its error.
    onNextModal([&](QWidget* modal) {
        formField(modal, 0)->setText("0");
        clickButton(modal, "Adicionar");
        EXPECT_TRUE(modal->isVisible());
        EXPECT_EQ(modal->findChild<PosField*>("operation-field-0")->errorText(),
                  "Informe uma quantidade válida.");
        // The quantity is still 0 at this point, so the tare's error has to appear even though the
        // other field has not been put right.
        formField(modal, 1)->setText("x");
        clickButton(modal, "Adicionar");
        EXPECT_EQ(modal->findChild<PosField*>("operation-field-1")->errorText(), "Informe uma tara válida.");
        // Leaves the form without adding, which lets the click that opened it return.
        clickButton(modal, "Voltar");
    });
    clickRow("1001", CatalogControl::add);
    settle();
}

TEST_F(SaleTest, PausedCounterRefusesOnlyANewSale) {
    bool accepts = false;
    // The page gets a callback that reads the local flag, so changing the flag later changes the
    // answer without reopening the page.
    openPage({1280, 720}, [&] { return accepts; });
    scan(QStringLiteral("7891000100103"));
    EXPECT_FALSE(pos.draft());
    EXPECT_EQ(floatingMessage(page.get()), "Novas vendas de balcão estão pausadas ou fora do horário.");

    accepts = true;
    // Emptied so that the next scan does not run into text left by the refused one.
    search()->clear();
    scan(QStringLiteral("7891000100103"));
    // The scan just before has opened a sale. Closing the counter now must not block it: the next
    // product still goes in, as the rule concerns the start of a sale and not its lines.
    accepts = false;
    scan(QStringLiteral("7891000100110"));
    EXPECT_EQ(quantityOf("2002"), 1);
}

// The row's body and its controls act differently: the body adds a product that is absent from the
// basket, while plus and minus step the quantity of one that is there. Product 2001 goes 1, 1, 2,
// then 0 after two decreases.
TEST_F(SaleTest, RowsAddWhileAbsentAndStepOnceInTheBasket) {
    openPage();
    search()->setText("ca");
    settle();
    clickRow("2001");
    settle();
    EXPECT_EQ(quantityOf("2001"), 1);
    // A tap keeps the search text, selected for the next typing.
    EXPECT_EQ(search()->text(), "ca");
    EXPECT_EQ(search()->selectedText(), "ca");
    EXPECT_TRUE(search()->hasFocus());

    clickRow("2001");  // already in the basket: the row does nothing
    settle();
    EXPECT_EQ(quantityOf("2001"), 1);
    clickRow("2001", CatalogControl::increase);
    settle();
    EXPECT_EQ(quantityOf("2001"), 2);
    // The catalogue row shows the basket's quantity as text, so it has to follow the step as well.
    EXPECT_EQ(row("2001").data(CatalogListModel::quantityTextRole).toString(), "2");
    // Both clicks come before a settle(), so the second one has to count from the result of the
    // first: 2, 1, 0.
    clickRow("2001", CatalogControl::decrease);
    clickRow("2001", CatalogControl::decrease);
    settle();
    EXPECT_EQ(quantityOf("2001"), 0);

    // A fixed product cannot be raised once in the basket.
    search()->clear();
    settle();
    clickRow("3002");
    settle();
    clickRow("3002", CatalogControl::increase);
    settle();
    EXPECT_EQ(quantityOf("3002"), 1);
    // Basket lines are named after the product code. For the fixed product both steps are
    // disabled, so the line can only be removed or discounted.
    auto* line = page->findChild<QWidget*>("basket-line-3002");
    EXPECT_FALSE(line->findChild<QToolButton*>("quantity-increase")->isEnabled());
    EXPECT_FALSE(line->findChild<QToolButton*>("quantity-decrease")->isEnabled());
    EXPECT_TRUE(line->findChild<QToolButton*>("line-remove")->isEnabled());
    EXPECT_TRUE(line->findChild<QToolButton*>("line-discount")->isEnabled());
}

TEST_F(SaleTest, SearchKeepsTextSelectionAndFocusAcrossRefreshes) {
    openPage();
    search()->setText("café");
    // Position 1, length 2: the "af" of "café". A refresh that wrote the text back into the field
    // would lose this partial selection.
    search()->setSelection(1, 2);
    pos.addCounterProduct(products[2]);  // the engine notifies and the screen refreshes
    settle();
    EXPECT_EQ(search()->text(), "café");
    EXPECT_EQ(search()->selectedText(), "af");
    EXPECT_TRUE(search()->hasFocus());
    // The filter has to survive the refresh too, not just the text that set it.
    EXPECT_TRUE(row("2001").isValid());
    EXPECT_FALSE(row("2002").isValid());

    search()->setText("nada disso");
    settle();
    // The page may hold several empty states, so the visible ones are collected and exactly one is
    // expected.
    QStringList shown;
    for (EmptyState* empty : page->findChildren<EmptyState*>())
        if (empty->isVisible()) shown << empty->title();
    EXPECT_EQ(shown, QStringList{"Nenhum produto encontrado"});
    QTest::mouseClick(page->findChild<QToolButton*>("clear-search"), Qt::LeftButton);
    EXPECT_TRUE(search()->text().isEmpty());
    EXPECT_TRUE(search()->hasFocus());
}

TEST_F(SaleTest, SearchFieldIsDenseUnderCompactChrome) {
    struct Case {
        QSize size;
        QString label;
        bool dense;
    };
    // 700 by 470 counts as a wide arrangement in the first test and is still dense here, so
    // density does not simply follow isWide(). The last case repeats the first to show that the
    // regular field comes back.
    const Case cases[] = {
        {{1280, 720}, "Buscar por nome ou código", false},
        {{390, 780}, "Buscar produtos", true},   // phone
        {{700, 470}, "Buscar produtos", true},   // low window
        {{1280, 720}, "Buscar por nome ou código", false},
    };
    openPage();
    for (const Case& c : cases) {
        page->resize(c.size);
        settle();
        auto* field = page->findChild<PosField*>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->label(), c.label) << c.size.width();
        EXPECT_EQ(search()->accessibleName(), c.label) << c.size.width();
        EXPECT_EQ(field->isDense(), c.dense) << c.size.width();
        auto* badge = field->findChild<KeyBadge*>();
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->isVisible(), !c.dense) << c.size.width();
    }
    // Dense means a lower box than the regular one.
    page->resize(390, 780);
    settle();
    // Kept as a number before the page grows again, since the height hint is read from the field
    // in its current state.
    const int dense = page->findChild<PosField*>()->sizeHint().height();
    page->resize(1280, 720);
    settle();
    EXPECT_LT(dense, page->findChild<PosField*>()->sizeHint().height());

    // On a phone the end of the field holds nothing while empty, the clear button once typed.
    page->resize(390, 780);
    settle();
    search()->setText("pão");
    settle();
    EXPECT_TRUE(page->findChild<QToolButton*>("clear-search")->isVisible());
    EXPECT_FALSE(page->findChild<KeyBadge*>()->isVisible());
}

TEST_F(SaleTest, TotalBarAnnouncesTotalAndCountWhenTheyChange) {
    // Created before the page opens, so the log also catches the first announcement, that of an
    // empty basket.
    AnnouncementLog log;
    openPage();
    pos.addCounterProduct(products[1]);
    settle();
    pos.addCounterProduct(products[1]);
    settle();
    // A refresh that changes neither figure says nothing new.
    page->resize(1200, 700);
    settle();
    // The whole list is compared, so a repeated announcement fails the test just as a missing one
    // does. Two units at R$ 5,00 give the last total.
    EXPECT_EQ(log.texts("total-amount"),
              (QStringList{"Total a receber: R$ 0,00", "Total a receber: R$ 5,00", "Total a receber: R$ 10,00"}));
    EXPECT_EQ(log.texts("basket-quantity"), (QStringList{"0 itens", "1 item", "2 itens"}));

    // The compact bar speaks its own caption.
    page->resize(390, 780);
    settle();
    // The amount is still R$ 10,00, but the caption around it has changed, and that makes it a new
    // text to speak.
    EXPECT_EQ(log.texts("total-amount").last(), "Carrinho · 2 itens: R$ 10,00");
    EXPECT_EQ(lastAnnouncement(page->findChild<QWidget*>("total-amount")), "Carrinho · 2 itens: R$ 10,00");
}

TEST_F(SaleTest, KeysActOnTheListsCurrentRow) {
    openPage();
    search()->setText("ca");
    settle();
    list()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(list()->currentIndex(), row("2001"));  // the first row on entering the list
    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_EQ(list()->currentIndex(), row("2002"));
    // Up goes back to product 2001, so Space has to add the current row and not the last one
    // visited.
    QTest::keyClick(list(), Qt::Key_Up);
    QTest::keyClick(list(), Qt::Key_Space);
    settle();
    EXPECT_EQ(quantityOf("2001"), 1);
    EXPECT_TRUE(holdsFocus(search()));  // back in the field for the next code

    // Space has sent the focus back to the search field, so the list needs it again, with its
    // current row set explicitly, before plus and minus are tried.
    list()->setFocus(Qt::TabFocusReason);
    list()->setCurrentIndex(row("2001"));
    QTest::keyClick(list(), Qt::Key_Plus);
    settle();
    EXPECT_EQ(quantityOf("2001"), 2);
    QTest::keyClick(list(), Qt::Key_Minus);
    settle();
    EXPECT_EQ(quantityOf("2001"), 1);
    EXPECT_EQ(row("2001").data(CatalogListModel::quantityTextRole).toString(), "1");
    saveShot(page.get(), "sale-catalogue-list");
}
