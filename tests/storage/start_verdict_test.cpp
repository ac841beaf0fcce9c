/*
 * Checks that starting from streamed text and starting from the whole decoded text come to the
 * same result. The fixture builds a small workspace text and turns either kind of start into a
 * verdict that can be compared. One test swaps lists for other values by hand; the other alters
 * the parsed envelope at random, sometimes repeats a key or damages the bytes, and cuts the result
 * into pieces. The random choices draw on one generator, so adding or moving a draw changes the
 * rest of the series for a given seed.
 */
#include "builders.h"
#include "start_engines.h"
#include "store_fixture.h"

#include <QElapsedTimer>

#include <cstdlib>
#include <ostream>
#include <limits>
#include <random>

namespace {

using start::catalogue;
using start::Started;
using start::Verdict;
using start::verdictOf;

// One mutation of the envelope tree: a value replaced by a value of another kind, or a key or an
// element dropped.
class Mutator {
  public:
    explicit Mutator(std::uint32_t seed) : random_(seed) {}

    // Gives 0 to n - 1, so n must be at least 1: with zero, n - 1 would wrap to the largest size.
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

    json::value anyValue() {
        // Sixteen equally likely outcomes; the default stands for the last, 15. They cover the
        // JSON kinds and the edges of the integer ranges.
        switch (below(16)) {
            case 0:
                return 5;
            case 1:
                return -1;
            case 2:
                return std::numeric_limits<std::int64_t>::max();
            case 3:
                return std::numeric_limits<std::int64_t>::min();
            case 4:
                // Too large for a signed 64-bit integer, so a reader that takes only signed
                // numbers meets a value it can't hold.
                return std::numeric_limits<std::uint64_t>::max();
            case 5:
                return 1.5;
            case 6:
                return "x";
            case 7:
                // Has the shape of a date and time, but February has no 30th day.
                return "2026-02-30T10:00:00.000";
            case 8:
                return true;
            case 9:
                return nullptr;
            case 10:
                return json::object();
            case 11:
                return json::array();
            case 12:
                return json::array{1, "a"};
            case 13:
                return json::object{{"a", 1}};
            case 14:
                return json::array{json::object()};
            default:
                return 0;
        }
    }

    // Anywhere, and often right under the keys of the two sections the start reads row by row.
    void mutate(json::value& root) {
        // These pointers lead into the tree itself, so they hold only until the first change. One
        // call therefore makes one change, and the next call collects them afresh.
        std::vector<std::pair<json::value*, json::value*>> nodes;  // value, its container
        json::value* data = root.is_object() ? root.get_object().if_contains("data") : nullptr;
        // One time in three the choice is limited to the direct members of the two sections, which
        // would seldom be hit among all the nested values.
        if (below(3) == 0 && data && data->is_object()) {
            for (const char* section : {"pos", "management"})
                if (json::value* members = data->get_object().if_contains(section);
                    members && members->is_object())
                    for (auto& member : members->get_object()) nodes.emplace_back(&member.value(), members);
        }
        // Also the way out when an earlier change removed the sections or replaced them. The root
        // is always collected, so the list can't be empty.
        if (nodes.empty()) collect(root, nullptr, nodes);
        const auto [value, parent] = nodes[below(nodes.size())];
        // The root has no container and can only be replaced; other values are dropped one time in
        // four.
        if (parent && below(4) == 0) {
            if (parent->is_object()) {
                json::object& object = parent->get_object();
                // Only the value's address was collected, not its key, so the member is found by
                // comparing addresses.
                for (auto it = object.begin(); it != object.end(); ++it)
                    if (&it->value() == value) {
                        object.erase(it);
                        return;
                    }
            } else {
                json::array& array = parent->get_array();
                // Array elements lie side by side, so the distance from the first one is the index
                // to erase.
                array.erase(array.begin() + (value - array.data()));
                return;
            }
        }
        *value = anyValue();
    }

    // A key of a section given twice, the first time with another value.
    std::string duplicateKey(const std::string& text) {
        static const char* keys[] = {"sales",     "receipts", "closings", "movements", "returns",
                                     "documents", "titles",   "stock",    "contacts",  "prints",
                                     "audit",     "nextSale", "vouchers", "pos",       "management"};
        // The quotes and the colon are part of the search, so only a whole key written without
        // spaces matches, at whatever depth it stands.
        const std::string key = std::string("\"") + keys[below(std::size(keys))] + "\":";
        std::vector<std::size_t> places;
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
            places.push_back(at);
        // An earlier change may have dropped the key; the text then goes on unchanged.
        if (places.empty()) return text;
        std::string out = text;
        // Inserting before the existing key and ending with a comma keeps the JSON well formed:
        // "sales":[...] can become "sales":5,"sales":[...], with the original value last.
        out.insert(places[below(places.size())], key + serializeJson(anyValue()) + ",");
        return out;
    }

