#include "ui/management/management_inventory.h"

#include "pos/controller.h"
#include "pos/management.h"
#include "ui/common/design.h"
#include "ui/register/documents.h"
#include "ui/common/format.h"
#include "ui/management/management_page.h"
#include "ui/common/operation_form.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr std::array<ProductUnit, 6> allUnits{ProductUnit::piece, ProductUnit::kilogram,
                                              ProductUnit::meter, ProductUnit::squareMeter,
                                              ProductUnit::liter, ProductUnit::service};

QLabel* trailingText(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QLabel* editIcon() {
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("product-edit-icon"));
    icon->setPixmap(materialIconPixmap(u"edit", QColor(PosColors::muted), 22));
    icon->setAccessibleName(QStringLiteral("Editar"));
    return icon;
}

class ProductActionSheet : public BottomSheet {
  public:
    ProductActionSheet(QWidget* context, const Product& product, const QStringList& options)
        : BottomSheet(context) {
        setObjectName(QStringLiteral("product-actions"));
        auto* layout = new QVBoxLayout(panel());
        layout->setContentsMargins(16, 20, 16, 16);
        layout->setSpacing(4);
        auto* name = new QLabel(product.name, panel());
        name->setTextFormat(Qt::PlainText);
        name->setWordWrap(true);
        QFont font = name->font();
        font.setPixelSize(18);
        font.setWeight(QFont::DemiBold);
        name->setFont(font);
        layout->addWidget(name);
        auto* code = new QLabel(product.code, panel());
        code->setTextFormat(Qt::PlainText);
        code->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(PosColors::muted).name()));
        layout->addWidget(code);
        layout->addSpacing(8);
        for (const QString& option : options) {
            auto* button = new QPushButton(option, panel());
            button->setProperty("variant", QStringLiteral("text"));
            button->setAutoDefault(false);
            button->setStyleSheet(QStringLiteral("text-align: left;"));
            connect(button, &QPushButton::clicked, this, [this, option] {
                chosen_ = option;
                accept();
            });
            layout->addWidget(button);
        }
    }

    std::optional<QString> run() {
        if (exec() != QDialog::Accepted) return std::nullopt;
        return chosen_;
    }

  private:
    std::optional<QString> chosen_;
};

}  // namespace

std::optional<QString> chooseProductAction(QWidget* context, const Product& product,
                                           const QStringList& options) {
    ProductActionSheet sheet(context, product, options);
    return sheet.run();
}

