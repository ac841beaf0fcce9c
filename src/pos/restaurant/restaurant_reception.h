#pragma once

#include "common/moment.h"
#include "pos/models.h"
#include "pos/restaurant/restaurant_records.h"

#include <QList>
#include <QString>

#include <optional>

class RestaurantController;

// Reservations, waiting queue, numbered tabs, counter copies and digital orders
// (restaurant_reception.cpp).
class RestaurantReception {
  public:
    explicit RestaurantReception(RestaurantController& controller) : c_(controller) {}

    // Open numbered tabs linked to the table; none without a table.
    QList<RestaurantAccountPtr> linkedTabs(std::optional<qint64> table) const;
    // The reservation covering now at the table, other than the excepted party.
    ReceptionPartyPtr reservationFor(std::optional<qint64> table,
                                     std::optional<qint64> except = std::nullopt) const;
    // An active reservation of the table that has not ended, also one that begins later.
    bool hasReservation(qint64 table) const;

    // ---- reservations and the waiting queue ------------------------------------------------------
    QList<ReceptionPartyPtr> reception() const;  // creation order
    // Records are replaced on change: a screen that held one across a form finds the current one.
    ReceptionPartyPtr party(qint64 id) const;  // null when none
    // Creates (no party given) or edits a party; without a time it is a waiting-queue entry.
    // Answers the message to show, or nothing when saved.
    std::optional<QString> saveParty(std::optional<Moment> at, const ReceptionPartyPtr& party, qint64 guests,
                                     qint64 minutes, const QString& name, std::optional<qint64> table);
    bool updateParty(const ReceptionPartyPtr& party, PartyStatus status);
    QList<RestaurantAccountPtr> suitableTables(const ReceptionPartyPtr& party) const;  // floor order
    bool seatParty(const ReceptionPartyPtr& party, const RestaurantAccountPtr& account);

    // ---- numbered tabs, buffet plates and counter copies -------------------------------------------
    // Open tabs newest first, then closed tabs newest first.
    QList<RestaurantAccountPtr> numberedTabs() const;
    QList<qint64> blockedTabs() const;  // insertion order
    RestaurantAccountPtr openNumberedTab(qint64 number, const QString& customer,
                                         std::optional<qint64> linkedTable = std::nullopt);
    bool changeLinkedTable(const RestaurantAccountPtr& tab, std::optional<qint64> table);
    bool replaceTab(const RestaurantAccountPtr& tab, qint64 number);
    // Weights in grams (the kilogram scale), price in centavos per kilogram.
    bool buffet(const RestaurantAccountPtr& tab, qint64 gross, qint64 tare, qint64 pricePerKg);
    // The register's completed-sale hook: sends the items prepared at the counter to the kitchen.
    void prepareCounterSale(const SaleRecordPtr& record);

    // ---- digital orders and cancelling outbound accounts -------------------------------------------
    QList<IncomingRestaurantOrderPtr> incomingOrders() const;            // newest first
    IncomingRestaurantOrderPtr incomingOrder(const QString& key) const;  // null when none
    // The stored order: the given one, or the one already stored under its key; null when refused.
    IncomingRestaurantOrderPtr addIncoming(const IncomingRestaurantOrderPtr& order);
    RestaurantAccountPtr acceptIncoming(const IncomingRestaurantOrderPtr& order, bool asPickup);
    bool declineIncoming(const IncomingRestaurantOrderPtr& order, const QString& reason);
    RestaurantAccountPtr findVisit(std::optional<qint64> visit) const;
    bool cancelOutbound(const RestaurantAccountPtr& account, const QString& reason);

  private:
    friend class RestaurantController;
    friend class RestaurantReporting;
    // Steps that do not notify; the caller notifies.
    RestaurantAccountPtr startOutbound(SaleMode origin, const QString& customer, const QString& address,
                                       const QString& coverage);
    void queueProduction(RestaurantAccount& account, const QList<TableItemPtr>& items);
    // The current table accounts in floor order.
    QList<RestaurantAccountPtr> floorAccounts() const;

    RestaurantController& c_;
};
