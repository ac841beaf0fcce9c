#include "pos/restaurant/restaurant_records.h"

#include <algorithm>

namespace {

QString padded(qint64 number, int width) {
    return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}

Product feeProduct(const char* code, const char* name, qint64 amount) {
    return Product{.code = QString::fromUtf8(code),
                   .name = QString::fromUtf8(name),
                   .price = amount,
                   .category = ProductCategory::home,
                   .unit = ProductUnit::piece,
                   .tracksStock = false};
}

}  // namespace

// ---- labels ----------------------------------------------------------------------------------------

QString displayLabel(MenuCategory value) {
    switch (value) {
        case MenuCategory::starters:
            return QStringLiteral("Entradas");
        case MenuCategory::mains:
            return QStringLiteral("Pratos");
        case MenuCategory::drinks:
            return QStringLiteral("Bebidas");
        case MenuCategory::desserts:
            return QStringLiteral("Sobremesas");
    }
    return {};
}

QString displayLabel(TableStatus value) {
    switch (value) {
        case TableStatus::available:
            return QStringLiteral("Livre");
        case TableStatus::open:
            return QStringLiteral("Em atendimento");
        case TableStatus::billing:
            return QStringLiteral("Conta solicitada");
        case TableStatus::cleaning:
            return QStringLiteral("Aguardando limpeza");
    }
    return {};
}

QString displayLabel(KitchenStatus value) {
    switch (value) {
        case KitchenStatus::queued:
            return QStringLiteral("Na fila");
        case KitchenStatus::preparing:
            return QStringLiteral("Em preparo");
        case KitchenStatus::ready:
            return QStringLiteral("Pronto");
        case KitchenStatus::served:
            return QStringLiteral("Entregue");
        case KitchenStatus::canceled:
            return QStringLiteral("Cancelado");
    }
    return {};
}

QString displayLabel(DiningTableState value) {
    switch (value) {
        case DiningTableState::active:
            return QStringLiteral("Ativa");
        case DiningTableState::blocked:
            return QStringLiteral("Bloqueada");
        case DiningTableState::archived:
            return QStringLiteral("Arquivada");
    }
    return {};
}

QString displayLabel(RestaurantRole value) {
    switch (value) {
        case RestaurantRole::manager:
            return QStringLiteral("Gerente");
        case RestaurantRole::waiter:
            return QStringLiteral("Garçom");
        case RestaurantRole::kitchen:
            return QStringLiteral("Cozinha");
        case RestaurantRole::cashier:
            return QStringLiteral("Caixa");
        case RestaurantRole::host:
            return QStringLiteral("Recepção");
    }
    return {};
}

QString displayLabel(PrepOutput value) {
    switch (value) {
        case PrepOutput::screen:
            return QStringLiteral("Monitor");
        case PrepOutput::print:
            return QStringLiteral("Impressão");
        case PrepOutput::both:
            return QStringLiteral("Monitor e impressão");
    }
    return {};
}

QString displayLabel(PartyStatus value) {
    switch (value) {
        case PartyStatus::requested:
            return QStringLiteral("Solicitada");
        case PartyStatus::confirmed:
            return QStringLiteral("Confirmada");
        case PartyStatus::arrived:
            return QStringLiteral("Chegou");
        case PartyStatus::waiting:
            return QStringLiteral("Em espera");
        case PartyStatus::called:
            return QStringLiteral("Chamado");
        case PartyStatus::seated:
            return QStringLiteral("Acomodado");
        case PartyStatus::absent:
            return QStringLiteral("Não compareceu");
        // A reservation ("reserva") is what gets canceled.
        case PartyStatus::canceled:
            return QStringLiteral("Cancelada");
    }
    return {};
}

QString displayLabel(IncomingStatus value) {
    switch (value) {
        case IncomingStatus::waiting:
            return QStringLiteral("Aguardando aceite");
        case IncomingStatus::accepted:
            return QStringLiteral("Aceito");
        case IncomingStatus::declined:
            return QStringLiteral("Recusado");
        case IncomingStatus::canceled:
            return QStringLiteral("Cancelado");
    }
    return {};
}

// ---- menu ------------------------------------------------------------------------------------------

QString MenuItem::sectionName() const {
    return section.isEmpty() ? displayLabel(category) : section;
}

Product MenuItem::asProduct(std::optional<qint64> unitCents) const {
    return Product{
        .code = code,
        .name = name,
        .price = unitCents.value_or(price),
        .category = category == MenuCategory::drinks ? ProductCategory::drinks : ProductCategory::bakery,
        .unit = unit,
        .barcode = {},
        .cost = cost,
        .offerQuantity = 0,
        .offerPrice = 0,
        .fixed = false,
        .recipe = recipe,
        .recipeYield = yield,
        .tracksStock = stock,
        .sellable = true};
}

