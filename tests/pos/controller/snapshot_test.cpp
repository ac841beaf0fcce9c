/*
 * Checks that the state written by snapshot can be loaded by restore into another controller,
 * which then carries on as the first would. The shared fixture leaves a sale halfway through
 * payment, and the tests compare snapshots, finish the sale, or edit the saved JSON before loading
 * it. Checkouts and sale records are rebuilt on restore, so later calls must use the restored
 * controller's own pointers. The last tests start from fresh controllers and cover receipts reused
 * after a restore and state that must be rejected.
 */
#include "fixture.h"

#include "pos/snapshot.h"

namespace {

// Returns the keys in iteration order, so that a test can fix the order in which they are written
// and not just their presence.
std::vector<std::string> keysOf(const json::object& object) {
    std::vector<std::string> keys;
    for (const auto& entry : object) keys.emplace_back(entry.key());
    return keys;
}

class SavedState : public PosTest {
  protected:
    // A workspace with a bit of everything: a closed session, a sale with a return, a parked sale,
    // a movement and a sale interrupted while a Pix payment of unknown outcome was pending.
    void SetUp() override {
        ASSERT_TRUE(pos.openCash(1000));
        ASSERT_TRUE(pos.closeCash(1000));
        ASSERT_TRUE(pos.openCash(5000));
        ASSERT_TRUE(pos.addCounterProduct(piece("1", 700), 2));
        // Two pieces at 700 make a cash payment of 1400. One piece is returned next, which leaves
        // one piece and 700 that can still be refunded.
        sold = payDraft(PaymentMethod::cash);
        ASSERT_TRUE(sold);
        ASSERT_TRUE(pos.refund(sold, 0, 1, "Troca", true));
        ASSERT_TRUE(pos.moveCash(-100, "Sangria"));
        ASSERT_TRUE(pos.addCounterProduct(kilo("2", 1990), 250));
        // Parking the sale frees the draft for the next one.
        ASSERT_TRUE(pos.suspendSale());
        ASSERT_TRUE(pos.addCounterProduct(piece("3", 1000)));
        checkout = pos.beginPayment();
        pos.choosePaymentMethod(checkout, PaymentMethod::card);
        // The card part of 400 is accepted and 600 stay due, which is the amount then marked
        // unknown.
        ASSERT_FALSE(pos.approvePayment(checkout, 400, 2));
        pos.choosePaymentMethod(checkout, PaymentMethod::pix);
        ASSERT_TRUE(pos.markUnknown(checkout, 600, 1));
    }

