#include "ui/common/empty_state.h"
#include "ui/common/material_icons.h"
#include "ui/common/money_text.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/surface_panel.h"
#include "ui/restaurant/settings/restaurant_inventory_page.h"
#include "ui/restaurant/settings/report_kit.h"
#include "ui/restaurant/settings/restaurant_reports.h"

#include "pos/management.h"
#include "ui/common/csv.h"
#include "pos/controller.h"
#include "ui/register/documents.h"
#include "ui/common/format.h"
#include "ui/management/management_area_kit.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_dialog.h"

#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QFuture>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

using namespace report_kit;

namespace {

constexpr int visitRows = 30;

// A titled panel of rows.
QWidget* section(const QString& key, const QString& title, const QList<QWidget*>& rows) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 12, 0, 8);
    layout->setSpacing(0);
    auto* heading = new PosHeadingLabel(title);
    heading->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
    // Margins, not padding, so the title lines up with the rows' text.
    heading->setContentsMargins(16, 0, 16, 8);
    layout->addWidget(heading);
    for (QWidget* row : rows) layout->addWidget(row);
    auto* panel = new SurfacePanel(column);
    panel->setObjectName(key);
    return panel;
}

QLabel* chevron() {
    auto* label = new QLabel(materialIcon(u"chevron_right"));
    QFont font(materialIconFamily());
    font.setPixelSize(22);
    label->setFont(font);
    return label;
}

QString momentCell(const std::optional<Moment>& moment) {
    return moment ? moment->toText() : QString();
}

}  // namespace

QString oneDecimal(qint64 numerator, qint64 denominator) {
    // Integer arithmetic keeps exact halves exact.
    const bool negative = numerator < 0;
    const qint64 magnitude = negative ? -numerator : numerator;
    const qint64 tenths = (20 * magnitude + denominator) / (2 * denominator);
    QString text = QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10);
    return negative && tenths != 0 ? QLatin1Char('-') + text : text;
}

