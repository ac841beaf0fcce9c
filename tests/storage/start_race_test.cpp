/*
 * Stores one workspace grown over 120 rounds of sales, contacts, stock changes, prints and kitchen
 * issues, then loads it again and again. Each round restores three controllers from the loaded
 * data, puts a saver on them and at once changes and reads the same lists. It ends by checking
 * that the text built from the saver's capture equals the text of a full snapshot, and that it
 * decodes. The restore must come before the saver is made, and the loaded workspace is let go
 * between the two.
 */
#include "builders.h"
#include "pos/controller.h"
#include "pos/management.h"
#include "pos/restaurant/restaurant.h"
#include "storage/restaurant_snapshot_text.h"
#include "storage/workspace_saver.h"
#include "store_fixture.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

const QList<Product> catalogue = {
    Product{.code = "P1", .name = "Pão", .price = 500, .unit = ProductUnit::piece},
    Product{.code = "P2", .name = "Café", .price = 350, .unit = ProductUnit::piece},
};

// Member order matters: management is built from pos, and restaurant from both, so each must be
// declared after what it refers to.
struct Engines {
    PosController pos{"Ana"};
    ManagementController management{pos, catalogue};
    RestaurantController restaurant{pos, management};

    json::object snapshots() const {
        // There is no orders controller here, so the segment is written as null. The comparison at
        // the end of a round holds only if the saver's text has the same null.
        return json::object{{"pos", pos.snapshot()},
                            {"management", management.snapshot()},
                            {"tables", restaurant.snapshot()},
                            {"segment", nullptr}};
    }
};

}  // namespace

// The register starts the saver right after the restore, and the saver encodes the restored history on
// a thread of its own while the first changes copy the same rows; whatever each side copies must not
// come from memory the other allocates from. Rows of every list kept as read, many rounds.
TEST_F(StoreTest, FirstChangesAfterAStartRaceTheSaversEncodingSafely) {
    LocalStorePtr store = openStore();
    {
        // The seed engines live in a block of their own, so the rounds get this data only through
        // the store.
        Engines seed;
        for (int n = 0; n < 120; ++n) {
            ASSERT_TRUE(
                sell(seed.pos, {{catalogue[n % 2], 1}},
                     {.method = n % 2 ? PaymentMethod::card : PaymentMethod::cash, .opening = 10000}));
            seed.management.addContact(QStringLiteral("Cliente %1").arg(n), "ref", n % 2);
            ASSERT_TRUE(seed.management.adjustStock("P2", 3, "Compra"));
            seed.management.printResult("Cupom", "ok");
            seed.restaurant.recordKitchenIssue(n % 7, "Atraso", "Pedido parado");
        }
        const QList<FiscalDocumentPtr> documents = seed.management.documents();
        for (qsizetype i = 0; i < documents.size(); i += 2)
            ASSERT_TRUE(seed.management.fiscalEvent(documents[i], FiscalStatus::authorized, "nota"));
        for (const FinanceTitlePtr& title : seed.management.titles())
            ASSERT_TRUE(seed.management.settle(title, 1, QStringLiteral("extrato")));
        await(store->save(seed.snapshots()));
    }

    QElapsedTimer clock;
    clock.start();
    int rounds = 0;
    // Runs at least 5 rounds and at most 40; between those bounds it stops once 2500 ms have
    // passed.
    for (; rounds < 40 && (rounds < 5 || clock.elapsed() < 2500); ++rounds) {
        std::optional<StoredWorkspace> stored = await(store->loadWorkspace());
        ASSERT_TRUE(stored && stored->history);
        Engines engines;
        engines.pos.restore(stored->map.at("pos").as_object(), stored->posHistory());
        engines.management.restore(stored->map.at("management").as_object(), stored->managementHistory());
        engines.restaurant.restore(stored->map.at("tables").as_object());
        // Drops this handle to the loaded workspace before the saver starts, so the engines rely
        // on what they hold themselves.
        stored.reset();
        WorkspaceSaver saver(engines.pos, engines.management);
        RestaurantSnapshotText tables(engines.restaurant);
        tables.prepare();
        saver.setTables([&tables] { return tables.capture(); });

        ManagementController& m = engines.management;
        for (int i = 0; i < 15; ++i) {
            // The back office's lists, as its screens read them, copy the rows too.
            for (const auto& rows : {m.audit(), m.stockMovements(), m.printAttempts(), m.contacts()})
                ASSERT_FALSE(rows.isEmpty());
            // The seed loop used n % 7 over 120 passes, so each number from 0 to 6 already has an
            // issue.
            ASSERT_FALSE(engines.restaurant.kitchenIssues(i % 7).isEmpty());
            engines.restaurant.recordKitchenIssue(i % 7, "Falta", "Sem pão");
            m.recordActivity("Teste", QString::number(i));
            m.addContact("Fornecedor", "ref", true);
            ASSERT_TRUE(m.adjustStock("P1", 2, "Compra", 90, true));
            m.printResult("Cupom", "ok");
            ASSERT_TRUE(
                sell(engines.pos, {{catalogue[i % 2], 1}},
                     {.method = i % 2 ? PaymentMethod::card : PaymentMethod::cash, .opening = 10000}));
            const QList<FiscalDocumentPtr> documents = m.documents();
            // The iterator points into the local list, which must stay alive until the document
            // has been used.
            const auto queued =
                std::find_if(documents.begin(), documents.end(),
                             [](const FiscalDocumentPtr& d) { return d->status == FiscalStatus::queued; });
            ASSERT_NE(queued, documents.end());
            ASSERT_TRUE(m.fiscalEvent(*queued, FiscalStatus::authorized, "x"));
            // Takes indexes 20 to 34 over the 15 passes, a different title each time, so at least
            // 35 titles must exist.
            ASSERT_TRUE(m.settle(m.titles()[20 + i], 1, std::nullopt));
        }
        const std::string text = store->encode(saver.capture());
        // Equal texts show that the capture holds both the restored rows and the 15 passes of
        // changes, in the same order as a snapshot made afresh.
        ASSERT_EQ(text, store->encode(engines.snapshots())) << "round " << rounds;
        ASSERT_NO_THROW(store->decode(text)) << "round " << rounds;
    }
    EXPECT_GE(rounds, 5);
}
