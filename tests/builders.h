#pragma once

// The states many tests start from, built through the engines' own operations: a till session, a paid
// counter sale, a table with its order sent to the kitchen.

#include "pos/controller.h"
#include "pos/restaurant/restaurant.h"

#include <optional>
#include <utility>

// Opens the till with the float given, unless a session is open already.
inline bool openSession(PosController& pos, qint64 openingCents = 100000) {
    return pos.session() || pos.openCash(openingCents);
}

struct SaleTerms {
    PaymentMethod method = PaymentMethod::cash;
    qint64 installments = 1;
    qint64 discount = 0;                     // on the whole sale, in centavos
    std::optional<qint64> tendered;          // cash handed over; the balance when not given
    std::optional<qint64> opening = 100000;  // the float of a session opened for the sale; none: open none
};

// Rings up the items and pays the whole balance in one part; answers the completed record, or null
// where the engine refused a step.
inline SaleRecordPtr sell(PosController& pos, const QList<std::pair<Product, qint64>>& items,
                          const SaleTerms& terms = {}) {
    if (terms.opening && !openSession(pos, *terms.opening)) return nullptr;
    for (const auto& [product, quantity] : items)
        if (!pos.addCounterProduct(product, quantity)) return nullptr;
    if (terms.discount && !pos.setDiscount(terms.discount)) return nullptr;
    const CheckoutPtr checkout = pos.beginPayment();
    if (!checkout) return nullptr;
    pos.choosePaymentMethod(checkout, terms.method);
    const qint64 balance = pos.balanceCents();
    std::optional<qint64> tendered = terms.tendered;
    if (terms.method == PaymentMethod::cash && !tendered) tendered = balance;
    return pos.approvePayment(checkout, balance, terms.installments, tendered);
}

// Opens the table and sends the items to the kitchen as one order; answers the table's account.
inline RestaurantAccountPtr servedTable(RestaurantController& restaurant, qint64 table,
                                        const QList<std::pair<MenuItemPtr, qint64>>& items) {
    RestaurantAccountPtr account = restaurant.floor().tableAccount(table);
    restaurant.open(account);
    for (const auto& [item, units] : items) restaurant.adjust(account, item, units);
    restaurant.send(account);
    return account;
}
