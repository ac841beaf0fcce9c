/*
 * Checks what the back office books when the counter engine notifies it: receivables from card
 * payments, fiscal documents from sales and reversals from returns. A test acts on pos and then
 * reads titles, documents, audit and totals from the controller. Each item must be booked once,
 * even if notifications repeat, an engine is restored, or a booking fails and waits for the next
 * change. Stored counter states that make no sense are refused at restore, before anything is
 * booked from them.
 */
#include "fixture.h"

#include "pos/snapshot.h"

#include <QLoggingCategory>

#include <stdexcept>

// Lets a test put a function into bookingFault_. It is called with a text that starts with the
// kind of item being booked, such as Sale, and throwing from it makes that booking fail. Assigning
// an empty function ends the fault.
struct ManagementTestAccess {
    static std::function<void(const QString&)>& bookingFault(ManagementController& m) {
        return m.bookingFault_;
    }
};

namespace {

// Collects the back office's warnings while it lives.
class WarningLog {
  public:
    // The previous handler is kept and put back by the destructor, so messages after the test go
    // where they went before.
    WarningLog() { previous_ = qInstallMessageHandler(&WarningLog::handle); }
    ~WarningLog() { qInstallMessageHandler(previous_); }
    // Static because the message handler is a plain function with no object to write to. The list
    // outlives the WarningLog, so a test has to clear it before relying on its contents.
    static QStringList& lines() {
        static QStringList collected;
        return collected;
    }

  private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        // Messages of another type or category are dropped, not passed on to the previous handler.
        if (type == QtWarningMsg && QByteArray(context.category) == "pdv.management") lines().append(message);
    }
    QtMessageHandler previous_ = nullptr;
};

// titles() is newest first; reversed, the instalments of a payment stand in their natural order.
QList<FinanceTitlePtr> oldestFirst(const QList<FinanceTitlePtr>& titles) {
    return {titles.crbegin(), titles.crend()};
}

// Prepending turns the newest-first audit into the order of events, so a test can list the actions
// as they happened.
QStringList actions(const ManagementController& m) {
    QStringList out;
    for (const json::object& entry : m.audit()) out.prepend(text(entry, "action"));
    return out;
}

// The fee of 3% comes off before the split: 10000 - 300 = 9700. Divided by 3 that is 3233 with 1
// left over, which goes to the first instalment, 3234. They fall due 30, 60 and 90 days after the
// receipt's own time. The id joins receipt and instalment number, which keeps it apart from the M
// numbers of other titles.
TEST_F(ManagementTest, CardPaymentBecomesInstalmentReceivablesNetOfFee) {
    const SaleRecordPtr record =
        sell(pos, {{piece("P1", 10000), 1}}, {.method = PaymentMethod::card, .installments = 3});
    ASSERT_TRUE(record);
    EXPECT_EQ(notes, 1);  // receipt and sale booked in one go
    const PaymentReceipt receipt = record->receipts.first();
    const QList<FinanceTitlePtr> titles = oldestFirst(m.titles());
    ASSERT_EQ(titles.size(), 3);
    const qint64 amounts[] = {3234, 3233, 3233};
    for (int j = 0; j < 3; ++j) {
        const FinanceTitle& t = *titles[j];
        EXPECT_EQ(t.id, QStringLiteral("C%1-%2").arg(receipt.id).arg(j + 1));
        EXPECT_EQ(t.name, QStringLiteral("Crédito · %1/3").arg(j + 1));
        EXPECT_FALSE(t.payable);
        EXPECT_EQ(t.amount, amounts[j]);
        EXPECT_EQ(t.due, receipt.at->addSecs(qint64(30) * (j + 1) * 86400));
        EXPECT_EQ(t.category, "Recebíveis de cartão");
        EXPECT_EQ(t.source, QStringLiteral("Pagamento #%1").arg(receipt.id));
    }
    EXPECT_EQ(actions(m), QStringList({"Venda concluída"}));
    EXPECT_EQ(text(m.audit().first(), "detail"), QStringLiteral("#%1").arg(record->sale.number));
    // Card money is not realized until its titles are settled; until then it shows in the forecast
    // only.
    EXPECT_EQ(m.realizedCents(), 0);
    EXPECT_EQ(m.forecastCents(), 9700);
}

