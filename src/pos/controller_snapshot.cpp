/*
 * Writes the controller's state as JSON and reads it back. restore() reads each field into locals,
 * lets checkHistory() test the lists against one another, and only then assigns the members, so an
 * exception on the way leaves the sales data as it was. raiseCounters() runs last and weighs the
 * stored counters against the numbers in use. Fields written here and read there share their key
 * names, so the two must change together.
 */
#include "pos/controller.h"
#include "pos/snapshot.h"
#include "pos/history.h"

#include <QHash>
#include <QSet>

#include <stdexcept>

// Absent values are written as null rather than left out. The checkout is not written, since
// restore() can rebuild it from the draft and the session.
json::object PosController::snapshot() const {
    json::object pos;
    pos["nextSale"] = nextSale_;
    pos["nextSession"] = nextSession_;
    pos["nextReceipt"] = nextReceipt_;
    pos["session"] = session_ ? json::value(sessionSnapshot(*session_)) : json::value(nullptr);
    pos["draft"] = draft_ ? json::value(saleSnapshot(*draft_)) : json::value(nullptr);
    pos["payment"] = payment_ ? json::value(attemptSnapshot(*payment_)) : json::value(nullptr);
    pos["pending"] = pending_ ? json::value(*pending_) : json::value(nullptr);
    pos["pendingInstallments"] = pendingInstallments_;
    pos["sales"] = arrayOf(sales_, [](const SaleRecordPtr& record) { return recordSnapshot(*record); });
    pos["receipts"] = arrayOf(receipts_, receiptSnapshot);
    pos["draftReceipts"] = arrayOf(draftReceipts_, receiptSnapshot);
    pos["closings"] = arrayOf(closings_, closingSnapshot);
    pos["movements"] = arrayOf(movements_, movementSnapshot);
    pos["returns"] = arrayOf(returns_, returnSnapshot);
    pos["suspended"] = arrayOf(suspended_, saleSnapshot);
    return pos;
}

