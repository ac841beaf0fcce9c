#pragma once

#include "common/json_util.h"
#include "common/text_limits.h"
#include "pos/newest_first.h"
#include "pos/models.h"
#include "common/observable.h"
#include "common/ordered_map.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The counter-sale engine and cash book of the register: the open cash session, the sale being built
// at the counter, parked sales, and every finished sale, payment, movement, closing and return.
// Every operation checks all its conditions before changing anything; a refusal changes nothing and
// sends no notification, a success notifies exactly once.
struct PosHistory;

class PosController : public Observable {
  public:
    explicit PosController(QString operatorName);

    // ---- hooks, set by the register shell; empty means none ----------------------------------------
    // Saves the workspace; true when the save succeeded.
    std::function<QFuture<bool>()> persistHook;
    // Objection to receiving the sale (for instance missing stock), asked before its first part is paid.
    std::function<std::optional<QString>(const Sale&)> checkoutIssueHook;
    // Told of each completed counter sale, after it is recorded and before listeners are notified.
    std::function<void(const SaleRecordPtr&)> counterSaleHook;

    // The operator stamped on every sale record. Set by plain assignment, without a notification.
    const QString& operatorName() const { return operator_; }
    void setOperatorName(const QString& name) { operator_ = name.left(TextLimit::name); }

    // The hook's save, or an already finished true without a hook.
    QFuture<bool> persist();

    // ---- views: copies that do not follow later changes -------------------------------------------
    QList<SaleRecordPtr> sales() const;           // newest first
    // Recording order, not copied; with restoreCount it lets a follower walk only what is new.
    const QList<SaleRecordPtr>& recordedSales() const { return sales_; }
    quint64 restoreCount() const { return restores_; }
    QList<PaymentReceipt> receipts() const;       // acceptance order
    QList<PaymentReceipt> draftReceipts() const;  // parts accepted for the sale being paid
    QList<CashClosing> closings() const;          // newest first
    // The same lists newest first, read in place: for screens that show a row at a time.
    NewestFirst<SaleRecordPtr> salesView() const { return NewestFirst(sales_); }
    NewestFirst<CashClosing> closingsView() const { return NewestFirst(closings_); }
    QList<CashMovement> movements() const;        // newest first
    QList<SaleReturn> returns() const;            // recording order
    QList<Sale> suspended() const;                // parking order

    qint64 nextSession() const { return nextSession_; }
    qint64 nextSale() const { return nextSale_; }
    qint64 nextReceipt() const { return nextReceipt_; }

    const std::optional<CashSession>& session() const { return session_; }
    const std::optional<Sale>& draft() const { return draft_; }
    CheckoutPtr checkout() const { return checkout_; }  // null when no sale is being paid
    const std::optional<PaymentAttempt>& payment() const { return payment_; }
    std::optional<qint64> pending() const { return pending_; }
    qint64 pendingInstallments() const { return pendingInstallments_; }

    // A session is open, no checkout exists and no part of the draft is paid.
    bool canEditSale() const;

    // ---- cash opening and sale editing -------------------------------------------------------------
    bool openCash(qint64 opening);
    // Without a quantity, one whole unit of the product's unit.
    bool addCounterProduct(const Product& product, std::optional<qint64> quantity = std::nullopt);
    bool changeQuantity(const QString& code, qint64 quantity);  // 0 removes the line
    bool decreaseQuantity(const QString& code);
    // Without a code the discount is on the whole sale.
    bool setDiscount(qint64 amount, const std::optional<QString>& code = std::nullopt);
    bool suspendSale();
    bool resumeSuspended(qint64 number);
    bool cancelSale();

    // ---- taking payment ---------------------------------------------------------------------------
    std::optional<QString> checkoutIssue() const;
    qint64 paidCents() const;
    qint64 balanceCents() const;
    // The current checkout, or a new one; null when refused.
    CheckoutPtr beginPayment();
    void resumeSale(const CheckoutPtr& checkout);
    void choosePaymentMethod(const CheckoutPtr& checkout, PaymentMethod method);
    // The completed record when this part paid the sale in full; null otherwise, also when refused.
    SaleRecordPtr approvePayment(const CheckoutPtr& checkout, qint64 amount, qint64 installments,
                                 std::optional<qint64> tenderedCents = std::nullopt);
    bool markUnknown(const CheckoutPtr& checkout, qint64 amount, qint64 installments);
    // The completed record when the approval paid the sale in full; null otherwise.
    SaleRecordPtr resolvePayment(const CheckoutPtr& checkout, bool approved);
    void expirePayment(const CheckoutPtr& checkout);
    void declinePayment(const CheckoutPtr& checkout);

    // ---- cash book --------------------------------------------------------------------------------
    std::optional<CashTotals> totals() const;             // of the open session
    bool moveCash(qint64 amount, const QString& reason);  // positive supply, negative withdrawal
    bool canMoveCash(qint64 amount, const QString& reason) const;  // whether moveCash would take it now
    bool closeCash(qint64 counted, bool force = false, const std::optional<QString>& reason = std::nullopt);
    // Without a line every line takes part; without a quantity each line returns what remains of it.
    bool refund(const SaleRecordPtr& record, std::optional<qint64> line, std::optional<qint64> quantity,
                const QString& reason, bool restock);
    qint64 returnedQuantity(qint64 sale, qint64 line) const;
    OrderedMap<SaleMode, qint64> currentSalesByOrigin() const;