// Debit costs 2%: 5000 - 100 = 4900. Credit at 3% of 2550 is 76.5, rounded up to 77, while 2549
// gives 76.47, rounded down to 76, so both leave 2473. For an amount of 2 the fee rounds to 0 and
// the split is 1, 1 and 0, so the third title is left out.
TEST_F(ManagementTest, FeesRoundHalfUpAndEmptyPartsAreDropped) {
    const struct {
        PaymentMethod method;
        qint64 price;
        qint64 installments;
        std::vector<qint64> parts;
        QString name;
    } cases[] = {
        {PaymentMethod::debit, 5000, 1, {4900}, "Débito · 1/1"},
        {PaymentMethod::card, 2550, 1, {2473}, "Crédito · 1/1"},
        {PaymentMethod::card, 2549, 1, {2473}, "Crédito · 1/1"},
        {PaymentMethod::card, 2, 3, {1, 1}, "Crédito · 1/3"},
    };
    for (const auto& c : cases) {
        PosController counter("Ana");
        ManagementController engine(counter, {});
        counter.openCash(0);
        counter.addCounterProduct(piece("X", c.price), 1);
        const CheckoutPtr checkout = counter.beginPayment();
        counter.choosePaymentMethod(checkout, c.method);
        const SaleRecordPtr record = counter.approvePayment(checkout, c.price, c.installments);
        ASSERT_TRUE(record);
        std::vector<qint64> parts;
        for (const FinanceTitlePtr& t : oldestFirst(engine.titles())) parts.push_back(t->amount);
        EXPECT_EQ(parts, c.parts) << c.price;
        // The name gives the number of instalments agreed, not of titles made: with two titles
        // left the first still says 1/3.
        EXPECT_EQ(oldestFirst(engine.titles()).first()->name, c.name);
        // Debit is due one day after the receipt, not after 30 days.
        if (c.method == PaymentMethod::debit) {
            EXPECT_EQ(engine.titles().first()->due, record->receipts.first().at->addSecs(86400));
        }
    }
}

// Paying 500 of 2000 leaves the sale open, so approvePayment returns no record. Cash has nothing
// left to be received and makes no title; it counts as realized from the receipt, without a
// notification from the back office.
TEST_F(ManagementTest, CashPartAloneBooksNothingVisible) {
    pos.openCash(0);
    pos.addCounterProduct(piece("P1", 1000), 2);
    const CheckoutPtr checkout = pos.beginPayment();
    pos.choosePaymentMethod(checkout, PaymentMethod::cash);
    notes = 0;
    ASSERT_FALSE(pos.approvePayment(checkout, 500, 1, 500));  // a first part, sale still open
    EXPECT_EQ(pos.receipts().size(), 1);
    EXPECT_EQ(notes, 0);
    EXPECT_TRUE(m.titles().isEmpty());
    EXPECT_EQ(m.realizedCents(), 500);
}