    SaleRecordPtr sold;
    CheckoutPtr checkout;
};

TEST_F(SavedState, WritesTheKeysInOrderAndRoundTrips) {
    const json::object saved = pos.snapshot();
    EXPECT_EQ(keysOf(saved),
              (std::vector<std::string>{"nextSale", "nextSession", "nextReceipt", "session", "draft",
                                        "payment", "pending", "pendingInstallments", "sales", "receipts",
                                        "draftReceipts", "closings", "movements", "returns", "suspended"}));
    EXPECT_EQ(saved.at("pending"), json::value(600));
    EXPECT_EQ(saved.at("sales").as_array().size(), 1u);
    EXPECT_EQ(saved.at("draftReceipts").as_array().size(), 1u);

    PosController restored("Bia");
    int notes = 0;
    // The listener is added before restoring, so the count of 0 shows that loading state notifies
    // nobody.
    restored.addListener([&] { ++notes; });
    // Going through text also tests that the values survive being serialized and parsed.
    restored.restore(parseJson(serializeJson(saved)).as_object());
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(restored.snapshot(), saved);
    // The operator's name isn't among the saved keys, so the controller keeps the one it was built
    // with.
    EXPECT_EQ(restored.operatorName(), "Bia");
}

TEST_F(SavedState, ASaleInterruptedInPaymentIsStillInPaymentAfterRestart) {
    PosController restored("Ana");
    SaleRecordPtr hooked;
    // The snapshot doesn't hold the hook, so it has to be set on the new controller for the
    // completed sale to be reported.
    restored.counterSaleHook = [&](const SaleRecordPtr& record) { hooked = record; };
    restored.restore(pos.snapshot());

    const CheckoutPtr again = restored.checkout();
    ASSERT_TRUE(again);
    // The rebuilt checkout is a new object, so it is matched by sale and session number.
    EXPECT_EQ(again->sale.number, checkout->sale.number);
    EXPECT_EQ(again->session.number, 2);
    EXPECT_FALSE(restored.canEditSale());
    EXPECT_EQ(restored.beginPayment(), again);
    restored.resumeSale(again);
    EXPECT_EQ(restored.checkout(), again);  // the unknown payment holds it

    // The unknown 600 join the 400 already paid by card and complete the sale of 1000.
    const SaleRecordPtr record = restored.resolvePayment(again, true);
    ASSERT_TRUE(record);
    EXPECT_EQ(hooked, record);
    ASSERT_EQ(record->receipts.size(), 2);
    // Receipt 1 was the cash sale and 2 the card part.
    EXPECT_EQ(record->receipts[1].id, 3);  // ids continue from the saved counter
    // The interrupted sale already had its number, so finishing it takes no new one.
    EXPECT_EQ(restored.nextSale(), pos.nextSale());
}

TEST_F(SavedState, WithoutPendingAmountTheDraftComesBackForEditing) {
    json::object saved = pos.snapshot();
    // Without a pending amount the saved Pix attempt is dropped, and the sale leaves payment.
    saved["pending"] = nullptr;
    PosController restored("Ana");
    restored.restore(saved);
    EXPECT_FALSE(restored.checkout());
    EXPECT_FALSE(restored.payment());
    EXPECT_EQ(restored.draft()->status, SaleStatus::editing);
    EXPECT_EQ(restored.paidCents(), 400);  // the accepted part still holds the sale
    // The status is editing again, but the 400 already paid keep the lines locked. Payment can
    // still be started for the rest.
    EXPECT_FALSE(restored.canEditSale());
    EXPECT_EQ(restored.snapshot().at("payment"), json::value(nullptr));
    EXPECT_TRUE(restored.beginPayment());
}

TEST_F(SavedState, RestoredRecordsAndReturnsBehaveAsTheLiveOnes) {
    PosController restored("Ana");
    restored.restore(pos.snapshot());
    const CashTotals live = *pos.totals();
    const CashTotals again = *restored.totals();
    EXPECT_EQ(std::tuple(again.opening, again.byMethod, again.movement),
              std::tuple(live.opening, live.byMethod, live.movement));
    EXPECT_EQ(restored.currentSalesByOrigin(), pos.currentSalesByOrigin());
    const SaleRecordPtr record = restored.sales().first();
    EXPECT_EQ(restored.returnedQuantity(record->sale.number, 0), 1);
    // Records are matched by pointer, so the first controller's record is refused even though it
    // describes the same sale.
    EXPECT_FALSE(restored.refund(sold, 0, 1, "Troca", false));  // not this engine's record
    // One of the two pieces is already returned, so 2 more are too many and 1 is accepted.
    EXPECT_FALSE(restored.refund(record, 0, 2, "Troca", false));
    ASSERT_TRUE(restored.refund(record, 0, 1, "Troca", false));
    EXPECT_EQ(restored.returns().last().amount, 700);
    EXPECT_EQ(restored.returns().last().tender, (Tender{{PaymentMethod::cash, 700}}));
}

TEST_F(SavedState, AStoredOriginalTenderStandsForTheTender) {
    json::object saved = pos.snapshot();
    json::object& ret = saved["returns"].as_array()[0].as_object();
    // This counts in place of the 700 recorded in the return's own tender. None of the 1400 paid
    // is left, so the refund is refused although one piece could still come back.
    ret["originalTender"] = json::object{{"cash", 1400}};  // the whole cash payment already gone
    PosController restored("Ana");
    restored.restore(saved);
    EXPECT_FALSE(restored.refund(restored.sales().first(), 0, 1, "Troca", false));
    // The added field is also written out again unchanged.
    EXPECT_EQ(restored.snapshot(), saved);
}

TEST(PosSnapshot, ServiceReceiptsHeldByARestoredSaleAreRecognised) {
    const QList<SaleLine> bill{lineOf(piece("1", 1000), 1)};
    PosController other("Ana");
    ASSERT_TRUE(other.openCash(0));
    const auto receipt =
        other.recordServicePayment(1000, 1, bill, PaymentMethod::pix, SaleMode::table, {}, "M", {});
    PosController restored("Ana");
    restored.restore(other.snapshot());
    // The receipt is known only through the restored sale that holds it. Without that check, one
    // payment could be used twice or be refunded after its sale was completed.
    EXPECT_FALSE(restored.completeServiceFromReceipts(bill, SaleMode::table, {*receipt}, "M"));
    EXPECT_FALSE(restored.reversePartialService(bill, SaleMode::table, "Cancelado", {*receipt}, "M"));
}

TEST(PosSnapshot, MalformedStateRaisesFormatError) {
    PosController fresh("Ana");
    const json::object good = fresh.snapshot();
    // Each helper changes a copy, so a case differs from the valid state in the one key named.
    auto with = [&](std::string_view key, json::value value) {
        json::object changed = good;
        changed[key] = std::move(value);
        return changed;
    };
    auto without = [&](std::string_view key) {
        json::object changed = good;
        changed.erase(key);
        return changed;
    };
    const json::object sale = saleSnapshot(Sale{.number = 1, .lines = {lineOf(piece("1", 100), 1)}});
    // A pending amount needs both a draft and a payment attempt. This case has the attempt alone,
    // and the next has the draft alone.
    json::object pendingNoDraft = with("pending", 100);
    pendingNoDraft["payment"] = attemptSnapshot(PaymentAttempt{.method = PaymentMethod::pix});
    json::object pendingNoPayment = with("pending", 100);
    pendingNoPayment["draft"] = sale;
    // The other cases are missing counters, values of the wrong type, a fractional number and a
    // parked sale with nothing but its number.
    const json::object cases[] = {
        without("nextSale"),
        without("pendingInstallments"),
        with("nextReceipt", "3"),
        with("nextSession", 1.5),
        with("session", json::array{}),
        with("sales", json::object{}),
        with("receipts", json::array{1}),
        with("pending", "100"),
        pendingNoDraft,
        pendingNoPayment,
        with("suspended", json::array{json::object{{"number", 1}}}),
    };
    for (const json::object& bad : cases) {
        // A new controller for each case keeps a failed restore from affecting the next one.
        PosController target("Ana");
        EXPECT_THROW(target.restore(bad), FormatError) << serializeJson(bad);
    }
    PosController target("Ana");
    // Lists are treated more leniently than counters: a null or absent one is accepted, while a
    // missing nextSale raises the error.
    EXPECT_NO_THROW(target.restore(with("sales", nullptr)));
    EXPECT_NO_THROW(target.restore(without("receipts")));
    EXPECT_TRUE(target.sales().isEmpty());
}

}  // namespace