    std::string damageText(std::string text) {
        // The text must not be empty, since below needs at least one choice.
        const std::size_t at = below(text.size());
        switch (below(3)) {
            case 0:
                // Removes 1 to 8 bytes, or fewer when the end of the text comes first.
                text.erase(at, 1 + below(8));
                break;
            case 1:
                text.insert(at, 1, "{}[],:\"0a-"[below(10)]);
                break;
            default:
                // Cuts off everything from the chosen place on; at place 0 nothing is left, and
                // pieces then returns no pieces.
                text.resize(at);
        }
        return text;
    }

    // Pieces from one byte to the whole text, as the file hands them over.
    std::vector<std::string_view> pieces(std::string_view text) {
        // The upper limit is a power of two from 1 to 4096, drawn once per text, so some texts
        // come in tiny pieces throughout. A draw of 3 gives pieces of 1 to 8 bytes, the last one
        // cut to what remains. The pieces are views, so the text must outlive them.
        const std::size_t most = std::size_t(1) << below(13);
        std::vector<std::string_view> out;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t size = std::min(text.size() - at, 1 + below(most));
            out.push_back(text.substr(at, size));
            at += size;
        }
        return out;
    }

  private:
    // Adds a value before its children, each with the container that holds it, down through
    // objects and arrays.
    void collect(json::value& value, json::value* parent,
                 std::vector<std::pair<json::value*, json::value*>>& out) {
        out.emplace_back(&value, parent);
        if (value.is_object())
            for (auto& member : value.get_object()) collect(member.value(), &value, out);
        else if (value.is_array())
            for (json::value& element : value.get_array()) collect(element, &value, out);
    }

    std::mt19937 random_;
};

// The store opens in the base class's temporary folder, which is built before the store member and
// removed after it.
class StartVerdictTest : public StoreTest {
  protected:
    StartVerdictTest() : store(openStore()) {}

    // A small workspace with a row in every list the start reads row by row.
    std::string storedText() {
        Started seed;
        for (int n = 0; n < 6; ++n) {
            EXPECT_TRUE(
                sell(seed.pos, {{catalogue[n % 2], 2}},
                     {.method = n % 2 ? PaymentMethod::card : PaymentMethod::cash, .opening = 10000}));
            // Closing after the third of six sales leaves sales on both sides of a closing.
            if (n == 2) {
                EXPECT_TRUE(seed.pos.closeCash(0, true, QStringLiteral("Conferido")));
            }
        }
        seed.pos.moveCash(-500, "Sangria");
        EXPECT_TRUE(seed.pos.refund(seed.pos.sales()[0], std::nullopt, std::nullopt, "Troca", true));
        ManagementController& m = seed.management;
        m.addContact("Fornecedor", "ref", true);
        EXPECT_TRUE(m.adjustStock("P2", 40, "Compra", 900, true));
        m.printResult("Cupom", "ok");
        EXPECT_TRUE(m.fiscalEvent(m.documents()[1], FiscalStatus::authorized));
        EXPECT_TRUE(m.settle(m.titles()[0], 100, QStringLiteral("extrato")));
        seed.restaurant.recordKitchenIssue(3, "Atraso", "Pedido parado");
        seed.orders.create(
            NewCounterOrder{.customer = "Bia",
                            .due = Moment::fromDateTime(QDateTime(QDate(2026, 5, 1), QTime(9, 0))),
                            .product = catalogue[0],
                            .quantity = 2});
        return store->encode(seed.snapshots());
    }

    Verdict whole(const std::string& text) {
        // Decoding happens inside the callback, so an error in the text itself becomes a refusal
        // just like an error in the restore. The null history makes the engines take their lists
        // from the map.
        return verdictOf([&](Started& engines) { engines.restore(store->decode(text), nullptr); });
    }
    Verdict streamed(const std::vector<std::string_view>& pieces) {
        // Uses the edition the fixture's store was opened with, so both starts read the text under
        // the same one.
        return start::streamed(testEdition.toStdString(), pieces);
    }

    LocalStorePtr store;
};

}  // namespace

