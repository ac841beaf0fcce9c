// Renders every element and dialog to PNG files for review.

#include "ui/common/brand_mark.h"
#include "ui/common/design.h"
#include "ui/common/empty_state.h"
#include "ui/common/key_badge.h"
#include "ui/common/money_field.h"
#include "ui/common/page_heading.h"
#include "ui/common/pos_field.h"
#include "ui/common/quantity_stepper.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"
#include "ui/common/surface_panel.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/ui_test_support.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The pictures are not compared with anything: saveShot writes them only when PDV_SHOTS is set.
// Without it the tests still build and show every widget, and fail if a dialog does not open or
// close.
class Shots : public ::testing::Test {};

// The caption is a label laid over the button, whose own text stays empty, so clickButton cannot
// find it by text. The button is returned without a parent; the caller's layout has to take it.
QPushButton* buttonWithBadge(const QString& text, const QString& key, bool filled) {
    auto* button = new QPushButton;
    button->setProperty("variant", filled ? "filled" : "outlined");
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(18, 0, 12, 0);
    auto* label = new QLabel(text);
    QPalette palette = label->palette();
    // A label inside a button inherits the button's background role and so draws its text with
    // ButtonText. Setting WindowText would change nothing.
    palette.setColor(QPalette::ButtonText, filled ? QColor(Qt::white) : QColor(PosColors::primary));
    label->setPalette(palette);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    // Lets the mouse through to the button, so that its whole face reacts as one.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label);
    layout->addStretch();
    layout->addWidget(new KeyBadge(key, filled));
    // QPushButton works out its size from its own text, which is empty, and not from the layout
    // inside it, hence a minimum width.
    button->setMinimumWidth(180);
    return button;
}

TEST_F(Shots, Gallery) {
    // Lives on the stack and, through the layouts, becomes the parent of the widgets below, which
    // are deleted with it.
    QWidget window;
    window.resize(1180, 800);
    auto* root = new QVBoxLayout(&window);
    root->setContentsMargins(24, 20, 24, 24);
    root->setSpacing(16);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new BrandMark(44));
    top->addWidget(new PageHeading("Caixa", new StatusPill("Caixa aberto", StatusTone::good)), 1);
    root->addLayout(top);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(16);

    // Left: pills, summary, fields, buttons.
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(20, 20, 20, 20);
    leftLayout->setSpacing(12);
    auto* pills = new QHBoxLayout;
    pills->setSpacing(8);
    pills->addWidget(new StatusPill("Livre", StatusTone::neutral));
    pills->addWidget(new StatusPill("Pago", StatusTone::good));
    pills->addWidget(new StatusPill("Em preparo", StatusTone::caution));
    pills->addWidget(new StatusPill("Recusado", StatusTone::bad));
    pills->addStretch();
    leftLayout->addLayout(pills);
    auto* narrow = new QWidget;
    // Much narrower than the long text of the pill inside, to show how a pill copes with too
    // little room.
    narrow->setFixedWidth(240);
    auto* narrowLayout = new QHBoxLayout(narrow);
    narrowLayout->setContentsMargins(0, 0, 0, 0);
    narrowLayout->addWidget(new StatusPill(
        "Conta solicitada pela mesa doze com pagamento dividido entre quatro pessoas", StatusTone::caution));
    leftLayout->addWidget(narrow);

    leftLayout->addWidget(new SummaryRow("Subtotal", 4590));
    leftLayout->addWidget(new SummaryRow("Desconto", -250));
    // The sample adds up: 4590 - 250 = 4340.
    leftLayout->addWidget(new SummaryRow("Total", 4340, true));

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(10);
    auto* received = new MoneyField("Valor recebido", {}, false, {}, new QPushButton("Tudo"));
    // The field takes text, so the amount goes through moneyInput first.
    received->setText(moneyInput(5000));
    fields->addWidget(received, 0, 0);
    fields->addWidget(new MoneyField("Troco"), 0, 1);
    auto* plain = new QLineEdit;
    plain->setPlaceholderText("Buscar produto, código ou código de barras");
    fields->addWidget(plain, 1, 0, 1, 2);
    auto* combo = new QComboBox;
    combo->addItems({"Dinheiro", "Pix", "Cartão", "Débito", "Vale"});
    fields->addWidget(combo, 2, 0);
    auto* errorField = new PosField("Quantidade", new QLineEdit("abc"));
    // Set by hand, so the error look appears without any validation having run.
    errorField->setErrorText("Confira a quantidade.");
    fields->addWidget(errorField, 2, 1);
    leftLayout->addLayout(fields);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(buttonWithBadge("Receber", "F2", true));
    buttons->addWidget(buttonWithBadge("Buscar", "F3", false));
    auto* text = new QPushButton("Voltar");
    text->setProperty("variant", "text");
    buttons->addWidget(text);
    auto* danger = new QPushButton("Cancelar venda");
    danger->setProperty("variant", "destructive");
    buttons->addWidget(danger);
    auto* disabled = new QPushButton("Imprimir");
    disabled->setProperty("variant", "filled");
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addStretch();
    leftLayout->addLayout(buttons);

    auto* steppers = new QHBoxLayout;
    steppers->addWidget(new QuantityStepper(
        "Pão francês", 1, [] {}, [] {}));
    // The last argument is the text for the quantity: 1250 thousandths are 1,25 kg. The stepper
    // after this one gets no callbacks, to show that form too.
    steppers->addWidget(new QuantityStepper(
        "Queijo", 1250, [] {}, [] {}, "1,25 kg"));
    steppers->addWidget(new QuantityStepper("Café", 3));
    steppers->addStretch();
    leftLayout->addLayout(steppers);
    leftLayout->addStretch();
    // Stretch 3 here against 2 for the empty list: of the 1180 wide window, margins and spacing
    // leave 1116, shared as about 670 and 446 if the minimum widths allow it.
    columns->addWidget(new SurfacePanel(left), 3);

    // Right: an empty list.
    columns->addWidget(
        new SurfacePanel(new EmptyState("receipt_long", "Nenhuma venda hoje",
                                        "As vendas concluídas aparecem aqui, com a mais recente primeiro.")),
        2);
    root->addLayout(columns, 1);

    window.show();
    posMessage(&window, "Confira o valor recebido: falta R$ 12,50.");
    // Posted while the first message is still up, so the picture shows what the window does with
    // two in a row.
    posMessage(&window, "second");
    // Lets pending layout and paint work run before the picture is taken.
    QApplication::processEvents();
    saveShot(&window, "gallery");
}

