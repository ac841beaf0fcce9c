/*
 * Exercises the menu item editor, the menu page and the delivery areas page against a controller
 * with a small fixed catalogue. Forms are filled by position, operation-field-0 onwards, so the
 * order of the values in a test must match the order of the form's fields. viaForm() is for
 * answers that should be accepted and refusedVia() for those the form should refuse; finer checks
 * script the form directly. Changes in the item editor reach the menu only when publishing
 * succeeds, so saved items are read after inEditor() has returned. Prices are typed with a decimal
 * comma and held in cents.
 */
#include "pos/controller.h"
#include "pos/management.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_dialog.h"
#include "ui/common/empty_state.h"
#include "ui/common/pos_field.h"
#include "ui/restaurant/settings/delivery_settings.h"
#include "ui/restaurant/settings/menu_settings.h"
#include "ui/form_refusals.h"
#include "ui/ui_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Fills the generic form field by field (text or choice) and confirms it.
void answer(QWidget* form, const QStringList& values) {
    // Values go to fields by index, and a shorter list leaves the remaining fields as they are. A
    // missing field ends the helper before it confirms.
    for (int i = 0; i < values.size(); ++i) {
        auto* field = form->findChild<PosField*>(QStringLiteral("operation-field-%1").arg(i));
        ASSERT_NE(field, nullptr) << i;
        // Choice fields have no line edit, so the text is picked in their combo box instead. In a
        // combo box that is not editable, a text matching no entry leaves the choice unchanged.
        if (auto* edit = field->lineEdit())
            edit->setText(values[i]);
        else
            qobject_cast<QComboBox*>(field->editor())->setCurrentText(values[i]);
    }
    // Found by object name, because the confirm button's caption differs between forms.
    QTest::mouseClick(form->findChild<QPushButton*>("operation-form-confirm"), Qt::LeftButton);
}

// The message under one field, by the same index as in answer(); the field must exist.
QString fieldError(QWidget* form, int index) {
    return form->findChild<PosField*>(QStringLiteral("operation-field-%1").arg(index))->errorText();
}

// Opens the next form by clicking and answers it; answers what the form said in refusing the
// answers, which it keeps as typed, and then closes it.
QStringList refusedVia(QWidget* root, const QString& button, const QStringList& values) {
    QStringList said;
    // Capturing by reference is sound only because the form is answered and closed before this
    // function returns.
    onNextModal([&](QWidget* form) {
        answer(form, values);
        settle();
        // A form that accepted the answers has closed, so said stays empty and the caller's
        // comparison with the expected refusal fails.
        if (!form->isVisible()) return;
        said = formRefusals(form);
        for (int i = 0; i < values.size(); ++i) {
            auto* field = form->findChild<PosField*>(QStringLiteral("operation-field-%1").arg(i));
            auto* choice = qobject_cast<QComboBox*>(field->editor());
            EXPECT_EQ(field->lineEdit() ? field->lineEdit()->text() : choice->currentText(), values[i]);
        }
        clickButton(form, "Voltar");
    });
    clickButton(root, button);
    settle();
    return said;
}

// Opens the next form by clicking, answers it and lets the caller's screen rebuild.
void viaForm(QWidget* root, const QString& button, const QStringList& values) {
    onNextModal([values](QWidget* form) { answer(form, values); });
    clickButton(root, button);
    settle();
}

// The newest message is the last one waiting or, with none waiting, the one on display. Messages
// queue up when several follow each other, so the displayed one may be old. The result is empty
// when the widget has no message area.
QString lastMessage(QWidget* widget) {
    PosMessageArea* area = PosMessageArea::of(widget, false);
    if (!area) return {};
    return area->pendingTexts().isEmpty() ? area->currentText() : area->pendingTexts().last();
}

// Settles first, so it can be called straight after a change. The labels come in object-tree
// order, and tests use their positions to tell which text follows which heading.
QStringList texts(QWidget* root) {
    settle();
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) && !label->text().isEmpty()) out.append(label->text());
    return out;
}

