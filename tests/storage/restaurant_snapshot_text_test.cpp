#include "pos/restaurant/service.h"

#include "storage/restaurant_snapshot_text.h"

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 most = std::numeric_limits<qint64>::max();
constexpr qint64 least = std::numeric_limits<qint64>::min();
const QString oddName = QString::fromUtf8("Prato \"duplo\" \\ barra\n\ttab \x01 ☕ 𝄞 ");

// A restaurant day driven through the engine, with the saved-state text following it; every check
// compares the text with the serialised snapshot().
class SnapshotTextTest : public ServiceTest {
  protected:
    SnapshotTextTest() {
        config().setRestaurantOptions(false, true, true, true);
        addItem("prato", 2590);
        MenuItem odd;
        odd.section = oddName;
        odd.addons = {{.name = oddName, .price = 150}};
        addItem("estranho", 1990, odd);
    }

    void same(const std::string& step) {
        const std::string expected = serializeJson(r.snapshot());
        const std::string actual = text.capture().text();
        if (actual == expected) return;
        const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
        const std::size_t at = std::size_t(diff.first - actual.begin());
        const std::size_t from = at < 80 ? 0 : at - 80;
        ADD_FAILURE() << step << ": texts differ at " << at << "\n actual:   ..." << actual.substr(from, 160)
                      << "\n expected: ..." << expected.substr(from, 160);
    }

    // A table visit sent, billed and paid: archived with its order still in the kitchen.
    RestaurantAccountPtr paidVisit(int n) {
        const MenuItemPtr item = r.menuItem(n % 2 ? "prato" : "estranho");  // a restore makes new entries
        RestaurantAccountPtr account = billed(1 + n % 8, {{item, 1 + n % 3}});
        EXPECT_TRUE(pay(account, account->balanceCents()));
        EXPECT_TRUE(account->closed);
        return account;
    }

    IncomingRestaurantOrderPtr digital(const QString& reference) {
        auto order =
            std::make_shared<IncomingRestaurantOrder>(IncomingRestaurantOrder{.provider = "Marketplace",
                                                                              .reference = reference,
                                                                              .customer = oddName,
                                                                              .sku = "prato",
                                                                              .quantity = 1,
                                                                              .feePercent = 12});
        EXPECT_EQ(r.reception().addIncoming(order), order);
        return order;
    }

    // A kitchen step on the n-th archived visit, as it stands now: a step replaces an archived account.
    void stepArchived(qsizetype n) {
        const RestaurantAccountPtr account = r.closedAccounts().at(n);
        r.advance(account, account->orders[0]);
    }

    // The order stored now under the key: a change replaces it.
    IncomingRestaurantOrderPtr current(const IncomingRestaurantOrderPtr& order) {
        for (const IncomingRestaurantOrderPtr& stored : r.reception().incomingOrders())
            if (stored->key() == order->key()) return stored;
        return nullptr;
    }

    RestaurantSnapshotText text{r};
};