std::optional<std::pair<QDate, QDate>> showPeriodPicker(
    QWidget* context, const std::optional<std::pair<QDate, QDate>>& current) {
    const QDate today = QDate::currentDate();
    const QDate earliest(today.year() - 10, 1, 1);
    const QDate latest(today.year() + 1, 12, 31);
    PosDialog dialog(context, QStringLiteral("Filtrar período"), 360);
    dialog.setObjectName(QStringLiteral("period-picker"));
    auto makeEdit = [&](const QString& key, const QString& label, QDate initial) {
        auto* caption = new QLabel(label);
        dialog.contentLayout()->addWidget(caption);
        auto* edit = new QDateEdit(initial);
        edit->setObjectName(key);
        edit->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));  // the calendar's names and week
        edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        edit->setDateRange(earliest, latest);
        edit->setCalendarPopup(true);
        dialog.contentLayout()->addWidget(edit);
        return edit;
    };
    const QDate start = current ? current->first : std::clamp(today, earliest, latest);
    const QDate end = current ? current->second : start;
    QDateEdit* first = makeEdit(QStringLiteral("period-first"), QStringLiteral("Primeiro dia"), start);
    QDateEdit* last = makeEdit(QStringLiteral("period-last"), QStringLiteral("Último dia"), end);
    auto* error = new QLabel;
    error->setObjectName(QStringLiteral("period-error"));
    error->setStyleSheet(QStringLiteral("color: #b3261e;"));
    error->hide();
    dialog.contentLayout()->addWidget(error);
    QPushButton* back = dialog.addAction(QStringLiteral("Voltar"), PosDialog::ActionStyle::text);
    QPushButton* apply = dialog.addAction(QStringLiteral("Aplicar"), PosDialog::ActionStyle::filled);
    QObject::connect(back, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(apply, &QPushButton::clicked, &dialog, [&] {
        if (last->date() < first->date()) {
            error->setText(QStringLiteral("O último dia não pode ser antes do primeiro."));
            error->show();
            dialog.fitContent();
            return;
        }
        dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return std::pair{first->date(), last->date()};
}

// ---- what the reports read, taken on the screen's thread and worked through on another -------------

namespace {

// One visit as the worker reads it. Archived accounts are shared as they are (only a kitchen step
// on a paid visit changes one, and then only its orders, read here from the copy taken with it);
// accounts in service change all the time, so the worker gets a copy of each.
struct VisitInput {
    RestaurantAccountPtr account;
    QList<KitchenOrderPtr> orders;
    RestaurantAccountPtr engine;  // the engine's own record, for the select callback
};

struct ReportInput {
    std::optional<std::pair<QDate, QDate>> period;
    QList<RestaurantAccountPtr> closed;  // archiving order
    QList<VisitInput> live;              // current table accounts in floor order, then the outbound list
    qsizetype floorCount = 0;            // how many of live are table accounts
    QList<SaleReturn> returns;
    QList<std::pair<QString, qint64>> areaTables;  // active areas: name, active tables
    QHash<QString, qint64> occupied;               // area label -> open or billing table accounts
    QHash<qint64, QString> stations;

    bool within(const std::optional<Moment>& moment) const {
        if (!period) return true;
        if (!moment) return false;
        const QDate day = moment->date();
        return day >= period->first && day <= period->second;
    }
};

ReportInput captureReport(RestaurantController& controller,
                          const std::optional<std::pair<QDate, QDate>>& period) {
    ReportInput input;
    input.period = period;
    input.closed = controller.closedAccounts();
    const auto copy = [](const RestaurantAccountPtr& account) {
        auto held = std::make_shared<RestaurantAccount>(*account);
        return VisitInput{held, held->orders, account};
    };
    RestaurantFloor& floor = controller.floor();
    for (const DiningTable& table : floor.definitions())
        if (const RestaurantAccountPtr account = floor.tableAccount(table.id))
            input.live.append(copy(account));
    input.floorCount = input.live.size();
    for (const RestaurantAccountPtr& account : controller.openOutbound()) input.live.append(copy(account));
    input.returns = controller.pos().returns();
    for (const DiningArea& area : floor.activeAreas()) {
        qint64 active = 0;
        for (const DiningTable& table : floor.tablesIn(area.id))
            if (table.state == DiningTableState::active) ++active;
        input.areaTables.append({area.name, active});
    }
    for (const RestaurantAccountPtr& account : controller.tables())
        if (account->status == TableStatus::open || account->status == TableStatus::billing)
            ++input.occupied[account->areaLabel];
    for (const PrepStation& station : controller.configuration().stations())
        input.stations.insert(station.id, station.name);
    return input;
}

// The period's visits as RestaurantReporting::visits orders them: closed newest first, the table
// visits in service, then the open outbound orders newest first.
QList<VisitInput> periodVisits(const ReportInput& input) {
    QList<VisitInput> out;
    for (auto it = input.closed.crbegin(); it != input.closed.crend(); ++it)
        if (input.within((*it)->started)) out.append({*it, (*it)->orders, *it});
    for (qsizetype i = 0; i < input.floorCount; ++i)
        if (input.live.at(i).account->visit > 0 && input.within(input.live.at(i).account->started))
            out.append(input.live.at(i));
    for (qsizetype i = input.live.size() - 1; i >= input.floorCount; --i)
        if (input.within(input.live.at(i).account->started)) out.append(input.live.at(i));
    return out;
}

QHash<qint64, qint64> returnedBySale(const QList<SaleReturn>& returns) {
    QHash<qint64, qint64> out;
    for (const SaleReturn& entry : returns)
        out[entry.sale] = addSaturated(out.value(entry.sale), entry.amount);
    return out;
}

qint64 serviceOf(const RestaurantAccount& account, const QHash<qint64, qint64>& returned) {
    if (!account.sale) return 0;
    return RestaurantReporting::serviceShare(account, returned.value(*account.sale));
}

}  // namespace

// What the panel shows, worked out on a worker.
struct RestaurantReportData {
    QList<std::pair<QString, QString>> floor;  // title, subtitle
    QList<std::pair<QString, QString>> preparation;
    QList<std::pair<QString, qint64>> service;
    QList<std::pair<RestaurantAccountPtr, QString>> visits;  // the first rows, with their subtitles
    qsizetype visitCount = 0;
};

namespace {

using ReportData = RestaurantReportData;

ReportData computeReport(const ReportInput& input, int shownVisits) {
    ReportData data;
    const QList<VisitInput> visits = periodVisits(input);
    data.visitCount = visits.size();

    // Dining room per area.
    QStringList keys;
    QHash<QString, qint64> tables;
    for (const auto& [name, active] : input.areaTables) {
        if (!tables.contains(name)) keys.append(name);
        tables.insert(name, active);
    }
    QHash<QString, qint64> closed;
    for (const VisitInput& visit : visits) {
        const RestaurantAccount& account = *visit.account;
        if (account.origin != SaleMode::table || account.tabNumber || !account.closed ||
            account.areaLabel.isEmpty())
            continue;
        if (!tables.contains(account.areaLabel) && !closed.contains(account.areaLabel))
            keys.append(account.areaLabel);
        ++closed[account.areaLabel];
    }
    for (const QString& key : keys) {
        const qint64 count = tables.value(key, 0);
        const qint64 done = closed.value(key, 0);
        QString subtitle = QStringLiteral("%1 de %2 ocupadas · %3 atendimentos encerrados")
                               .arg(input.occupied.value(key, 0))
                               .arg(count)
                               .arg(done);
        if (count >= 1)
            subtitle += QStringLiteral(" · ") + oneDecimal(done, count) + QStringLiteral(" por mesa");
        data.floor.append({key, subtitle});
    }

    // Preparation rounds and cancellations, over every kitchen order by ticket sequence.
    QList<KitchenOrderPtr> orders;
    for (const VisitInput& visit : input.live) orders.append(visit.orders);
    for (const RestaurantAccountPtr& account : input.closed) orders.append(account->orders);
    std::stable_sort(orders.begin(), orders.end(), [](const KitchenOrderPtr& a, const KitchenOrderPtr& b) {
        return a->sequence < b->sequence;
    });
    OrderedMap<qint64, std::pair<qint64, qint64>> rounds;  // station -> seconds, rounds
    std::set<std::pair<qint64, qint64>> seen;
    OrderedMap<QString, qint64> reasons;
    for (const KitchenOrderPtr& entry : orders) {
        const KitchenOrder& order = *entry;
        if (!input.within(order.at)) continue;
        for (const auto& [station, ready] : order.readyAt) {
            const auto started = order.prepStarted.get(station);
            if (!started || !order.routing.contains(station)) continue;
            // A moved order keeps its times; count the round once, under its source.
            const std::pair key{order.transferredFrom.value_or(order.sequence), station};
            if (!seen.insert(key).second) continue;
            auto& [seconds, count] = rounds[station];
            seconds += started->secsTo(ready);
            ++count;
        }
        for (const TableItemPtr& item : order.items)
            if (item->reason) ++reasons[*item->reason];
    }
    for (const auto& [station, totals] : rounds) {
        const QString name = input.stations.value(station, QStringLiteral("Praça %1").arg(station));
        data.preparation.append(
            {name, oneDecimal(totals.first, totals.second * 60) +
                       QStringLiteral(" min de preparo em média · %1 rodadas").arg(totals.second)});
    }
    for (const auto& [reason, count] : reasons)
        data.preparation.append({reason, QStringLiteral("%1 linhas canceladas").arg(count)});

    // Service fee and tips per responsible.
    const QHash<qint64, qint64> returned = returnedBySale(input.returns);
    OrderedMap<QString, qint64> service;
    for (const VisitInput& visit : visits) {
        if (visit.account->operator_.isEmpty()) continue;
        const qint64 amount = serviceOf(*visit.account, returned);
        if (amount > 0) service[visit.account->operator_] += amount;
    }
    for (const auto& [name, amount] : service) data.service.append({name, amount});

    for (const VisitInput& visit : visits.mid(0, shownVisits)) {
        const RestaurantAccount& account = *visit.account;
        QStringList parts;
        if (!account.areaLabel.isEmpty()) parts.append(account.areaLabel);
        if (account.sale) parts.append(QStringLiteral("Venda ") + orderNumber(*account.sale));
        if (account.started)
            parts.append(account.started->date().toString(QStringLiteral("dd/MM/yyyy")) +
                         QStringLiteral(" · ") + timeLabel(*account.started));
        data.visits.append({visit.engine, parts.join(QStringLiteral(" · "))});
    }
    return data;
}

QString csvOf(const ReportInput& input) {
    const QHash<qint64, qint64> returned = returnedBySale(input.returns);
    QString text = QStringLiteral(
        "Atendimento;Mesa ou pedido;Ambiente;Responsável;Abertura;Encerramento;"
        "Venda;Valor recebido (centavos);Serviço (centavos)");
    for (const VisitInput& visit : periodVisits(input)) {
        const RestaurantAccount& account = *visit.account;
        text +=
            QStringLiteral("\r\n") + QStringList{QString::number(account.visit),
                                                 csvCell(account.label()),
                                                 csvCell(account.areaLabel),
                                                 csvCell(account.operator_),
                                                 momentCell(account.started),
                                                 momentCell(account.closedAt),
                                                 account.sale ? QString::number(*account.sale) : QString(),
                                                 QString::number(account.paidCents()),
                                                 QString::number(serviceOf(account, returned))}
                                         .join(QLatin1Char(';'));
    }
    return text;
}

// Runs work on the pool and answers its result through the future.
template <class T>
QFuture<T> onWorker(std::function<T()> work) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

}  // namespace

QString visitsCsv(RestaurantController& controller, const std::optional<std::pair<QDate, QDate>>& period) {
    return csvOf(captureReport(controller, period));
}

// ---- reports panel ----------------------------------------------------------------------------------

RestaurantReports::RestaurantReports(RestaurantController& controller, SelectAccount select, QWidget* parent)
    : ScreenArea(parent), controller_(controller), select_(std::move(select)) {
    setObjectName(QStringLiteral("restaurant-reports"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 0);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("report-progress"));
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(6);
    progress_->setAccessibleName(QStringLiteral("Calculando relatório"));
    progress_->hide();
    layout->addWidget(progress_);
    listen(controller_);
    // A visit's sale refunded at the counter changes the service by staff.
    listen(controller_.pos(), [this] {
        const PosController& pos = controller_.pos();
        return pos.restoreCount() != posRestoresRead_ || pos.returns().size() != returnsRead_;
    });
    refresh();
}

bool RestaurantReports::within(const std::optional<Moment>& moment) const {
    if (!period_) return true;
    if (!moment) return false;
    const QDate day = moment->date();
    return day >= period_->first && day <= period_->second;
}

void RestaurantReports::working(int delta) {
    jobs_ += delta;
    if (jobs_ == 0) {
        progress_->hide();
        return;
    }
    // Shown only when the work takes long enough to be noticed.
    if (delta > 0)
        QTimer::singleShot(100, this, [this] {
            if (jobs_ > 0) progress_->show();
        });
}

void RestaurantReports::refresh() {
    // One report at a time: notices while it runs ask for one more afterwards.
    if (computing_) {
        again_ = true;
        return;
    }
    computing_ = true;
    working(1);
    posRestoresRead_ = controller_.pos().restoreCount();
    returnsRead_ = controller_.pos().returns().size();
    auto input = std::make_shared<const ReportInput>(captureReport(controller_, period_));
    QPointer<RestaurantReports> self(this);
    onWorker<ReportData>([input] {
        return computeReport(*input, visitRows);
    }).then(this, [this, self](const ReportData& data) {
        if (!self) return;
        computing_ = false;
        working(-1);
        if (again_) {
            again_ = false;
            refresh();
            return;
        }
        showReport(data);
    });
}

void RestaurantReports::showReport(const ReportData& data) {
    retire(body_);
    body_ = new QWidget(this);
    layout()->addWidget(body_);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Toolbar: wraps on narrow windows.
    auto* toolbarHost = new QWidget;
    auto* toolbar = new FlowLayout(nullptr, 8);
    toolbarHost->setLayout(toolbar);
    const QString periodText = period_ ? dateLabel(period_->first.startOfDay()) + QStringLiteral(" a ") +
                                             dateLabel(period_->second.startOfDay())
                                       : QStringLiteral("Filtrar período");
    QPushButton* filter =
        toolbarButton(QStringLiteral("period-filter"), periodText, PosDialog::ActionStyle::outlined);
    connect(filter, &QPushButton::clicked, this, [this] { guarded([this] { choosePeriod(); }); });
    toolbar->addWidget(filter);
    if (period_) {
        QPushButton* clear = toolbarButton(QStringLiteral("period-clear"), QStringLiteral("Limpar filtro"),
                                           PosDialog::ActionStyle::text);
        connect(clear, &QPushButton::clicked, this, [this] {
            period_.reset();
            invalidate();
        });
        toolbar->addWidget(clear);
    }
    QPushButton* inventory =
        toolbarButton(QStringLiteral("inventory-count"), QStringLiteral("Contagem de estoque"),
                      PosDialog::ActionStyle::outlined);
    connect(inventory, &QPushButton::clicked, this, [this] { showInventory(); });
    toolbar->addWidget(inventory);
    if (data.visitCount > 0) {
        QPushButton* exporting =
            toolbarButton(QStringLiteral("export-visits"), QStringLiteral("Exportar atendimentos"),
                          PosDialog::ActionStyle::text);
        connect(exporting, &QPushButton::clicked, this, [this] { exportVisits(); });
        toolbar->addWidget(exporting);
    }
    column->addWidget(toolbarHost);

    QList<QWidget*> areaRows;
    for (const auto& [title, subtitle] : data.floor) areaRows.append(new ReportRow(title, subtitle));
    column->addWidget(section(QStringLiteral("report-floor"), QStringLiteral("Salão"), areaRows));

    QList<QWidget*> prepRows;
    for (const auto& [title, subtitle] : data.preparation) prepRows.append(new ReportRow(title, subtitle));
    if (prepRows.isEmpty())
        prepRows.append(
            new ReportRow(QStringLiteral("Sem preparo concluído ou cancelamentos no período"), {}));
    column->addWidget(
        section(QStringLiteral("report-preparation"), QStringLiteral("Preparo e cancelamentos"), prepRows));

    // Service fee and tips per responsible.
    QList<QWidget*> serviceRows;
    for (const auto& [name, amount] : data.service)
        serviceRows.append(new ReportRow(name, {}, new MoneyText(amount)));
    if (serviceRows.isEmpty())
        serviceRows.append(new ReportRow(QStringLiteral("Sem serviço ou gorjeta registrados"), {}));
    column->addWidget(
        section(QStringLiteral("report-service"), QStringLiteral("Serviço por responsável"), serviceRows));

    // Marketplace settlements.
    QList<QWidget*> settlementRows;
    const bool canReconcile = managing(controller_);
    for (const MarketplaceSettlement& settlement : controller_.reporting().marketplaceSettlements()) {
        if (!within(settlement.account ? settlement.account->started : std::nullopt)) continue;
        const qint64 due = settlement.net - settlement.fee;
        QString state;
        if (!settlement.reconciled)
            state = QStringLiteral("A conciliar");
        else if (*settlement.reconciled == due)
            state = QStringLiteral("Conciliado");
        else
            state = QStringLiteral("Divergência de ") + money(*settlement.reconciled - due);
        std::function<void()> tap;
        if (canReconcile) tap = [this, settlement] { guarded([&] { reconcile(settlement); }); };
        auto* row =
            new ReportRow(settlement.order->provider + QStringLiteral(" · ") + settlement.order->reference,
                          QStringLiteral("Taxa ") + money(settlement.fee) + QStringLiteral(" · ") + state,
                          new MoneyText(due), tap);
        row->setObjectName(QStringLiteral("settlement-") + settlement.order->reference);
        settlementRows.append(row);
    }
    if (!settlementRows.isEmpty())
        column->addWidget(section(QStringLiteral("report-settlements"), QStringLiteral("Repasses de teste"),
                                  settlementRows));

    // Visits of the period.
    QList<QWidget*> visitRowsList;
    for (const auto& visit : data.visits) {
        const RestaurantAccountPtr account = visit.first;
        auto* row = new ReportRow(account->label(), visit.second, chevron(), [this, account] {
            if (select_) select_(account);
        });
        row->setObjectName(QStringLiteral("visit-%1").arg(account->visit));
        visitRowsList.append(row);
    }
    if (visitRowsList.isEmpty())
        visitRowsList.append(new ReportRow(QStringLiteral("Nenhum atendimento no período"), {}));
    column->addWidget(
        section(QStringLiteral("report-visits"), QStringLiteral("Atendimentos do período"), visitRowsList));
    // A layout shows a widget added to a visible parent only on a later pass; show it with this one.
    body_->show();
}

void RestaurantReports::choosePeriod() {
    QPointer<RestaurantReports> self(this);
    const auto chosen = showPeriodPicker(this, period_);
    if (!self || !chosen) return;
    period_ = chosen;
    invalidate();
}

void RestaurantReports::reconcile(const MarketplaceSettlement& settlement) {
    QPointer<RestaurantReports> self(this);
    const qint64 due = settlement.net - settlement.fee;
    const IncomingRestaurantOrderPtr order = settlement.order;
    OperationField field{.label = QStringLiteral("Valor recebido em reais"),
                         .initial = moneyInput(settlement.reconciled.value_or(due)),
                         .required = true,
                         .numeric = true,
                         .validator = [](const QString& text) -> std::optional<QString> {
                             if (parseMoney(text)) return std::nullopt;
                             return QStringLiteral("Informe um valor válido.");
                         }};
    const auto answer = showOperationForm(this, QStringLiteral("Repasse · ") + order->reference, {field},
                                          QStringLiteral("Conferir repasse"));
    if (!self || !answer) return;
    const auto cents = parseMoney(answer->first());
    // The order as it stands now: a change replaces it.
    const IncomingRestaurantOrderPtr current = controller_.reception().incomingOrder(order->key());
    if (!cents || !controller_.reporting().reconcileMarketplace(current, *cents)) return;
    posMessage(this, *cents == due ? QStringLiteral("Repasse conciliado.")
                                   : QStringLiteral("Divergência registrada."));
}

void RestaurantReports::exportVisits() {
    // Every visit of the period goes in the file: made and written on a worker.
    working(1);
    auto input = std::make_shared<const ReportInput>(captureReport(controller_, period_));
    exportOnWorker(
        this, QStringLiteral("atendimentos.csv"), [input] { return csvOf(*input); }, [this] { working(-1); });
}

void RestaurantReports::showInventory() {
    RestaurantInventoryPage::push(this, controller_);
}
