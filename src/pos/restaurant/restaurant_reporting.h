#pragma once

#include "common/ordered_map.h"
#include "pos/restaurant/restaurant_records.h"

#include <QList>
#include <QString>

class RestaurantController;

// Inventory counts, settlements and reports (restaurant_reporting.cpp).
class RestaurantReporting {
  public:
    explicit RestaurantReporting(RestaurantController& controller) : c_(controller) {}

    // ---- stock counts and preparation losses -------------------------------------------------------
    QList<RestaurantInventoryCountPtr> inventoryCounts() const;   // newest first
    RestaurantInventoryCountPtr inventoryCount(qint64 id) const;  // null when none
    bool recordInventory(const QString& code, const OrderedMap<QString, qint64>& parts,
                         const QString& reason);
    bool canRecordInventory(const QString& code, const OrderedMap<QString, qint64>& parts,
                            const QString& reason) const;
    // Approves (adjusting stock by the difference) or discards an open count.
    bool reviewInventory(const RestaurantInventoryCountPtr& count, bool approve);
    bool recordWaste(const KitchenOrderPtr& order, qint64 station, const QString& code, qint64 quantity,
                     const QString& reason);

    // ---- settlements, service shares and visits ----------------------------------------------------
    QList<MarketplaceSettlement> marketplaceSettlements() const;  // newest order first
    bool reconcileMarketplace(const IncomingRestaurantOrderPtr& order, qint64 amount);
    bool canReconcileMarketplace(const IncomingRestaurantOrderPtr& order, qint64 amount) const;
    // Service fee and tip the account earned, less its share of the money returned.
    qint64 serviceFor(const RestaurantAccountPtr& account) const;
    // The same from the money returned on the account's sale; reads nothing else of the engine.
    static qint64 serviceShare(const RestaurantAccount& account, qint64 returned);
    // Closed newest first, then the table visits in service, then open outbound newest first.
    QList<RestaurantAccountPtr> visits() const;

  private:
    qint64 returnsFor(const RestaurantAccount& account) const;
    // Appends a kitchen-issue entry and its audit entry; the caller notifies.
    void addKitchenIssue(const KitchenOrder& order, const QString& type, const QString& detail);

    RestaurantController& c_;
};
