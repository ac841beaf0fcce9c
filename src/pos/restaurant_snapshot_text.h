#pragma once

#include "pos/snapshot_text.h"

#include <QHash>

class RestaurantController;

// The restaurant's "tables" object, with the lists that grow with the history (archived accounts,
// kitchen issues, parties, digital orders, stock counts, settlements) encoded once. Records changed
// in place are reported by the engine and only their block is redone; a restore starts over. Lives on
// the engine's thread and goes before the engine does.
class RestaurantSnapshotText {
  public:
    explicit RestaurantSnapshotText(RestaurantController& restaurant);
    ~RestaurantSnapshotText();
    RestaurantSnapshotText(const RestaurantSnapshotText&) = delete;
    RestaurantSnapshotText& operator=(const RestaurantSnapshotText&) = delete;

    // Byte for byte json::serialize(restaurant.snapshot()).
    EncodedText capture();

  private:
    RestaurantController& restaurant_;
    quint64 generation_ = 0;
    bool started_ = false;
    // An archived account carries its orders and their menu entries: small blocks keep the redo of a
    // kitchen step on a paid visit cheap.
    ArrayText closed_{16};
    ArrayText kitchenIssues_, parties_, incoming_, inventory_;
    EncodedText::Block settlements_;        // redone whenever they change
    QHash<const void*, qsizetype> places_;  // record -> index in its list
};
