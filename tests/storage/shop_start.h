#pragma once

// A shop's engines saved through the register's saver, and what a start makes of the files: for the
// tests that damage, kill or cut the power under a stored workspace.
#include "builders.h"
#include "start_engines.h"
#include "storage/workspace_saver.h"
#include "store_fixture.h"

using Files = std::map<QString, QByteArray>;

struct Shop {
    start::Started engines;
    WorkspaceSaver saver{engines.pos, engines.management};

    Shop() {
        saver.setTables(
            WorkspaceSaver::sectionOf([this] { return json::value(engines.restaurant.snapshot()); }));
        saver.setSegment(
            WorkspaceSaver::sectionOf([this] { return json::value(engines.orders.snapshot()); }));
    }
    void sell(int sales) {
        for (int n = 0; n < sales; ++n) {
            ASSERT_TRUE(
                ::sell(engines.pos, {{start::catalogue[n % 2], 2}},
                       {.method = n % 3 ? PaymentMethod::card : PaymentMethod::cash, .opening = 10000}));
            engines.management.addContact(QStringLiteral("Cliente %1").arg(n), "ref", n % 2);
        }
    }
};

// What a start made of the files: the engines' snapshots restored from what it streamed, which must
// be what load() read too, or the reason it refused.
struct Start {
    bool refused = false;
    std::string state;
    QString reason;
    StorageError::Kind kind = StorageError::Kind::database;
};

inline Start startOn(const StoreLocation& location) {
    Start out;
    try {
        LocalStorePtr store = await(LocalStore::open(location));
        const std::optional<StoredWorkspace> stored = await(store->loadWorkspace());
        const std::optional<json::object> loaded = await(store->load());
        if (!stored || !loaded) {
            out.state = stored || loaded ? "<one read found nothing>" : "<nothing>";
            return out;
        }
        out.state = serializeJson(*loaded);
        if (loaded->contains("management")) {
            start::Started engines;
            engines.restore(stored->map, stored->history.get());
            if (serializeJson(engines.snapshots()) != out.state)
                out.state = "<load() and the streamed start differ>";
        }
    } catch (const StorageError& error) {
        out.refused = true;
        out.reason = error.message();
        out.kind = error.kind();
    }
    return out;
}