// The goods document takes its share of the amount paid, cut to whole cents, and the service
// document takes the rest, so the two add up to the sale: 1000 × 1350 ÷ 1500 = 900, and 1350 - 900
// = 450.
TEST_F(ManagementTest, SaleSplitsIntoConsumerAndServiceDocumentsThatAddUp) {
    // Goods 1 000, services 500, sale discount 150.
    ASSERT_TRUE(sell(pos, {{piece("P1", 1000), 1}, {service("S1", 500), 1}},
                     {.method = PaymentMethod::pix, .discount = 150}));
    QList<FiscalDocumentPtr> docs = m.documents();
    ASSERT_EQ(docs.size(), 2);
    const FiscalDocument& consumer = *docs[1];
    const FiscalDocument& services = *docs[0];
    EXPECT_EQ(consumer.model, FiscalModel::consumer);
    EXPECT_EQ(consumer.total, 900);
    EXPECT_EQ(consumer.lines.size(), 1);
    EXPECT_EQ(services.model, FiscalModel::service);
    EXPECT_EQ(services.total, 450);
    EXPECT_LT(consumer.id, services.id);
    EXPECT_EQ(consumer.status, FiscalStatus::queued);
    EXPECT_TRUE(consumer.recipient.isEmpty());
    EXPECT_TRUE(consumer.events.isEmpty());

    // Rounding goes to the service document: 1 000 goods and 1 000 services less 1.
    ASSERT_TRUE(sell(pos, {{piece("P1", 1000), 1}, {service("S1", 1000), 1}},
                     {.method = PaymentMethod::pix, .discount = 1}));
    docs = m.documents();
    ASSERT_EQ(docs.size(), 4);
    // 1000 × 1999 ÷ 2000 = 999.5, cut to 999, which leaves 1999 - 999 = 1000 for the service.
    EXPECT_EQ(docs[1]->total, 999);
    EXPECT_EQ(docs[0]->total, 1000);

    // With goods only, no empty service document is made, hence five documents and not six.
    ASSERT_TRUE(sell(pos, {{piece("P1", 700), 2}}, {.method = PaymentMethod::pix}));
    EXPECT_EQ(m.documents().size(), 5);
    EXPECT_EQ(m.documents().first()->total, 1400);
    EXPECT_EQ(m.documents().first()->sale, pos.sales().first()->sale.number);
}

// A table payment of 500 by card is received and then given back in full. The receivable exists
// from the payment on, at 500 - 15 = 485 after the fee, and the return reverses those 485 rather
// than 500, so the title ends at exactly 0.
TEST_F(ManagementTest, CanceledServiceRecordGetsNoDocumentButItsReturnIsLogged) {
    pos.openCash(10000);
    const QList<SaleLine> lines{SaleLine{.product = piece("P1", 1000), .quantity = 2}};
    const auto receipt = pos.recordServicePayment(500, 1, lines, PaymentMethod::card, SaleMode::table, {},
                                                  "Mesa 1", std::nullopt);
    ASSERT_TRUE(receipt);
    ASSERT_EQ(m.titles().size(), 1);
    notes = 0;
    ASSERT_TRUE(pos.reversePartialService(lines, SaleMode::table, "Desistência", {*receipt}, "Mesa 1"));
    EXPECT_EQ(notes, 1);
    EXPECT_TRUE(m.documents().isEmpty());
    EXPECT_EQ(actions(m), QStringList({"Devolução registrada"}));
    // The card part is taken back from its receivable, net of fee.
    EXPECT_EQ(m.titles().first()->reversed, 485);
    EXPECT_EQ(m.titles().first()->openBalance(), 0);
}

// Cash movements make the counter notify without a new receipt, sale or return. Comparing the
// whole snapshot as text catches a second booking wherever it would show, in titles, documents,
// audit or counters.
TEST_F(ManagementTest, RepeatedNotificationsBookNothingTwice) {
    ASSERT_TRUE(sell(pos, {{piece("P1", 1000), 1}}, {.method = PaymentMethod::card, .installments = 2}));
    const QString before = QString::fromStdString(serializeJson(m.snapshot()));
    notes = 0;
    ASSERT_TRUE(pos.moveCash(100, "Troco"));
    ASSERT_TRUE(pos.moveCash(-50, "Sangria"));
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(QString::fromStdString(serializeJson(m.snapshot())), before);
}