const QList<MenuItemPtr>& seedMenu() {
    static const QList<MenuItemPtr> items = [] {
        const OrderedSet<SaleMode> all{SaleMode::table, SaleMode::counter, SaleMode::pickup,
                                       SaleMode::delivery};
        auto item = [&](const char* code, const char* name, qint64 price, MenuCategory category) {
            return std::make_shared<const MenuItem>(MenuItem{.code = QString::fromUtf8(code),
                                                             .name = QString::fromUtf8(name),
                                                             .price = price,
                                                             .category = category,
                                                             .channels = all});
        };
        return QList<MenuItemPtr>{item("pad-misto", "Misto quente", 1490, MenuCategory::mains),
                                  item("pad-cafe", "Café coado", 680, MenuCategory::drinks),
                                  item("pad-bolo", "Bolo de laranja · fatia", 1050, MenuCategory::desserts)};
    }();
    return items;
}

// ---- floor -----------------------------------------------------------------------------------------

QString numberedTable(qint64 number) {
    return QStringLiteral("Mesa ") + padded(number, 2);
}

QString DiningTable::label() const {
    return name.isEmpty() ? numberedTable(number) : name;
}

RestaurantAccountPtr DiningTable::emptyAccount() const {
    return RestaurantAccount::create(number, SaleMode::table, {.tableId = id, .tableLabel = label()});
}

// ---- delivery areas --------------------------------------------------------------------------------

bool DeliveryArea::matches(const QString& coverage) const {
    if (name.toLower() == coverage.trimmed().toLower()) return true;
    if (first.isEmpty()) return false;
    QString cep;
    for (const QChar c : coverage)
        if (c != QLatin1Char('-') && !c.isSpace()) cep.append(c);
    if (cep.size() != 8) return false;
    // Text order only ranks postal codes when both sides are plain digits.
    for (const QChar c : cep)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return first <= cep && cep <= last;
}

// ---- items and kitchen orders ----------------------------------------------------------------------

qint64 TableItem::scale() const {
    return menu ? unitScale(menu->unit) : 1;
}

qint64 TableItem::unitCents() const {
    qint64 cents = menu ? menu->price : 0;
    for (const MenuAddon& addon : addons) cents = addSaturated(cents, addon.price);
    return cents;
}

qint64 TableItem::subtotalCents() const {
    if (canceled()) return 0;
    const qint64 s = scale();
    return mulAddDiv(unitCents(), quantity, s / 2, s);
}

TableItemPtr TableItem::copyWith(const TableItemChange& change) const {
    TableItem copy = *this;
    if (change.id) copy.id = *change.id;
    if (change.quantity) copy.quantity = *change.quantity;
    if (change.reason) copy.reason = change.reason;
    if (change.station) copy.station = change.station;
    return std::make_shared<const TableItem>(std::move(copy));
}

KitchenOrderPtr KitchenOrder::create(QList<TableItemPtr> items, qint64 number,
                                     std::optional<KitchenRouting> routing, Moment at, qint64 sequence,
                                     KitchenStatus status, KitchenOrderExtras extras) {
    KitchenOrder order;
    order.number = number;
    order.sequence = sequence;
    order.at = at;
    order.items = std::move(items);
    order.routing = routing ? std::move(*routing) : KitchenRouting{{1, status}};
    order.productionOnly = extras.productionOnly;
    order.transferredFrom = extras.transferredFrom;
    order.prepStarted = std::move(extras.prepStarted);
    order.readyAt = std::move(extras.readyAt);
    return std::make_shared<const KitchenOrder>(std::move(order));
}

KitchenStatus KitchenOrder::status() const {
    OrderedSet<KitchenStatus> live;
    for (const auto& [station, status] : routing)
        if (status != KitchenStatus::canceled) live.insert(status);
    if (live.isEmpty()) return KitchenStatus::canceled;
    if (live.size() == 1) return live.values().front();
    bool finished = true;
    for (KitchenStatus s : live)
        if (s != KitchenStatus::ready && s != KitchenStatus::served) finished = false;
    // Several distinct live statuses: only ready and served together count as ready.
    return finished ? KitchenStatus::ready : KitchenStatus::preparing;
}

