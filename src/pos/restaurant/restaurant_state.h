#pragma once

#include "common/json_util.h"
#include "common/ordered_map.h"
#include "common/record_list.h"
#include "pos/models.h"
#include "pos/restaurant/restaurant_records.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The restaurant engine's state: everything a restore replaces. A restore reads a document into a
// new state and swaps it in with one assignment, so a field added here is never left behind. The
// controller and its operation groups work on it; nothing outside them sees it.
struct RestaurantState {
    // ---- configuration ----------------------------------------------------------------------------
    OrderedMap<QString, MenuItemPtr> menu_;
    QStringList sections_;
    OrderedMap<qint64, PrepStation> stations_;
    OrderedMap<qint64, RestaurantStaff> staff_;
    OrderedMap<SaleMode, ChannelRule> rules_;
    QList<DeliveryArea> delivery_;
    OrderedMap<QString, QString> printers_;
    qint64 nextStaff_ = 1;
    std::optional<qint64> onDuty_;
    qint64 nextStation_ = 2;
    qint64 fallback_ = 1;
    bool approvalOption_ = false;
    bool receptionOption_ = false;
    bool externalOption_ = false;
    bool tabsOption_ = false;

    // ---- kitchen, reception and reporting -----------------------------------------------------------
    QList<json::object> kitchenIssues_;
    // Each order's places in kitchenIssues_, read up to issuesIndexed_ on the next question: issues
    // are only appended, and a restore brings a whole new state.
    mutable QHash<qint64, QList<qsizetype>> issuesByOrder_;
    mutable qsizetype issuesIndexed_ = 0;
    RecordList<ReceptionPartyPtr> parties_;
    OrderedMap<QString, IncomingRestaurantOrderPtr> incoming_;
    OrderedSet<qint64> blockedTabs_;
    RecordList<RestaurantInventoryCountPtr> inventory_;
    // Reconciled amount by digital order key; a reconciliation replaces the whole map, so the saved
    // text sees a change as a new pointer.
    std::shared_ptr<const OrderedMap<QString, qint64>> settlements_ =
        std::make_shared<const OrderedMap<QString, qint64>>();
    qint64 nextCount_ = 1;
    qint64 nextParty_ = 1;
    qint64 nextLine_ = 1;
    qint64 nextVisit_ = 1;

    // ---- floor and accounts -----------------------------------------------------------------------
    OrderedMap<qint64, DiningArea> areas_;
    OrderedMap<qint64, DiningTable> definitions_;
    OrderedMap<qint64, RestaurantAccountPtr> tables_;  // table id -> current account
    QList<RestaurantAccountPtr> outbound_;             // creation order
    RecordList<RestaurantAccountPtr> closed_;          // archiving order
    OrderedSet<QString> unavailable_;
    qint64 ticket_ = 1;
    qint64 number_ = 1;
    qint64 nextArea_ = 1;
    qint64 nextTable_ = 1;
    bool cleaning_ = false;
};