TEST_F(StartVerdictTest, AListKeyHoldingSomethingElseIsRefusedAsTheWholeTextRefusesIt) {
    const std::string text = storedText();
    const json::object data = store->decode(text);
    const auto envelope = [&](const json::object& map) { return store->encode(map); };

    for (const char* section : {"pos", "management"})
        for (const auto& [key, list] : data.at(section).as_object()) {
            if (!list.is_array()) continue;
            // Null is left out here because it is accepted as a list without rows, as checked
            // further down.
            for (const json::value& other : {json::value(5), json::value("x"), json::value(json::object())}) {
                json::object changed = data;
                changed[section].as_object()[key] = other;
                const std::string bad = envelope(changed);
                const Verdict expected = whole(bad);
                // Without this check the comparison below would also pass if both starts wrongly
                // accepted the value.
                ASSERT_FALSE(expected.accepted) << key;
                EXPECT_EQ(streamed({bad}), expected) << key;
            }
        }
    json::object changed = data;
    // Compares with a fixed message, so a change that altered both starts alike would still show.
    changed["pos"].as_object()["receipts"] = 5;
    EXPECT_EQ(streamed({envelope(changed)}),
              (Verdict{false, "Arquivo inválido: campo \"receipts\" (lista esperada)."}));

    // Rows of a list given again as null no longer count: null stands for no rows, as in the tree.
    for (const auto& [section, key] : {std::pair("pos", "movements"), std::pair("management", "audit")}) {
        json::object nulled = data;
        const json::value rows = nulled[section].as_object()[key];
        // With no rows to discard, accepting the text would prove nothing about the null that
        // follows them.
        ASSERT_FALSE(rows.as_array().empty()) << key;
        nulled[section].as_object()[key] = nullptr;
        std::string twice = envelope(nulled);
        const std::string name = std::string("\"") + key + "\":";
        // Puts the full list in front of the null, giving "movements":[...],"movements":null, so a
        // streamed start has already read the rows when the null arrives.
        twice.insert(twice.find(name + "null"), name + serializeJson(rows) + ",");
        const Verdict expected = whole(twice);
        ASSERT_TRUE(expected.accepted) << expected.text;
        EXPECT_EQ(streamed({twice}), expected) << key;
    }
}

// Envelopes mutated at random, fed to both starts in random pieces: the streamed start must accept
// exactly what the whole text's start accepts, and restore the same engines. PDV_START_SEED and
// PDV_START_SECONDS run other or longer series.
TEST_F(StartVerdictTest, StreamedStartGivesTheWholeTextsVerdictOnMutatedEnvelopes) {
    const std::string text = storedText();
    // Parses the envelope itself rather than decoding it, so changes can also hit the fields
    // around the data.
    const json::value base = parseJson(text);
    const char* seedText = std::getenv("PDV_START_SEED");
    const char* secondsText = std::getenv("PDV_START_SECONDS");
    const std::uint32_t seed = seedText ? std::uint32_t(std::strtoul(seedText, nullptr, 10)) : 20261217u;
    // The variable is in seconds and may have a fraction: 0.5 gives 500 ms.
    const qint64 budget = secondsText ? qint64(std::atof(secondsText) * 1000) : 2000;
    Mutator mutator(seed);

    // The unchanged text must agree and be accepted first, otherwise later refusals could come
    // from the base text.
    EXPECT_EQ(streamed(mutator.pieces(text)), whole(text));
    ASSERT_TRUE(whole(text).accepted);

    QElapsedTimer clock;
    clock.start();
    int documents = 0, accepted = 0;
    // At least 50 documents run however short the budget, and at most 100,000 however long.
    for (; documents < 100'000 && (documents < 50 || clock.elapsed() < budget); ++documents) {
        // Starts from a fresh copy, so a document carries only its own one to three changes.
        json::value tree = base;
        const std::size_t changes = 1 + mutator.below(3);
        for (std::size_t i = 0; i < changes; ++i) mutator.mutate(tree);
        std::string mutated = serializeJson(tree);
        // Repeated keys and broken syntax can't be made in the tree, so both are done on the text
        // after it is written out.
        if (mutator.below(3) == 0) mutated = mutator.duplicateKey(mutated);
        if (mutator.below(20) == 0) mutated = mutator.damageText(mutated);

        const Verdict expected = whole(mutated);
        const Verdict actual = streamed(mutator.pieces(mutated));
        // Only acceptance is compared for refused documents: with several faults in one text, the
        // two starts may report different ones.
        ASSERT_EQ(actual.accepted, expected.accepted)
            << "seed " << seed << ", document " << documents << "\nwhole: " << expected.text.substr(0, 200)
            << "\nstreamed: " << actual.text.substr(0, 200) << "\n"
            << mutated;
        if (expected.accepted) {
            ++accepted;
            ASSERT_EQ(actual.text, expected.text) << "seed " << seed << ", document " << documents << "\n"
                                                  << mutated;
        } else {
            // Looks for the prefix verdictOf puts on other exceptions, at position 0 only. A
            // refusal must come from a format error, in both starts.
            ASSERT_EQ(actual.text.rfind("not a format error", 0), std::string::npos) << actual.text << "\n"
                                                                                     << mutated;
            ASSERT_EQ(expected.text.rfind("not a format error", 0), std::string::npos)
                << expected.text << "\n"
                << mutated;
        }
    }
    // More than one in twenty must be accepted, for example at least 101 of 2000, so that the
    // comparison of restored engines is really exercised.
    EXPECT_GT(accepted, documents / 20);  // the series reaches past the first check
}