InventoryArea::InventoryArea(ManagementController& management, QWidget* parent)
    : QWidget(parent), management_(management), rebuild_([this] { refresh(); }) {
    setObjectName(QStringLiteral("office-stock"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    listener_ = management_.addListener([this] { rebuild_.request(); });
    refresh();
}

InventoryArea::~InventoryArea() {
    management_.removeListener(listener_);
}

void InventoryArea::refresh() {
    if (rebuild_.busy()) {
        rebuild_.request();
        return;
    }
    // An area out of sight catches up when it is shown again.
    if (column_ && !isVisible()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    if (column_) {
        column_->hide();
        column_->deleteLater();
    }
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // ---- products
    auto* products = new OfficeSection(QStringLiteral("Produtos"), column);
    products->setObjectName(QStringLiteral("stock-products"));
    auto* addProduct = officeButton(QStringLiteral("Cadastrar produto"), "tonal");
    addProduct->setObjectName(QStringLiteral("stock-add-product"));
    connect(addProduct, &QPushButton::clicked, this, [this] { editProduct(std::nullopt); });
    auto* addPerson = officeButton(QStringLiteral("Cadastrar contato"), "text");
    addPerson->setObjectName(QStringLiteral("stock-add-contact"));
    connect(addPerson, &QPushButton::clicked, this, &InventoryArea::addContact);
    products->add(officeButtonRow({addProduct, addPerson}));
    for (const Product& product : management_.products()) {
        QWidget* trailing =
            product.unit == ProductUnit::service
                ? static_cast<QWidget*>(editIcon())
                : trailingText(quantityLabel(management_.stockFor(product.code), product.unit) +
                               QLatin1Char(' ') + unitLabel(product.unit));
        auto* row = new OfficeRow(product.name,
                                  product.code + QStringLiteral(" · ") + money(product.price) +
                                      QLatin1Char('/') + unitLabel(product.unit),
                                  trailing, true);
        row->setObjectName(QStringLiteral("stock-product-") + product.code);
        connect(row, &QAbstractButton::clicked, this, [this, product] { productActions(product); });
        products->add(row);
    }
    layout->addWidget(products);

    // ---- contacts
    auto* people = new OfficeSection(QStringLiteral("Clientes e fornecedores"), column);
    people->setObjectName(QStringLiteral("stock-contacts"));
    const QList<json::object> contacts = management_.contacts();
    if (contacts.isEmpty())
        people->add(officeLine(QStringLiteral("Nenhum contato cadastrado."), nullptr, true));
    for (const json::object& contact : contacts) {
        const json::value* supplier = lookup(contact, "supplier");
        const bool isSupplier = supplier && supplier->is_bool() && supplier->get_bool();
        people->add(new OfficeRow(looseString(contact, "name"),
                                  (isSupplier ? QStringLiteral("Fornecedor") : QStringLiteral("Cliente")) +
                                      QStringLiteral(" · ") + looseString(contact, "reference"),
                                  nullptr, false));
    }
    layout->addWidget(people);

    // ---- journal
    auto* journal = new OfficeSection(QStringLiteral("Movimentos de estoque"), column);
    journal->setObjectName(QStringLiteral("stock-journal"));
    const QList<json::object> movements = management_.stockMovements();
    for (qsizetype i = 0; i < std::min<qsizetype>(movements.size(), movementsShown); ++i) {
        const json::object& movement = movements[i];
        const std::optional<Moment> at = Moment::parse(looseString(movement, "at"));
        auto* row = new OfficeRow(
            looseString(movement, "code") + QStringLiteral(" · ") + looseString(movement, "reason"),
            at ? timeLabel(*at) : looseString(movement, "at"),
            trailingText(QString::number(looseInt(movement, "quantity"))), false);
        row->setObjectName(QStringLiteral("stock-movement"));
        journal->add(row);
    }
    const PosController& pos = management_.pos();
    int sales = 0;
    for (const SaleRecordPtr& record : pos.sales()) {
        if (sales == salesShown) break;
        if (record->sale.status != SaleStatus::completed) continue;
        ++sales;
        QStringList lines;
        for (const SaleLine& line : record->sale.lines) lines.append(PrintableDocument::lineText(line));
        auto* row = new OfficeRow(QStringLiteral("Venda ") + orderNumber(record->sale.number),
                                  lines.join(QLatin1Char('\n')), nullptr, false);
        row->setObjectName(QStringLiteral("stock-sale"));
        journal->add(row);
    }
    const QList<SaleReturn> returns = pos.returns();
    for (qsizetype i = returns.size() - 1; i >= std::max<qsizetype>(0, returns.size() - returnsShown); --i) {
        const SaleReturn& saleReturn = returns[i];
        auto* row = new OfficeRow(
            QStringLiteral("Devolução ") + orderNumber(saleReturn.sale),
            (saleReturn.restock ? QStringLiteral("Reposição · ") : QStringLiteral("Sem reposição · ")) +
                saleReturn.reason,
            nullptr, false);
        row->setObjectName(QStringLiteral("stock-return"));
        journal->add(row);
    }
    layout->addWidget(journal);

    // Height the list does not need stays below the last panel.
    layout->addStretch(1);
    static_cast<QVBoxLayout*>(this->layout())->addWidget(column);
    column_ = column;
    column->show();
}

void InventoryArea::productActions(const Product& product) {
    const Product kept = product;  // the row holding the caller's copy may go meanwhile
    rebuild_.nested(this, [this, kept] {
        const QString edit = QStringLiteral("Editar cadastro");
        const QString adjust = QStringLiteral("Ajustar estoque");
        const QString receive = QStringLiteral("Receber compra");
        QStringList options{edit};
        if (kept.unit != ProductUnit::service) options << adjust << receive;
        QPointer<InventoryArea> guard(this);
        const std::optional<QString> choice = chooseProductAction(this, kept, options);
        if (!choice || !guard || !shown()) return;
        if (*choice == edit)
            productForm(kept);
        else
            stockForm(kept, *choice == receive);
    });
}

void InventoryArea::editProduct(const std::optional<Product>& product) {
    const std::optional<Product> kept = product;
    rebuild_.nested(this, [this, kept] { productForm(kept); });
}

void InventoryArea::stockMove(const Product& product, bool purchase) {
    const Product kept = product;
    rebuild_.nested(this, [this, kept, purchase] { stockForm(kept, purchase); });
}

void InventoryArea::addContact() {
    rebuild_.nested(this, [this] { contactForm(); });
}

void InventoryArea::productForm(const std::optional<Product>& existing) {
    const bool editing = existing.has_value();
    const QString skuLabel = QStringLiteral("SKU");
    const QString nameLabel = QStringLiteral("Nome");
    const QString barcodeLabel = QStringLiteral("Código de barras");
    const QString unitField = QStringLiteral("Unidade");
    const QString priceLabel = QStringLiteral("Preço em reais");
    const QString costLabel = QStringLiteral("Custo em reais");
    const QString offerQuantityLabel = QStringLiteral("Quantidade para oferta (em unidades da venda)");
    const QString offerPriceLabel = QStringLiteral("Preço da oferta em reais");
    QStringList units;
    for (ProductUnit unit : allUnits) units.append(unitLabel(unit));

    QList<OperationField> fields;
    if (!editing) fields.append(OperationField{.label = skuLabel, .required = true});
    fields.append(OperationField{
        .label = nameLabel, .initial = editing ? existing->name : QString(), .required = true});
    fields.append(OperationField{.label = barcodeLabel, .initial = editing ? existing->barcode : QString()});
    if (!editing)
        fields.append(OperationField{.label = unitField,
                                     .initial = unitLabel(ProductUnit::piece),
                                     .options = units,
                                     .required = true});
    fields.append(OperationField{.label = priceLabel,
                                 .initial = editing ? moneyInput(existing->price) : QString(),
                                 .required = true,
                                 .numeric = true,
                                 .validator = positiveMoney});
    fields.append(OperationField{.label = costLabel,
                                 .initial = moneyInput(editing ? existing->cost : 0),
                                 .required = true,
                                 .numeric = true,
                                 .validator = validMoney});
    fields.append(OperationField{
        .label = offerQuantityLabel,
        .initial = editing ? quantityLabel(existing->offerQuantity, existing->unit) : QString(),
        .numeric = true});
    fields.append(OperationField{.label = offerPriceLabel,
                                 .initial = editing ? moneyInput(existing->offerPrice) : QString(),
                                 .numeric = true});

    QPointer<InventoryArea> guard(this);
    const auto answer = showOperationForm(
        this, editing ? QStringLiteral("Editar produto") : QStringLiteral("Cadastrar produto"), fields);
    if (!answer || !guard || !shown()) return;
    const auto value = [&](const QString& label) {
        for (qsizetype i = 0; i < fields.size(); ++i)
            if (fields[i].label == label) return answer->value(i);
        return QString();
    };

    ProductUnit unit = editing ? existing->unit : ProductUnit::piece;
    if (!editing) {
        const qsizetype at = units.indexOf(value(unitField));
        if (at >= 0) unit = allUnits[at];
    }
    const QString offerQuantityText = value(offerQuantityLabel);
    const QString offerPriceText = value(offerPriceLabel);
    const std::optional<qint64> offerQuantity =
        offerQuantityText.isEmpty() ? std::optional<qint64>(0) : parseQuantity(offerQuantityText, unit);
    const std::optional<qint64> offerPrice =
        offerPriceText.isEmpty() ? std::optional<qint64>(0) : parseMoney(offerPriceText);
    const qint64 price = parseMoney(value(priceLabel)).value_or(0);
    const bool offerValid =
        offerQuantity && offerPrice && (*offerQuantity < 1 || (*offerPrice >= 1 && *offerPrice <= price));
    if (!offerValid) {
        posMessage(this, QStringLiteral("Confira a quantidade e o preço da oferta."));
        return;
    }

    Product product{.code = editing ? existing->code : value(skuLabel),
                    .name = value(nameLabel),
                    .price = price,
                    .category = editing ? existing->category : ProductCategory::home,
                    .unit = unit,
                    .barcode = value(barcodeLabel),
                    .cost = parseMoney(value(costLabel)).value_or(0),
                    .offerQuantity = *offerQuantity,
                    .offerPrice = *offerPrice,
                    .fixed = false};
    if (editing) {
        product.recipe = existing->recipe;
        product.recipeYield = existing->recipeYield;
        product.tracksStock = existing->tracksStock;
        product.sellable = existing->sellable;
    }
    if (!management_.saveProduct(product, editing) && guard && shown())
        posMessage(this, QStringLiteral("Confira se o SKU ou código de barras já existe."));
}

void InventoryArea::stockForm(const Product& product, bool purchase) {
    const ProductUnit unit = product.unit;
    const QString entry = QStringLiteral("Entrada");
    QList<OperationField> fields;
    if (!purchase)
        fields.append(OperationField{.label = QStringLiteral("Movimento"),
                                     .initial = entry,
                                     .options = {entry, QStringLiteral("Saída / perda")},
                                     .required = true});
    fields.append(OperationField{.label = QStringLiteral("Quantidade (") + unitLabel(unit) + QLatin1Char(')'),
                                 .required = true,
                                 .numeric = true,
                                 .validator = [unit](const QString& text) -> std::optional<QString> {
                                     const std::optional<qint64> quantity = parseQuantity(text, unit);
                                     if (quantity && *quantity > 0) return std::nullopt;
                                     return QStringLiteral("Informe uma quantidade válida.");
                                 }});
    fields.append(OperationField{
        .label = purchase ? QStringLiteral("Fornecedor ou referência") : QStringLiteral("Motivo"),
        .required = true});
    if (purchase)
        fields.append(OperationField{.label = QStringLiteral("Total da compra em reais"),
                                     .required = true,
                                     .numeric = true,
                                     .validator = positiveMoney});

    QPointer<InventoryArea> guard(this);
    const auto answer = showOperationForm(
        this, purchase ? QStringLiteral("Receber compra") : QStringLiteral("Ajustar estoque"), fields);
    if (!answer || !guard || !shown()) return;
    const int first = purchase ? 0 : 1;
    const std::optional<qint64> quantity = parseQuantity(answer->at(first), unit);
    if (!quantity) return;
    const bool out = !purchase && answer->at(0) != entry;
    std::optional<qint64> cost;
    if (purchase) cost = parseMoney(answer->at(first + 2));
    if (!management_.adjustStock(product.code, out ? -*quantity : *quantity, answer->at(first + 1), cost,
                                 purchase) &&
        guard && shown())
        posMessage(this, QStringLiteral("Confira a quantidade disponível em estoque."));
}

void InventoryArea::contactForm() {
    const QString supplier = QStringLiteral("Fornecedor");
    const QString client = QStringLiteral("Cliente");
    QPointer<InventoryArea> guard(this);
    const auto answer =
        showOperationForm(this, QStringLiteral("Cadastrar contato"),
                          {OperationField{.label = QStringLiteral("Nome de teste"), .required = true},
                           OperationField{.label = QStringLiteral("Tipo"),
                                          .initial = client,
                                          .options = {client, supplier},
                                          .required = true},
                           OperationField{.label = QStringLiteral("Referência")}});
    if (!answer || !guard || !shown()) return;
    management_.addContact(answer->at(0), answer->at(2), answer->at(1) == supplier);
}

void InventoryArea::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_) refresh();
}
