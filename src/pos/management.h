#pragma once

#include "pos/catalog.h"
#include "common/json_util.h"
#include "pos/management_records.h"
#include "pos/models.h"
#include "pos/newest_first.h"
#include "common/moment.h"
#include "common/observable.h"
#include "common/ordered_map.h"
#include "common/record_list.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class PosController;

// The back-office engine: catalogue, stock ledger, contacts, finance titles, simulated fiscal
// documents, settings, vouchers, the audit log and the print log. It listens to the counter engine
// and books each new receipt, completed sale and return exactly once.
struct ManagementHistory;

class ManagementController : public Observable {
  public:
    // Product code -> quantity held elsewhere (counter orders, restaurant bills in payment).
    using ReservationHook = std::function<qint64(const QString& code)>;
    using StockNeeds = OrderedMap<QString, qint64>;

    ManagementController(PosController& pos, const QList<Product>& catalogue);
    ~ManagementController() override;

    // Stops listening to the counter engine. Safe to call more than once.
    void dispose();

    // The counter engine this back office books from.
    PosController& pos() const { return pos_; }

    // Empty means nothing reserved.
    ReservationHook reservedQuantityHook;
    ReservationHook reservedDuringPaymentHook;
    // Called when a receipt, sale or return of the counter engine could not be booked. It stays
    // waiting and is booked again at the counter engine's next notification. Empty: nobody is told.
    std::function<void()> bookingFailedHook;
    // Receipts, sales and returns waiting for another try.
    qsizetype unbooked() const;

    // ---- catalogue --------------------------------------------------------------------------------
    // Order of first insertion; an edited product keeps its place.
    QList<Product> products() const;
    // The same products, ready for searching; follows every product change.
    const CatalogIndex& catalog() const { return catalog_; }
    qsizetype productCount() const { return qsizetype(products_.size()); }
    // The product at this place of products(), read in place.
    const Product& productAt(qsizetype i) const { return (products_.begin() + i)->second; }
    // The places of products edited where they stand since the catalogue was last assigned (a new
    // product is appended), so the saver encodes again only what changed.
    const PlaceLog& productChanges() const { return productChanges_; }
    bool saveProduct(const Product& product, bool editing);
    // Whether saveProduct would take it now; changes nothing.
    bool canSaveProduct(const Product& product, bool editing) const;

    // ---- stock --------------------------------------------------------------------------------------
    // Movements {"code", "quantity", "reason", "at"}, newest first.
    QList<json::object> stockMovements() const;
    NewestFirst<json::object> stockMovementsView() const { return NewestFirst(stock_); }
    // Ledger less completed sales (lines and recipe components) plus restocked returns; may be negative.
    qint64 stockFor(const QString& code) const;
    StockNeeds stockNeeded(const QList<SaleLine>& lines) const;
    // stockFor less both reservations.
    qint64 availableStock(const QString& code) const;
    bool canSupply(const QList<SaleLine>& lines) const;
    // A purchase (positive quantity, cost of at least 1 centavo) also creates a payable due in 30 days.
    bool adjustStock(const QString& code, qint64 quantity, const QString& reason,
                     std::optional<qint64> cost = std::nullopt, bool purchase = false);
    bool canAdjustStock(const QString& code, qint64 quantity, const QString& reason,
                        std::optional<qint64> cost = std::nullopt, bool purchase = false) const;

    // ---- contacts -----------------------------------------------------------------------------------
    // {"supplier", "name", "reference"}, oldest first.
    QList<json::object> contacts() const;
    void addContact(const QString& name, const QString& reference, bool supplier);

    // ---- finance titles -------------------------------------------------------------------------
    // Newest first.
    QList<FinanceTitlePtr> titles() const;
    NewestFirst<FinanceTitlePtr> titlesView() const { return NewestFirst(titles_.items()); }
    // The title held now under this id (a change replaces it); null when there is none.
    FinanceTitlePtr findTitle(const QString& id) const;
    bool createTitle(const QString& name, qint64 amount, bool payable, const Moment& due,
                     const QString& category);
    bool canCreateTitle(const QString& name, qint64 amount, const QString& category) const;
    bool settle(const FinanceTitlePtr& title, qint64 amount,
                const std::optional<QString>& reconciliation = std::nullopt);
    bool canSettle(const FinanceTitlePtr& title, qint64 amount) const;
    // Settles card receivables from statement lines "reference;title id;amount"; answers how many
    // settlements were made. Lines that do not fit are skipped.
    int reconcile(const QString& statement);
    qint64 realizedCents() const;
    qint64 forecastCents() const;

