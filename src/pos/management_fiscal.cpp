/*
 * Names fiscal models and statuses and moves a fiscal document from one status to the next. Both
 * changing methods look the document up by the caller's pointer, check whether the change is
 * allowed, put a changed copy in its place in documents_ and then notify the listeners.
 * fiscalEvent moves the status along the table in transitionAllowed and adds an event. editFiscal
 * rewrites model and recipient while the document is queued or rejected, and puts it back in the
 * queue.
 */
#include "pos/management.h"
#include "common/text_limits.h"

QString fiscalModelLabel(FiscalModel model) {
    switch (model) {
        case FiscalModel::consumer:
            return QStringLiteral("NFC-e");
        case FiscalModel::goods:
            return QStringLiteral("NF-e");
        case FiscalModel::service:
            return QStringLiteral("NFS-e");
    }
    // Reached only for a value outside the enumerators, which gets an empty text.
    return {};
}

QString fiscalModelCode(FiscalModel model) {
    switch (model) {
        case FiscalModel::consumer:
            return QStringLiteral("65");
        case FiscalModel::goods:
            return QStringLiteral("55");
        case FiscalModel::service:
            return QStringLiteral("Serviços");
    }
    return {};
}

QString fiscalStatusLabel(FiscalStatus status) {
    switch (status) {
        case FiscalStatus::queued:
            return QStringLiteral("Pendente");
        case FiscalStatus::rejected:
            return QStringLiteral("Rejeitada");
        case FiscalStatus::unknown:
            return QStringLiteral("Aguardando consulta");
        case FiscalStatus::contingency:
            return QStringLiteral("Em contingência");
        case FiscalStatus::authorized:
            return QStringLiteral("Autorizada · teste");
        case FiscalStatus::canceled:
            return QStringLiteral("Cancelada");
    }
    return {};
}

QString FiscalDocument::reference() const {
    // Document 42 reads DEMO-65-00042 as a consumer document and DEMO-55-00042 once edited to
    // goods: the id stays, the reference follows the model. An id longer than five digits is
    // printed whole.
    return QStringLiteral("DEMO-") + fiscalModelCode(model) + QLatin1Char('-') +
           QStringLiteral("%1").arg(id, 5, 10, QLatin1Char('0'));
}

namespace {

bool transitionAllowed(const FiscalDocument& document, FiscalStatus to, bool manager, const QString& note) {
    switch (document.status) {
        case FiscalStatus::queued:
        case FiscalStatus::rejected:
            // Rejected to rejected is allowed, so a repeated refusal adds one more event.
            // Cancelling from here is not: a document has to be authorized first.
            return to == FiscalStatus::authorized || to == FiscalStatus::rejected ||
                   to == FiscalStatus::unknown ||
                   (to == FiscalStatus::contingency && document.model == FiscalModel::consumer);
        case FiscalStatus::unknown:
        case FiscalStatus::contingency:
            return to == FiscalStatus::authorized || to == FiscalStatus::rejected;
        case FiscalStatus::authorized:
            // The one step that needs a manager and a reason; a note of nothing but spaces counts
            // as none.
            return to == FiscalStatus::canceled && manager && !note.trimmed().isEmpty();
        case FiscalStatus::canceled:
            return false;
    }
    return false;
}

}  // namespace

QList<FiscalDocumentPtr> ManagementController::documents() const {
    QList<FiscalDocumentPtr> out(documents_.crbegin(), documents_.crend());
    return out;
}

FiscalDocumentPtr ManagementController::findDocument(qint64 id) const {
    // Newest first: those are the ones still being worked on.
    for (auto it = documents_.crbegin(); it != documents_.crend(); ++it)
        if ((*it)->id == id) return *it;
    return nullptr;
}

bool ManagementController::fiscalEvent(const FiscalDocumentPtr& document, FiscalStatus status,
                                       const QString& note) {
    // A null pointer gives -1, and so does one kept from before an earlier change, because that
    // change put another object in the list. Callers have to fetch the document again after each
    // event.
    const qsizetype place = document ? documents_.lastIndexOf(document) : -1;
    if (place < 0 || !transitionAllowed(*document, status, manager_, note)) return false;
    // Status and event are both set on the copy before it enters the list, so no reader sees one
    // without the other.
    auto changed = std::make_shared<FiscalDocument>(*document);
    changed->status = status;
    changed->events.append(json::object{{"status", toJson(fiscalStatusLabel(status))},
                                        {"detail", toJson(note.trimmed())},
                                        {"at", toJson(Moment::now().toText())}});
    documents_.replace(place, std::move(changed));
    log(fiscalStatusLabel(status), document->reference());
    notifyListeners();
    return true;
}

bool ManagementController::editFiscal(const FiscalDocumentPtr& document, FiscalModel model,
                                      const QString& recipient) {
    const qsizetype place = document ? documents_.lastIndexOf(document) : -1;
    if (place < 0) return false;
    if (document->status != FiscalStatus::queued && document->status != FiscalStatus::rejected) return false;
    // Consumer and goods may be exchanged, but service stays service: consumer to goods compares
    // false with false and passes, consumer to service compares true with false and is refused.
    if ((model == FiscalModel::service) != (document->model == FiscalModel::service)) return false;
    // The same limit is applied to the recipient in FiscalDocument::restore, so a name accepted
    // here can be read back.
    if (!TextLimit::fits(recipient.trimmed(), TextLimit::name)) return false;
    auto changed = std::make_shared<FiscalDocument>(*document);
    changed->model = model;
    changed->recipient = recipient.trimmed();
    changed->status = FiscalStatus::queued;
    documents_.replace(place, std::move(changed));
    notifyListeners();
    return true;
}
