/*
 * Shows the products, the contacts and a journal joining stock movements, sales and returns, and
 * runs the forms that change products, stock and contacts. refresh() notes how many products and
 * movements are listed and keeps the sales and returns for the journal; the row functions work
 * against those counts. The product and stock forms ask the engine about the answer while they are
 * open, then build the same value again from the accepted answer and submit it. After any dialog,
 * the code goes on only if the area still exists and is visible.
 */
#include "ui/management/management_inventory.h"

#include "common/text_limits.h"
#include "pos/controller.h"
#include "pos/management.h"
#include "ui/common/bottom_sheet.h"
#include "ui/common/design.h"
#include "ui/common/documents.h"
#include "ui/common/format.h"
#include "ui/management/management_page.h"
#include "ui/common/operation_form.h"
#include "ui/common/user_text_label.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The unit field offers its choices in this order, and productForm() turns the place of the chosen
// label back into a unit through this same array, so the two cannot be ordered apart.
constexpr std::array<ProductUnit, 6> allUnits{ProductUnit::piece, ProductUnit::kilogram,
                                              ProductUnit::meter, ProductUnit::squareMeter,
                                              ProductUnit::liter, ProductUnit::service};

// A sheet with the product's name and code and one button per option. A button notes its label in
// chosen_ and accepts the dialog, which ends the exec() call in run().
class ProductActionSheet : public BottomSheet {
  public:
    ProductActionSheet(QWidget* context, const Product& product, const QStringList& options)
        : BottomSheet(context) {
        setObjectName(QStringLiteral("product-actions"));
        auto* layout = new QVBoxLayout(panel());
        layout->setContentsMargins(16, 20, 16, 16);
        layout->setSpacing(4);
        auto* name = new UserTextLabel(product.name, UserTextLabel::Fit::wrap, panel());
        QFont font = name->font();
        font.setPixelSize(18);
        font.setWeight(QFont::DemiBold);
        name->setFont(font);
        layout->addWidget(name);
        auto* code = new QLabel(product.code, panel());
        // The code is typed by users, and a QLabel left to detect the format could draw a code
        // containing tags as rich text.
        code->setTextFormat(Qt::PlainText);
        code->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(PosColors::muted).name()));
        layout->addWidget(code);
        layout->addSpacing(8);
        for (const QString& option : options) {
            auto* button = new QPushButton(option, panel());
            button->setProperty("variant", QStringLiteral("text"));
            // Push buttons in a dialog are auto-default, so Enter could set off an action nobody
            // picked; this turns that off.
            button->setAutoDefault(false);
            button->setStyleSheet(QStringLiteral("text-align: left;"));
            // option is captured by value because the loop's reference points into a list the
            // sheet does not own.
            connect(button, &QPushButton::clicked, this, [this, option] {
                chosen_ = option;
                accept();
            });
            layout->addWidget(button);
        }
    }

    std::optional<QString> run() {
        // Closing the sheet without pressing an option does not accept it, so the caller gets
        // nothing and not an empty label.
        if (exec() != QDialog::Accepted) return std::nullopt;
        return chosen_;
    }

  private:
    std::optional<QString> chosen_;
};

}  // namespace

// Returns the text of one of the given options, so callers compare it with the very strings they
// passed in.
std::optional<QString> chooseProductAction(QWidget* context, const Product& product,
                                           const QStringList& options) {
    ProductActionSheet sheet(context, product, options);
    return sheet.run();
}