// A return of 1000 weighs 970 after the 3% fee. The last instalment, 3233, can absorb it alone, so
// the one before it stays untouched.
TEST_F(ManagementTest, CardReturnReversesNewestInstalmentFirstOrPostsWhenSettled) {
    const SaleRecordPtr record =
        sell(pos, {{piece("P1", 1000), 10}}, {.method = PaymentMethod::card, .installments = 3});
    ASSERT_TRUE(record);
    notes = 0;
    ASSERT_TRUE(pos.refund(record, 0, 1, "Cliente desistiu", false));
    EXPECT_EQ(notes, 1);
    QList<FinanceTitlePtr> titles = oldestFirst(m.titles());
    EXPECT_EQ(titles[2]->reversed, 970);
    EXPECT_EQ(titles[1]->reversed, 0);
    EXPECT_EQ(text(m.audit().first(), "action"), "Devolução registrada");
    EXPECT_EQ(text(m.audit().first(), "detail"),
              QStringLiteral("#%1 · Cliente desistiu").arg(record->sale.number));

    // Once every instalment is settled, a return has nothing left to absorb it.
    for (const FinanceTitlePtr& t : titles) ASSERT_TRUE(m.settle(t, t->openBalance()));
    const qint64 realized = m.realizedCents();
    ASSERT_TRUE(pos.refund(record, 0, 1, "Outro", false));
    // With no open balance left, the 970 lowers realized directly and is kept in postedReversals
    // as a negative sum.
    EXPECT_EQ(m.realizedCents(), realized - 970);
    EXPECT_EQ(m.snapshot().at("postedReversals").as_int64(), -970);
    // reversedReceipts holds the gross amount given back for each receipt id, 1000 + 1000, while
    // titles and postedReversals hold amounts net of the fee.
    EXPECT_EQ(m.snapshot().at("reversedReceipts").as_object().at(std::to_string(record->receipts[0].id)),
              2000);
}

// A cash return lowers realized by the full 1000, since no fee was taken. The card sale provides a
// title that a return matched to the wrong payment would reverse; it has to stay at 0.
TEST_F(ManagementTest, CashReturnOnlyWritesTheAuditEntry) {
    const SaleRecordPtr record = sell(pos, {{piece("P1", 1000), 2}});
    ASSERT_TRUE(sell(pos, {{piece("P1", 1000), 1}}, {.method = PaymentMethod::card}));
    const qint64 realized = m.realizedCents();
    ASSERT_TRUE(pos.refund(record, 0, 1, "Troca", true));
    EXPECT_EQ(m.titles().first()->reversed, 0);
    EXPECT_EQ(m.realizedCents(), realized - 1000);
    EXPECT_EQ(actions(m).last(), "Devolução registrada");
}

// A counter engine restored from a hand-made "pos" object, to feed the back office what the
// counter itself never produces.
json::object posWith(const json::array& receipts, const json::array& returns) {
    PosController blank("Ana");
    // Starts from a valid snapshot, so the replaced receipts and returns are the only parts that
    // restore can object to.
    json::object object = blank.snapshot();
    object["receipts"] = receipts;
    object["returns"] = returns;
    return object;
}

// Instalments no payment can be split into: refused when restored, so nothing is ever booked from
// them.
TEST(ManagementRegister, StoredInstalmentsOutsideWhatAPaymentTakesAreRefused) {
    // 0 and 13 lie outside what a payment takes, and 5000000 would mean as many titles if it were
    // ever booked.
    for (const qint64 installments : {qint64(0), qint64(13), qint64(5000000)}) {
        PosController pos("Ana");
        ManagementController m(pos, {});
        const json::object receipt = receiptSnapshot(PaymentReceipt{.session = 1,
                                                                    .amount = 10000000,
                                                                    .method = PaymentMethod::card,
                                                                    .id = 4,
                                                                    .at = Moment::now(),
                                                                    .installments = installments});
        try {
            // ADD_FAILURE is reached only when restore lets the value through. The error has to
            // name both the payment and the field.
            pos.restore(posWith({receipt}, {}));
            ADD_FAILURE() << installments << " accepted";
        } catch (const FormatError& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("pagamento #4"))) << error.what();
            EXPECT_TRUE(error.message().contains(QStringLiteral("\"installments\""))) << error.what();
        }
        // The counter is still usable after the refusal, and opening the cash is a change the back
        // office hears of, so a bad receipt taken over would show up as titles now.
        ASSERT_TRUE(pos.openCash(0));
        EXPECT_TRUE(m.titles().isEmpty());
    }
}

