#include "pos/management.h"

#include <algorithm>

QString fiscalModelLabel(FiscalModel model) {
    switch (model) {
        case FiscalModel::consumer:
            return QStringLiteral("NFC-e");
        case FiscalModel::goods:
            return QStringLiteral("NF-e");
        case FiscalModel::service:
            return QStringLiteral("NFS-e");
    }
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
    return QStringLiteral("DEMO-") + fiscalModelCode(model) + QLatin1Char('-') +
           QStringLiteral("%1").arg(id, 5, 10, QLatin1Char('0'));
}

namespace {

bool transitionAllowed(const FiscalDocument& document, FiscalStatus to, bool manager, const QString& note) {
    switch (document.status) {
        case FiscalStatus::queued:
        case FiscalStatus::rejected:
            return to == FiscalStatus::authorized || to == FiscalStatus::rejected ||
                   to == FiscalStatus::unknown ||
                   (to == FiscalStatus::contingency && document.model == FiscalModel::consumer);
        case FiscalStatus::unknown:
        case FiscalStatus::contingency:
            return to == FiscalStatus::authorized || to == FiscalStatus::rejected;
        case FiscalStatus::authorized:
            return to == FiscalStatus::canceled && manager && !note.trimmed().isEmpty();
        case FiscalStatus::canceled:
            return false;
    }
    return false;
}

}  // namespace

bool ManagementController::ownsDocument(const FiscalDocumentPtr& document) const {
    return document && std::find(documents_.cbegin(), documents_.cend(), document) != documents_.cend();
}

QList<FiscalDocumentPtr> ManagementController::documents() const {
    QList<FiscalDocumentPtr> out(documents_.crbegin(), documents_.crend());
    return out;
}

bool ManagementController::fiscalEvent(const FiscalDocumentPtr& document, FiscalStatus status,
                                       const QString& note) {
    if (!ownsDocument(document) || !transitionAllowed(*document, status, manager_, note)) return false;
    aboutToChangeInPlace();
    document->status = status;
    changedInPlace(document.get());
    document->events.append(json::object{{"status", toJson(fiscalStatusLabel(status))},
                                         {"detail", toJson(note.trimmed())},
                                         {"at", toJson(Moment::now().toText())}});
    log(fiscalStatusLabel(status), document->reference());
    notifyListeners();
    return true;
}

bool ManagementController::editFiscal(const FiscalDocumentPtr& document, FiscalModel model,
                                      const QString& recipient) {
    if (!ownsDocument(document)) return false;
    if (document->status != FiscalStatus::queued && document->status != FiscalStatus::rejected) return false;
    if ((model == FiscalModel::service) != (document->model == FiscalModel::service)) return false;
    aboutToChangeInPlace();
    document->model = model;
    changedInPlace(document.get());
    document->recipient = recipient.trimmed();
    document->status = FiscalStatus::queued;
    notifyListeners();
    return true;
}