TEST_F(SnapshotTextTest, TextIsTheSnapshotThroughABusyDayReplacedRecordsAndRestores) {
    same("a new engine");

    // Many blocks of archived visits, some changed by the kitchen long after they were encoded.
    for (int n = 0; n < 120; ++n) {
        paidVisit(n);
        if (n % 40 == 39) same("after visit " + std::to_string(n));
    }
    const QList<RestaurantAccountPtr> archived = r.closedAccounts();
    stepArchived(2);
    EXPECT_NE(r.closedAccounts()[2], archived[2]);
    stepArchived(2);
    same("kitchen steps on an early archived visit");
    stepArchived(117);
    stepArchived(119);
    stepArchived(60);
    same("kitchen steps across blocks");
    // A capture already made keeps its text while its block is redone.
    const EncodedText earlier = text.capture();
    const std::string earlierText = earlier.text();
    stepArchived(3);
    same("a redone block");
    EXPECT_EQ(earlier.text(), earlierText);

    for (int n = 0; n < 140; ++n)
        r.recordKitchenIssue(archived[n % 120]->orders[0]->sequence, "Atraso", n % 7 ? "Forno" : oddName);
    same("kitchen issues");

    // Reception: parties edited, called and seated after they were encoded.
    QList<ReceptionPartyPtr> parties;
    for (int n = 0; n < 6; ++n) {
        ASSERT_EQ(r.reception().saveParty(std::nullopt, nullptr, 2, 30, n ? "Fila" : oddName, std::nullopt),
                  std::nullopt);
        parties.append(r.reception().reception().last());
    }
    same("waiting queue");
    ASSERT_EQ(r.reception().saveParty(std::nullopt, parties[1], 3, 45, "Souza", std::nullopt), std::nullopt);
    same("a party edited");
    ASSERT_TRUE(r.reception().updateParty(parties[0], PartyStatus::called));
    same("a party called");
    ASSERT_TRUE(r.reception().seatParty(r.reception().reception()[0], table(1)));
    same("a party seated");

    // Digital orders accepted, declined and cancelled after they were encoded; a settlement reconciled
    // and then corrected.
    const IncomingRestaurantOrderPtr paid = digital("M-1");
    const IncomingRestaurantOrderPtr declined = digital("M-2");
    const IncomingRestaurantOrderPtr cancelled = digital("M-3");
    same("digital orders");
    const RestaurantAccountPtr pickup = r.reception().acceptIncoming(paid, true);
    ASSERT_TRUE(pickup);
    same("a digital order accepted");
    ASSERT_TRUE(r.reception().declineIncoming(declined, oddName));
    same("a digital order declined");
    const RestaurantAccountPtr gone = r.reception().acceptIncoming(cancelled, true);
    ASSERT_TRUE(gone);
    same("second accepted");
    ASSERT_TRUE(r.reception().cancelOutbound(gone, "Cliente desistiu"));
    same("an accepted order cancelled");
    r.send(pickup);
    r.advance(pickup, pickup->orders[0]);
    r.advance(pickup, pickup->orders[0]);
    r.requestBill(pickup);
    ASSERT_TRUE(pay(pickup, pickup->balanceCents()));
    r.handOver(pickup);
    ASSERT_TRUE(pickup->closed && pickup->sale);
    same("a digital order paid and handed over");
    ASSERT_TRUE(r.reporting().reconcileMarketplace(current(paid), 270));
    same("a settlement");
    ASSERT_TRUE(r.reporting().reconcileMarketplace(current(paid), 300));
    same("a settlement corrected");

    // Stock counts reviewed after they were encoded.
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(
            r.reporting().recordInventory(seed(n)->code, {{"Estoque", 2 + n}, {oddName, 1}}, "Contagem"));
    same("counts");
    ASSERT_TRUE(r.reporting().reviewInventory(r.reporting().inventoryCounts().last(), false));
    const RestaurantInventoryCountPtr second = r.reporting().inventoryCounts()[1];
    ASSERT_TRUE(r.reporting().reviewInventory(second, management.stockFor(second->code) == second->previous));
    same("counts reviewed");

    // Restored to a shorter history with odd texts and extreme integers, then growing past it.
    json::object shorter = r.snapshot();
    json::array& closed = shorter["closed"].as_array();
    closed.resize(20);
    json::object& first = closed[0].as_object();
    first["customer"] = oddName.toStdString();
    first["guests"] = most;
    first["eta"] = least;
    first["billing"].as_object()["shares"] = json::object{{"1", least}, {"2", most}};
    shorter["kitchenIssues"].as_array().resize(3);
    shorter["kitchenIssues"].as_array().push_back(json::object{
        {"z", json::array{1.5e300, -0.0, std::numeric_limits<std::uint64_t>::max(), nullptr, true}},
        {"detail", json::string(std::string_view("\x7f\0 fim", 6))},
        {"at", "2026-02-03T04:05:06.123456"}});
    shorter["reception"].as_object()["parties"].as_array().resize(1);
    shorter["reporting"].as_object()["settlements"] =
        json::object{{"x", least}, {oddName.toStdString(), most}};
    r.restore(shorter);
    same("restored shorter");
    stepArchived(5);
    same("a restored visit changed");
    for (int n = 0; n < 30; ++n) paidVisit(n);
    r.recordKitchenIssue(1, "Atraso", "Forno");
    ASSERT_EQ(r.reception().saveParty(std::nullopt, nullptr, 2, 30, "Nova", std::nullopt), std::nullopt);
    same("grown past the restored history");
    EXPECT_EQ(r.closedAccounts().size(), 50);
}

// At start the history is encoded on a thread of its own; the first capture takes it over, with what
// changed meanwhile.
TEST_F(SnapshotTextTest, PreparedHistoryIsTakenOverWithWhatChangedMeanwhile) {
    for (int n = 0; n < 40; ++n) paidVisit(n);
    ASSERT_EQ(r.reception().saveParty(std::nullopt, nullptr, 2, 30, oddName, std::nullopt), std::nullopt);
    r.recordKitchenIssue(1, "Atraso", oddName);

    text.prepare();
    stepArchived(1);
    stepArchived(38);
    ASSERT_TRUE(r.reception().updateParty(r.reception().reception()[0], PartyStatus::called));
    paidVisit(40);
    r.recordKitchenIssue(2, "Atraso", "Forno");
    same("taken over");
    stepArchived(2);
    same("changed after");

    // A restore while it runs: what it encoded is dropped.
    const json::object earlier = r.snapshot();
    paidVisit(41);
    text.prepare();
    r.restore(earlier);
    same("restored while preparing");
}

}  // namespace