namespace {

// The long lists as restored, checked together before the engine takes them.
struct PosLists {
    QList<SaleRecordPtr> sales;
    QList<PaymentReceipt> receipts;
    QList<PaymentReceipt> draftReceipts;
    QList<CashClosing> closings;
    QList<CashMovement> movements;
    QList<SaleReturn> returns;
    QList<Sale> suspended;
};

template <class T, class Read>
QList<T> listOf(const json::object& pos, std::string_view key, Read read, QList<T>* readAhead) {
    const SnapshotRows stored = rows(pos, key);  // what stands under the key is checked either way
    // Empties the list read ahead, which is why restore() marks its source as taken before getting
    // here.
    if (readAhead) return std::move(*readAhead);
    QList<T> list;
    list.reserve(qsizetype(stored.size()));
    for (const json::object& row : stored) list.append(read(row));
    return list;
}

// What the till keeps true of its history, checked in one pass over each list: numbers it hands out
// once are unique, every record belongs to a cash session that was opened, a return names a line of a
// sale that exists and never returns more of it than was sold, and a sale's payments are payments
// the till took.
void checkHistory(const PosLists& lists, const std::optional<CashSession>& session,
                  const std::optional<Sale>& draft) {
    QSet<qint64> sessions;
    sessions.reserve(lists.closings.size() + 1);
    for (const CashClosing& closing : lists.closings)
        if (!std::as_const(sessions).contains(closing.session.number))
            sessions.insert(closing.session.number);
        else
            throw RecordError(QStringLiteral("fechamento do caixa %1").arg(closing.session.number),
                              QStringLiteral("caixa fechado duas vezes (campo \"number\")"));
    // The open session may not reuse the number of a closed one, or receipts and returns bearing
    // it would count towards both.
    if (session && sessions.contains(session->number))
        throw RecordError(QStringLiteral("caixa aberto"),
                          QStringLiteral("número de um caixa já fechado (campo \"number\")"));
    // Joins the closed sessions before the lambda below is used, so records of the open session
    // pass too.
    if (session) sessions.insert(session->number);
    const auto inSession = [&](qint64 number, const QString& place) {
        if (!sessions.contains(number))
            throw RecordError(place, QStringLiteral("caixa %1 inexistente (campo \"session\")").arg(number));
    };

    QSet<qint64> receipts;
    receipts.reserve(lists.receipts.size());
    for (const PaymentReceipt& receipt : lists.receipts) {
        const QString place = QStringLiteral("pagamento #%1").arg(receipt.id);
        if (receipts.contains(receipt.id))
            throw RecordError(place, QStringLiteral("número repetido (campo \"id\")"));
        inSession(receipt.session, place);
        receipts.insert(receipt.id);
    }
    // A sale carries its own copies of its receipts; the id ties each copy to the till's list, so
    // that list must be gathered first.
    const auto taken = [&](const PaymentReceipt& receipt, const QString& place) {
        if (!receipts.contains(receipt.id))
            throw RecordError(place + QStringLiteral(", pagamento #%1").arg(receipt.id),
                              QStringLiteral("pagamento que o caixa não registrou (campo \"id\")"));
    };

    // Holds pointers into the lists being checked, valid because nothing changes them during the
    // pass.
    QHash<qint64, const Sale*> sales;
    sales.reserve(lists.sales.size() + lists.suspended.size() + 1);
    // Shared by recorded sales, parked sales and the draft, so a number is unique across all
    // three.
    const auto numbered = [&](const Sale& sale, const QString& place) {
        if (sales.contains(sale.number))
            throw RecordError(place, QStringLiteral("número de venda repetido (campo \"number\")"));
        sales.insert(sale.number, &sale);
    };
    for (const SaleRecordPtr& record : lists.sales) {
        const QString place = saleLabel(record->sale.number);
        numbered(record->sale, place);
        inSession(record->session, place);
        for (const PaymentReceipt& receipt : record->receipts) taken(receipt, place);
    }
    for (const PaymentReceipt& receipt : lists.draftReceipts)
        taken(receipt, QStringLiteral("venda em pagamento"));

    for (const CashMovement& movement : lists.movements)
        inSession(movement.session, QStringLiteral("movimento do caixa %1").arg(movement.session));
    // Sums quantities by sale and line, because returns that each fit alone may not fit together.
    // With 3 sold, two returns of 2 bring the sum to 4 and the second is refused.
    QHash<std::pair<qint64, qint64>, qint64> returned;
    for (const SaleReturn& saleReturn : lists.returns) {
        const QString place = QStringLiteral("devolução da ") + saleLabel(saleReturn.sale);
        inSession(saleReturn.session, place);
        // The map holds just the recorded sales at this point, so a return cannot name a parked
        // sale or the draft.
        const Sale* sale = sales.value(saleReturn.sale, nullptr);
        if (!sale) throw RecordError(place, QStringLiteral("venda inexistente (campo \"sale\")"));
        // Lines are stored as indexes from 0 and shown from 1 in the message.
        if (saleReturn.line >= sale->lines.size())
            throw RecordError(
                place, QStringLiteral("item %1 inexistente (campo \"line\")").arg(saleReturn.line + 1));
        qint64& sum = returned[{saleReturn.sale, saleReturn.line}];
        // Saturates instead of wrapping, so huge quantities cannot overflow into a small sum that
        // passes.
        sum = addSaturated(sum, saleReturn.quantity);
        if (sum > sale->lines[saleReturn.line].quantity)
            throw RecordError(
                place, QStringLiteral("devolve mais do que foi vendido no item %1 (campo \"quantity\")")
                           .arg(saleReturn.line + 1));
    }
    // Added after the returns are checked, on purpose of order: earlier, these unfinished sales
    // would be accepted as the sale of a return.
    for (const Sale& parked : lists.suspended) numbered(parked, saleLabel(parked.number));
    if (draft) numbered(*draft, saleLabel(draft->number));
}

}  // namespace