// Empty both when the label does not exist and when it has no text, so an empty result means that
// no error is shown.
QString editorError(QWidget* editor) {
    settle();
    auto* label = editor->findChild<QLabel*>("menu-editor-error");
    return label ? label->text() : QString();
}

// A missing widget fails the test but null is still returned, so callers that can go on check the
// pointer first.
template <class T = QWidget>
T* child(QWidget* root, const QString& key) {
    settle();
    T* found = root->findChild<T*>(key);
    EXPECT_NE(found, nullptr) << key.toStdString();
    return found;
}

void tap(QWidget* root, const QString& key) {
    if (auto* button = child<QAbstractButton>(root, key)) QTest::mouseClick(button, Qt::LeftButton);
    settle();
}

}  // namespace

// Holds the controllers and a window for one test, with helpers that open a settings page or run
// steps inside the modal item editor.
class MenuEditorTest : public ::testing::Test {
  protected:
    // The first three products back the seed menu's items. The others are not on the menu: flour
    // by the kilogram and eggs by the piece serve as ingredients, and the freight service must
    // never be offered as one.
    MenuEditorTest()
        : pos("Ana"),
          management(pos,
                     {seedMenu()[0]->asProduct(), seedMenu()[1]->asProduct(), seedMenu()[2]->asProduct(),
                      Product{.code = "far", .name = "Farinha", .price = 500, .unit = ProductUnit::kilogram},
                      Product{.code = "ovo", .name = "Ovo", .price = 80, .unit = ProductUnit::piece},
                      Product{.code = "frete", .name = "Frete", .price = 100, .unit = ProductUnit::service}}),
          r(pos, management) {
        window.resize(1280, 720);
    }

    template <class Page>
    Page* show() {
        // The window owns the page and deletes it. No layout ties their sizes, so the page is
        // sized by hand.
        auto* page = new Page(r, &window);
        page->resize(window.size());
        window.show();
        page->show();
        settle();
        return page;
    }

    // Runs steps inside the editor of item (new when null).
    void inEditor(const MenuItemPtr& item, const std::function<void(QWidget*)>& steps) {
        window.show();
        onNextModal([&](QWidget* editor) {
            settle();
            steps(editor);
            // Steps that publish successfully have already closed the editor; otherwise it is left
            // by "Voltar", which discards the edits.
            if (editor->isVisible()) clickButton(editor, "Voltar");
        });
        editMenuItem(&window, r, item);
    }

    static void setText(QWidget* editor, const QString& key, const QString& text) {
        if (auto* edit = child<QLineEdit>(editor, key)) edit->setText(text);
    }

    // Declaration order matters: management is built on pos, and r on both. The window comes last
    // so that it is destroyed first, taking the pages that use r with it.
    PosController pos;
    ManagementController management;
    RestaurantController r;
    QWidget window;
};