TEST_F(Shots, PhoneWindowWithMessage) {
    QWidget window;
    window.resize(390, 700);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(new PageHeading("Histórico de vendas", new BrandMark(32)));
    layout->addWidget(
        new SurfacePanel(new EmptyState("search_off", "Nada encontrado", "Confira os filtros.")), 1);
    window.show();
    // Long on purpose for a window 390 wide, where the message has little room.
    posMessage(&window, "Confira a data inicial do período. Ela não pode ser depois da data final.");
    QApplication::processEvents();
    saveShot(&window, "phone-message");
}

TEST_F(Shots, Dialogs) {
    QWidget window;
    window.resize(1100, 760);
    window.show();

    // Set before the form opens, because showOperationForm returns only once its dialog is closed.
    onNextModal([](QWidget* modal) {
        // Fields are named by their position from 0: here the required name gets only blanks, and
        // field 2, the price, gets text that is no amount. If the fields below change order, these
        // numbers must follow.
        modal->findChild<PosField*>("operation-field-0")->lineEdit()->setText("  ");
        modal->findChild<PosField*>("operation-field-2")->lineEdit()->setText("abc");
        clickButton(modal, "Cadastrar");
        QApplication::processEvents();
        saveShot(modal, "form-errors");
        // Cadastrar leaves the form open with its errors, so it has to be closed here. Otherwise
        // onNextModal rejects it after 20 seconds and fails the test.
        clickButton(modal, "Voltar");
    });
    showOperationForm(
        &window, "Novo produto",
        {
            {.label = "Nome", .required = true},
            {.label = "Categoria", .initial = "Padaria", .options = {"Bebidas", "Padaria", "Mercearia"}},
            {.label = "Preço",
             .numeric = true,
             .validator = [](const QString& t) -> std::optional<QString> {
                 // An empty optional accepts the text; otherwise the returned message is the
                 // field's error, as for "abc" above.
                 if (parseMoney(t)) return std::nullopt;
                 return QStringLiteral("Confira o preço.");
             }},
            {.label = "Código de barras"},
        },
        "Cadastrar");

    onNextModal([](QWidget* modal) {
        saveShot(modal, "form-single");
        clickButton(modal, "Voltar");
    });
    showOperationForm(&window, "Motivo do cancelamento", {{.label = "Motivo", .initial = "Cliente desistiu"}},
                      "Confirmar");

    onNextModal([](QWidget* modal) {
        saveShot(modal, "confirm-destructive");
        clickButton(modal, "Voltar");
    });
    // The final true asks for the destructive look; the restart question below leaves it out and
    // gets the plain one. Both are answered with Voltar.
    confirmPosAction(&window, "Cancelar venda",
                     "Os 4 itens da venda serão descartados. Esta ação não pode ser desfeita.",
                     "Cancelar venda?", true);

    onNextModal([](QWidget* modal) {
        saveShot(modal, "confirm-plain");
        clickButton(modal, "Voltar");
    });
    confirmPosAction(&window, "Reiniciar", "Os dados locais e o cadastro da loja serão apagados.",
                     "Reiniciar demonstração?");

    // Narrowed before the form opens, so that it is laid out over a phone-sized window.
    window.resize(390, 700);
    onNextModal([](QWidget* modal) {
        saveShot(modal, "form-phone");
        clickButton(modal, "Voltar");
    });
    showOperationForm(&window, "Sangria", {{.label = "Valor", .numeric = true}, {.label = "Motivo"}},
                      "Registrar");
}

}  // namespace
