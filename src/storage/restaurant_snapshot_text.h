#pragma once

#include "pos/restaurant/restaurant_records.h"
#include "storage/snapshot_text.h"

#include <QFuture>

#include <array>

#include <memory>
#include <vector>

class RestaurantController;

// The restaurant's "tables" object, with the lists that grow with the history (archived accounts,
// kitchen issues, parties, digital orders, stock counts, settlements) encoded once. Their records are
// never changed where they stand: a change puts a new record at the old one's place, which the
// engine's lists note (digital orders are compared with those encoded), and the block holding it is
// redone; a restore starts over. Lives on the engine's thread and goes before the engine does.
class RestaurantSnapshotText {
  public:
    explicit RestaurantSnapshotText(RestaurantController& restaurant) : restaurant_(restaurant) {}
    ~RestaurantSnapshotText();
    RestaurantSnapshotText(const RestaurantSnapshotText&) = delete;
    RestaurantSnapshotText& operator=(const RestaurantSnapshotText&) = delete;

    // Starts from the history held now: the lists that `stored` (the text the start read, which the
    // engine was just restored from) holds whole are taken as they are; the others are encoded on a
    // thread of its own, so the first capture after a start finds them done.
    void prepare(const StoredHistoryText* stored = nullptr);
    QFuture<void> prepared() const { return prepared_.finished(); }  // a capture before then would wait
    // Byte for byte json::serialize(restaurant.snapshot()).
    EncodedText capture();

    // The digital orders the text was encoded from, held, so that a new order allocated where a freed
    // one was is not taken for it.
    using Seen = std::vector<std::shared_ptr<const void>>;

  private:
    struct History {
        // An archived account carries its orders and their menu entries: small blocks keep the redo
        // of a kitchen step on a paid visit cheap.
        ArrayText closed{16};
        ArrayText kitchenIssues, parties, incoming, inventory;
        Seen incomingSeen;
        // Where the texts stand in the engine's lists of replaceable records.
        RecordList<RestaurantAccountPtr>::Mark closedMark;
        RecordList<ReceptionPartyPtr>::Mark partiesMark;
        RecordList<RestaurantInventoryCountPtr>::Mark inventoryMark;
    };
    void adopt();
    void startOver();

    RestaurantController& restaurant_;
    quint64 generation_ = 0;
    bool started_ = false;
    History history_;
    std::array<bool, 4> taken_{};  // closed, kitchen issues, parties, inventory: read as text
    EncodedText::Block settlements_;               // redone whenever they are replaced
    std::shared_ptr<const void> settlementsSeen_;  // what settlements_ was encoded from
    AsideResult<History> prepared_;
};
