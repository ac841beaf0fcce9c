/*
 * Holds the JSON date reader to the general date parser by giving both the same texts, and checks
 * that the ordered set keeps its order through removals. The date test lists no expected values:
 * whatever Moment::parse() answers is the rule, so a change there moves both sides of the
 * comparison together.
 */
#include "common/json_util.h"
#include "common/moment.h"
#include "common/ordered_map.h"

#include <gtest/gtest.h>

namespace {

// Dates in the stored form take a shorter road; every text must read as the general parser reads it.
TEST(StoredDate, ReadsAsTheGeneralParser) {
    // Beside plain stored dates stand near misses, such as a day missing from the month, hour 24,
    // a letter among the digits, four fraction digits, a zone suffix or a comma, where a shortcut
    // could easily differ.
    for (const char* text : {
             "2026-03-02T07:00:45.123",
             "2026-03-02T07:00:45.123456",
             "2024-02-29T23:59:59.999999",
             "2025-02-29T10:00:00.000",
             "2026-13-01T10:00:00.000",
             "2026-04-31T10:00:00.000",
             "2026-03-02T24:00:00.000",
             "2026-03-02T23:60:00.000",
             "2026-03-02T23:59:60.000",
             "2026-03-02T07:00:45.12a",
             "2026-03-02 07:00:45.123",
             "2026-03-02T07:00:45.1234",
             "2026-03-02T07:00:45.123Z",
             "+2026-03-02T07:00:45.123",
             "0000-01-01T00:00:00.000",
             "2026-03-02T07:00:45.123456-03:00",
             "20260302T070045.123",
             "2026-03-02T07:00:45,123",
         }) {
        SCOPED_TRACE(text);
        const json::object object{{"at", text}};
        const std::optional<Moment> expected = Moment::parse(QString::fromUtf8(text));
        if (expected) {
            EXPECT_EQ(requireMoment(object, "at"), *expected);
        } else {
            // A text the general parser refuses must end in a FormatError, not in some default
            // moment.
            EXPECT_THROW(requireMoment(object, "at"), FormatError);
        }
    }
}

TEST(OrderedSet, KeepsInsertionOrderThroughRemovals) {
    OrderedSet<qint64> set{5, 3, 5, 9};
    EXPECT_EQ(set.values(), (std::vector<qint64>{5, 3, 9}));
    // remove() and insert() tell whether they changed the set. A value put back after removal goes
    // to the end, so 5, 3, 9 becomes 5, 9, 3.
    EXPECT_TRUE(set.remove(3));
    EXPECT_FALSE(set.remove(3));
    EXPECT_FALSE(set.contains(3));
    EXPECT_TRUE(set.insert(3));
    EXPECT_FALSE(set.insert(9));
    EXPECT_EQ(set.values(), (std::vector<qint64>{5, 9, 3}));
    set.clear();
    EXPECT_TRUE(set.insert(5));
    EXPECT_EQ(set, (OrderedSet<qint64>{5}));
}

}  // namespace
