/*
 * Follows fiscal documents from the sale that creates them through status events and corrections.
 * fiscalEvent and editFiscal accept only the object the controller holds at that moment and
 * replace it on success, so the tests read the document again after a change, while older pointers
 * keep their old state. A refusal shows in the same object still being held, or in unchanged
 * counts of notifications and audit entries.
 */
#include "fixture.h"

namespace {

// Starts each test from one sale with two queued documents. consumer and serviceDoc are the
// objects as first read; once an event or edit is accepted, the old pointer serves for comparison
// and is refused by further calls.
class FiscalTest : public ManagementTest {
  protected:
    void SetUp() override {
        // Goods and a service in one sale are split into two documents. The service document is
        // numbered last, so it comes first in the newest-first list.
        ASSERT_TRUE(
            sell(pos, {{piece("P1", 1000), 1}, {service("S1", 500), 1}}, {.method = PaymentMethod::pix}));
        consumer = m.documents()[1];
        serviceDoc = m.documents()[0];
        // The sale has already notified; from here on notes counts what the test does.
        notes = 0;
    }
    // An event or an edit replaces the document: these read the one held now.
    FiscalDocumentPtr consumerNow() const { return m.findDocument(consumer->id); }
    FiscalDocumentPtr consumer;
    FiscalDocumentPtr serviceDoc;
};

// Numbers are padded to five digits and longer ones are not cut: 7 becomes 00007, while 123456
// stays whole. The middle part follows the model.
TEST(FiscalDocumentText, ReferenceAndLabels) {
    FiscalDocument d{.id = 7, .model = FiscalModel::consumer};
    EXPECT_EQ(d.reference(), "DEMO-65-00007");
    d.model = FiscalModel::service;
    d.id = 1;
    EXPECT_EQ(d.reference(), "DEMO-Serviços-00001");
    d.model = FiscalModel::goods;
    d.id = 123456;
    EXPECT_EQ(d.reference(), "DEMO-55-123456");
    EXPECT_EQ(fiscalModelLabel(FiscalModel::service), "NFS-e");
    EXPECT_EQ(fiscalStatusLabel(FiscalStatus::authorized), "Autorizada · teste");
    EXPECT_EQ(fiscalStatusLabel(FiscalStatus::unknown), "Aguardando consulta");
}

// Each path starts from a queued document. No row lets an event lead back to queued, contingency
// is closed to service documents, and an authorized document can no longer be rejected.
TEST_F(FiscalTest, TransitionsFollowTheTable) {
    using S = FiscalStatus;
    // From each starting path, which targets are allowed, for a consumer and a service document.
    const struct {
        std::vector<S> path;
        S to;
        bool consumerOk;
        bool serviceOk;
    } cases[] = {
        {{}, S::queued, false, false},
        {{}, S::authorized, true, true},
        {{}, S::rejected, true, true},
        {{}, S::unknown, true, true},
        {{}, S::contingency, true, false},
        {{}, S::canceled, false, false},
        {{S::rejected}, S::rejected, true, true},
        {{S::rejected}, S::contingency, true, false},
        {{S::unknown}, S::authorized, true, true},
        {{S::unknown}, S::unknown, false, false},
        {{S::unknown}, S::contingency, false, false},
        {{S::contingency}, S::rejected, true, false},
        {{S::authorized}, S::rejected, false, false},
        {{S::authorized}, S::queued, false, false},
    };
    for (const auto& c : cases) {
        for (const bool isService : {false, true}) {
            // Each case gets its own engines, since an accepted event cannot be taken back. A sale
            // of one product gives one document, so first() is the one under test.
            PosController counter("Ana");
            ManagementController engine(counter, {});
            counter.openCash(0);
            counter.addCounterProduct(isService ? service("S") : piece("P"), 1);
            const CheckoutPtr checkout = counter.beginPayment();
            counter.choosePaymentMethod(checkout, PaymentMethod::pix);
            ASSERT_TRUE(counter.approvePayment(checkout, counter.balanceCents(), 1));
            const auto doc = [&engine] { return engine.documents().first(); };
            bool reachable = true;
            // After a refused step the && keeps the remaining steps from being tried.
            for (const S step : c.path) reachable = reachable && engine.fiscalEvent(doc(), step);
            if (!reachable) continue;  // the contingency path of a service document
            // Kept to compare identity: a refusal must leave this very object in place, and an
            // accepted event must put another one there.
            const FiscalDocumentPtr before = doc();
            const bool ok = engine.fiscalEvent(before, c.to);
            EXPECT_EQ(ok, isService ? c.serviceOk : c.consumerOk)
                << "service " << isService << " path " << c.path.size() << " to " << int(c.to);
            if (!ok) {
                EXPECT_EQ(doc(), before);
            } else {
                EXPECT_NE(doc(), before);
                EXPECT_EQ(doc()->status, c.to);
            }
        }
    }
}

// Each accepted event appends to events, writes an audit entry with the document's reference and
// notifies once. Rejecting twice is allowed and gives two events.
TEST_F(FiscalTest, EventsAuditAndNotificationPerTransition) {
    ASSERT_TRUE(
        m.fiscalEvent(consumer, FiscalStatus::rejected, "  Confira os dados fiscais do destinatário. "));
    // The document read before the event is no longer the engine's, and unchanged.
    EXPECT_FALSE(m.fiscalEvent(consumer, FiscalStatus::rejected));
    EXPECT_TRUE(consumer->events.isEmpty());
    EXPECT_EQ(consumer->status, FiscalStatus::queued);
    ASSERT_TRUE(m.fiscalEvent(consumerNow(), FiscalStatus::rejected));
    EXPECT_EQ(notes, 2);
    const FiscalDocumentPtr now = consumerNow();
    ASSERT_EQ(now->events.size(), 2);
    // rfind with position 0 can match only at the start, so this checks the beginning of the text,
    // with the detail trimmed, and leaves out the time that follows.
    EXPECT_EQ(
        serializeJson(now->events[0])
            .rfind(R"({"status":"Rejeitada","detail":"Confira os dados fiscais do destinatário.","at":)", 0),
        0u);
    EXPECT_EQ(text(m.audit().first(), "action"), "Rejeitada");
    EXPECT_EQ(text(m.audit().first(), "detail"), now->reference());

    // A copy of a document is not one of the engine's.
    const auto copy = std::make_shared<FiscalDocument>(*now);
    EXPECT_FALSE(m.fiscalEvent(copy, FiscalStatus::authorized));
    EXPECT_FALSE(m.editFiscal(copy, FiscalModel::goods, "x"));
    EXPECT_EQ(notes, 2);
}

// Cancelling an authorized document also needs the manager flag and a reason that is not blank.
// Each is tried without the other before both are given.
TEST_F(FiscalTest, OnlyAManagerWithAReasonCancels) {
    ASSERT_TRUE(m.fiscalEvent(consumer, FiscalStatus::authorized));
    notes = 0;
    EXPECT_FALSE(m.fiscalEvent(consumerNow(), FiscalStatus::canceled, "Erro de digitação"));
    // The true turns the manager flag on. notes is reset and audits read only afterwards, so that
    // the settings change itself is not counted.
    m.updateSettings("Loja", "CE", "Fortaleza", "Caixa 1", "Gerente", true, 80);
    notes = 0;
    const qsizetype audits = m.audit().size();
    EXPECT_FALSE(m.fiscalEvent(consumerNow(), FiscalStatus::canceled, "   "));
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(m.audit().size(), audits);
    ASSERT_TRUE(m.fiscalEvent(consumerNow(), FiscalStatus::canceled, " Erro de digitação "));
    const FiscalDocumentPtr now = consumerNow();
    EXPECT_EQ(now->status, FiscalStatus::canceled);
    EXPECT_EQ(text(now->events.last(), "status"), "Cancelada");
    EXPECT_EQ(text(now->events.last(), "detail"), "Erro de digitação");
    EXPECT_EQ(text(m.audit().first(), "action"), "Cancelada");
    EXPECT_EQ(text(m.audit().first(), "detail"), now->reference());
    // Canceled is final: with the manager flag and a reason given, no status is accepted any more,
    // not even a second cancel.
    for (const FiscalStatus s : enumValues<FiscalStatus>()) EXPECT_FALSE(m.fiscalEvent(now, s, "x"));
}

// A correction puts a rejected document back to queued under the same id and keeps its earlier
// event. It notifies, but adds neither an event nor an audit entry.
TEST_F(FiscalTest, EditFiscalCorrectsQueuedOrRejectedWithoutEventOrAudit) {
    ASSERT_TRUE(m.fiscalEvent(consumer, FiscalStatus::rejected));
    const qsizetype audits = m.audit().size();
    notes = 0;
    // A document cannot cross between service and consumer. Consumer to goods is allowed, and the
    // reference then carries 55 instead of 65.
    EXPECT_FALSE(m.editFiscal(consumerNow(), FiscalModel::service, "x"));
    EXPECT_FALSE(m.editFiscal(serviceDoc, FiscalModel::consumer, "x"));
    ASSERT_TRUE(m.editFiscal(consumerNow(), FiscalModel::goods, "  123.456.789-00 "));
    EXPECT_EQ(notes, 1);
    const FiscalDocumentPtr edited = consumerNow();
    EXPECT_EQ(edited->status, FiscalStatus::queued);
    EXPECT_EQ(edited->recipient, "123.456.789-00");
    EXPECT_EQ(edited->events.size(), 1);
    EXPECT_EQ(m.audit().size(), audits);
    EXPECT_TRUE(edited->reference().contains("-55-"));
    // serviceDoc is still the object held here, because the refused edit above did not replace it.
    EXPECT_TRUE(m.editFiscal(serviceDoc, FiscalModel::service, "Cliente"));

    // edited was read after the last change, so it is accepted. Once authorized, the document is
    // closed to edits and keeps the goods model.
    ASSERT_TRUE(m.fiscalEvent(edited, FiscalStatus::authorized));
    EXPECT_FALSE(m.editFiscal(consumerNow(), FiscalModel::consumer, "x"));
    EXPECT_EQ(consumerNow()->model, FiscalModel::goods);
}

}  // namespace
