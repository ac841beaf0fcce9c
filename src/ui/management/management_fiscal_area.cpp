#include "pos/management.h"
#include "ui/common/design.h"
#include "ui/register/fiscal_dialog.h"
#include "ui/common/format.h"
#include "ui/management/management_area_kit.h"
#include "ui/management/management_areas.h"

#include <QPushButton>
#include <QLabel>
#include <QVBoxLayout>

FiscalArea::FiscalArea(ManagementController& management, QWidget* parent)
    : ManagementArea(management, parent) {
    setObjectName(QStringLiteral("fiscal-area"));
    refresh();
}

void FiscalArea::build(QWidget* content, QVBoxLayout* column) {
    QVBoxLayout* panel = office::addSection(column, content, QStringLiteral("Documentos fiscais"),
                                            QStringLiteral("fiscal-documents"));
    QWidget* parent = panel->parentWidget();

    auto* pill =
        new StatusPill(QStringLiteral("Demonstração · sem valor fiscal"), StatusTone::neutral, parent);
    panel->addWidget(pill, 0, Qt::AlignLeft);
    panel->addWidget(office::plainLabel(management_.issuer() + QStringLiteral(" · ") + management_.city() +
                                            QLatin1Char('/') + management_.state(),
                                        parent, true));

    auto* chips = new FlowLayout;
    chips->addWidget(
        office::chip(QStringLiteral("Todos"), !filter_, QStringLiteral("fiscal-filter-all"), parent, [this] {
            filter_.reset();
            refresh();
        }));
    const auto& names = EnumNames<FiscalStatus>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto status = static_cast<FiscalStatus>(i);
        chips->addWidget(office::chip(fiscalStatusLabel(status), filter_ == status,
                                      QStringLiteral("fiscal-filter-") + QLatin1String(names[i]), parent,
                                      [this, status] {
                                          filter_ = status;
                                          refresh();
                                      }));
    }
    panel->addLayout(chips);

    bool any = false;
    for (const FiscalDocumentPtr& document : management_.documents()) {
        if (filter_ && document->status != *filter_) continue;
        any = true;
        auto* total = new MoneyText(document->total, PosTextStyle{.weight = QFont::DemiBold});
        QAbstractButton* row = office::tapRow(
            fiscalModelLabel(document->model) + QStringLiteral(" · Venda ") + orderNumber(document->sale),
            document->reference() + QStringLiteral(" · ") + fiscalStatusLabel(document->status), total,
            parent);
        row->setObjectName(QStringLiteral("fiscal-document-") + QString::number(document->id));
        connect(row, &QAbstractButton::clicked, this, [this, document] {
            nested([this, document] { showFiscalDetails(this, management_, document); });
        });
        panel->addWidget(row);
    }
    if (!any) {
        auto* empty = office::plainLabel(QStringLiteral("Nenhum documento neste filtro."), parent, true);
        empty->setObjectName(QStringLiteral("fiscal-empty"));
        panel->addWidget(empty);
    }
}