TEST_F(MenuEditorTest, MenuPageGroupsItemsBySectionAndAddsSections) {
    // The coffee is switched off before the page is built, so its row should carry the unavailable
    // mark.
    r.setAvailable(*seedMenu()[1], false);
    auto* page = show<MenuSettings>();
    QStringList shown = texts(page);
    const QStringList headings{"Entradas", "Pratos", "Bebidas", "Sobremesas"};
    // Starting at -1 makes a missing heading fail as well, since indexOf() then returns -1, which
    // is not greater.
    int last = -1;
    for (const QString& heading : headings) {
        EXPECT_GT(shown.indexOf(heading), last) << heading.toStdString();
        last = int(shown.indexOf(heading));
    }
    // No seed item is a starter, so the empty notice must come directly after that heading.
    EXPECT_EQ(shown.indexOf("Nenhum item nesta categoria"), shown.indexOf("Entradas") + 1);
    EXPECT_TRUE(shown.contains(money(1490) + " · Cozinha")) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Café coado")));
    // The label after the item's name is its detail line, which starts with the price and ends
    // with the unavailable mark.
    const QString cafe = shown.at(shown.indexOf("Café coado") + 1);
    EXPECT_TRUE(cafe.startsWith(money(680))) << cafe.toStdString();
    EXPECT_TRUE(cafe.endsWith(" · Indisponível")) << cafe.toStdString();

    viaForm(page, "Nova categoria", {"Grelhados"});
    shown = texts(page);
    // A new section goes to the end and has no items, so the last two labels are its name and the
    // empty notice.
    ASSERT_EQ(shown.last(), "Nenhum item nesta categoria");
    EXPECT_EQ(shown.at(shown.size() - 2), "Grelhados");

    // Section names are compared without regard to case, so "grelhados" collides with "Grelhados".
    // The refusal shows in the form, and the page gets no message of its own.
    EXPECT_EQ(refusedVia(page, "Nova categoria", {"grelhados"}), QStringList{"Use um nome de categoria disponível."});
    EXPECT_EQ(lastMessage(page), QString());
    EXPECT_EQ(r.configuration().customSections(), QStringList{"Grelhados"});
}

TEST_F(MenuEditorTest, NewItemStartsEmptyAndPublishesUnderItsSection) {
    ASSERT_TRUE(r.configuration().saveSection("Grelhados"));
    inEditor(nullptr, [&](QWidget* editor) {
        EXPECT_EQ(child<QComboBox>(editor, "menu-editor-category")->currentText(), "Pratos");
        EXPECT_EQ(child<QComboBox>(editor, "menu-editor-station")->currentIndex(), 0);
        for (const char* mode : {"table", "counter", "pickup", "delivery"})
            EXPECT_TRUE(
                child<QPushButton>(editor, QStringLiteral("menu-editor-channel-") + mode)->isChecked());
        EXPECT_EQ(child<QLineEdit>(editor, "menu-editor-cost")->text(), "0,00");
        EXPECT_FALSE(child<QLineEdit>(editor, "menu-editor-cost")->isVisible());  // sheet collapsed
        // The yield button belongs to the collapsed sheet, so it is not found either.
        EXPECT_TRUE(buttonWithText(editor, "Rendimento · 1 porções") == nullptr);
        for (const char* key : {"menu-editor-exempt", "menu-editor-counter-prep"})
            EXPECT_FALSE(child<QCheckBox>(editor, key)->isChecked());

        clickButton(editor, "Publicar no cardápio");
        EXPECT_EQ(editorError(editor), "Confira código, nome, preço, custo e canais.");

        // The spaces around the code are dropped on saving: the item is found below as gr-1.
        setText(editor, "menu-editor-sku", " gr-1 ");
        setText(editor, "menu-editor-name", "Picanha");
        setText(editor, "menu-editor-price", "89,90");
        tap(editor, "menu-editor-sheet");
        // An emptied cost is refused rather than read as zero, with the same message as the
        // untouched form.
        setText(editor, "menu-editor-cost", "");
        clickButton(editor, "Publicar no cardápio");
        EXPECT_EQ(editorError(editor), "Confira código, nome, preço, custo e canais.");
        EXPECT_TRUE(editor->isVisible());
        setText(editor, "menu-editor-cost", "0,00");

        // Without counter sales the preparation switch is frozen with its value.
        child<QCheckBox>(editor, "menu-editor-counter-prep")->setChecked(true);
        tap(editor, "menu-editor-channel-counter");
        EXPECT_FALSE(child<QCheckBox>(editor, "menu-editor-counter-prep")->isEnabled());
        EXPECT_TRUE(child<QCheckBox>(editor, "menu-editor-counter-prep")->isChecked());
        child<QComboBox>(editor, "menu-editor-category")->setCurrentText("Grelhados");
        saveShot(editor, "menu-item-editor");
        clickButton(editor, "Publicar no cardápio");
        settle();
        EXPECT_FALSE(editor->isVisible());
    });
    const MenuItemPtr saved = r.menuItem("gr-1");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->name, "Picanha");
    EXPECT_EQ(saved->price, 8990);
    // The item filed under the custom section "Grelhados" has mains as its category, and the
    // section name is kept beside it.
    EXPECT_EQ(saved->category, MenuCategory::mains);
    EXPECT_EQ(saved->section, "Grelhados");
    EXPECT_FALSE(saved->channels.contains(SaleMode::counter));
    EXPECT_TRUE(saved->prepareAtCounter);
    EXPECT_FALSE(saved->stock);

    // A category label saves the category itself; the code stays.
    inEditor(saved, [&](QWidget* editor) {
        // An existing item's editor has no code field at all, which is how the code stays fixed.
        EXPECT_EQ(editor->findChild<QLineEdit*>("menu-editor-sku"), nullptr);
        EXPECT_EQ(child<QComboBox>(editor, "menu-editor-category")->currentText(), "Grelhados");
        child<QComboBox>(editor, "menu-editor-category")->setCurrentText("Sobremesas");
        clickButton(editor, "Publicar no cardápio");
    });
    // Choosing a built-in category moves the item from mains to desserts and clears the custom
    // section.
    EXPECT_EQ(r.menuItem("gr-1")->category, MenuCategory::desserts);
    EXPECT_EQ(r.menuItem("gr-1")->section, "");
}