    // ---- fiscal documents -----------------------------------------------------------------------
    // Newest first.
    QList<FiscalDocumentPtr> documents() const;
    NewestFirst<FiscalDocumentPtr> documentsView() const { return NewestFirst(documents_.items()); }
    // The document held now under this id (a change replaces it); null when there is none.
    FiscalDocumentPtr findDocument(qint64 id) const;
    // Each acts only on the document held now: one replaced since it was read is refused.
    bool fiscalEvent(const FiscalDocumentPtr& document, FiscalStatus status, const QString& note = {});
    bool editFiscal(const FiscalDocumentPtr& document, FiscalModel model, const QString& recipient);

    // ---- settings and operator ----------------------------------------------------------------------
    bool manager() const { return manager_; }
    QString issuer() const { return issuer_; }
    QString state() const { return state_; }
    QString city() const { return city_; }
    QString device() const { return device_; }
    QString operatorName() const { return operator_; }
    qint64 printWidth() const { return printWidth_; }

    // Plain assignments for the shell's store data: no audit entry, no notification.
    void setIssuer(const QString& issuer) { issuer_ = issuer; }
    void setState(const QString& state) { state_ = state; }
    void setCity(const QString& city) { city_ = city; }
    void setDevice(const QString& device) { device_ = device; }
    // Also copied to the counter engine, so sale records and audit entries name the same person.
    void setOperatorName(const QString& name);

    void updateSettings(const QString& issuer, const QString& state, const QString& city,
                        const QString& device, const QString& operatorName, bool manager, qint64 printWidth);
    void selectOperator(const QString& name, bool manager);

    // ---- vouchers -----------------------------------------------------------------------------------
    qint64 voucherBalance(const QString& code) const;
    void useVoucher(const QString& code, qint64 amount);

    // ---- logs ---------------------------------------------------------------------------------------
    // Appends {"action", "detail", "operator", "at"} and notifies.
    void recordActivity(const QString& action, const QString& detail);
    // Newest first.
    QList<json::object> audit() const;
    NewestFirst<json::object> auditView() const { return NewestFirst(audit_); }
    void printResult(const QString& document, const QString& status);
    // {"document", "status", "at"}, newest first.
    QList<json::object> printAttempts() const;

    // ---- saved state --------------------------------------------------------------------------------
    json::object snapshot() const;
    // Replaces the saved state; raises FormatError on malformed input and does not roll back.
    // Restore the counter engine first. Sends no notification.
    // With `read`, the long lists come from it, as for the counter engine.
    void restore(const json::object& management, ManagementHistory* read = nullptr);

    // What the saved state is written from besides the catalogue, read in place, as for the counter
    // engine.
    struct SavedState {
        const QList<json::object>& stock;
        const QList<json::object>& contacts;
        const RecordList<FiscalDocumentPtr>& documents;
        const RecordList<FinanceTitlePtr>& titles;
        const QList<json::object>& prints;
        const QList<json::object>& audit;
        const QList<json::object>& vouchers;
        const OrderedSet<qint64>& registeredSales;
        const OrderedSet<qint64>& registeredReceipts;
        const OrderedMap<QString, qint64>& reversedReceipts;
        qint64 processedReturns;
        qint64 postedReversals;
        qint64 nextTitle;
        qint64 nextDocument;
        bool manager;
        const QString& issuer;
        const QString& state;
        const QString& city;
        const QString& device;
        const QString& operatorName;
        qint64 printWidth;
        quint64 restores;
    };
    SavedState savedState() const {
        return {.stock = stock_,
                .contacts = contacts_,
                .documents = documents_,
                .titles = titles_,
                .prints = prints_,
                .audit = audit_,
                .vouchers = vouchers_,
                .registeredSales = registeredSales_,
                .registeredReceipts = registeredReceipts_,
                .reversedReceipts = reversedReceipts_,
                .processedReturns = processedReturns_,
                .postedReversals = postedReversals_,
                .nextTitle = nextTitle_,
                .nextDocument = nextDocument_,
                .manager = manager_,
                .issuer = issuer_,
                .state = state_,
                .city = city_,
                .device = device_,
                .operatorName = operator_,
                .printWidth = printWidth_,
                .restores = restores_};
    }

