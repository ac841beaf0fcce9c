#include "pos/controller.h"
#include "pos/snapshot.h"
#include "pos/history.h"

#include <stdexcept>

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

void PosController::restore(const json::object& pos, PosHistory* read) {
    // Each field is assigned as soon as it is read; a failure part-way leaves what was read so far.
    ++restores_;
    if (read) {
        // Rows read ahead belong to one engine: a second restore from them would share its records.
        if (read->taken) throw std::logic_error("stored rows restored twice");
        read->taken = true;
    }
    nextSale_ = requireInt(pos, "nextSale");
    nextSession_ = requireInt(pos, "nextSession");
    nextReceipt_ = requireInt(pos, "nextReceipt");
    const json::object* session = optionalObject(pos, "session");
    session_ = session ? std::optional<CashSession>(restoreSession(*session)) : std::nullopt;
    const json::object* draft = optionalObject(pos, "draft");
    draft_ = draft ? std::optional<Sale>(restoreSale(*draft)) : std::nullopt;
    pending_ = optionalInt(pos, "pending");
    pendingInstallments_ = requireInt(pos, "pendingInstallments");
    payment_ = pending_ ? std::optional<PaymentAttempt>(restoreAttempt(requireObject(pos, "payment")))
                        : std::nullopt;
    if (pending_) {
        // A payment of unknown outcome keeps its sale in payment across a restart.
        if (!draft_) throwFormat("draft", "venda ausente com pagamento pendente");
        if (!session_) throwFormat("session", "caixa ausente com pagamento pendente");
        checkout_ = std::make_shared<const Checkout>(Checkout{.sale = *draft_, .session = *session_});
    } else {
        checkout_.reset();
        if (draft_) draft_ = draft_->withStatus(SaleStatus::editing);
    }

    const auto fill = [&pos](auto& list, std::string_view key, auto restoreRow, auto* readList) {
        const SnapshotRows stored = rows(pos, key);  // what stands under the key is checked either way
        if (readList) {
            list = std::move(*readList);
            return;
        }
        list.clear();
        for (const json::object& row : stored) list.append(restoreRow(row));
    };
    fill(sales_, "sales", restoreRecord, read ? &read->sales : nullptr);
    fill(receipts_, "receipts", restoreReceipt, read ? &read->receipts : nullptr);
    draftReceipts_.clear();
    for (const json::object& row : rows(pos, "draftReceipts")) draftReceipts_.append(restoreReceipt(row));
    fill(closings_, "closings", restoreClosing, read ? &read->closings : nullptr);
    fill(movements_, "movements", restoreMovement, read ? &read->movements : nullptr);
    fill(returns_, "returns", restoreReturn, read ? &read->returns : nullptr);
    suspended_.clear();
    for (const json::object& row : rows(pos, "suspended")) suspended_.append(restoreSale(row));
    raiseCounters();
}

void PosController::raiseCounters() {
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
    for (const Sale& parked : suspended_) sale = std::max(sale, parked.number);
    if (draft_) sale = std::max(sale, draft_->number);
    seeReceipts(receipts_);
    seeReceipts(draftReceipts_);
    for (const CashClosing& closing : closings_) session = std::max(session, closing.session.number);
    if (session_) session = std::max(session, session_->number);
    nextSale_ = pastHighest(nextSale_, sale);
    nextReceipt_ = pastHighest(nextReceipt_, receipt);
    nextSession_ = pastHighest(nextSession_, session);
}
