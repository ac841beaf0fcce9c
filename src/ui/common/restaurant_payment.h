#pragma once

#include "pos/models.h"
#include "common/ordered_map.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

// One bill line offered by "Escolher itens". The restaurant fills these from its bill lines; the
// counter orders pass none.
struct RestaurantPaymentItem {
    qint64 id = 0;  // key of the returned allocation
    QString label;
    qint64 quantity = 1;         // whole units; 1 for lines sold by weight or volume
    qint64 amount = 0;           // centavos still due on the line
    qint64 total = 0;            // centavos of the line after its share of the bill discount
    std::optional<qint64> seat;  // person number
};

// What the caller may add to a plain balance.
struct RestaurantPaymentOptions {
    QList<qint64> shares;       // remaining share of each person of an equal split, person 1 first
    bool allowUnknown = false;  // the caller can park a payment whose outcome is unknown
    QList<RestaurantPaymentItem> items;
};

// The payment chosen; the dialog records nothing itself.
struct RestaurantPayment {
    qint64 amount = 0;                                // 1 <= amount <= balance
    qint64 installments = 1;                          // card only; 1 for the other methods
    std::optional<OrderedMap<qint64, qint64>> items;  // line id -> centavos, from "Escolher itens"
    PaymentMethod method = PaymentMethod::pix;        // never voucher
    std::optional<qint64> person;                     // from "Cobrar pessoa"
    std::optional<qint64> tendered;                   // cash only, at least the amount
    bool unknown = false;                             // closed by "Simular falha de comunicação"
};

// The modal dialog that takes one payment of a service balance. Nothing when it was left.
std::optional<RestaurantPayment> showRestaurantPayment(QWidget* context, qint64 balance, const QString& label,
                                                       const RestaurantPaymentOptions& options = {});