// 3100000000 × 3199999997 is about 9.92 × 10^18, above the signed 64-bit limit of about 9.22 ×
// 10^18, so the share has to be worked out in a wider type. The service document gets the rest,
// 3199999997 - 3099999997 = 100000000.
TEST(ManagementRegister, SaleOfThirtyOneMillionGivesExactDocuments) {
    PosController pos("Ana");
    ManagementController m(pos, {});
    ASSERT_TRUE(pos.openCash(0));
    // R$ 31 million of goods, R$ 1 million of services and a discount: the product of two totals
    // passes 64 bits.
    ASSERT_TRUE(pos.addCounterProduct(piece("G", 3100000000), 1));
    ASSERT_TRUE(pos.addCounterProduct(service("S", 100000000), 1));
    ASSERT_TRUE(pos.setDiscount(3));
    const CheckoutPtr checkout = pos.beginPayment();
    pos.choosePaymentMethod(checkout, PaymentMethod::pix);
    ASSERT_TRUE(pos.approvePayment(checkout, 3199999997, 1));
    const QList<FiscalDocumentPtr> documents = m.documents();
    ASSERT_EQ(documents.size(), 2);
    // 3 100 000 000 × 3 199 999 997 ÷ 3 200 000 000, truncated.
    EXPECT_EQ(documents.last()->total, 3099999997);
    EXPECT_EQ(documents.first()->total, 100000000);
}

// The stored return names sale 99, which the snapshot does not hold, so restore throws. The
// counter goes on working with no returns, and the next notification finds nothing to process:
// processedReturns stays at 0.
TEST(ManagementRegister, ReturnOfAnUnknownSaleIsRefusedAndNothingIsLogged) {
    PosController pos("Ana");
    ManagementController m(pos, {});
    ASSERT_TRUE(pos.openCash(0));
    json::object stored = pos.snapshot();
    Tender tender;
    tender.insert(PaymentMethod::card, 500);
    stored["returns"] = json::array{returnSnapshot(SaleReturn{.sale = 99,
                                                              .session = 1,
                                                              .quantity = 1,
                                                              .amount = 500,
                                                              .at = Moment::now(),
                                                              .reason = "Sem venda",
                                                              .tender = tender})};
    try {
        pos.restore(stored);
        ADD_FAILURE() << "accepted";
    } catch (const FormatError& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral(
                      "Arquivo inválido: devolução da venda #0099: venda inexistente (campo \"sale\")."));
    }
    ASSERT_TRUE(pos.moveCash(10, "Troco"));
    EXPECT_TRUE(pos.returns().isEmpty());
    EXPECT_TRUE(m.audit().isEmpty());
    EXPECT_EQ(m.snapshot().at("processedReturns").as_int64(), 0);
}

// dispose may be called twice; the second call must not remove a listener that belongs to someone
// else, hence exactly before - 1. The controller's own listeners go too, so a later recordActivity
// is not heard.
TEST(ManagementRegister, DisposeRemovesItsListenerAndItsOwnListeners) {
    PosController pos("Ana");
    ManagementController m(pos, {piece("P1")});
    int heard = 0;
    m.addListener([&] { ++heard; });
    const int before = pos.listenerCount();
    m.dispose();
    m.dispose();
    EXPECT_EQ(pos.listenerCount(), before - 1);
    EXPECT_EQ(m.listenerCount(), 0);
    m.recordActivity("Teste", "");
    EXPECT_EQ(heard, 0);
}

}  // namespace

