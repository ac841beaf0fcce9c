/*
 * Lists the engine's fiscal documents, newest first, with a chip for each status and a details
 * dialog behind each row. The constructor builds the widgets once; refresh() then rewrites the
 * issuer line, the chip marks and the row count, while row texts are read through documentAt().
 * listed_ and matches_ have to fit filter_ before the model reloads, or rows would point at other
 * documents.
 */
#include "pos/management.h"
#include "ui/common/design.h"
#include "ui/common/status_pill.h"
#include "ui/common/format.h"
#include "ui/common/row_list.h"
#include "ui/common/management_area_kit.h"
#include "ui/management/management_areas.h"
#include "ui/common/fiscal_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FiscalArea::FiscalArea(ManagementController& management, QWidget* parent)
    : ManagementArea(management, parent) {
    setObjectName(QStringLiteral("fiscal-area"));
    QVBoxLayout* column = freshColumn();
    QVBoxLayout* panel = office::addSection(column, content(), QStringLiteral("Documentos fiscais"),
                                            QStringLiteral("fiscal-documents"));
    column->addStretch(1);
    QWidget* parentWidget = panel->parentWidget();

    auto* pill =
        new StatusPill(QStringLiteral("Demonstração · sem valor fiscal"), StatusTone::neutral, parentWidget);
    panel->addWidget(pill, 0, Qt::AlignLeft);
    issuer_ = office::plainLabel({}, parentWidget, true);
    panel->addWidget(issuer_);

    auto* chips = new FlowLayout;
    // The helper uses the constructor's locals by reference and ends with it, whereas the click
    // handler lives on and therefore holds status by value.
    const auto addChip = [&](const QString& label, const QString& key, std::optional<FiscalStatus> status) {
        QPushButton* chip = office::chip(label, status == filter_, key, parentWidget,
                                         [this, status] { setStatusFilter(status); });
        chips_.append({status, chip});
        chips->addWidget(chip);
    };
    // Two empty optionals compare equal, so this chip starts checked while no filter is set.
    addChip(QStringLiteral("Todos"), QStringLiteral("fiscal-filter-all"), std::nullopt);
    const auto& names = EnumNames<FiscalStatus>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The place in names is taken as the enumerator's value, so FiscalStatus has to count from
        // 0 without gaps, in the same order as names.
        const auto status = static_cast<FiscalStatus>(i);
        addChip(fiscalStatusLabel(status), QStringLiteral("fiscal-filter-") + QLatin1String(names[i]), status);
    }
    panel->addLayout(chips);

    empty_ = office::plainLabel(QStringLiteral("Nenhum documento neste filtro."), parentWidget, true);
    empty_->setObjectName(QStringLiteral("fiscal-empty"));
    panel->addWidget(empty_);

    model_ = new RowListModel(
        [this](int row) -> ListRow {
            const FiscalDocumentPtr document = documentAt(row);
            if (!document) return {};
            return {.key = QStringLiteral("fiscal-document-") + QString::number(document->id),
                    .first = fiscalModelLabel(document->model) + QStringLiteral(" · Venda ") +
                             orderNumber(document->sale),
                    .second = document->reference() + QStringLiteral(" · ") + fiscalStatusLabel(document->status),
                    .trailing = money(document->total),
                    .tappable = true};
        },
        this);
    list_ = new RowListView(model_, true, parentWidget);
    list_->setObjectName(QStringLiteral("fiscal-document-list"));
    connect(list_, &RowListView::rowActivated, this, &FiscalArea::open);
    panel->addWidget(list_);
    // Comes last because refresh() uses the issuer line, chips, model and list without testing
    // them.
    refreshNow();
}

void FiscalArea::setStatusFilter(std::optional<FiscalStatus> filter) {
    filter_ = filter;
    refreshNow();
}

// Rows count from the newest, places from the oldest. Without a filter and with listed_ = 4, row 0
// gives place 3; with matches_ = {0, 2}, row 0 gives place 2, row 1 gives place 0 and row 2 gives
// nothing.
FiscalDocumentPtr FiscalArea::documentAt(int row) const {
    const QList<FiscalDocumentPtr>& documents = management_.documentsView().oldestFirst();
    // Rows stay on the documents of the latest refresh while newer ones come in.
    const qsizetype at = filter_ ? (row < qsizetype(matches_.size()) ? matches_[matches_.size() - 1 - row] : -1)
                                 : listed_ - 1 - row;
    return at >= 0 && at < documents.size() ? documents[at] : nullptr;
}

void FiscalArea::refresh() {
    issuer_->setText(management_.issuer() + QStringLiteral(" · ") + management_.city() + QLatin1Char('/') +
                     management_.state());
    for (const auto& [status, chip] : chips_) chip->setChecked(status == filter_);

    const QList<FiscalDocumentPtr>& documents = management_.documentsView().oldestFirst();
    listed_ = documents.size();
    matches_.clear();
    if (filter_)
        for (qsizetype i = 0; i < documents.size(); ++i)
            if (documents[i]->status == *filter_) matches_.push_back(i);
    // The row count comes from the same source documentAt() uses: the matches under a filter,
    // otherwise the size noted above.
    const qsizetype count = filter_ ? qsizetype(matches_.size()) : listed_;
    model_->reload(int(count));
    empty_->setVisible(count == 0);
    list_->setVisible(count > 0);
}

void FiscalArea::open(int row) {
    // The document is fixed before the dialog opens and held by the lambda, so a refresh meanwhile
    // cannot swap it for another.
    const FiscalDocumentPtr document = documentAt(row);
    if (!document) return;
    guarded([this, document] { showFiscalDetails(this, management_, document); });
}