TEST_F(MenuEditorTest, EngineRefusalKeepsEditsAndVoltarDiscardsThem) {
    auto* page = show<MenuSettings>();
    inEditor(nullptr, [&](QWidget* editor) {
        setText(editor, "menu-editor-sku", "pad-cafe");  // already on the menu
        setText(editor, "menu-editor-name", "Outro café");
        setText(editor, "menu-editor-price", "5,00");
        clickButton(editor, "Publicar no cardápio");
        // The fields themselves are valid, so this refusal comes from saving and has its own text.
        // The editor stays open with what was typed.
        EXPECT_EQ(editorError(editor), "Confira se o SKU está disponível e se a ficha técnica é válida.");
        EXPECT_EQ(child<QLineEdit>(editor, "menu-editor-name")->text(), "Outro café");
    });
    EXPECT_EQ(r.menu().size(), 3);

    // Opening an item from its row and leaving changes nothing.
    onNextModal([](QWidget* editor) {
        settle();
        EXPECT_EQ(qobject_cast<PosDialog*>(editor)->titleLabel()->text(), "Editar item do cardápio");
        // Typed but never published, so the name on the menu must be unchanged after "Voltar".
        editor->findChild<QLineEdit*>("menu-editor-name")->setText("Mudado");
        clickButton(editor, "Voltar");
    });
    tap(page, "menu-item-pad-misto");
    EXPECT_EQ(r.menuItem("pad-misto")->name, "Misto quente");
}

