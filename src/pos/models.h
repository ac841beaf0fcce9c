#pragma once

#include "common/json_util.h"
#include "common/moment.h"
#include "common/money.h"
#include "common/ordered_map.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

// The next number of a counter, or nothing once it is used up; a number is never given twice.
inline std::optional<qint64> takeNumber(qint64& next) {
    if (next == std::numeric_limits<qint64>::max()) return std::nullopt;
    return next++;
}
// A restored counter raised past the highest number already in use, never lowered.
constexpr qint64 pastHighest(qint64 next, qint64 highest) {
    return std::max(next, addSaturated(highest, 1));
}

// Most instalments a card payment can be split into.
constexpr qint64 kMaxInstallments = 12;
// The largest quantity one line may hold, in whole units of its unit: far above any real sale and
// small enough that nothing read back from a file can claim more than a till could ever sell.
constexpr qint64 kMaxUnits = 1'000'000'000;
// The most a cash drawer may be opened with (R$ 10 trilhões).
constexpr qint64 kMaxOpeningCents = 1'000'000'000'000'000;

// ---- enumerations (stored by name, in declared order) ---------------------------------------------
enum class SaleMode { counter, table, pickup, delivery, service };
enum class SaleStatus { editing, awaitingPayment, completed, canceled };
enum class PaymentMethod { cash, pix, card, debit, voucher };
enum class PaymentStatus { pending, approved, declined, expired, unknown };
enum class ProductCategory { drinks, bakery, pantry, home };
enum class ProductUnit { piece, kilogram, meter, squareMeter, liter, service };

template <>
struct EnumNames<SaleMode> {
    static constexpr std::array<std::string_view, 5> names{"counter", "table", "pickup", "delivery",
                                                           "service"};
};
template <>
struct EnumNames<SaleStatus> {
    static constexpr std::array<std::string_view, 4> names{"editing", "awaitingPayment", "completed",
                                                           "canceled"};
};
template <>
struct EnumNames<PaymentMethod> {
    static constexpr std::array<std::string_view, 5> names{"cash", "pix", "card", "debit", "voucher"};
};
template <>
struct EnumNames<PaymentStatus> {
    static constexpr std::array<std::string_view, 5> names{"pending", "approved", "declined", "expired",
                                                           "unknown"};
};
template <>
struct EnumNames<ProductCategory> {
    static constexpr std::array<std::string_view, 4> names{"drinks", "bakery", "pantry", "home"};
};
template <>
struct EnumNames<ProductUnit> {
    static constexpr std::array<std::string_view, 6> names{"piece",       "kilogram", "meter",
                                                           "squareMeter", "liter",    "service"};
};

// Short text shown after quantities and prices: "un", "kg", "m", "m²", "L", "serviço".
QString unitLabel(ProductUnit unit);
// Quantity units per whole unit: 1 for piece and service, 1000 for the others.
qint64 unitScale(ProductUnit unit);
// "Dinheiro", "Pix", "Cartão", "Débito", "Vale".
QString paymentMethodLabel(PaymentMethod method);

using Recipe = OrderedMap<QString, qint64>;  // component code -> quantity in the component's scale
using Tender = OrderedMap<PaymentMethod, qint64>;

// ---- records ---------------------------------------------------------------------------------------
struct Product {
    QString code;
    QString name;
    qint64 price = 0;  // centavos per whole unit
    ProductCategory category = ProductCategory::bakery;
    ProductUnit unit = ProductUnit::piece;
    QString barcode;
    qint64 cost = 0;
    qint64 offerQuantity = 0;  // 0: no offer
    qint64 offerPrice = 0;
    bool fixed = false;
    std::optional<Recipe> recipe;
    qint64 recipeYield = 1;
    bool tracksStock = true;
    bool sellable = true;

    qint64 scale() const { return unitScale(unit); }
    bool operator==(const Product&) const = default;
};

struct SaleLine {
    Product product;
    qint64 quantity = 0;
    qint64 discount = 0;

    // The offer price applies to the whole quantity once the offer quantity is reached;
    // half the scale is added before dividing, so half a centavo rounds up.
    qint64 grossCents() const { return saturated(exactGross()); }
    qint64 subtotalCents() const { return saturated(WideInt(grossCents()) - discount); }
    WideInt exactGross() const;
    bool operator==(const SaleLine&) const = default;
    // The quantity is no more than kMaxUnits whole units.
    bool quantityFits() const { return quantity <= kMaxUnits * product.scale(); }
};

// The sum of the lines' subtotals plus `extra`, when each line's quantity fits, its figures and the
// sum fit in 64 bits and the sum is not negative; nothing otherwise. What a new sale or order may total.
std::optional<qint64> payableTotal(const QList<SaleLine>& lines, qint64 extra = 0);

struct Sale {
    qint64 number = 0;
    SaleMode origin = SaleMode::counter;
    SaleStatus status = SaleStatus::editing;
    QList<SaleLine> lines;
    qint64 discountCents = 0;

    qint64 lineTotalCents() const;
    qint64 totalCents() const { return saturated(WideInt(lineTotalCents()) - discountCents); }
    // Lines of scale 1 count their quantity; any other line counts as one item.
    qint64 itemCount() const;
    Sale withStatus(SaleStatus newStatus) const;
};

struct CashSession {
    qint64 number = 0;
    Moment at;
    qint64 opening = 0;
};

// The sale frozen for payment; compared by identity.
struct Checkout {
    Sale sale;
    CashSession session;
};
using CheckoutPtr = std::shared_ptr<const Checkout>;

struct PaymentAttempt {
    PaymentMethod method = PaymentMethod::cash;
    PaymentStatus status = PaymentStatus::pending;
    std::optional<qint64> tendered;
    qint64 change = 0;
    qint64 installments = 1;
};

struct PaymentReceipt {
    qint64 session = 0;
    qint64 amount = 0;
    PaymentMethod method = PaymentMethod::cash;
    SaleMode origin = SaleMode::counter;
    qint64 change = 0;
    qint64 id = 0;
    std::optional<Moment> at;
    qint64 installments = 1;
};

struct SaleRecord {
    Sale sale;
    qint64 session = 0;
    Moment at;
    std::optional<PaymentAttempt> attempt;
    QList<PaymentReceipt> receipts;
    std::optional<QString> source;
    std::optional<QString> operator_;
};
using SaleRecordPtr = std::shared_ptr<const SaleRecord>;

struct CashMovement {
    qint64 session = 0;
    qint64 amount = 0;  // positive supply, negative withdrawal
    QString reason;
    Moment at;
};

struct CashTotals {
    qint64 opening = 0;
    Tender byMethod;  // receipts less returns, by method, in first-occurrence order
    qint64 movement = 0;

    qint64 amountFor(PaymentMethod method) const { return byMethod.value(method, 0); }
    qint64 expectedCashCents() const {
        return saturated(WideInt(opening) + amountFor(PaymentMethod::cash) + movement);
    }
    qint64 salesCents() const;
};

struct CashClosing {
    CashSession session;
    Moment at;
    CashTotals totals;
    qint64 counted = 0;
    std::optional<QString> reason;
};

struct SaleReturn {
    qint64 sale = 0;
    qint64 session = 0;
    qint64 line = 0;
    qint64 quantity = 0;
    qint64 amount = 0;
    Moment at;
    QString reason;
    Tender tender;
    bool restock = false;
    std::optional<Tender> originalTender;
};
