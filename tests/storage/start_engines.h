#pragma once

#include "pos/controller.h"
#include "pos/management.h"
#include "pos/orders.h"
#include "pos/restaurant/restaurant.h"
#include "storage/stored_workspace.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The two ways a stored workspace starts the register, for tests and the fuzz target that compare
// them: the whole text decoded and restored, or the text streamed with its long lists read ahead.
namespace start {

inline const QList<Product> catalogue = {
    Product{.code = "P1", .name = "Pão", .price = 500, .unit = ProductUnit::piece},
    Product{.code = "P2", .name = "Café", .price = 350, .unit = ProductUnit::piece},
};

// The engines the register restores at start, restored the way it does.
struct Started {
    PosController pos{"Ana"};
    ManagementController management{pos, catalogue};
    RestaurantController restaurant{pos, management};
    OrdersController orders{pos, management};

    void restore(const json::object& map, WorkspaceHistory* history) {
        const json::value* posValue = map.if_contains("pos");
        const json::value* managementValue = map.if_contains("management");
        if (!posValue || !posValue->is_object()) throw FormatError(QStringLiteral("pos"));
        pos.restore(posValue->get_object(), history ? &history->pos : nullptr);
        if (!managementValue || !managementValue->is_object())
            throw FormatError(QStringLiteral("management"));
        management.restore(managementValue->get_object(), history ? &history->management : nullptr);
        if (const json::value* tables = map.if_contains("tables"); tables && tables->is_object())
            restaurant.restore(tables->get_object());
        if (const json::value* segment = map.if_contains("segment"); segment && segment->is_object())
            orders.restore(segment->get_object());
    }
    json::object snapshots() const {
        return json::object{{"pos", pos.snapshot()},
                            {"management", management.snapshot()},
                            {"tables", restaurant.snapshot()},
                            {"segment", orders.snapshot()}};
    }
};

// What a start made of a text: accepted with the engines' snapshot text, or refused with a message.
struct Verdict {
    bool accepted = false;
    std::string text;  // the snapshots when accepted, the message when refused
    bool operator==(const Verdict&) const = default;
    friend void PrintTo(const Verdict& v, std::ostream* os) {
        *os << (v.accepted ? "accepted: " : "refused: ") << v.text.substr(0, 160);
    }
};

template <class Start>
Verdict verdictOf(Start start) {
    try {
        Started engines;
        start(engines);
        return {true, serializeJson(engines.snapshots())};
    } catch (const FormatError& error) {
        return {false, error.message().toStdString()};
    } catch (const std::exception& error) {
        return {false, std::string("not a format error: ") + error.what()};
    }
}

inline Verdict streamed(const std::string& edition, const std::vector<std::string_view>& pieces) {
    return verdictOf([&](Started& engines) {
        WorkspaceReader reader(edition);
        for (std::string_view piece : pieces) reader.write(piece);
        StoredWorkspace stored = reader.finish();
        engines.restore(stored.map, stored.history.get());
    });
}

}  // namespace start
