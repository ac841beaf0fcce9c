/*
 * Keeps counter orders from creation through their stages to delivery or cancellation, with the
 * payments taken for them. Changes to an existing order go through OrdersController, which checks
 * that the order is one of its own and that its stage allows the step, then tells listeners. Stock
 * is not booked here: a hook reports to ManagementController what open orders hold, and that
 * lowers the availability the next order is checked against. Restoring compares payments with the
 * till's receipts, so the till's own data has to be in place first.
 */
#include "pos/orders.h"

#include "pos/controller.h"
#include "pos/management.h"
#include "pos/snapshot.h"

#include <QSet>

QString orderStageLabel(OrderStage stage) {
    switch (stage) {
        case OrderStage::proposal:
            return QStringLiteral("Orçamento");
        case OrderStage::confirmed:
            return QStringLiteral("Confirmado");
        case OrderStage::picking:
            return QStringLiteral("Em separação");
        case OrderStage::ready:
            return QStringLiteral("Pronto");
        case OrderStage::delivered:
            return QStringLiteral("Entregue");
        case OrderStage::canceled:
            return QStringLiteral("Cancelado");
    }
    return {};
}

CounterOrder::CounterOrder(qint64 id, QString customer, SaleMode origin, Moment due, QString address,
                           QList<SaleLine> lines, qint64 freight, OrderStage stage,
                           QList<PaymentReceipt> receipts)
    : id_(id),
      customer_(std::move(customer)),
      origin_(origin),
      due_(due),
      address_(std::move(address)),
      lines_(std::move(lines)),
      receipts_(std::move(receipts)),
      freight_(freight),
      stage_(stage) {}

// Clamped to 64 bits, so it cannot show an overflow; draft, linesWith and restore use payableTotal
// for that.
qint64 CounterOrder::total() const {
    WideInt sum = freight_;
    for (const SaleLine& line : lines_) sum += line.subtotalCents();
    return saturated(sum);
}

qint64 CounterOrder::paid() const {
    WideInt sum = 0;
    for (const PaymentReceipt& receipt : receipts_) sum += receipt.amount;
    return saturated(sum);
}

// The hold follows from stage and balance, with no flag to keep in step: it starts at confirmation
// and ends on cancellation or once less than 1 centavo is left to pay. A delivered order with a
// balance still holds.
bool CounterOrder::holdsStock() const {
    return stage_ != OrderStage::proposal && stage_ != OrderStage::canceled && balance() >= 1;
}

QList<SaleLine> CounterOrder::payableLines() const {
    QList<SaleLine> out = lines_;
    // Freight goes in as one piece at scale 1, so a freight of 1500 makes a line worth 1500 and
    // the lines add up to total(). Zero freight adds no line.
    if (freight_ > 0) {
        const Product freight{.code = QStringLiteral("frete-pedido"),
                              .name = QStringLiteral("Frete"),
                              .price = freight_,
                              .category = ProductCategory::home,
                              .unit = ProductUnit::piece};
        out.append(SaleLine{freight, 1, 0});
    }
    return out;
}

json::object CounterOrder::snapshot() const {
    json::object o;
    o["id"] = id_;
    o["customer"] = toJson(customer_);
    o["origin"] = enumJson(origin_);
    o["due"] = toJson(due_.toText());
    o["address"] = toJson(address_);
    o["lines"] = arrayOf(lines_, lineSnapshot);
    o["stage"] = enumJson(stage_);
    o["freight"] = freight_;
    o["receipts"] = arrayOf(receipts_, receiptSnapshot);
    return o;
}

CounterOrderPtr CounterOrder::restore(const json::object& object) {
    // Read outside inRecord because the label that names the record needs the id.
    const qint64 id = requireInt(object, "id");
    return inRecord(
        [&] {
            // Lines hold at least one unit, and an order takes payments of some amount and never more
            // than it totals.
            QList<SaleLine> lines;
            qsizetype place = 0;
            for (const json::object& row : rows(object, "lines")) {
                ++place;
                lines.append(inRecord(
                    [&] {
                        SaleLine line = restoreLine(row);
                        atLeast("quantity", line.quantity, 1, "quantidade menor que um");
                        return line;
                    },
                    [&] { return QStringLiteral("item %1").arg(place); }));
            }
            QList<PaymentReceipt> receipts;
            for (const json::object& row : rows(object, "receipts")) receipts.append(restoreReceipt(row));
            const QString customer = boundedText(object, "customer", TextLimit::name);
            if (customer.isEmpty()) refuseField("customer", QStringLiteral("cliente em branco"));
            auto order = std::make_shared<CounterOrder>(
                id, customer, requireEnum<SaleMode>(object, "origin"), snapshotDate(object, "due"),
                boundedText(object, "address", TextLimit::address), std::move(lines),
                atLeast("freight", intOr(object, "freight", 0), 0, "frete negativo"),
                requireEnum<OrderStage>(object, "stage"), std::move(receipts));
            // payableTotal refuses what total() would clamp, so the payments below are compared
            // with an exact sum.
            const std::optional<qint64> total = payableTotal(order->lines_, order->freight_);
            if (!total) refuseField("lines", QStringLiteral("total fora dos limites"));
            WideInt paid = 0;
            for (const PaymentReceipt& receipt : order->receipts_) {
                if (receipt.amount < 1)
                    throw RecordError(QStringLiteral("pagamento #%1").arg(receipt.id),
                                      QStringLiteral("valor menor que um centavo (campo \"amount\")"));
                paid += receipt.amount;
            }
            if (paid > *total) refuseField("receipts", QStringLiteral("pagamentos acima do total do pedido"));
            return order;
        },
        [&] { return QStringLiteral("pedido #%1").arg(id); });
}