// Each notification walks only what the counter engine recorded since the last one; a restore of
// either engine starts the walk over, so sales held but never booked are booked then, once.
TEST_F(ManagementTest, NotificationsBookWhatIsNewAndStartOverAfterARestore) {
    ASSERT_TRUE(sell(pos, {{piece("P1", 1000), 1}}, {.method = PaymentMethod::card}));
    ASSERT_TRUE(sell(pos, {{piece("P1", 2000), 1}}, {.method = PaymentMethod::card}));
    // Taken here so that the counter can be put back to the very same sales, which makes the
    // restart of the walk the only change.
    const json::object counter = pos.snapshot();
    ASSERT_EQ(m.titles().size(), 2);

    // A controller created over existing sales does not book them by itself; it takes a restore
    // and then a notification.
    ManagementController fresh(pos, {piece("P1")});
    EXPECT_TRUE(fresh.titles().isEmpty());
    pos.restore(counter);
    ASSERT_TRUE(pos.moveCash(100, "Troco"));  // any notification
    EXPECT_EQ(fresh.titles().size(), 2);
    // m walks the history again as well, but finds both payments already booked and adds nothing.
    EXPECT_EQ(m.titles().size(), 2);

    // After its own restore m starts over once more, so the new sale has to bring one title
    // without repeating the two before it.
    m.restore(json::object(m.snapshot()));
    ASSERT_TRUE(sell(pos, {{piece("P1", 3000), 1}}, {.method = PaymentMethod::card}));
    EXPECT_EQ(m.titles().size(), 3);
    EXPECT_EQ(fresh.titles().size(), 3);
    EXPECT_EQ(m.documents().size(), 3);
}

