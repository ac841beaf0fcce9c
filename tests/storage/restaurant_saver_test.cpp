#include "pos/controller.h"
#include "pos/management.h"
#include "pos/restaurant/restaurant.h"
#include "storage/restaurant_snapshot_text.h"
#include "storage/workspace_saver.h"
#include "store_fixture.h"

namespace {

// The restaurant joined to the saver as the register joins it, with a store to save into.
class RestaurantSaverTest : public StoreTest {
  protected:
    RestaurantSaverTest() : pos("Ana"), management(pos, {}), r(pos, management), saver(pos, management) {
        saver.setTables([this] { return text.capture(); }, [this] { return json::value(r.snapshot()); });
        store = openStore();
        EXPECT_TRUE(pos.openCash(0));
        r.configuration().setRestaurantOptions(false, true, true, false);
        MenuItem dish{.code = "prato", .name = "Prato", .price = 2590, .stock = false};
        dish.channels = {SaleMode::table, SaleMode::pickup};
        EXPECT_TRUE(r.configuration().saveMenuItem(dish, false));
    }

    // A table visit sent, billed and paid: archived with its order still queued in the kitchen.
    void paidVisit(qint64 tableId) {
        const RestaurantAccountPtr account = r.floor().tableAccount(tableId);
        r.open(account);
        r.adjust(account, r.menuItem("prato"), 1);
        r.send(account);
        r.requestBill(account);
        ASSERT_TRUE(r.receive(account, PaymentMethod::pix, account->balanceCents(), 1));
        ASSERT_TRUE(account->closed);
    }

    std::string storedTables() {
        const std::optional<StoredWorkspace> stored = await(store->loadWorkspace());
        return stored ? json::serialize(stored->map.at("tables")) : std::string();
    }
    std::string tables() const { return json::serialize(r.snapshot()); }

    PosController pos;
    ManagementController management;
    RestaurantController r;
    RestaurantSnapshotText text{r};
    WorkspaceSaver saver;  // after the text its section reads
    LocalStorePtr store;
};

TEST_F(RestaurantSaverTest, ArchivedRecordsChangedAfterASaveAreInTheNextSave) {
    for (int n = 0; n < 40; ++n) ASSERT_NO_FATAL_FAILURE(paidVisit(1 + n % 8));
    ASSERT_EQ(r.reception().saveParty(std::nullopt, nullptr, 2, 30, "Souza", std::nullopt), std::nullopt);
    const IncomingRestaurantOrderPtr digital = r.reception().addIncoming(
        std::make_shared<IncomingRestaurantOrder>(IncomingRestaurantOrder{.provider = "Marketplace",
                                                                          .reference = "M-1",
                                                                          .customer = "Bia",
                                                                          .sku = "prato",
                                                                          .quantity = 1}));
    ASSERT_TRUE(digital);
    await(saver.save(store));
    const std::string first = storedTables();
    ASSERT_EQ(first, tables());

    // Each record sits in a block already saved: a kitchen step on a visit paid long ago (a full
    // block), a party called, a digital order accepted.
    const RestaurantAccountPtr old = r.closedAccounts()[3];
    r.advance(old, old->orders[0]);
    ASSERT_NE(r.closedAccounts()[3], old);
    ASSERT_TRUE(r.reception().updateParty(r.reception().reception()[0], PartyStatus::called));
    ASSERT_TRUE(r.reception().acceptIncoming(digital, true));
    await(saver.save(store));
    const std::string second = storedTables();
    EXPECT_NE(second, first);
    EXPECT_EQ(second, tables());

    // Changed twice between saves: the second copy may take the place in memory of the first.
    for (int n = 0; n < 2; ++n) {
        const RestaurantAccountPtr again = r.closedAccounts()[3];
        r.advance(again, again->orders[0]);
    }
    await(saver.save(store));
    EXPECT_NE(storedTables(), second);
    EXPECT_EQ(storedTables(), tables());
}

// Started again from the file, the restaurant's history is the text the start read: the capture holds
// the very pieces read, and a kitchen step on a visit in them redoes its block.
TEST_F(RestaurantSaverTest, StartedFromTheFileTheVisitsAreTheTextRead) {
    for (int n = 0; n < 40; ++n) ASSERT_NO_FATAL_FAILURE(paidVisit(1 + n % 8));
    ASSERT_EQ(r.reception().saveParty(std::nullopt, nullptr, 2, 30, "Souza", std::nullopt), std::nullopt);
    await(saver.save(store));

    const std::optional<StoredWorkspace> stored = await(store->loadWorkspace());
    ASSERT_TRUE(stored && stored->text);
    ASSERT_TRUE(stored->text->tables.contains("closed"));
    PosController pos2("Ana");
    ManagementController management2(pos2, {});
    RestaurantController r2(pos2, management2);
    r2.restore(stored->map.at("tables").as_object());
    RestaurantSnapshotText text2{r2};
    text2.prepare(stored->text.get());
    EXPECT_TRUE(text2.prepared().isFinished());  // nothing left to encode
    const auto captured = [&text2] {
        EncodedText capture = text2.capture();
        capture.serializeTrees();
        return capture;
    };
    std::size_t shared = 0;
    captured().forEachPiece([&](const EncodedText::Piece& piece) {
        for (const ArrayText::Stored& run : stored->text->tables.at("closed"))
            if (piece.block && piece.block->get() == run.bytes.get()) ++shared;
    });
    EXPECT_EQ(shared, 2u);  // the two full blocks; the growing one is kept as text
    EXPECT_EQ(captured().text(), json::serialize(r2.snapshot()));

    const RestaurantAccountPtr old = r2.closedAccounts()[3];
    r2.advance(old, old->orders[0]);
    EXPECT_EQ(captured().text(), json::serialize(r2.snapshot()));
}

}  // namespace