    // ---- payments of restaurant bills and counter orders -------------------------------------------
    std::optional<PaymentReceipt> recordServicePayment(qint64 amount, qint64 installments,
                                                       const QList<SaleLine>& lines, PaymentMethod method,
                                                       SaleMode origin, const QList<PaymentReceipt>& earlier,
                                                       const QString& source, std::optional<qint64> tendered);
    // The new sale number, or nothing when refused.
    std::optional<qint64> completeServiceFromReceipts(const QList<SaleLine>& lines, SaleMode origin,
                                                      const QList<PaymentReceipt>& receipts,
                                                      const QString& source);
    std::optional<qint64> reversePartialService(const QList<SaleLine>& lines, SaleMode origin,
                                                const QString& reason, const QList<PaymentReceipt>& receipts,
                                                const QString& source);

    // ---- saved state (the "pos" object) ------------------------------------------------------------
    json::object snapshot() const;
    // Replaces the saved state; no notification; malformed input raises FormatError. Counters that
    // are not above the numbers in the restored history are raised past them.
    // With `read`, the long lists come from it (rows restored while the stored text was read) and
    // stand empty in `pos`.
    void restore(const json::object& pos, PosHistory* read = nullptr);

    // What the saved state is written from, read in place, so the store can encode the long lists
    // once. `restores` counts the restores, each of which replaces the history.
    struct SavedState {
        const QList<SaleRecordPtr>& sales;
        const QList<PaymentReceipt>& receipts;
        const QList<PaymentReceipt>& draftReceipts;
        const QList<CashClosing>& closings;
        const QList<CashMovement>& movements;
        const QList<SaleReturn>& returns;
        const QList<Sale>& suspended;
        qint64 nextSession;
        qint64 nextSale;
        qint64 nextReceipt;
        const std::optional<CashSession>& session;
        const std::optional<Sale>& draft;
        const std::optional<PaymentAttempt>& payment;
        const std::optional<qint64>& pending;
        qint64 pendingInstallments;
        quint64 restores;
    };
    SavedState savedState() const {
        return {.sales = sales_,
                .receipts = receipts_,
                .draftReceipts = draftReceipts_,
                .closings = closings_,
                .movements = movements_,
                .returns = returns_,
                .suspended = suspended_,
                .nextSession = nextSession_,
                .nextSale = nextSale_,
                .nextReceipt = nextReceipt_,
                .session = session_,
                .draft = draft_,
                .payment = payment_,
                .pending = pending_,
                .pendingInstallments = pendingInstallments_,
                .restores = restores_};
    }

  private:

    void raiseCounters();
    // Editing steps; setLines is where every edit ends and notifies. It refuses lines whose total
    // would not fit or would be negative, and a new sale once the sale numbers are used up.
    bool setLines(QList<SaleLine> lines, std::optional<qint64> saleDiscount = std::nullopt);
    static SaleLine quantityLine(const SaleLine& line, qint64 quantity);
    qsizetype lineIndex(const QString& code) const;

    // Payment steps, none of which notifies.
    bool isCurrent(const CheckoutPtr& checkout) const;
    // The conditions an approval of the current checkout puts on its amount, instalments and cash.
    bool approvalFits(PaymentMethod method, qint64 amount, qint64 installments,
                      std::optional<qint64> tenderedCents) const;
    // Whether the open drawer's expected cash stays within 0 and the money type after the amount.
    bool drawerTakes(qint64 amount) const;
    SaleRecordPtr applyApproval(PaymentMethod method, qint64 amount, qint64 installments,
                                std::optional<qint64> tenderedCents);
    PaymentReceipt newReceipt(qint64 session, PaymentMethod method, SaleMode origin, qint64 amount,
                              std::optional<qint64> tendered, qint64 installments);
    void changeDigitalStatus(const CheckoutPtr& checkout, PaymentStatus status);

    // Service steps, none of which notifies.
    qint64 recordServedSale(const QList<SaleLine>& lines, SaleMode origin,
                            const QList<PaymentReceipt>& receipts, const QString& source, qint64 session);
    bool hasRegisteredServiceReceipt(const QList<PaymentReceipt>& receipts) const;

    QString operator_;
    QList<SaleRecordPtr> sales_;  // recording order
    QList<PaymentReceipt> receipts_;
    QList<PaymentReceipt> draftReceipts_;
    QList<CashClosing> closings_;    // closing order
    QList<CashMovement> movements_;  // recording order
    QList<SaleReturn> returns_;
    QList<Sale> suspended_;
    qint64 nextSession_ = 1;
    qint64 nextSale_ = 1;
    qint64 nextReceipt_ = 1;
    std::optional<CashSession> session_;
    std::optional<Sale> draft_;
    CheckoutPtr checkout_;
    std::optional<PaymentAttempt> payment_;
    std::optional<qint64> pending_;
    qint64 pendingInstallments_ = 1;
    quint64 restores_ = 0;  // tells the saved-state text that the history was replaced
};
