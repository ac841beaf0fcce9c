/*
 * Drives the stock area of the management page through its widgets and compares what the rows show
 * with what the management controller holds afterwards. A test registers a handler for the next
 * modal window and then taps a row or button; the handler reads or fills the dialog and closes it,
 * and later checks use values it copied out. A product row leads to a sheet of options and an
 * option leads to a form, so those tests chain two handlers. Money is held in cents; quantities
 * are whole for pieces and thousandths for kilograms, so 1,25 kg is 1250.
 */
#include "fixture.h"
#include "ui/common/documents.h"
#include "ui/common/format.h"
#include "ui/common/bottom_sheet.h"
#include "ui/management/management_inventory.h"
#include "ui/form_refusals.h"

#include <QImage>
#include <QPushButton>

namespace {

// The option buttons and head texts of the product sheet.
struct Sheet {
    QStringList texts;
    QStringList options;
};

// Copies the strings out, so they can still be compared after the sheet has closed. Visibility is
// not checked: hidden labels and buttons would be listed too.
Sheet readSheet(QWidget* sheet) {
    Sheet read;
    for (QLabel* label : sheet->findChildren<QLabel*>()) read.texts.append(label->text());
    for (QPushButton* button : sheet->findChildren<QPushButton*>()) read.options.append(button->text());
    return read;
}

// Chooses the option on the next product sheet, then runs form on the form it opens.
void throughSheet(const QString& option, const std::function<void(QWidget*)>& form) {
    // The handler runs only at the later tap, after throughSheet has returned, so it captures
    // option and form by value; references to these parameters could outlive the temporaries
    // passed in.
    onNextModal([option, form](QWidget* sheet) {
        // Must come before the click on the option, because that click is what opens the form.
        onNextModal(form);
        clickButton(sheet, option);
    });
}

}  // namespace

class StockScreen : public OfficeFixture {
  protected:
    // The base constructor has already built the controllers and shown the window, so every test
    // body starts with the page open on the stock area.
    StockScreen() { open().selectArea(OfficeArea::stock); }

    // Opens the new-product form, fills it with the answers by field index and confirms; answers
    // what the form said when it refused them (it then stays open with every field as typed).
    QStringList newProduct(const QMap<int, QString>& answers, const QString& unit = "un") {
        QStringList refused;
        // Capturing by reference is enough here: the click that opens the form happens below,
        // inside this same call, while refused and the arguments still exist.
        onNextModal([&](QWidget* form) {
            for (auto it = answers.cbegin(); it != answers.cend(); ++it)
                setFieldText(form, it.key(), it.value());
            // Field 3 is the unit, a combo box, so it is chosen by option text and cannot be part
            // of answers, which are typed into line edits.
            chooseOption(form, 3, unit);
            clickButton(form, "Salvar");
            // A form that has closed itself accepted the input; refused then stays empty, which
            // callers read as success.
            if (!form->isVisible()) return;
            refused = formRefusals(form);
            for (auto it = answers.cbegin(); it != answers.cend(); ++it)
                EXPECT_EQ(formText(form, it.key()), it.value());
            // A refused form is still open and modal, so it has to be dismissed before the test
            // can go on.
            clickButton(form, "Voltar");
        });
        clickButton(&window, "Cadastrar produto");
        return refused;
    }

    // Looks in the controller, not on the screen, and returns a copy; nullopt means no product has
    // this code, which is how tests see that a save was refused.
    std::optional<Product> product(const QString& code) {
        for (const Product& p : management.products())
            if (p.code == code) return p;
        return std::nullopt;
    }

    QString trailing(const QString& code) {
        const ListRow row = listRow("stock-product-" + code);
        if (row.icon == "edit") return "<edit>";
        return row.trailing;
    }
};