TEST_F(MenuEditorTest, GroupsAndOptions) {
    inEditor(nullptr, [&](QWidget* editor) {
        tap(editor, "menu-editor-options");
        // The answers are the name, the minimum and the maximum number of choices; an option takes
        // a name, a price and its group.
        viaForm(editor, "Novo grupo", {"Ponto", "2", "3"});
        viaForm(editor, "Nova opção", {"Mal passado", "0,00", "Ponto"});
        EXPECT_TRUE(texts(editor).contains("2 a 3 escolhas"));
        EXPECT_TRUE(texts(editor).contains(money(0) + " · Ponto"));

        // Field checks keep the form open.
        onNextModal([](QWidget* form) {
            // Both faults are reported at once: the name differs from an existing option only in
            // case, and "x" is not a price.
            answer(form, {"mal PASSADO", "x", "Ponto"});
            settle();
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(fieldError(form, 0), "Já existe uma opção com esse nome.");
            EXPECT_EQ(fieldError(form, 1), "Informe um valor válido.");
            clickButton(form, "Voltar");
        });
        clickButton(editor, "Nova opção");

        setText(editor, "menu-editor-sku", "bife");
        setText(editor, "menu-editor-name", "Bife");
        setText(editor, "menu-editor-price", "40,00");
        clickButton(editor, "Publicar no cardápio");
        // "Ponto" asks for at least 2 choices and has 1 option, so the item cannot be published
        // yet.
        EXPECT_EQ(editorError(editor), "Cadastre mais opções para Ponto.");

        // A minimum of 2 above a maximum of 1 can never be met, so the group is refused.
        EXPECT_EQ(refusedVia(editor, "Novo grupo", {"Molho", "2", "1"}),
                  QStringList{"Confira o mínimo e o máximo de escolhas."});
        onNextModal([](QWidget* form) {
            answer(form, {"ponto", "0", "1"});
            settle();
            EXPECT_EQ(fieldError(form, 0), "Use um nome diferente.");
            clickButton(form, "Voltar");
        });
        clickButton(editor, "Novo grupo");

        // Renaming the group carries its option; a successful form clears the error.
        onNextModal([](QWidget* form) { answer(form, {"Cozimento", "1", "1"}); });
        tap(editor, "menu-editor-group-0");
        EXPECT_EQ(editorError(editor), "");
        EXPECT_TRUE(texts(editor).contains(money(0) + " · Cozimento"));
        clickButton(editor, "Publicar no cardápio");
    });
    MenuItemPtr saved = r.menuItem("bife");
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->groups.size(), 1);
    EXPECT_EQ(saved->groups[0], (ModifierGroup{"Cozimento", 1, 1}));
    EXPECT_EQ(saved->addons, (QList<MenuAddon>{{"Mal passado", 0, "Cozimento"}}));

    // Removing the group leaves its options without one.
    inEditor(saved, [&](QWidget* editor) {
        tap(editor, "menu-editor-options");
        auto* remove = child<QToolButton>(editor, "menu-editor-group-0-remove");
        ASSERT_NE(remove, nullptr);
        EXPECT_EQ(remove->toolTip(), "Remover grupo Cozimento");
        QTest::mouseClick(remove, Qt::LeftButton);
        settle();
        // The label must be the bare price: contains() compares whole labels, so one still ending
        // in the group's name would not match.
        EXPECT_TRUE(texts(editor).contains(money(0)));
        EXPECT_FALSE(texts(editor).contains(money(0) + " · Cozimento"));
        clickButton(editor, "Publicar no cardápio");
    });
    EXPECT_TRUE(r.menuItem("bife")->groups.isEmpty());
    EXPECT_EQ(r.menuItem("bife")->addons, (QList<MenuAddon>{{"Mal passado", 0, ""}}));
}