namespace {

// The sale goes through although booking its receipt and booking the sale both throw. What failed
// is counted by unbooked() and tried again at the next change of the counter.
TEST_F(ManagementTest, BookingThatFailsIsLoggedToldAndBookedOnceAtTheNextNotification) {
    WarningLog log;
    // The list is static and may still hold lines from an earlier test.
    WarningLog::lines().clear();
    int told = 0;
    m.bookingFailedHook = [&] { ++told; };
    // The first booking of each kind fails.
    QStringList failed;
    ManagementTestAccess::bookingFault(m) = [&](const QString& what) {
        // The first word of the text is the kind. It is noted before the throw, so the next
        // attempt of that kind passes and the retry can succeed.
        const QString kind = what.section(QLatin1Char(' '), 0, 0);
        if (failed.contains(kind)) return;
        failed.append(kind);
        throw std::runtime_error("disco cheio");
    };
    const SaleRecordPtr record =
        sell(pos, {{piece("P1", 10000), 1}}, {.method = PaymentMethod::card, .installments = 2});
    ASSERT_TRUE(record);
    // The hook is called once for the notification, although two bookings failed in it.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(m.unbooked(), 2);
    EXPECT_TRUE(m.titles().isEmpty());
    EXPECT_TRUE(m.documents().isEmpty());
    // A failed booking leaves no part of itself behind, neither titles nor a document nor an audit
    // entry.
    EXPECT_TRUE(actions(m).isEmpty());
    EXPECT_EQ(WarningLog::lines(),
              QStringList({QStringLiteral("Receipt #%1 not booked: disco cheio").arg(record->receipts[0].id),
                           QStringLiteral("Sale #%1 not booked: disco cheio").arg(record->sale.number)}));

    // Any later change of the counter books what waits, once.
    ASSERT_TRUE(pos.addCounterProduct(piece("P1"), 1));
    EXPECT_EQ(m.unbooked(), 0);
    EXPECT_EQ(m.titles().size(), 2);
    ASSERT_EQ(m.documents().size(), 1);
    EXPECT_EQ(m.documents()[0]->sale, record->sale.number);
    EXPECT_EQ(actions(m), QStringList({"Venda concluída"}));
    // One more change shows that the items booked on retry no longer wait.
    ASSERT_TRUE(pos.addCounterProduct(piece("P1"), 1));
    EXPECT_EQ(m.titles().size(), 2);
    EXPECT_EQ(m.documents().size(), 1);

    // A return that fails is reversed at the next change, once, and those after it wait their turn.
    ASSERT_TRUE(pos.refund(record, 0, 1, "Troca", false));
    // Returns are a new kind for the fault function, so this first one fails as well and brings
    // the second call of the hook.
    EXPECT_EQ(told, 2);
    EXPECT_EQ(m.unbooked(), 1);
    EXPECT_EQ(actions(m), QStringList({"Venda concluída"}));
    ASSERT_TRUE(pos.moveCash(100, "Troco"));
    // The first movement books the waiting return; this second one would reveal a return that is
    // booked again.
    ASSERT_TRUE(pos.moveCash(100, "Troco"));
    EXPECT_EQ(m.unbooked(), 0);
    EXPECT_EQ(actions(m), QStringList({"Venda concluída", "Devolução registrada"}));
    EXPECT_EQ(told, 2);
    // The payment left 9700 after the fee, and the return takes 9700 back across both instalments.
    // Reversing it twice would push the figure below 0.
    EXPECT_EQ(m.forecastCents(), 0);
}

// With nextDocument at the end of its range the sale gets no document, so it waits in unbooked()
// and the hook is called, instead of a number wrapping round. The receipt needs no document
// number, so the sale is the only item that waits.
TEST_F(ManagementTest, SaleWithoutDocumentNumbersWaitsAndIsTold) {
    json::object stored = m.snapshot();
    stored["nextDocument"] = std::numeric_limits<qint64>::max() - 1;
    m.restore(stored);
    int told = 0;
    m.bookingFailedHook = [&] { ++told; };
    ASSERT_TRUE(sell(pos, {{piece("P1", 500), 1}}));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(m.unbooked(), 1);
    EXPECT_TRUE(m.documents().isEmpty());
}

// The restore walks the counter's history at once, so the first sale after a start pays only for
// itself: a sale the file holds unbooked waits, and the next notice books it, once.
TEST_F(ManagementTest, ARestoreFindsWhatWaitsAndTheNextNoticeBooksIt) {
    // Only sales fail here. Receipts are booked as usual, so unbooked() counts just the two sales.
    ManagementTestAccess::bookingFault(m) = [](const QString& what) {
        if (what.startsWith(QLatin1String("Sale"))) throw std::runtime_error("disco cheio");
    };
    const SaleRecordPtr record = sell(pos, {{piece("P1", 700), 1}});
    ASSERT_TRUE(record);
    ASSERT_TRUE(sell(pos, {{piece("P1", 300), 1}}));
    // Ending the fault books nothing by itself, since the counter has not changed; both sales
    // still wait when the snapshots are taken.
    ManagementTestAccess::bookingFault(m) = {};
    ASSERT_EQ(m.unbooked(), 2);
    const json::object posState = pos.snapshot();
    const json::object managementState = m.snapshot();

    PosController restoredPos("Ana");
    ManagementController restored(restoredPos, {});
    // The counter comes first: the back office finds the waiting sales by walking the counter's
    // history, and an empty counter would give it none.
    restoredPos.restore(posState);
    restored.restore(managementState);
    EXPECT_EQ(restored.unbooked(), 2);
    // Restoring only counts what waits; the booking itself is left to the next notification.
    EXPECT_TRUE(restored.documents().isEmpty());
    ASSERT_TRUE(restoredPos.moveCash(100, "Troco"));
    EXPECT_EQ(restored.unbooked(), 0);
    ASSERT_EQ(restored.documents().size(), 2);
    // Waiting sales are booked in the order they were made, so the older one ends up at the back.
    EXPECT_EQ(restored.documents().back()->sale, record->sale.number);  // newest first
    ASSERT_TRUE(restoredPos.moveCash(100, "Troco"));
    EXPECT_EQ(restored.documents().size(), 2);
}

}  // namespace