OrdersController::OrdersController(PosController& pos, ManagementController& management)
    : pos_(pos), management_(management) {
    // The hook captures this, so it has to be cleared before the controller goes; dispose does
    // that.
    management_.reservedQuantityHook = [this](const QString& code) { return reservedQuantity(code); };
}

OrdersController::~OrdersController() {
    dispose();
}

void OrdersController::dispose() {
    removeAllListeners();
    // The hook is cleared once only: a second call, such as the destructor's after an explicit
    // dispose, leaves alone a hook that another controller has set since.
    if (disposed_) return;
    disposed_ = true;
    management_.reservedQuantityHook = nullptr;
}

QList<CounterOrderPtr> OrdersController::orders() const {
    QList<CounterOrderPtr> out(orders_.rbegin(), orders_.rend());
    return out;
}

// Matched by pointer, not by number, so an order handed out before a restore is no longer accepted
// afterwards.
bool OrdersController::owns(const CounterOrderPtr& order) const {
    return order && orders_.contains(order);
}

// Fits orders that hold nothing yet, a draft or a proposal: availableStock already subtracts held
// quantities, so a confirmed order would be counted against itself. Quantities are added up per
// code first, so two lines of the same product cannot each claim the same stock.
bool OrdersController::hasStock(const CounterOrder& order) const {
    OrderedMap<QString, qint64> needed;
    for (const SaleLine& line : order.lines())
        needed[line.product.code] = addSaturated(needed.value(line.product.code, 0), line.quantity);
    for (const auto& [code, quantity] : needed)
        if (management_.availableStock(code) < quantity) return false;
    return true;
}

// Builds the order without storing it or using up its number, so canCreate can run it as a test
// and create accepts by the same rules. The order starts out confirmed, so an unpaid total holds
// stock as soon as create appends it.
CounterOrderPtr OrdersController::draft(const NewCounterOrder& request) const {
    if (request.customer.isEmpty() || request.quantity <= 0 || request.freight < 0) return nullptr;
    if (!TextLimit::fits(request.customer, TextLimit::name) ||
        !TextLimit::fits(request.address, TextLimit::address))
        return nullptr;
    if (request.origin == SaleMode::delivery && request.address.isEmpty()) return nullptr;
    // create increments next_ afterwards, which would overflow at the maximum.
    if (next_ == std::numeric_limits<qint64>::max()) return nullptr;
    auto order = std::make_shared<CounterOrder>(
        next_, request.customer, request.origin, request.due, request.address,
        QList<SaleLine>{SaleLine{request.product, request.quantity, 0}},
        request.origin == SaleMode::delivery ? request.freight : 0, OrderStage::confirmed);
    // The order is paid through its lines and freight, so their total has to be a payable amount.
    if (!payableTotal(order->lines_, order->freight_) || !hasStock(*order)) return nullptr;
    return order;
}

bool OrdersController::canCreate(const NewCounterOrder& request) const {
    return draft(request) != nullptr;
}

CounterOrderPtr OrdersController::create(const NewCounterOrder& request) {
    CounterOrderPtr order = draft(request);
    if (!order) return nullptr;
    orders_.append(order);
    ++next_;
    notifyListeners();
    return order;
}

// Gives the lines as they would be after the addition and leaves the order untouched, so
// canAddLine and addLine share one answer. Stock is not tested, since a proposal holds none;
// advance tests it on confirmation.
std::optional<QList<SaleLine>> OrdersController::linesWith(const CounterOrderPtr& order, const Product& product,
                                                           qint64 quantity) const {
    if (!owns(order) || order->stage_ != OrderStage::proposal || quantity < 1) return std::nullopt;
    QList<SaleLine> lines = order->lines_;
    bool merged = false;
    for (SaleLine& line : lines) {
        if (line.product.code == product.code) {
            if (!fitsInt64(WideInt(line.quantity) + quantity)) return std::nullopt;
            // The first line with the code absorbs the quantity: 2 plus 3 becomes one line of 5.
            // It keeps the product as stored in the order, price included, and its discount
            // returns to 0.
            line = SaleLine{line.product, line.quantity + quantity, 0};
            merged = true;
            break;
        }
    }
    if (!merged) lines.append(SaleLine{product, quantity, 0});
    if (!payableTotal(lines, order->freight_)) return std::nullopt;
    return lines;
}