QList<TableItemPtr> KitchenOrder::forStation(qint64 station) const {
    const std::optional<qint64> first =
        routing.isEmpty() ? std::nullopt : std::optional<qint64>(routing.begin()->first);
    QList<TableItemPtr> out;
    for (const TableItemPtr& item : items) {
        const std::optional<qint64> own = item->station ? item->station : first;
        if (own == station) out.append(item);
    }
    return out;
}

KitchenOrderPtr KitchenOrder::update(const KitchenOrderUpdate& change) const {
    KitchenOrder next = *this;
    if (change.items) next.items = *change.items;
    if (change.prepStarted) next.prepStarted = *change.prepStarted;
    if (change.readyAt) next.readyAt = *change.readyAt;
    if (change.routing) {
        next.routing = *change.routing;
    } else if (change.status) {
        KitchenRouting rebuilt;
        for (const auto& [station, status] : routing)
            rebuilt.insert(station, status == KitchenStatus::canceled ? status : *change.status);
        next.routing = rebuilt;
    }
    return std::make_shared<const KitchenOrder>(std::move(next));
}

// ---- accounts --------------------------------------------------------------------------------------

qint64 RestaurantBillLine::dueCents() const {
    return addSaturated(saleLine.subtotalCents(), -paid);
}

qint64 BillLineUnits::paid() const {
    const qint64 units = std::max<qint64>(1, quantity);
    const qint64 unit = total / units;
    const qint64 odd = total % units;
    const qint64 settled = total - due;
    if (settled < odd * (unit + 1)) return settled / (unit + 1);
    return unit > 0 ? odd + (settled - odd * (unit + 1)) / unit : odd;
}

qint64 BillLineUnits::left() const {
    return std::max<qint64>(1, quantity) - paid();
}

qint64 BillLineUnits::value(qint64 units) const {
    const qint64 count = std::max<qint64>(1, quantity);
    const qint64 unit = total / count;
    const qint64 odd = total % count;
    const qint64 upTo = paid() + units;
    return unit * upTo + std::min(upTo, odd) - (total - due);
}

RestaurantAccountPtr RestaurantAccount::create(qint64 number, SaleMode origin, RestaurantAccountNamed named) {
    auto account = std::make_shared<RestaurantAccount>();
    account->number = number;
    account->origin = origin;
    account->address = std::move(named.address);
    account->customer = std::move(named.customer);
    account->tableId = named.tableId;
    account->tableLabel = std::move(named.tableLabel);
    return account;
}

QString RestaurantAccount::label() const {
    switch (origin) {
        case SaleMode::pickup:
            return QStringLiteral("Retirada #") + padded(number, 3);
        case SaleMode::delivery:
            return QStringLiteral("Entrega #") + padded(number, 3);
        case SaleMode::table:
            if (tabNumber) return QStringLiteral("Comanda #") + QString::number(*tabNumber);
            return tableLabel ? *tableLabel : numberedTable(number);
        case SaleMode::counter:
        case SaleMode::service:
            break;
    }
    return QStringLiteral("Senha ") + padded(number, 3);
}

QList<TableItemPtr> RestaurantAccount::draftLines() const {
    QList<TableItemPtr> out;
    for (const auto& [key, item] : draft) out.append(item);
    return out;
}

qint64 RestaurantAccount::itemTotalCents() const {
    qint64 total = 0;
    for (const KitchenOrderPtr& order : orders) {
        if (order->productionOnly) continue;
        for (const TableItemPtr& item : order->items) total = addSaturated(total, item->subtotalCents());
    }
    return total;
}

qint64 RestaurantAccount::serviceFeeCents() const {
    qint64 base = 0;
    for (const KitchenOrderPtr& order : orders) {
        if (order->productionOnly) continue;
        for (const TableItemPtr& item : order->items)
            if (!item->menu || !item->menu->exempt) base = addSaturated(base, item->subtotalCents());
    }
    // Rounded once, on the sum, so per-line rounding never adds up to a different fee.
    return mulAddDiv(servicePercent, base, 50, 100);
}

qint64 RestaurantAccount::tabCents() const {
    const WideInt tab = WideInt(itemTotalCents()) + serviceFeeCents() + tip + freight - discount;
    return saturated(tab);
}

qint64 RestaurantAccount::paidCents() const {
    qint64 total = 0;
    for (const PaymentReceipt& receipt : receipts) total = addSaturated(total, receipt.amount);
    return total;
}

qint64 RestaurantAccount::balanceCents() const {
    if (counterCopy) return 0;
    return saturated(WideInt(tabCents()) - paidCents());
}

qint64 RestaurantAccount::draftCents() const {
    qint64 total = 0;
    for (const auto& [key, item] : draft) total = addSaturated(total, item->subtotalCents());
    return total;
}

