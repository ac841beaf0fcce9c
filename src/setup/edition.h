#pragma once

#include "pos/models.h"
#include "common/ordered_map.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Screen-side types made by the edition's factories; only named here.
class PosController;
class ManagementController;
class RestaurantWorkspace;
class SegmentWorkspace;

// The business an edition serves. Never stored.
enum class BusinessSegment { restaurant, bakery };

struct BusinessSegmentInfo {
    SaleMode mode;
    QString title;
    QString description;
    QString icon;  // Material Icons name
};

const BusinessSegmentInfo& segmentInfo(BusinessSegment segment);
// A new set {counter, table}, for every segment.
OrderedSet<SaleMode> segmentModes(BusinessSegment segment);

// The product as delivered: a constant built into the program.
struct PdvEdition {
    // May answer none: the register then runs without the tables area.
    using TablesFactory =
        std::function<std::unique_ptr<RestaurantWorkspace>(PosController&, ManagementController&)>;
    // The counter-orders workspace (an OrdersWorkspace in the bakery edition).
    using OrdersFactory =
        std::function<std::unique_ptr<SegmentWorkspace>(PosController&, ManagementController&)>;

    QString title;
    QString storageId;  // key of the profile, name of the store files, "edition" of the envelope
    QList<BusinessSegment> segments;
    QList<Product> products;
    TablesFactory tablesFactory;
    OrdersFactory ordersFactory;
    QString ordersLabel;
    QString tablesLabel;
    QList<Product> extraProducts;         // in the back-office catalogue, never offered on the sale screen
    OrderedMap<QString, Recipe> recipes;  // product code -> recipe used when the product has none

    // The single entry of `segments`; nothing when there is not exactly one.
    std::optional<BusinessSegment> fixedSegment() const;
};