bool OrdersController::canAddLine(const CounterOrderPtr& order, const Product& product, qint64 quantity) const {
    return linesWith(order, product, quantity).has_value();
}

bool OrdersController::addLine(const CounterOrderPtr& order, const Product& product, qint64 quantity) {
    std::optional<QList<SaleLine>> lines = linesWith(order, product, quantity);
    if (!lines) return false;
    order->lines_ = std::move(*lines);
    notifyListeners();
    return true;
}

bool OrdersController::advance(const CounterOrderPtr& order) {
    if (!owns(order)) return false;
    switch (order->stage_) {
        case OrderStage::proposal:
            // The only step here that starts a hold, so the only one that tests stock.
            if (!hasStock(*order)) return false;
            order->stage_ = OrderStage::confirmed;
            break;
        case OrderStage::confirmed:
            order->stage_ = OrderStage::picking;
            break;
        case OrderStage::picking:
            order->stage_ = OrderStage::ready;
            break;
        case OrderStage::ready:
            order->stage_ = OrderStage::delivered;
            break;
        case OrderStage::delivered:
        case OrderStage::canceled:
            return false;
    }
    notifyListeners();
    return true;
}

bool OrdersController::receive(const CounterOrderPtr& order, PaymentMethod method, qint64 amount,
                               std::optional<qint64> tendered, qint64 installments) {
    if (!owns(order)) return false;
    if (order->stage_ == OrderStage::proposal || order->stage_ == OrderStage::canceled) return false;
    if (order->balance() <= 0) return false;
    // The customer is filled in last, so a %1 typed in the name is not taken as a placeholder.
    const QString source = QStringLiteral("Pedido #%1 · %2").arg(order->id_).arg(order->customer_);
    // The order changes only after the till returns a receipt, so a refused payment leaves it as
    // it was. The call gets the full lines together with the earlier receipts, not just the part
    // still open.
    const auto receipt = pos_.recordServicePayment(amount, installments, order->payableLines(), method,
                                                   order->origin_, order->receipts_, source, tendered);
    if (!receipt) return false;
    order->receipts_.append(*receipt);
    notifyListeners();
    return true;
}

bool OrdersController::cancel(const CounterOrderPtr& order) {
    // An order with even 1 centavo paid cannot be canceled. Canceling needs no separate release of
    // stock, since holdsStock turns false with the stage.
    if (!owns(order) || order->paid() >= 1) return false;
    if (order->stage_ == OrderStage::delivered || order->stage_ == OrderStage::canceled) return false;
    order->stage_ = OrderStage::canceled;
    notifyListeners();
    return true;
}

// Summed afresh on each call, which ManagementController::reserved makes through the hook. It must
// not ask for available stock itself, or the two would call each other without end.
qint64 OrdersController::reservedQuantity(const QString& code) const {
    qint64 sum = 0;
    for (const CounterOrderPtr& order : orders_) {
        if (!order->holdsStock()) continue;
        for (const SaleLine& line : order->lines())
            if (line.product.code == code) sum = addSaturated(sum, line.quantity);
    }
    return sum;
}

json::object OrdersController::snapshot() const {
    json::object o;
    o["next"] = next_;
    o["orders"] = arrayOf(orders_, [](const CounterOrderPtr& order) { return order->snapshot(); });
    return o;
}

void OrdersController::restore(const json::object& segment) {
    // Read everything first, so a malformed document leaves the engine as it was.
    const qint64 next = requireInt(segment, "next");
    QList<CounterOrderPtr> orders;
    for (const json::object& row : rows(segment, "orders")) orders.append(CounterOrder::restore(row));
    // Order numbers are given once, and an order's payments are payments the till took.
    QSet<qint64> ids;
    QSet<qint64> taken;
    for (const CounterOrderPtr& order : orders) {
        const QString place = QStringLiteral("pedido #%1").arg(order->id());
        if (std::as_const(ids).contains(order->id()))
            throw RecordError(place, QStringLiteral("número repetido (campo \"id\")"));
        ids.insert(order->id());
        // The till's receipt numbers are collected only when an order with payments turns up. If
        // the till has none, the set stays empty and the check below refuses the order.
        if (!order->receipts().isEmpty() && taken.isEmpty())
            for (const PaymentReceipt& receipt : pos_.receipts()) taken.insert(receipt.id);
        for (const PaymentReceipt& receipt : order->receipts())
            if (!taken.contains(receipt.id))
                throw RecordError(place + QStringLiteral(", pagamento #%1").arg(receipt.id),
                                  QStringLiteral("pagamento que o caixa não registrou (campo \"id\")"));
    }
    qint64 highest = std::numeric_limits<qint64>::min();
    for (const CounterOrderPtr& order : orders) highest = std::max(highest, order->id());
    // With next 5 and a highest id of 7 the counter becomes 8; with next 20 it stays 20. Without
    // orders, highest is still the smallest 64-bit value, so it does not push the counter up.
    next_ = pastHighest(next, highest);
    orders_ = std::move(orders);
}