TEST_F(StockScreen, ProductSheetRisesOverADimmedWindowAndALayerClickClosesIt) {
    QRect covered, panel;
    QColor layer;
    onNextModal([&](QWidget* sheet) {
        auto* scrim = sheet->findChild<QWidget*>("sheet-scrim");
        ASSERT_NE(scrim, nullptr);
        EXPECT_TRUE(scrim->isVisible());
        covered = sheet->geometry();
        panel = sheet->findChild<QWidget*>("sheet-panel")->geometry();
        // Rendering starts from a transparent image and leaves out the window background, so the
        // pixel read below holds only the layer's own colour and alpha, not the page behind it.
        // The point (2, 2) lies in the top left corner, away from the panel at the bottom.
        QImage painted(scrim->size(), QImage::Format_ARGB32);
        painted.fill(Qt::transparent);
        scrim->render(&painted, {}, {}, QWidget::DrawChildren);
        layer = painted.pixelColor(2, 2);
        QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(10, 10));
    });
    tapRow("stock-product-P1");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "closed without a choice, no form";
    EXPECT_EQ(covered, window.geometry());
    // QRect::bottom() is top + height - 1, so in a sheet 800 high a panel touching the lower edge
    // ends at 799.
    EXPECT_EQ(panel.bottom(), covered.height() - 1) << "the sheet stands on the bottom edge";
    // The panel takes the full width up to a cap of 560; at the fixture's window width of 1100 the
    // cap applies.
    EXPECT_EQ(panel.width(), std::min(covered.width(), 560));
    EXPECT_EQ(layer.alpha(), qAlpha(BottomSheet::scrimColour));
    // The mask drops the alpha byte, which rgb() sets to 255, so only red, green and blue are
    // compared with black.
    EXPECT_EQ(layer.rgb() & 0xFFFFFF, 0u) << "a dark layer";

    // A press on the sheet itself does not close it.
    onNextModal([&](QWidget* sheet) {
        QTest::mouseClick(sheet->findChild<QWidget*>("sheet-panel"), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(sheet->isVisible());
        // The sheet is still open after the press on its panel, so Escape ends it and lets tapRow
        // return.
        QTest::keyClick(sheet, Qt::Key_Escape);
    });
    tapRow("stock-product-P1");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(StockScreen, ProductRowsShowPriceAndStockInTheirUnit) {
    // In thousandths of a kilogram, 50000 - 37500 leaves 12500, which the row must print as "12,5
    // kg". P1 keeps its opening 50 and prints it as a whole number.
    management.adjustStock("K1", -37500, "Inventário");  // from the opening 50 kg
    EXPECT_EQ(rows("stock-products"), (QStringList{"Produto P1 | P1 · " + money(500) + "/un",
                                                   "Granel K1 | K1 · " + money(4000) + "/kg",
                                                   "Serviço S1 | S1 · " + money(1000) + "/serviço"}));
    EXPECT_EQ(trailing("P1"), "50 un");
    EXPECT_EQ(trailing("K1"), "12,5 kg");
    // A service carries no stock, so its row offers the edit icon where goods show a quantity.
    EXPECT_EQ(trailing("S1"), "<edit>");
    EXPECT_TRUE(buttonWithText(&window, "Cadastrar produto"));
    EXPECT_TRUE(buttonWithText(&window, "Cadastrar contato"));
}

TEST_F(StockScreen, ProductSheetOffersStockActionsOnlyForGoods) {
    Sheet goods, services;
    onNextModal([&](QWidget* sheet) {
        goods = readSheet(sheet);
        // Escape leaves without choosing an option; the check for a null modal widget below
        // confirms that no form followed.
        QTest::keyClick(sheet, Qt::Key_Escape);
    });
    tapRow("stock-product-P1");
    EXPECT_EQ(goods.options, (QStringList{"Editar cadastro", "Ajustar estoque", "Receber compra"}));
    EXPECT_TRUE(goods.texts.contains("Produto P1"));
    EXPECT_TRUE(goods.texts.contains("P1"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    QString formTitle;
    onNextModal([&](QWidget* sheet) {
        services = readSheet(sheet);
        // Registered inside the first handler and before the click on the option, so that it
        // receives the form and not the sheet.
        onNextModal([&](QWidget* form) {
            formTitle = qobject_cast<PosDialog*>(form)->titleLabel()->text();
            clickButton(form, "Voltar");
        });
        clickButton(sheet, "Editar cadastro");
    });
    tapRow("stock-product-S1");
    EXPECT_EQ(services.options, QStringList{"Editar cadastro"});
    EXPECT_EQ(formTitle, "Editar produto");
}

TEST_F(StockScreen, NewProductFormAndOfferRules) {
    QStringList labels, initial;
    onNextModal([&](QWidget* form) {
        labels = formLabels(form);
        for (int i = 0; i < labels.size(); ++i) initial.append(formText(form, i));
        clickButton(form, "Voltar");
    });
    clickButton(&window, "Cadastrar produto");
    EXPECT_EQ(labels,
              (QStringList{"SKU", "Nome", "Código de barras", "Unidade", "Preço em reais", "Custo em reais",
                           "Quantidade para oferta (em unidades da venda)", "Preço da oferta em reais"}));
    // Only the unit and the cost come prefilled; a product can therefore be saved without touching
    // the cost, as newProduct does in the cases below.
    EXPECT_EQ(initial, (QStringList{"", "", "", "un", "", "0,00", "", ""}));

    const QString offerRefused = "Confira a quantidade e o preço da oferta.";
    // An empty or zero quantity means no offer, yet a price typed beside it must still be
    // readable: "99" passes and "abc" does not. With a quantity, the offer price must be above
    // zero and at most the product price, so against 30 the value 30 is accepted and 30,01
    // refused. Pieces need a whole quantity, while kilograms may use 1,5.
    struct Case {
        QString unit, offerQuantity, offerPrice;
        bool saved;
    } cases[] = {
        {"un", "", "", true},        {"un", "0", "99", true}, {"un", "", "1,5", true},
        {"un", "0", "abc", false},   {"un", "3", "0", false}, {"un", "3", "", false},
        {"un", "3", "30,01", false}, {"un", "3", "30", true}, {"un", "1,5", "20", false},
        {"kg", "1,5", "25", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own SKU, N1 to N10, so a refusal can come only from the offer and
        // never from a duplicate code.
        const QString code = "N" + QString::number(++n);
        const QStringList refused = newProduct(
            {{0, code}, {1, "Pão de queijo"}, {4, "30"}, {6, c.offerQuantity}, {7, c.offerPrice}}, c.unit);
        EXPECT_EQ(product(code).has_value(), c.saved) << code.toStdString();
        EXPECT_EQ(refused, c.saved ? QStringList() : QStringList{offerRefused}) << code.toStdString();
    }
    // N10 is the last case, the one sold by weight: 1,5 is stored as 1500 thousandths, 25 as 2500
    // cents and the price 30 as 3000 cents.
    const Product kept = *product("N10");
    EXPECT_EQ(kept.unit, ProductUnit::kilogram);
    EXPECT_EQ(kept.offerQuantity, 1500);
    EXPECT_EQ(kept.offerPrice, 2500);
    EXPECT_EQ(kept.price, 3000);
    // The form has no field for the category or the flags, so these are the values a new product
    // receives by default.
    EXPECT_EQ(kept.category, ProductCategory::home);
    EXPECT_TRUE(kept.tracksStock && kept.sellable && !kept.fixed && !kept.recipe);
    EXPECT_TRUE(rows("stock-products").contains("Pão de queijo | N10 · " + money(3000) + "/kg"));
}

TEST_F(StockScreen, RefusedProductsAndFieldChecks) {
    // Gives the barcode 789 an owner, so the second attempt below collides on the barcode alone,
    // with the unused SKU N1. The first attempt collides on the SKU P1.
    management.saveProduct(Product{.code = "B1", .name = "Bolo", .price = 900, .barcode = "789"}, false);
    const QString refused = "Confira se o SKU ou código de barras já existe.";
    EXPECT_EQ(newProduct({{0, "P1"}, {1, "Outro"}, {4, "3"}}), QStringList{refused});
    EXPECT_EQ(newProduct({{0, "N1"}, {1, "Outro"}, {2, "789"}, {4, "3"}}), QStringList{refused});
    EXPECT_FALSE(product("N1"));
    // The refusal belongs inside the form; nothing may also be posted as a floating message over
    // the window.
    EXPECT_TRUE(messages(&window).isEmpty());

    QString price, cost, name;
    onNextModal([&](QWidget* form) {
        setFieldText(form, 0, "N2");
        // A name made only of spaces counts as empty.
        setFieldText(form, 1, "   ");
        setFieldText(form, 4, "0");
        setFieldText(form, 5, "x");
        clickButton(form, "Salvar");
        // One press on "Salvar" marks all three fields, and the errors are read while the form is
        // still open. The price must be above zero, whereas the cost only has to be a valid
        // amount.
        name = fieldError(form, 1);
        price = fieldError(form, 4);
        cost = fieldError(form, 5);
        clickButton(form, "Voltar");
    });
    clickButton(&window, "Cadastrar produto");
    EXPECT_EQ(name, "Preencha este campo.");
    EXPECT_EQ(price, "Informe um valor maior que zero.");
    EXPECT_EQ(cost, "Informe um valor válido.");
}

class StockEditing : public OfficeFixture {
  protected:
    // R1 sets category, recipe, yield and flags to values unlike those of a new product, so a save
    // that rebuilt the product from the form alone would show up. R1 stands first because the test
    // reads products().first(), and P1 is there as the ingredient its recipe names.
    StockEditing()
        : OfficeFixture({Product{.code = "R1",
                                 .name = "Bolo de rolo",
                                 .price = 4500,
                                 .category = ProductCategory::bakery,
                                 .unit = ProductUnit::kilogram,
                                 .barcode = "111",
                                 .cost = 1200,
                                 .offerQuantity = 2000,
                                 .offerPrice = 4000,
                                 .fixed = true,
                                 .recipe = Recipe{{"P1", 3}},
                                 .recipeYield = 4,
                                 .tracksStock = false,
                                 .sellable = false},
                         piece("P1")}) {
        open().selectArea(OfficeArea::stock);
    }
};

TEST_F(StockEditing, EditingKeepsWhatTheFormDoesNotShow) {
    QStringList labels, initial;
    throughSheet("Editar cadastro", [&](QWidget* form) {
        labels = formLabels(form);
        for (int i = 0; i < labels.size(); ++i) initial.append(formText(form, i));
        // This form has neither SKU nor unit, so the indexes differ from the new-product form: the
        // name is 0 and the price is 2.
        setFieldText(form, 0, "Bolo de rolo fino");
        setFieldText(form, 2, "50");
        clickButton(form, "Salvar");
    });
    tapRow("stock-product-R1");
    EXPECT_EQ(labels,
              (QStringList{"Nome", "Código de barras", "Preço em reais", "Custo em reais",
                           "Quantidade para oferta (em unidades da venda)", "Preço da oferta em reais"}));
    // Stored values come back in the operator's notation: 4500 cents as "45,00" and an offer
    // quantity of 2000 thousandths as "2".
    EXPECT_EQ(initial, (QStringList{"Bolo de rolo", "111", "45,00", "12,00", "2", "40,00"}));
    const Product saved = management.products().first();
    EXPECT_EQ(saved.code, "R1");
    EXPECT_EQ(saved.name, "Bolo de rolo fino");
    EXPECT_EQ(saved.price, 5000);
    EXPECT_EQ(saved.unit, ProductUnit::kilogram);
    EXPECT_EQ(saved.category, ProductCategory::bakery);
    EXPECT_EQ(saved.recipe, (Recipe{{"P1", 3}}));
    EXPECT_EQ(saved.recipeYield, 4);
    EXPECT_FALSE(saved.tracksStock);
    EXPECT_FALSE(saved.sellable);
    // Unlike the other hidden values, this flag does not survive: R1 starts with fixed set, and
    // saving the form clears it.
    EXPECT_FALSE(saved.fixed);
    EXPECT_EQ(saved.offerQuantity, 2000);
    EXPECT_EQ(saved.offerPrice, 4000);
}

TEST_F(StockScreen, PurchaseOfAKilogramProductBooksAPayable) {
    QStringList labels;
    throughSheet("Receber compra", [&](QWidget* form) {
        labels = formLabels(form);
        setFieldText(form, 0, "1,25");
        setFieldText(form, 1, "Moinho Central");
        setFieldText(form, 2, "80");
        clickButton(form, "Salvar");
    });
    tapRow("stock-product-K1");
    EXPECT_EQ(labels,
              (QStringList{"Quantidade (kg)", "Fornecedor ou referência", "Total da compra em reais"}));
    // The opening 50000 plus 1250 received gives 51250, shown on the row as "51,25 kg".
    EXPECT_EQ(management.stockFor("K1"), 51250);
    EXPECT_EQ(trailing("K1"), "51,25 kg");
    EXPECT_TRUE(rows("stock-journal").first().startsWith("K1 · Moinho Central | "));
    // The movement row prints the stored thousandths without converting them, so 1,25 kg reads
    // "1250".
    EXPECT_EQ(listRow("stock-movement").trailing, "1250");

    page->selectArea(OfficeArea::finance);
    const QStringList titles = rows("finance-titles");
    // Stops the test here if the purchase booked no title, since the next lines take the first
    // element.
    ASSERT_EQ(titles.size(), 1);
    EXPECT_TRUE(titles.first().startsWith("Moinho Central | A pagar · M1 · "));
    EXPECT_EQ(management.titles().first()->amount, 8000);
}

TEST_F(StockScreen, AdjustmentChecksQuantityAndStock) {
    QStringList labels;
    QString decimal;
    QStringList tooMany;
    throughSheet("Ajustar estoque", [&](QWidget* form) {
        labels = formLabels(form);
        chooseOption(form, 0, "Saída / perda");
        // Two different refusals: 1,5 is no valid count for a product sold by the piece and marks
        // the field, while 51 is well formed but exceeds the 50 in stock and is refused by the
        // form as a whole.
        setFieldText(form, 1, "1,5");
        setFieldText(form, 2, "Quebra");
        clickButton(form, "Salvar");
        decimal = fieldError(form, 1);
        setFieldText(form, 1, "51");
        clickButton(form, "Salvar");
        tooMany = formRefusals(form);
        EXPECT_EQ(formText(form, 2), "Quebra");
        if (form->isVisible()) clickButton(form, "Voltar");
    });
    tapRow("stock-product-P1");
    EXPECT_EQ(labels, (QStringList{"Movimento", "Quantidade (un)", "Motivo"}));
    EXPECT_EQ(decimal, "Informe uma quantidade válida.");
    EXPECT_EQ(tooMany, QStringList{"Confira a quantidade disponível em estoque."});
    EXPECT_TRUE(messages(&window).isEmpty());
    // Neither refused attempt may have booked anything, so the second visit starts again from 50.
    EXPECT_EQ(management.stockFor("P1"), 50);

    throughSheet("Ajustar estoque", [&](QWidget* form) {
        chooseOption(form, 0, "Saída / perda");
        setFieldText(form, 1, "2");
        setFieldText(form, 2, "Quebra");
        clickButton(form, "Salvar");
    });
    tapRow("stock-product-P1");
    EXPECT_EQ(management.stockFor("P1"), 48);
    // The operator types a positive 2; choosing "Saída / perda" makes it a movement of -2.
    EXPECT_EQ(listRow("stock-movement").trailing, "-2");
}

TEST_F(StockScreen, Contacts) {
    EXPECT_TRUE(panelShows("stock-contacts", "Nenhum contato cadastrado."));
    // The false here yields a contact listed as "Cliente"; the one entered through the form is a
    // "Fornecedor".
    management.addContact("Ana Souza", "CPF 1", false);
    QStringList labels;
    onNextModal([&](QWidget* form) {
        labels = formLabels(form);
        setFieldText(form, 0, "Moinho");
        chooseOption(form, 1, "Fornecedor");
        setFieldText(form, 2, "CNPJ 2");
        clickButton(form, "Salvar");
    });
    clickButton(&window, "Cadastrar contato");
    EXPECT_EQ(labels, (QStringList{"Nome de teste", "Tipo", "Referência"}));
    EXPECT_EQ(rows("stock-contacts"),
              (QStringList{"Ana Souza | Cliente · CPF 1", "Moinho | Fornecedor · CNPJ 2"}));
    EXPECT_FALSE(panelShows("stock-contacts", "Nenhum contato cadastrado."));
}

TEST_F(StockScreen, JournalListsRecentMovementsSalesAndReturns) {
    // Five more than the journal shows: with 30 places and the newest first, the rows run from
    // Lote 35 down to Lote 6.
    for (int i = 1; i <= 35; ++i) management.adjustStock("P1", 10, "Lote " + QString::number(i));
    const SaleRecordPtr first = sell(pos, {{piece("P1"), 2}});
    // A sale that is cancelled must leave no row, so this one is missing from the count below.
    pos.addCounterProduct(piece("P1"), 1);
    pos.cancelSale();
    const SaleRecordPtr second = sell(pos, {{piece("P1"), 3}});
    pos.refund(first, std::nullopt, std::nullopt, "Embalagem", true);
    pos.refund(second, std::nullopt, std::nullopt, "Sabor", false);

    const QStringList shown = rows("stock-journal");
    // 30 movements, then 2 sales, then 2 returns, each group newest first. The sales and the
    // restocking return come after Lote 35 but take no place among the movement rows.
    ASSERT_EQ(shown.size(), 30 + 2 + 2);
    EXPECT_TRUE(shown[0].startsWith("P1 · Lote 35 | "));
    EXPECT_TRUE(shown[29].startsWith("P1 · Lote 6 | "));
    EXPECT_TRUE(shown[30].startsWith("Venda " + orderNumber(second->sale.number) + " | "));
    EXPECT_EQ(shown[31], "Venda " + orderNumber(first->sale.number) + " | " +
                             PrintableDocument::lineText(first->sale.lines.first()));
    // The last argument of refund decides the wording: false reads "Sem reposição" and true
    // "Reposição".
    EXPECT_EQ(shown[32], "Devolução " + orderNumber(second->sale.number) + " | Sem reposição · Sabor");
    EXPECT_EQ(shown[33], "Devolução " + orderNumber(first->sale.number) + " | Reposição · Embalagem");
}