TEST_F(MenuEditorTest, RecipeEntriesReplaceInPlaceAndEditedOnesMoveLast) {
    inEditor(seedMenu()[0], [&](QWidget* editor) {
        tap(editor, "menu-editor-sheet");
        // Only plain stock products are offered: not services, not the item itself.
        onNextModal([](QWidget* form) {
            auto* choice =
                qobject_cast<QComboBox*>(form->findChild<PosField*>("operation-field-0")->editor());
            QStringList offered;
            for (int i = 0; i < choice->count(); ++i) offered.append(choice->itemText(i));
            EXPECT_FALSE(offered.join('|').contains("Frete"));
            EXPECT_FALSE(offered.join('|').contains("pad-misto"));
            EXPECT_TRUE(offered.contains("Farinha · far (kg)")) << offered.join('|').toStdString();
            answer(form, {"Farinha · far (kg)", "0,25"});
        });
        clickButton(editor, "Adicionar insumo");
        settle();
        viaForm(editor, "Adicionar insumo", {"Ovo · ovo (un)", "2"});
        // Adding flour again replaces 0,25 with 0,3 in its own row, so it still stands before the
        // eggs and appears once.
        viaForm(editor, "Adicionar insumo", {"Farinha · far (kg)", "0,3"});  // same product: same row
        QStringList shown = texts(editor);
        EXPECT_LT(shown.indexOf("Farinha"), shown.indexOf("Ovo"));
        EXPECT_EQ(shown.count("Farinha"), 1);

        EXPECT_EQ(refusedVia(editor, "Adicionar insumo", {"Ovo · ovo (un)", "0"}),
                  QStringList{"Confira a quantidade do insumo."});

        // Row 0 is the flour, and its form opens with the current 0,3. Unlike adding it again,
        // editing it this way moves it behind the eggs.
        onNextModal([](QWidget* form) {
            EXPECT_EQ(form->findChild<PosField*>("operation-field-1")->lineEdit()->text(), "0,3");
            answer(form, {"Farinha · far (kg)", "0,4"});
        });
        tap(editor, "menu-editor-component-0");
        shown = texts(editor);
        EXPECT_GT(shown.indexOf("Farinha"), shown.indexOf("Ovo"));
        EXPECT_EQ(editorError(editor), "");

        // A yield of 0 is refused at the field and the form stays open, so the same form can then
        // be answered with 4.
        onNextModal([](QWidget* form) {
            answer(form, {"0"});
            settle();
            EXPECT_EQ(fieldError(form, 0), "Informe ao menos uma porção.");
            answer(form, {"4"});
        });
        clickButton(editor, "Rendimento · 1 porções");
        settle();
        EXPECT_NE(buttonWithText(editor, "Rendimento · 4 porções"), nullptr);
        clickButton(editor, "Publicar no cardápio");
    });
    const MenuItemPtr saved = r.menuItem("pad-misto");
    ASSERT_TRUE(saved->recipe.has_value());
    // The saved order follows the rows, with the edited flour last. Kilograms are held in
    // thousandths, so 0,4 becomes 400, while pieces stay whole and 2 eggs remain 2.
    EXPECT_EQ(saved->recipe->keys(), (std::vector<QString>{"ovo", "far"}));
    EXPECT_EQ(saved->recipe->value("far"), 400);
    EXPECT_EQ(saved->recipe->value("ovo"), 2);
    EXPECT_EQ(saved->yield, 4);
}

