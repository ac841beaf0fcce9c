/*
 * Drives the steps that hand out ids with their counters pushed to the end of the 64-bit range.
 * Each row of the table pairs a counter, reached by reference through the test access, with a step
 * that uses it. The loop restores the same starting snapshot, sets the counter, runs the step and
 * compares what is left. A new step that hands out ids needs a row here.
 */
#include "service.h"

#include <functional>
#include <limits>
#include <string>

namespace {

constexpr qint64 kTop = std::numeric_limits<qint64>::max();

using CountersTest = ServiceTest;

// Every step that hands out an id: one step before the top it is refused, silently and without a
// change; two steps before, it goes through, and what it leaves can still be read back.
TEST_F(CountersTest, EveryStepRefusesRatherThanOverflow) {
    using Access = RestaurantTestAccess;
    // Quantities of 2 let the split, the part cancel and the part move leave a remainder, which is
    // what calls for a new line id. Table 3 is open for the new draft line and as the target of
    // the move.
    const RestaurantAccountPtr first = visit(1, {{seed(0), 2}});
    add(first, {{seed(1), 2}});
    r.open(table(3));
    ASSERT_TRUE(r.reception().saveParty(std::nullopt, nullptr, 2, 30, "Fila", std::nullopt) == std::nullopt);
    const json::object start = r.snapshot();

    // Looked up when the step runs, because a pointer taken now may belong to an account the
    // restore has replaced.
    auto sentItem = [this] { return table(1)->orders.at(0)->items.at(0); };
    auto sentOrder = [this] { return table(1)->orders.at(0); };
    const struct {
        const char* what;
        std::function<qint64&(RestaurantController&)> counter;
        std::function<bool()> step;
    } cases[] = {
        {"new draft line", Access::nextLine,
         [&] {
             // adjust() returns nothing, so success is read from the draft.
             r.adjust(table(3), r.menu().at(0), 1);
             return !table(3)->draft.isEmpty();
         }},
        {"split line", Access::nextLine,
         [&] {
             r.customizeLine(table(1), table(1)->draftLines().at(0), "", {}, true, 0);
             return table(1)->draft.size() == 2;
         }},
        {"cancel part", Access::nextLine,
         [&] { return r.cancelItem(table(1), sentOrder(), sentItem(), "erro", std::nullopt, 1); }},
        {"refire", Access::nextLine,
         [&] { return r.refire(table(1), sentOrder(), sentItem(), "queimou", std::nullopt); }},
        {"move part", Access::nextLine,
         [&] {
             return billing().moveConsumption(table(1), table(3), MoveRequest{{sentItem()->id, 1}});
         }},
        {"send", Access::ticket,
         [&] {
             r.send(table(1));
             return table(1)->draft.isEmpty();
         }},
        {"open table", Access::nextVisit,
         [&] {
             r.open(table(2));
             return table(2)->status == TableStatus::open;
         }},
        {"pickup number", Access::orderNumber,
         [&] { return r.createOutbound(SaleMode::pickup, "Bia", "", "") != nullptr; }},
        {"pickup visit", Access::nextVisit,
         [&] { return r.createOutbound(SaleMode::pickup, "Bia", "", "") != nullptr; }},
        {"staff", Access::nextStaff,
         [&] { return config().saveStaff("Lia", RestaurantRole::manager, "", "", std::nullopt); }},
        {"station", Access::nextStation,
         [&] { return config().saveStation("Bar", PrepOutput::screen, "", 80, {}, std::nullopt); }},
        {"area", Access::nextArea, [&] { return floor().saveArea("Terraço", std::nullopt).has_value(); }},
        {"table", Access::nextTable,
         [&] { return !floor().saveTable(1, std::nullopt, "", 20, 4).has_value(); }},
        {"table range", Access::nextTable,
         [&] { return floor().createTableRange(1, 20, 20, 4, false) == 1; }},
        {"party", Access::nextParty,
         [&] {
             return !r.reception().saveParty(std::nullopt, nullptr, 2, 30, "Ana", std::nullopt).has_value();
         }},
        {"count", Access::nextCount,
         [&] {
             return r.reporting().recordInventory(seed(0)->code, OrderedMap<QString, qint64>{{"Estoque", 5}},
                                                  "contagem");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        r.restore(start);
        // One more id would still fit, but the step has to refuse here already. Comparing the
        // serialized snapshots shows up a partial change too, such as a line reduced before its
        // other half got an id.
        c.counter(r) = kTop - 1;
        const std::string before = serializeJson(r.snapshot());
        const int heard = notes;
        EXPECT_FALSE(c.step());
        EXPECT_EQ(serializeJson(r.snapshot()), before);
        EXPECT_EQ(notes, heard);

        r.restore(start);
        c.counter(r) = kTop - 2;
        EXPECT_TRUE(c.step());
        // Exactly one id was used, and the value left, kTop - 1, is one a fresh controller must
        // still accept on restore.
        EXPECT_EQ(c.counter(r), kTop - 1);
        RestaurantController reread(pos, management);
        EXPECT_NO_THROW(reread.restore(r.snapshot()));
    }
}

}  // namespace