qint64 RestaurantAccount::draftCount() const {
    qint64 count = 0;
    for (const auto& [key, item] : draft)
        count = addSaturated(count, item->scale() == 1 ? item->quantity : 1);
    return count;
}

bool RestaurantAccount::fulfilled() const {
    if (orders.isEmpty()) return false;
    for (const KitchenOrderPtr& order : orders) {
        const KitchenStatus s = order->status();
        if (s != KitchenStatus::served && s != KitchenStatus::canceled) return false;
    }
    return true;
}

bool RestaurantAccount::readyForDispatch() const {
    if (inTransit || !draft.isEmpty()) return false;
    bool someReady = false;
    for (const KitchenOrderPtr& order : orders) {
        const KitchenStatus s = order->status();
        if (s == KitchenStatus::ready)
            someReady = true;
        else if (s != KitchenStatus::served && s != KitchenStatus::canceled)
            return false;
    }
    return someReady;
}

bool RestaurantAccount::canClose() const {
    if (closed) return false;
    if (status != TableStatus::open && status != TableStatus::billing) return false;
    if (!draft.isEmpty() || balanceCents() != 0) return false;
    if (origin != SaleMode::table && tabCents() != 0 && !fulfilled()) return false;
    return true;
}

QList<TableItemPtr> RestaurantAccount::billedItems() const {
    QList<TableItemPtr> out;
    for (const KitchenOrderPtr& order : orders) {
        if (order->productionOnly) continue;
        for (const TableItemPtr& item : order->items)
            if (!item->canceled()) out.append(item);
    }
    return out;
}

QList<RestaurantBillLine> RestaurantAccount::billLines() const {
    QList<RestaurantBillLine> lines;
    const qint64 total = itemTotalCents();
    qint64 running = 0;
    qint64 given = 0;
    for (const TableItemPtr& item : billedItems()) {
        running = addSaturated(running, item->subtotalCents());
        // Cumulative shares, so the item discounts add up to exactly the account's discount.
        const qint64 share = total == 0 ? 0 : mulAddDiv(discount, running, 0, total);
        lines.append(
            RestaurantBillLine{.line = item->id,
                               .saleLine = SaleLine{.product = item->menu->asProduct(item->unitCents()),
                                                    .quantity = item->quantity,
                                                    .discount = share - given},
                               .paid = paid.value(item->id, 0),
                               .seat = item->seat});
        given = share;
    }
    const struct {
        qint64 line;
        const char* code;
        const char* name;
        qint64 amount;
    } fees[] = {{-1, "taxa-servico", "Taxa de serviço", serviceFeeCents()},
                {-2, "gorjeta", "Gorjeta", tip},
                {-3, "entrega", "Entrega", freight}};
    for (const auto& fee : fees) {
        if (fee.amount == 0) continue;
        lines.append(RestaurantBillLine{
            .line = fee.line,
            .saleLine = SaleLine{.product = feeProduct(fee.code, fee.name, fee.amount), .quantity = 1},
            .paid = paid.value(fee.line, 0)});
    }
    return lines;
}

QList<qint64> RestaurantAccount::splitBalances() const {
    QList<qint64> out;
    for (qsizetype k = 0; k < equal.size(); ++k)
        out.append(addSaturated(equal[k], -shares.value(qint64(k) + 1, 0)));
    return out;
}

// ---- reception, digital orders and counts ----------------------------------------------------------

std::optional<Moment> ReceptionParty::until() const {
    if (!at) return std::nullopt;
    // Bounded so a stored duration cannot overflow the clock arithmetic (about 190 years).
    return at->addSecs(std::clamp<qint64>(minutes, 0, 100000000) * 60);
}

bool ReceptionParty::active() const {
    switch (status) {
        case PartyStatus::requested:
        case PartyStatus::confirmed:
        case PartyStatus::arrived:
        case PartyStatus::waiting:
        case PartyStatus::called:
            return true;
        case PartyStatus::seated:
        case PartyStatus::absent:
        case PartyStatus::canceled:
            return false;
    }
    return false;
}

QString IncomingRestaurantOrder::key() const {
    return provider.trimmed().toLower() + QLatin1Char('/') + reference.trimmed().toLower();
}

qint64 RestaurantInventoryCount::total() const {
    qint64 sum = 0;
    for (const auto& [place, quantity] : parts) sum = addSaturated(sum, quantity);
    return sum;
}

qint64 RestaurantInventoryCount::difference() const {
    return saturated(WideInt(total()) - previous);
}