TEST_F(MenuEditorTest, DeliveryAreasAndCoverage) {
    auto* page = show<DeliverySettings>();
    auto* empty = page->findChild<EmptyState*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->title(), "Nenhuma área cadastrada");

    // The answers are the name, the first and last postal code, the fee, the minutes and a last
    // field that may stay empty. The hyphen is dropped on saving, so 60000-000 becomes 60000000.
    viaForm(page, "Nova área", {"Centro", "60000-000", "60000-999", "7,50", "40", "Rui"});
    ASSERT_EQ(r.configuration().deliveryAreas().size(), 1);
    EXPECT_EQ(r.configuration().deliveryAreas()[0].first, "60000000");
    EXPECT_TRUE(texts(page).contains(money(750) + " · 40 min · 60000000 a 60000999 · Rui"));

    // Ranges may touch but not overlap; dots reach the engine as typed.
    const QStringList refused{"Confira o bairro, a faixa de CEP e áreas sobrepostas."};
    // 60000-999 is the last code of the first area, and sharing that one code is already an
    // overlap. The same area starting at 60001-000 is accepted further down.
    EXPECT_EQ(refusedVia(page, "Nova área", {"Aldeota", "60000-999", "60001-500", "0,00", "30", ""}), refused);
    EXPECT_EQ(refusedVia(page, "Nova área", {"Meireles", "60.001-000", "60001999", "0,00", "30", ""}), refused);
    EXPECT_EQ(r.configuration().deliveryAreas().size(), 1);
    // A range needs both ends or neither: a first code alone is refused, while "Vila" below, with
    // both empty, is accepted.
    EXPECT_EQ(refusedVia(page, "Nova área", {"Aldeota", "60001-000", "", "0,00", "30", ""}), refused);
    EXPECT_EQ(r.configuration().deliveryAreas().size(), 1);
    viaForm(page, "Nova área", {"Aldeota", "60001-000", "60001-500", "0,00", "30", ""});
    viaForm(page, "Nova área", {"Vila", "", "", "3,00", "25", ""});
    EXPECT_EQ(r.configuration().deliveryAreas().size(), 3);

    onNextModal([](QWidget* form) {
        answer(form, {"Praia", "", "", "1,00", "0", ""});
        settle();
        // Field 4 holds the minutes, and a delivery time of 0 is refused at the field itself.
        EXPECT_EQ(fieldError(form, 4), "Informe um prazo em minutos.");
        clickButton(form, "Voltar");
    });
    clickButton(page, "Nova área");
    settle();

    // An edited area goes last.
    onNextModal([](QWidget* form) {
        EXPECT_EQ(form->findChild<PosField*>("operation-field-3")->lineEdit()->text(), "7,50");
        // The range stays the same, so the overlap check must not count the area against itself.
        answer(form, {"Centro", "60000-000", "60000-999", "8,00", "35", "Rui"});
    });
    tap(page, "delivery-area-Centro");
    QStringList names;
    for (const DeliveryArea& area : r.configuration().deliveryAreas()) names.append(area.name);
    EXPECT_EQ(names, (QStringList{"Aldeota", "Vila", "Centro"}));
    saveShot(page, "delivery-settings");

    // Coverage can be asked by postal code, with or without the hyphen, or by the area's name in
    // any case. An address outside the areas gets an offer of pickup instead. The fee of 800 and
    // the 35 minutes show that the edited values are used.
    const QList<std::pair<QString, QString>> queries{
        {"60000500", QStringLiteral("Centro · %1 · 35 min").arg(money(800))},
        {"60000-500", QStringLiteral("Centro · %1 · 35 min").arg(money(800))},
        {"vila", QStringLiteral("Vila · %1 · 25 min").arg(money(300))},
        {"70000-000", "Fora da área de entrega. Ofereça retirada."}};
    for (const auto& [query, expected] : queries) {
        // Each query leaves one more message on the page, which is why lastMessage() looks at the
        // end of the queue.
        viaForm(page, "Consultar cobertura", {query});
        EXPECT_EQ(lastMessage(page), expected) << query.toStdString();
    }
}

// Saves pictures of the menu page at two widths and of the editor with its folding parts open. It
// checks only that the sample data could be saved, not how the pictures look.
TEST_F(MenuEditorTest, Screenshots) {
    ASSERT_TRUE(r.configuration().saveSection("Grelhados"));
    auto* menu = show<MenuSettings>();
    saveShot(menu, "menu-settings");
    // Window and page are both resized, because the page does not follow the window by itself.
    window.resize(600, 800);
    menu->resize(600, 800);
    settle();
    saveShot(menu, "menu-settings-narrow");
    // A copy of the seed item is filled with a group, options inside and outside it, and a recipe,
    // so that the opened editor has rows of each kind to draw.
    MenuItem item = *seedMenu()[0];
    item.groups = {{"Pão", 1, 1}};
    item.addons = {{"Pão francês", 0, "Pão"}, {"Pão de forma", 150, "Pão"}, {"Queijo extra", 300, ""}};
    item.recipe = Recipe{{"far", 120}, {"ovo", 1}};
    ASSERT_TRUE(r.configuration().saveMenuItem(item, true));
    // The editor is pictured at the wide size, so the narrow one set above has to be undone first.
    window.resize(1280, 720);
    inEditor(r.menuItem("pad-misto"), [&](QWidget* editor) {
        tap(editor, "menu-editor-options");
        tap(editor, "menu-editor-sheet");
        saveShot(editor, "menu-item-editor-open");
    });
}