// With a null read the rows are parsed here; otherwise the long lists are moved out of it, while
// the draft's receipts and parked sales are still parsed. Listeners are not notified.
void PosController::restore(const json::object& pos, PosHistory* read) {
    // Everything is read and checked before anything is assigned: a refused document changes nothing.
    ++restores_;
    if (read) {
        // Rows read ahead belong to one engine: a second restore from them would share its records.
        if (read->taken) throw std::logic_error("stored rows restored twice");
        read->taken = true;
    }
    // The counters are taken as stored for now; raiseCounters() compares them with the restored
    // records at the end.
    const qint64 nextSale = requireInt(pos, "nextSale");
    const qint64 nextSession = requireInt(pos, "nextSession");
    const qint64 nextReceipt = requireInt(pos, "nextReceipt");
    const json::object* sessionObject = optionalObject(pos, "session");
    const std::optional<CashSession> session =
        sessionObject ? std::optional<CashSession>(inRecord([&] { return restoreSession(*sessionObject); },
                                                            [] { return QStringLiteral("caixa aberto"); }))
                      : std::nullopt;
    const json::object* draftObject = optionalObject(pos, "draft");
    std::optional<Sale> draft = draftObject ? std::optional<Sale>(restoreSale(*draftObject)) : std::nullopt;
    const std::optional<qint64> pending = optionalInt(pos, "pending");
    const qint64 pendingInstallments = requireInt(pos, "pendingInstallments");
    std::optional<PaymentAttempt> payment;
    CheckoutPtr checkout;
    inRecord(
        [&] {
            // A payment of unknown outcome is of some amount, in as many instalments as a payment takes.
            if (pendingInstallments < 1 || pendingInstallments > kMaxInstallments)
                refuseField("pendingInstallments",
                            QStringLiteral("parcelas fora de 1 a %1").arg(kMaxInstallments));
            // The stored attempt is read only alongside a pending amount. Any other attempt is
            // dropped, and the method is simply chosen again.
            if (!pending) return 0;
            atLeast("pending", *pending, 1, "valor menor que um centavo");
            payment = restoreAttempt(requireObject(pos, "payment"));
            return 0;
        },
        [] { return QStringLiteral("venda em pagamento"); });
    if (pending) {
        // A payment of unknown outcome keeps its sale in payment across a restart.
        if (!draft) throwFormat("draft", "venda ausente com pagamento pendente");
        if (!session) throwFormat("session", "caixa ausente com pagamento pendente");
        // Copies the draft before it is moved into the member below. Being a new object, it makes
        // checkouts handed out before the restore stale for isCurrent().
        checkout = std::make_shared<const Checkout>(Checkout{.sale = *draft, .session = *session});
    } else if (draft) {
        // Without a pending payment the sale returns to editing even if it was saved during
        // payment. Parts already paid come back through the draft's receipts, and beginPayment()
        // goes on from there.
        draft = draft->withStatus(SaleStatus::editing);
    }

    // The two lists that are never read ahead name their element type, as it cannot be deduced
    // from a bare nullptr.
    PosLists lists{
        .sales = listOf(pos, "sales", restoreRecord, read ? &read->sales : nullptr),
        .receipts = listOf(pos, "receipts", restoreReceipt, read ? &read->receipts : nullptr),
        .draftReceipts = listOf<PaymentReceipt>(pos, "draftReceipts", restoreReceipt, nullptr),
        .closings = listOf(pos, "closings", restoreClosing, read ? &read->closings : nullptr),
        .movements = listOf(pos, "movements", restoreMovement, read ? &read->movements : nullptr),
        .returns = listOf(pos, "returns", restoreReturn, read ? &read->returns : nullptr),
        .suspended = listOf<Sale>(pos, "suspended", restoreSale, nullptr),
    };
    // Has to stay ahead of the first assignment below: it throws on a broken history, and the
    // members must still be the old ones then.
    checkHistory(lists, session, draft);

    nextSale_ = nextSale;
    nextSession_ = nextSession;
    nextReceipt_ = nextReceipt;
    session_ = session;
    draft_ = std::move(draft);
    pending_ = pending;
    pendingInstallments_ = pendingInstallments;
    payment_ = std::move(payment);
    checkout_ = std::move(checkout);
    sales_ = std::move(lists.sales);
    receipts_ = std::move(lists.receipts);
    draftReceipts_ = std::move(lists.draftReceipts);
    closings_ = std::move(lists.closings);
    movements_ = std::move(lists.movements);
    returns_ = std::move(lists.returns);
    suspended_ = std::move(lists.suspended);
    // Reads the members just assigned, so it cannot move further up.
    raiseCounters();
}

// Finds the highest sale, receipt and session numbers in use, so that a stored counter lagging
// behind them does not hand out a number twice.
void PosController::raiseCounters() {
    // The lowest value stands for nothing found, so an empty list does not pass for a highest
    // number of 0.
    qint64 sale = std::numeric_limits<qint64>::min();
    qint64 receipt = sale;
    qint64 session = sale;
    const auto seeReceipts = [&](const QList<PaymentReceipt>& list) {
        for (const PaymentReceipt& r : list) receipt = std::max(receipt, r.id);
    };
    for (const SaleRecordPtr& record : sales_) {
        sale = std::max(sale, record->sale.number);
        seeReceipts(record->receipts);
    }
    // Parked sales and the draft hold numbers as well, though they are not in the history yet.
    for (const Sale& parked : suspended_) sale = std::max(sale, parked.number);
    if (draft_) sale = std::max(sale, draft_->number);
    seeReceipts(receipts_);
    seeReceipts(draftReceipts_);
    // Closed sessions and the open one are enough here, since checkHistory() has refused records
    // that name any other.
    for (const CashClosing& closing : closings_) session = std::max(session, closing.session.number);
    if (session_) session = std::max(session, session_->number);
    nextSale_ = pastHighest(nextSale_, sale);
    nextReceipt_ = pastHighest(nextReceipt_, receipt);
    nextSession_ = pastHighest(nextSession_, session);
}