  private:

    // Components a line consumes through its product's recipe, rounded up per yield.
    StockNeeds components(const SaleLine& line) const;
    qint64 reserved(const QString& code) const;
    // Running stock per product, brought up to what is new in the ledger and the counter engine's
    // history when read, and counted again from the start after a restore of either engine.
    struct StockBalances;
    const StockBalances& balances() const;
    mutable std::shared_ptr<StockBalances> balances_;
    void log(const QString& action, const QString& detail);
    void createTitleUnchecked(const QString& name, qint64 amount, bool payable, const Moment& due,
                              const QString& category);
    // Every change of titles_ goes through these, so the sums below follow it.
    void appendTitle(FinanceTitlePtr title);
    void replaceTitle(qsizetype place, FinanceTitlePtr title);
    void recountTitles();
    // Raises FormatError for restored documents and titles that the engine could not have made.
    void checkRecords(const QList<FiscalDocumentPtr>& documents, const QList<FinanceTitlePtr>& titles) const;
    void countTitle(const FinanceTitle& title, int sign);
    // Cash and Pix the counter engine took less what its returns gave back that way.
    WideInt cashTaken() const;
    json::object* findVoucher(const QString& code);
    const json::object* findVoucher(const QString& code) const;

    // Books what is new in the counter engine and what waits from before; notifies once when anything
    // was booked.
    void onSaleChange();
    // Marks the counter's restored records walked, keeping those not booked for the next notice.
    void walkRestored();
    enum class Booking { booked, nothing, refused };
    // Answers refused, or throws, when the booking could not be made; then nothing was booked.
    Booking bookReceipt(const PaymentReceipt& receipt);
    Booking bookSale(const SaleRecord& record);
    void reconcileReturn(const SaleReturn& saleReturn);

    friend struct ManagementTestAccess;
    // Lets tests make a booking fail: runs before each one with what it books, and a throw fails it.
    std::function<void(const QString& what)> bookingFault_;
    // Booked again at the next notification. Returns are booked in order and wait at processedReturns_.
    QList<PaymentReceipt> unbookedReceipts_;
    QList<SaleRecordPtr> unbookedSales_;
    bool returnWaiting_ = false;

    PosController& pos_;
    std::optional<Observable::Handle> posListener_;

    OrderedMap<QString, Product> products_;
    PlaceLog productChanges_;
    CatalogIndex catalog_;
    QList<json::object> stock_;
    QList<json::object> contacts_;
    RecordList<FiscalDocumentPtr> documents_;
    RecordList<FinanceTitlePtr> titles_;
    // The titles' paid and open amounts, receivables up and payables down: kept as titles come and
    // are replaced, so the cash-flow figures never walk every title.
    WideInt titlesPaid_ = 0;
    WideInt titlesOpen_ = 0;
    // cashTaken() so far; receipts and returns only grow between the counter engine's restores, so
    // a read walks only what is new.
    struct CashTaken {
        WideInt cents = 0;
        qsizetype receipts = 0;
        qsizetype returns = 0;
        quint64 posRestores = 0;
    };
    mutable std::optional<CashTaken> cashTaken_;
    QList<json::object> prints_;
    QList<json::object> audit_;
    QList<json::object> vouchers_;
    OrderedSet<qint64> registeredSales_;
    OrderedSet<qint64> registeredReceipts_;
    OrderedMap<QString, qint64> reversedReceipts_;
    qint64 processedReturns_ = 0;
    // How far onSaleChange has walked the counter engine's receipts and sales (both only grow between
    // restores), so a notification costs what is new rather than the whole history.
    qsizetype walkedReceipts_ = 0;
    qsizetype walkedSales_ = 0;
    quint64 walkedPosRestores_ = 0;
    qint64 postedReversals_ = 0;
    qint64 nextTitle_ = 1;
    qint64 nextDocument_ = 1;
    bool manager_ = false;
    QString issuer_ = QStringLiteral("Emitente de demonstração");
    QString state_ = QStringLiteral("CE");
    QString city_ = QStringLiteral("Fortaleza");
    QString device_ = QStringLiteral("Caixa 1");
    QString operator_ = QStringLiteral("Operador de teste");
    qint64 printWidth_ = 80;

    // For the saved-state text: a restore replaces the history. Recorded titles and documents are
    // never changed where they stand (a change replaces the pointer), so it needs nothing else.
    quint64 restores_ = 0;
};