InventoryArea::InventoryArea(ManagementController& management, QWidget* parent)
    : ScreenArea(parent), management_(management) {
    setObjectName(QStringLiteral("office-stock"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // ---- products
    auto* products = new OfficeSection(QStringLiteral("Produtos"), this);
    products->setObjectName(QStringLiteral("stock-products"));
    auto* addProduct = officeButton(QStringLiteral("Cadastrar produto"), "tonal");
    addProduct->setObjectName(QStringLiteral("stock-add-product"));
    connect(addProduct, &QPushButton::clicked, this, [this] { editProduct(std::nullopt); });
    auto* addPerson = officeButton(QStringLiteral("Cadastrar contato"), "text");
    addPerson->setObjectName(QStringLiteral("stock-add-contact"));
    connect(addPerson, &QPushButton::clicked, this, &InventoryArea::addContact);
    products->add(officeButtonRow({addProduct, addPerson}));
    products_ = new RowListModel(
        [this](int row) -> ListRow {
            // Both limits are needed: productsListed_ holds the rows to the latest refresh, and
            // productCount() covers a catalogue that has become shorter since then.
            if (row >= productsListed_ || row >= management_.productCount()) return {};
            const Product& product = management_.productAt(row);
            ListRow out{.key = QStringLiteral("stock-product-") + product.code,
                        .first = product.name,
                        .second = product.code + QStringLiteral(" · ") + money(product.price) +
                                  QLatin1Char('/') + unitLabel(product.unit),
                        .tappable = true};
            // A service has no stock figure to show, so its row offers editing instead;
            // productActions() likewise leaves out the stock actions for it.
            if (product.unit == ProductUnit::service) {
                out.icon = QStringLiteral("edit");
                out.trailing = QStringLiteral("Editar");
            } else {
                out.trailing = quantityLabel(management_.stockFor(product.code), product.unit) + QLatin1Char(' ') +
                               unitLabel(product.unit);
            }
            return out;
        },
        this);
    auto* productList = new RowListView(products_, true);
    productList->setObjectName(QStringLiteral("stock-product-list"));
    connect(productList, &RowListView::rowActivated, this, [this](int row) {
        // The catalogue may have shrunk between the drawing and the tap, so the row is compared
        // with the present count before productAt() is called.
        if (row < management_.productCount()) productActions(management_.productAt(row));
    });
    products->add(productList);
    layout->addWidget(products);

    // ---- contacts
    auto* people = new OfficeSection(QStringLiteral("Clientes e fornecedores"), this);
    people->setObjectName(QStringLiteral("stock-contacts"));
    noContacts_ = officeLine(QStringLiteral("Nenhum contato cadastrado."), nullptr, true);
    people->add(noContacts_);
    contacts_ = new RowListModel(
        [this](int row) -> ListRow {
            // The list is held in a local so that the reference to one contact stays valid until
            // the row is built.
            const QList<json::object> contacts = management_.contacts();
            if (row >= contacts.size()) return {};
            const json::object& contact = contacts[row];
            const json::value* supplier = lookup(contact, "supplier");
            // get_bool() may be called only on a boolean, hence the test before it. A contact
            // whose flag is absent, false or of another type is labelled as a client.
            const bool isSupplier = supplier && supplier->is_bool() && supplier->get_bool();
            return {.first = looseString(contact, "name"),
                    .second = (isSupplier ? QStringLiteral("Fornecedor") : QStringLiteral("Cliente")) +
                              QStringLiteral(" · ") + looseString(contact, "reference")};
        },
        this);
    contactList_ = new RowListView(contacts_, true);
    contactList_->setObjectName(QStringLiteral("stock-contact-list"));
    people->add(contactList_);
    layout->addWidget(people);

    // ---- journal
    auto* journal = new OfficeSection(QStringLiteral("Movimentos de estoque"), this);
    journal->setObjectName(QStringLiteral("stock-journal"));
    journal_ = new RowListModel([this](int row) { return journalRow(row); }, this);
    auto* journalList = new RowListView(journal_, false);
    journalList->setObjectName(QStringLiteral("stock-journal-list"));
    // The journal is short by rule; it shows whole.
    journalList->setMaxVisibleRows(movementsShown + salesShown + returnsShown);
    journal->add(journalList);
    layout->addWidget(journal);

    // Height the list does not need stays below the last panel.
    layout->addStretch(1);
    listen(management_);
    // The journal lists the counter's sales and returns.
    listen(management_.pos(), [this] {
        // Compares three numbers with those refresh() last read, so a notice that changes none of
        // them, such as a scan, costs no refresh. The restore count is needed because a restore
        // can bring in a different history with equally many sales and returns.
        const PosController& pos = management_.pos();
        return pos.restoreCount() != posRestoresRead_ || pos.recordedSales().size() != salesRead_ ||
               pos.returns().size() != returnsRead_;
    });
    // refresh() fills the three models and switches the contact list and its empty line, so all of
    // them have to exist by now.
    refreshNow();
}

void InventoryArea::refresh() {
    // Noted before the reload because the product rows are checked against it.
    productsListed_ = management_.productCount();
    products_->reload(int(productsListed_));

    const qsizetype contacts = management_.contacts().size();
    contacts_->reload(int(contacts));
    noContacts_->setVisible(contacts == 0);
    contactList_->setVisible(contacts > 0);

    // The view runs from the newest movement, so the first rows are the latest ones; with fewer
    // movements than the limit, all are listed.
    movementsListed_ = std::min<qsizetype>(management_.stockMovementsView().size(), movementsShown);
    journalSales_.clear();
    const QList<SaleRecordPtr>& sales = management_.pos().recordedSales();
    posRestoresRead_ = management_.pos().restoreCount();
    // Counts all recorded sales and not just those shown, because the counter's listener compares
    // it with the full list.
    salesRead_ = sales.size();
    // Walks back from the latest sale until enough completed ones are found; others are passed
    // over without using up a place. With a limit of 2 and sales 1 to 4, of which 4 is not
    // completed, the journal gets 3 and then 2.
    for (qsizetype i = sales.size() - 1; i >= 0 && journalSales_.size() < salesShown; --i)
        if (sales[i]->sale.status == SaleStatus::completed) journalSales_.append(sales[i]);
    journalReturns_.clear();
    const QList<SaleReturn> returns = management_.pos().returns();
    returnsRead_ = returns.size();
    // The lower bound stops at 0 when there are fewer returns than the limit. With a limit of 5,
    // seven returns are read from place 6 down to 2, three from place 2 down to 0, and for none
    // the loop does not start.
    for (qsizetype i = returns.size() - 1; i >= std::max<qsizetype>(0, returns.size() - returnsShown); --i)
        journalReturns_.append(returns[i]);
    // The count is the sum of the three blocks that journalRow() tells apart, so a block added to
    // one has to be added to the other.
    journal_->reload(int(movementsListed_ + journalSales_.size() + journalReturns_.size()));
}

// The rows are three blocks in a fixed order: movements, sales, returns. Each block that does not
// hold the row takes its own length off before the next is tried. With 3 movements, 2 sales and 4
// returns, row 6 becomes 3, then 1, and shows the second newest return.
ListRow InventoryArea::journalRow(int row) const {
    if (row < movementsListed_) {
        const NewestFirst<json::object> movements = management_.stockMovementsView();
        // Movements are read from the engine at drawing time, unlike the sales and returns that
        // refresh() kept, so there may be fewer than were listed.
        if (row >= movements.size()) return {};
        const json::object& movement = movements[row];
        // A time that cannot be parsed is shown as it is stored, so the movement still has a
        // second line.
        const std::optional<Moment> at = Moment::parse(looseString(movement, "at"));
        return {.key = QStringLiteral("stock-movement"),
                .first = looseString(movement, "code") + QStringLiteral(" · ") + looseString(movement, "reason"),
                .second = at ? timeLabel(*at) : looseString(movement, "at"),
                .trailing = QString::number(looseInt(movement, "quantity"))};
    }
    row -= int(movementsListed_);
    if (row < journalSales_.size()) {
        const SaleRecord& record = *journalSales_[row];
        QStringList lines;
        for (const SaleLine& line : record.sale.lines) lines.append(PrintableDocument::lineText(line));
        return {.key = QStringLiteral("stock-sale"),
                .first = QStringLiteral("Venda ") + orderNumber(record.sale.number),
                .second = lines.join(QLatin1Char('\n'))};
    }
    row -= int(journalSales_.size());
    if (row < journalReturns_.size()) {
        const SaleReturn& saleReturn = journalReturns_[row];
        return {.key = QStringLiteral("stock-return"),
                .first = QStringLiteral("Devolução ") + orderNumber(saleReturn.sale),
                .second = (saleReturn.restock ? QStringLiteral("Reposição · ") : QStringLiteral("Sem reposição · ")) +
                          saleReturn.reason};
    }
    // Reached for a row beyond all three blocks, which is drawn empty.
    return {};
}

void InventoryArea::productActions(const Product& product) {
    const Product kept = product;  // the row holding the caller's copy may go meanwhile
    guarded([this, kept] {
        const QString edit = QStringLiteral("Editar cadastro");
        const QString adjust = QStringLiteral("Ajustar estoque");
        const QString receive = QStringLiteral("Receber compra");
        QStringList options{edit};
        if (kept.unit != ProductUnit::service) options << adjust << receive;
        QPointer<InventoryArea> guard(this);
        const std::optional<QString> choice = chooseProductAction(this, kept, options);
        if (!choice || !guard || !shown()) return;
        // The sheet answers with a label, so it is compared with the strings put in options; what
        // is neither edit nor receive is the adjustment. The forms are called directly because
        // this code already runs inside guarded(), which editProduct() and stockMove() would enter
        // again.
        if (*choice == edit)
            productForm(kept);
        else
            stockForm(kept, *choice == receive);
    });
}

// An empty product opens the form for a new one; a given product is copied into the lambda, so the
// form does not depend on the caller's object.
void InventoryArea::editProduct(const std::optional<Product>& product) {
    guarded([this, kept = product] { productForm(kept); });
}

void InventoryArea::stockMove(const Product& product, bool purchase) {
    guarded([this, kept = product, purchase] { stockForm(kept, purchase); });
}

void InventoryArea::addContact() {
    guarded([this] { contactForm(); });
}

// One form serves both new and existing products. Editing leaves out the SKU and the unit, so the
// same field has a different place in each case: the name is answer 1 for a new product and answer
// 0 for an existing one. Answers are therefore looked up by label and not by number.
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
    if (!editing)
        fields.append(OperationField{.label = skuLabel, .required = true, .maxLength = TextLimit::code});
    fields.append(OperationField{
        .label = nameLabel, .initial = editing ? existing->name : QString(), .required = true});
    fields.append(OperationField{.label = barcodeLabel,
                                 .initial = editing ? existing->barcode : QString(),
                                 .maxLength = TextLimit::code});
    if (!editing)
        fields.append(OperationField{.label = unitField,
                                     .initial = unitLabel(ProductUnit::piece),
                                     .options = units,
                                     .required = true});
    fields.append(OperationField{.label = priceLabel,
                                 .initial = editing ? moneyInput(existing->price) : QString(),
                                 .required = true,
                                 .numeric = true,
                                 .validator = positiveMoney,
                                 .maxLength = TextLimit::shortText});
    // A new product starts with a cost of 0, so this field takes validMoney where the price above
    // takes positiveMoney.
    fields.append(OperationField{.label = costLabel,
                                 .initial = moneyInput(editing ? existing->cost : 0),
                                 .required = true,
                                 .numeric = true,
                                 .validator = validMoney,
                                 .maxLength = TextLimit::shortText});
    // The two offer fields are neither required nor given a validator of their own; productOf()
    // reads them and the form's check judges them together with the price.
    fields.append(OperationField{
        .label = offerQuantityLabel,
        .initial = editing ? quantityLabel(existing->offerQuantity, existing->unit) : QString(),
        .numeric = true,
        .maxLength = TextLimit::shortText});
    fields.append(OperationField{.label = offerPriceLabel,
                                 .initial = editing ? moneyInput(existing->offerPrice) : QString(),
                                 .numeric = true,
                                 .maxLength = TextLimit::shortText});
    const auto indexOf = [&fields](const QString& label) {
        for (qsizetype i = 0; i < fields.size(); ++i)
            if (fields[i].label == label) return i;
        // The cast keeps both returns of the lambda the same type, which the deduced return type
        // requires.
        return qsizetype(-1);
    };
    const QString offerMessage = QStringLiteral("Confira a quantidade e o preço da oferta.");
    const QString takenMessage = QStringLiteral("Confira se o SKU ou código de barras já existe.");

    // The product the answers describe, or nothing when the offer cannot be read.
    const auto productOf = [&](const QStringList& answer) -> std::optional<Product> {
        // QStringList::value() gives an empty string for a place outside the list, so a label this
        // form does not contain, for which indexOf() returns -1, reads as empty.
        const auto value = [&](const QString& label) { return answer.value(indexOf(label)); };
        // The unit is settled before the offer is read because parseQuantity() interprets the text
        // in that unit. An existing product keeps its own; a new one falls back to pieces if the
        // label is not found.
        ProductUnit unit = editing ? existing->unit : ProductUnit::piece;
        if (!editing) {
            const qsizetype at = units.indexOf(value(unitField));
            if (at >= 0) unit = allUnits[at];
        }
        const QString offerQuantityText = value(offerQuantityLabel);
        const QString offerPriceText = value(offerPriceLabel);
        // An empty field means no offer and counts as 0, whereas text that cannot be read leaves
        // the optional empty and refuses the product. Using value_or(0) here, as for the price and
        // cost, would turn a typing error into no offer.
        const std::optional<qint64> offerQuantity =
            offerQuantityText.isEmpty() ? std::optional<qint64>(0) : parseQuantity(offerQuantityText, unit);
        const std::optional<qint64> offerPrice =
            offerPriceText.isEmpty() ? std::optional<qint64>(0) : parseMoney(offerPriceText);
        if (!offerQuantity || !offerPrice) return std::nullopt;
        // The form does not ask for a category: a new product gets home, an existing one keeps its
        // own, as it does its code.
        Product product{.code = editing ? existing->code : value(skuLabel),
                        .name = value(nameLabel),
                        .price = parseMoney(value(priceLabel)).value_or(0),
                        .category = editing ? existing->category : ProductCategory::home,
                        .unit = unit,
                        .barcode = value(barcodeLabel),
                        .cost = parseMoney(value(costLabel)).value_or(0),
                        .offerQuantity = *offerQuantity,
                        .offerPrice = *offerPrice,
                        .fixed = false};
        // These values have no field in the form, so they are carried over. Without this, an edit
        // that only changes the name would hand the engine a product with default values in their
        // place.
        if (editing) {
            product.recipe = existing->recipe;
            product.recipeYield = existing->recipeYield;
            product.tracksStock = existing->tracksStock;
            product.sellable = existing->sellable;
        }
        return product;
    };
    // The offer's own rule first, so that its message names it; then anything else the catalogue
    // refuses, which with valid figures is a code already taken.
    const auto offerFits = [](const Product& product) {
        // A quantity below 1 means no offer, and the offer price is then ignored. Otherwise the
        // offer price runs from 1 up to the product's price: with a price of 1000, offers of 1 and
        // 1000 fit while 0 and 1200 do not.
        return product.offerQuantity < 1 || (product.offerPrice >= 1 && product.offerPrice <= product.price);
    };
    // The checks hold the engine, not this area, which a notice may replace while the form is open.
    ManagementController& management = management_;
    // Captures this function's locals by reference, productOf() and fields among them, so the
    // check may be used only while the form runs and must not be kept after it.
    const FormCheck check = [&](const QStringList& answer) -> std::optional<FormRefusal> {
        const std::optional<Product> product = productOf(answer);
        // The product is tested before offerFits() dereferences it; an offer that cannot be read
        // and one that breaks the rule share the same message, shown at the offer price.
        if (!product || !offerFits(*product))
            return FormRefusal{.message = offerMessage, .field = indexOf(offerPriceLabel)};
        if (management.canSaveProduct(*product, editing)) return std::nullopt;
        return FormRefusal{.message = takenMessage};
    };

    QPointer<InventoryArea> guard(this);
    const auto answer = showOperationForm(
        this, editing ? QStringLiteral("Editar produto") : QStringLiteral("Cadastrar produto"), fields,
        QStringLiteral("Salvar"), check);
    if (!answer || !guard || !shown()) return;
    // The check reports only whether the answer is accepted, so the product is built again here
    // from the same answer.
    const std::optional<Product> product = productOf(*answer);
    // saveProduct() can still refuse, so its result is read. It stands before guard and shown()
    // because saving may send a notice that replaces this area, and the message needs the area as
    // it is afterwards.
    if (product && !management_.saveProduct(*product, editing) && guard && shown())
        posMessage(this, takenMessage);
}

// Serves two movements: a purchase asks for quantity, supplier and total; an adjustment asks for
// direction, quantity and reason. movementOf() turns either answer into the same signed record,
// which both the check and the final call use.
void InventoryArea::stockForm(const Product& product, bool purchase) {
    const ProductUnit unit = product.unit;
    const QString entry = QStringLiteral("Entrada");
    QList<OperationField> fields;
    if (!purchase)
        fields.append(OperationField{.label = QStringLiteral("Movimento"),
                                     .initial = entry,
                                     .options = {entry, QStringLiteral("Saída / perda")},
                                     .required = true});
    // Only amounts above zero are accepted, in both forms; the direction comes from the movement
    // field and not from a minus sign. The validator holds its own copy of the unit.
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
        .required = true,
        .maxLength = TextLimit::reason});
    if (purchase)
        fields.append(OperationField{.label = QStringLiteral("Total da compra em reais"),
                                     .required = true,
                                     .numeric = true,
                                     .validator = positiveMoney,
                                     .maxLength = TextLimit::shortText});
    // The place of the quantity in the answer: an adjustment has the direction before it. The
    // reason follows at first + 1, and a purchase's total at first + 2.
    const int first = purchase ? 0 : 1;
    const QString refusedMessage = QStringLiteral("Confira a quantidade disponível em estoque.");
    // quantity is signed, below zero for stock going out. cost is the total of a purchase, not a
    // price per unit, and stays empty for an adjustment.
    struct Movement {
        qint64 quantity;
        QString reason;
        std::optional<qint64> cost;
    };
    const auto movementOf = [&](const QStringList& answer) -> std::optional<Movement> {
        const std::optional<qint64> quantity = parseQuantity(answer.at(first), unit);
        if (!quantity) return std::nullopt;
        // A choice other than "Entrada" takes stock out, so an adjustment of 3 with "Saída /
        // perda" becomes -3. purchase is tested first because answer 0 of a purchase is the
        // quantity, and comparing it with the label would make each purchase negative.
        const bool out = !purchase && answer.at(0) != entry;
        return Movement{.quantity = out ? -*quantity : *quantity,
                        .reason = answer.at(first + 1),
                        .cost = purchase ? parseMoney(answer.at(first + 2)) : std::nullopt};
    };
    // The movement names the product by its code, so the engine applies it to the record it holds
    // then and not to the copy the form was opened with.
    const QString code = product.code;
    ManagementController& management = management_;
    const FormCheck check = [&](const QStringList& answer) -> std::optional<FormRefusal> {
        const std::optional<Movement> movement = movementOf(answer);
        // The same five values go to adjustStock() below, so the form asks about exactly the
        // movement that will be made.
        if (movement && management.canAdjustStock(code, movement->quantity, movement->reason, movement->cost,
                                                   purchase))
            return std::nullopt;
        // Used both when the quantity cannot be read and when the engine refuses; either way the
        // message is placed at the quantity field, whose place differs between the two forms.
        return FormRefusal{.message = refusedMessage, .field = first};
    };

    QPointer<InventoryArea> guard(this);
    const auto answer = showOperationForm(
        this, purchase ? QStringLiteral("Receber compra") : QStringLiteral("Ajustar estoque"), fields,
        QStringLiteral("Salvar"), check);
    if (!answer || !guard || !shown()) return;
    const std::optional<Movement> movement = movementOf(*answer);
    // The adjustment may be refused even after the check accepted it, which the user is told in
    // the same words. The area is tested after the call because the change itself may lead to its
    // replacement.
    if (movement && !management_.adjustStock(code, movement->quantity, movement->reason, movement->cost, purchase) &&
        guard && shown())
        posMessage(this, refusedMessage);
}

// Unlike the other two forms, this one passes no check, so the engine is not asked while it is
// open. The name is required, and the reference may stay empty.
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
                           OperationField{.label = QStringLiteral("Referência"), .maxLength = TextLimit::note}});
    if (!answer || !guard || !shown()) return;
    // The engine takes the reference before the type, so answers 1 and 2 change places here; the
    // type is reduced to whether the label is "Fornecedor".
    management_.addContact(answer->at(0), answer->at(2), answer->at(1) == supplier);
}
