#pragma once

#include "common/json_util.h"
#include "pos/models.h"
#include "common/moment.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// ---- fiscal enumerations (stored by name, in declared order) --------------------------------------
enum class FiscalModel { consumer, goods, service };
enum class FiscalStatus { queued, rejected, unknown, contingency, authorized, canceled };

template <>
struct EnumNames<FiscalModel> {
    static constexpr std::array<std::string_view, 3> names{"consumer", "goods", "service"};
};
template <>
struct EnumNames<FiscalStatus> {
    static constexpr std::array<std::string_view, 6> names{"queued",      "rejected",   "unknown",
                                                           "contingency", "authorized", "canceled"};
};

// "NFC-e", "NF-e", "NFS-e".
QString fiscalModelLabel(FiscalModel model);
// "65", "55", "Serviços".
QString fiscalModelCode(FiscalModel model);
// "Pendente", "Rejeitada", "Aguardando consulta", "Em contingência", "Autorizada · teste", "Cancelada".
QString fiscalStatusLabel(FiscalStatus status);

// ---- finance title ---------------------------------------------------------------------------------
// A payable or a receivable. Held const: a settlement or reversal replaces the title with a changed copy.
struct FinanceTitle {
    QString
        id;  // "M" + number for manual and purchase titles, "C" + receipt + "-" + part for card receivables
    QString name;
    bool payable = false;
    qint64 amount = 0;
    Moment due;
    QString category;
    std::optional<QString> source;    // "Pagamento #" + receipt id for card receivables
    QList<json::object> settlements;  // {"amount", "at", ["reconciliation"]}, held as read
    qint64 reversed = 0;

    // Sum of the settlements' amounts; a malformed amount counts as 0.
    qint64 paid() const;
    qint64 openBalance() const { return saturated(WideInt(amount) - paid() - reversed); }

    json::object snapshot() const;
    // Raises FormatError on malformed input. The settlements are copied onto the default heap.
    static std::shared_ptr<FinanceTitle> restore(const json::object& object);
};
using FinanceTitlePtr = std::shared_ptr<const FinanceTitle>;

// ---- simulated fiscal document ---------------------------------------------------------------------
// Held const: an event or an edit replaces the document with a changed copy.
struct FiscalDocument {
    qint64 id = 0;
    qint64 sale = 0;
    FiscalModel model = FiscalModel::consumer;
    QList<SaleLine> lines;
    qint64 total = 0;
    FiscalStatus status = FiscalStatus::queued;
    QString recipient;
    QList<json::object> events;  // {"status" (label), "detail", "at"}, held as read

    // "DEMO-" + model code + "-" + id padded with zeros to five digits.
    QString reference() const;

    json::object snapshot() const;
    // Raises FormatError on malformed input. The events are copied onto the default heap.
    static std::shared_ptr<FiscalDocument> restore(const json::object& object);
};
using FiscalDocumentPtr = std::shared_ptr<const FiscalDocument>;
