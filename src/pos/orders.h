#pragma once

#include "common/json_util.h"
#include "pos/models.h"
#include "common/observable.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class PosController;
class ManagementController;

enum class OrderStage { proposal, confirmed, picking, ready, delivered, canceled };

template <>
struct EnumNames<OrderStage> {
    static constexpr std::array<std::string_view, 6> names{"proposal", "confirmed", "picking",
                                                           "ready",    "delivered", "canceled"};
};

// "Orçamento", "Confirmado", "Em separação", "Pronto", "Entregue", "Cancelado".
QString orderStageLabel(OrderStage stage);

// An order taken at the counter for later. The stage changes and the lines and receipts grow;
// the rest is fixed when the order is made.
class CounterOrder {
  public:
    CounterOrder(qint64 id, QString customer, SaleMode origin, Moment due, QString address,
                 QList<SaleLine> lines, qint64 freight, OrderStage stage,
                 QList<PaymentReceipt> receipts = {});

    qint64 id() const { return id_; }
    const QString& customer() const { return customer_; }
    SaleMode origin() const { return origin_; }
    const Moment& due() const { return due_; }
    const QString& address() const { return address_; }
    const QList<SaleLine>& lines() const { return lines_; }
    const QList<PaymentReceipt>& receipts() const { return receipts_; }
    qint64 freight() const { return freight_; }
    OrderStage stage() const { return stage_; }

    qint64 total() const;
    qint64 paid() const;
    qint64 balance() const { return total() - paid(); }
    bool holdsStock() const;
    // The lines plus, when there is freight, a "Frete" line that is not part of the catalogue.
    QList<SaleLine> payableLines() const;

    json::object snapshot() const;
    static std::shared_ptr<CounterOrder> restore(const json::object& object);

  private:
    friend class OrdersController;
    qint64 id_;
    QString customer_;
    SaleMode origin_;
    Moment due_;
    QString address_;
    QList<SaleLine> lines_;
    QList<PaymentReceipt> receipts_;
    qint64 freight_;
    OrderStage stage_;
};
using CounterOrderPtr = std::shared_ptr<CounterOrder>;

struct NewCounterOrder {
    QString address;
    QString customer;
    Moment due;
    qint64 freight = 0;
    SaleMode origin = SaleMode::pickup;
    Product product;
    qint64 quantity = 0;
};

class OrdersController : public Observable {
  public:
    // Installs its reserved quantity as the back office's reserved-quantity hook.
    OrdersController(PosController& pos, ManagementController& management);
    ~OrdersController() override;

    // Removes the hook; safe to call more than once.
    void dispose();

    QList<CounterOrderPtr> orders() const;  // newest first
    CounterOrderPtr create(const NewCounterOrder& request);
    bool addLine(const CounterOrderPtr& order, const Product& product, qint64 quantity);
    // Whether create and addLine would take these now; they change nothing.
    bool canCreate(const NewCounterOrder& request) const;
    bool canAddLine(const CounterOrderPtr& order, const Product& product, qint64 quantity) const;
    bool advance(const CounterOrderPtr& order);
    bool receive(const CounterOrderPtr& order, PaymentMethod method, qint64 amount,
                 std::optional<qint64> tendered, qint64 installments);
    bool cancel(const CounterOrderPtr& order);
    qint64 reservedQuantity(const QString& code) const;

    json::object snapshot() const;
    void restore(const json::object& segment);

  private:
    bool owns(const CounterOrderPtr& order) const;
    bool hasStock(const CounterOrder& order) const;
    // The order create would add, or null when it refuses the request.
    CounterOrderPtr draft(const NewCounterOrder& request) const;
    // The order's lines with the product added, or nothing when addLine refuses it.
    std::optional<QList<SaleLine>> linesWith(const CounterOrderPtr& order, const Product& product,
                                             qint64 quantity) const;

    PosController& pos_;
    ManagementController& management_;
    QList<CounterOrderPtr> orders_;  // creation order
    qint64 next_ = 1;
    bool disposed_ = false;
};
