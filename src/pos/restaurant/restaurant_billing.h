#pragma once

#include "common/ordered_map.h"
#include "pos/models.h"
#include "pos/restaurant/restaurant_records.h"

#include <QList>
#include <QString>

#include <optional>

class RestaurantController;

// Bill line id -> centavos.
using BillAllocation = OrderedMap<qint64, qint64>;
// Line id -> quantity to move, in the minor units of the item's unit.
using MoveRequest = OrderedMap<qint64, qint64>;

// Bills, payments and moving consumption (restaurant_billing.cpp, restaurant_moves.cpp). Bill changes
// are possible only until the first payment or parked attempt.
class RestaurantBilling {
  public:
    explicit RestaurantBilling(RestaurantController& controller) : c_(controller) {}

    // ---- bill adjustments -------------------------------------------------------------------------
    // A discount below the item total and a tip, under authorisation; returns redeemed points.
    bool changeBill(const RestaurantAccountPtr& account, std::optional<qint64> approver, qint64 discountCents,
                    const QString& reason, qint64 tipCents);
    // Splits the balance among 2..99 people; the first ones take the odd centavos.
    bool setEqualSplit(const RestaurantAccountPtr& account, qint64 people);
    // Parks a card, debit or Pix payment whose outcome was not confirmed.
    bool markUnconfirmed(const RestaurantAccountPtr& account, const RestaurantPaymentAttempt& attempt);
    // Approved: takes the parked payment (kept parked when the register refuses it); else drops it.
    bool resolveUnconfirmed(const RestaurantAccountPtr& account, bool approved);

    // ---- loyalty ----------------------------------------------------------------------------------
    // Points earned on settled accounts, less points held by open bills.
    qint64 loyaltyPoints(const QString& contact) const;
    // Multiples of 100 points, one centavo of discount each.
    bool redeemLoyalty(const RestaurantAccountPtr& account, qint64 points);
    // An empty text unlinks the contact.
    bool linkContact(const RestaurantAccountPtr& account, const QString& contact);

    // ---- moving consumption ----------------------------------------------------------------------
    // Draft lines, then billed items with nothing allocated to them.
    QList<TableItemPtr> movableItems(const RestaurantAccountPtr& account) const;
    // All or nothing; the destination may be a free table, which the move opens.
    bool moveConsumption(const RestaurantAccountPtr& source, const RestaurantAccountPtr& destination,
                         const MoveRequest& request);
    // The order's routing narrowed to the stations that receive the items.
    static KitchenRouting routingFor(const KitchenOrder& order, const QList<TableItemPtr>& items);

    // ---- allocation --------------------------------------------------------------------------------
    // The payment spread over the bill in bill order; may fall short of the amount.
    static BillAllocation allocateRemaining(const RestaurantAccount& account, qint64 amount);

  private:
    friend class RestaurantController;
    // The explicit items, or the amount in bill order; none unless it adds up and fits every line.
    static std::optional<BillAllocation> allocation(const RestaurantAccount& account, qint64 amount,
                                                    const std::optional<BillAllocation>& items);
    static bool validShare(const RestaurantAccount& account, qint64 amount, std::optional<qint64> person);
    static void settleAllocation(RestaurantAccount& account, const BillAllocation& allocation, qint64 amount,
                                 std::optional<qint64> person);
    // Bill changes need an account in service with nothing paid or parked.
    bool billEditable(const RestaurantAccountPtr& account) const;
    // Every bill line's sale line, in bill order.
    static QList<SaleLine> saleLines(const RestaurantAccount& account);

    RestaurantController& c_;
};
