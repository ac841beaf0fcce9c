#pragma once

#include "storage/snapshot_text.h"

#include <QHash>

#include <QFuture>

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

    // Encodes the history held now on a thread of its own, so the first capture after a start finds
    // it done; until it ends, the engine waits for it before changing a record of it in place.
    void prepare();
    QFuture<void> prepared() const { return prepared_.finished(); }  // a capture before then would wait
    // Byte for byte json::serialize(restaurant.snapshot()).
    EncodedText capture();

  private:
    struct History {
        // An archived account carries its orders and their menu entries: small blocks keep the redo
        // of a kitchen step on a paid visit cheap.
        ArrayText closed{16};
        ArrayText kitchenIssues, parties, incoming, inventory;
        QHash<const void*, qsizetype> places;  // record -> index in its list
    };
    void adopt();

    RestaurantController& restaurant_;
    quint64 generation_ = 0;
    bool started_ = false;
    History history_;
    EncodedText::Block settlements_;  // redone whenever they change
    AsideResult<History> prepared_;
};
