// Test runner for the store. The same executable also plays the other process in the tests that need
// one: "--save-loop FOLDER" prints "opening", opens the store and saves numbered documents after the
// stored one until it is killed, printing each number once its save is committed; "--saver-loop
// FOLDER" does the same with the register's engines and saver, selling and printing the number of
// sales once each save is committed; "--try-open FOLDER" opens the store once and reports how that
// went.
#include "pos/controller.h"
#include "pos/management.h"
#include "pos/orders.h"
#include "storage/local_store.h"
#include "storage/workspace_saver.h"
#include "store_fixture.h"
#include "wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

int saveLoop(const QString& folder) {
    std::printf("opening\n");
    std::fflush(stdout);
    LocalStorePtr store =
        await(LocalStore::open(StoreLocation{.storageId = testEdition, .dataFolder = folder}));
    const auto stored = await(store->load());
    for (qint64 n = stored ? requireInt(*stored, "n") + 1 : 1;; ++n) {
        json::object snapshot;
        snapshot["n"] = n;
        snapshot["payload"] = killTestPayload(n);
        await(store->save(std::move(snapshot)));
        std::printf("%lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}

int saverLoop(const QString& folder) {
    std::printf("opening\n");
    std::fflush(stdout);
    LocalStorePtr store =
        await(LocalStore::open(StoreLocation{.storageId = testEdition, .dataFolder = folder}));
    const std::optional<StoredWorkspace> stored = await(store->loadWorkspace());
    const Product bread{.code = "P1", .name = "Pão", .price = 150, .unit = ProductUnit::piece};
    PosController pos("Ana");
    ManagementController management(pos, {bread});
    OrdersController orders(pos, management);
    if (stored) {
        pos.restore(stored->map.at("pos").as_object(), stored->posHistory());
        management.restore(stored->map.at("management").as_object(), stored->managementHistory());
        orders.restore(stored->map.at("segment").as_object());
    }
    WorkspaceSaver saver(pos, management);
    saver.setSegment(WorkspaceSaver::sectionOf([&orders] { return json::value(orders.snapshot()); }));
    for (qint64 n = 0;; ++n) {
        if (!pos.session()) pos.openCash(1000);
        pos.addCounterProduct(bread, 1 + n % 3);
        const CheckoutPtr checkout = pos.beginPayment();
        const PaymentMethod method = n % 2 ? PaymentMethod::card : PaymentMethod::cash;
        pos.choosePaymentMethod(checkout, method);
        const qint64 balance = pos.balanceCents();
        pos.approvePayment(checkout, balance, 1,
                           method == PaymentMethod::cash ? std::optional<qint64>(balance) : std::nullopt);
        if (n % 7 == 3) management.recordActivity("Teste", QString::number(n));
        await(saver.save(store));
        std::printf("%lld\n", static_cast<long long>(pos.sales().size()));
        std::fflush(stdout);
    }
}

int tryOpen(const QString& folder) {
    QElapsedTimer timer;
    timer.start();
    try {
        LocalStorePtr store =
            await(LocalStore::open(StoreLocation{.storageId = testEdition, .dataFolder = folder}));
        await(store->close());
        std::printf("opened %lld\n", static_cast<long long>(timer.elapsed()));
        return 0;
    } catch (const StorageError& error) {
        const bool locked = error.kind() == StorageError::Kind::locked;
        std::printf("%s %lld\n", locked ? "locked" : "failed", static_cast<long long>(timer.elapsed()));
        return locked ? 3 : 4;
    }
}

}  // namespace

// A test runner that throws may end the run.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--save-loop") == 0)
        return saveLoop(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--saver-loop") == 0)
        return saverLoop(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--try-open") == 0) return tryOpen(QString::fromLocal8Bit(argv[2]));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
