/*
 * Shows the restaurant's reports for an optional period and exports its visits as CSV. Data is
 * captured from the controller on the interface's thread, turned into ready texts on a pool
 * thread, and brought back to rebuild the panel's widgets. Marketplace settlements are the
 * exception: they are read from the controller while the panel is built. The chosen period steers
 * the report, the settlements and the export alike, and changing it has to be followed by
 * invalidate(). At most one report is computed at a time, and a counter of running jobs drives the
 * progress bar shared with the export.
 */
#include "ui/common/empty_state.h"
#include "ui/common/material_icons.h"
#include "ui/common/money_text.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/surface_panel.h"
#include "ui/restaurant/settings/restaurant_inventory_page.h"
#include "ui/restaurant/settings/report_kit.h"
#include "ui/restaurant/settings/restaurant_reports.h"

#include "pos/restaurant/restaurant_visit_report.h"

#include "pos/management.h"
#include "ui/common/csv.h"
#include "pos/controller.h"
#include "ui/common/documents.h"
#include "ui/common/format.h"
#include "ui/common/management_area_kit.h"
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

using namespace report_kit;

namespace {

// Limits the visits listed in the panel, not the report: the total is kept apart in visitCount,
// and the CSV export is not cut.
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

// The arrow is a character of the icon font, so the label needs that font family; with the normal
// text font it would not show as an arrow.
QLabel* chevron() {
    auto* label = new QLabel(materialIcon(u"chevron_right"));
    QFont font(materialIconFamily());
    font.setPixelSize(22);
    label->setFont(font);
    return label;
}

// An absent moment, such as the closing time of an open visit, gives an empty cell, so the later
// columns of the CSV stay in place.
QString momentCell(const std::optional<Moment>& moment) {
    return moment ? moment->toText() : QString();
}

}  // namespace

// Divides and rounds to one decimal, halves away from zero, without floating point. For 7 / 4 the
// tenths are (20 * 7 + 4) / (2 * 4) = 144 / 8 = 18, giving "1.8"; -7 / 4 gives "-1.8". The
// denominator must be positive, as zero would be a division by zero. The separator is a point
// whatever the locale.
QString oneDecimal(qint64 numerator, qint64 denominator) {
    // Integer arithmetic keeps exact halves exact.
    const bool negative = numerator < 0;
    const qint64 magnitude = negative ? -numerator : numerator;
    // Adding the denominator before dividing by twice its value is what adds half a tenth; plain
    // division would cut 1.75 down to 1.7.
    const qint64 tenths = (20 * magnitude + denominator) / (2 * denominator);
    QString text = QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10);
    // The sign is put back only if something is left after rounding, so -1 / 100 reads "0.0" and
    // not "-0.0".
    return negative && tenths != 0 ? QLatin1Char('-') + text : text;
}

// Asks for a first and a last day in a modal dialog. Cancelling or closing it gives nullopt, which
// callers must tell apart from a chosen period. With no current period both fields start at today.
std::optional<ReportPeriod> showPeriodPicker(QWidget* context, const std::optional<ReportPeriod>& current) {
    const QDate today = QDate::currentDate();
    // The range runs from 1 January ten years back to 31 December of next year. Opened in 2025, it
    // would allow 01/01/2015 to 31/12/2026.
    const QDate earliest(today.year() - 10, 1, 1);
    const QDate latest(today.year() + 1, 12, 31);
    PosDialog dialog(context, QStringLiteral("Filtrar período"), 360);
    dialog.setObjectName(QStringLiteral("period-picker"));
    // Adds a caption and its field to the end of the dialog, so the order of the calls is the
    // order on screen.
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
    const QDate end = current ? current->last : start;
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
    // Capturing the locals by reference works because exec() below does not return before the
    // dialog is finished. Equal dates pass, which makes a period of a single day.
    QObject::connect(apply, &QPushButton::clicked, &dialog, [&] {
        if (last->date() < first->date()) {
            error->setText(QStringLiteral("O último dia não pode ser antes do primeiro."));
            error->show();
            // The error label was hidden until now, so the dialog has to be fitted again to make
            // room for it.
            dialog.fitContent();
            return;
        }
        dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return ReportPeriod{first->date(), last->date()};
}

// What the panel shows, worked out on a worker.
struct RestaurantReportData {
    QList<std::pair<QString, QString>> floor;  // title, subtitle
    // Stations with their average time come first, followed by one row for each cancellation
    // reason.
    QList<std::pair<QString, QString>> preparation;
    QList<std::pair<QString, qint64>> service;
    QList<std::pair<RestaurantAccountPtr, QString>> visits;  // the first rows, with their subtitles
    // Counts the visits of the whole period and can exceed the length of visits; it decides
    // whether the export is offered.
    qsizetype visitCount = 0;
};

namespace {

using ReportData = RestaurantReportData;

// Runs on a pool thread, so it reads the captured input alone and touches neither controller nor
// widgets. It returns finished texts, leaving the interface's thread with nothing but building
// rows.
ReportData computeReport(const VisitReportInput& input, int shownVisits) {
    const VisitReport report = visitReport(input, shownVisits);
    ReportData data;
    data.visitCount = report.visitCount;
    for (const VisitReport::Area& area : report.floor) {
        QString subtitle = QStringLiteral("%1 de %2 ocupadas · %3 atendimentos encerrados")
                               .arg(area.occupied)
                               .arg(area.tables)
                               .arg(area.closed);
        // An area without tables gets no average, which would divide by zero. With 8 tables and 12
        // closed visits the text ends in "1.5 por mesa".
        if (area.tables >= 1)
            subtitle +=
                QStringLiteral(" · ") + oneDecimal(area.closed, area.tables) + QStringLiteral(" por mesa");
        data.floor.append({area.name, subtitle});
    }
    for (const VisitReport::Station& station : report.preparation) {
        // Seconds over rounds times 60 gives minutes per round in a single division, so rounding
        // happens once. 1000 seconds over 3 rounds is 1000 / 180, shown as 5.6.
        const QString minutes = oneDecimal(station.seconds, station.rounds * 60);
        data.preparation.append({station.name, minutes + QStringLiteral(" min de preparo em média · %1 rodadas")
                                                             .arg(station.rounds)});
    }
    for (const auto& [reason, count] : report.cancellations)
        data.preparation.append({reason, QStringLiteral("%1 linhas canceladas").arg(count)});
    data.service = report.service;
    for (const VisitReportInput::Visit& visit : report.visits) {
        const RestaurantAccount& account = *visit.account;
        QStringList parts;
        if (!account.areaLabel.isEmpty()) parts.append(account.areaLabel);
        if (account.sale) parts.append(QStringLiteral("Venda ") + orderNumber(*account.sale));
        if (account.started)
            parts.append(account.started->date().toString(QStringLiteral("dd/MM/yyyy")) +
                         QStringLiteral(" · ") + timeLabel(*account.started));
        // The texts are read from visit.account, while the row carries visit.engine, the pointer
        // later handed to the selection callback. Here it is only passed on, not read.
        data.visits.append({visit.engine, parts.join(QStringLiteral(" · "))});
    }
    return data;
}

// Writes the header and then one line per visit. Each visit puts its line break in front, so the
// text does not end in one, and a period without visits gives the header alone. The nine cells
// must keep the order of the header's titles.
QString csvOf(const VisitReportInput& input) {
    // Built once from the returns and then asked for each account, so the service amounts take
    // refunds into account.
    const VisitService service(input.returns);
    QString text = QStringLiteral(
        "Atendimento;Mesa ou pedido;Ambiente;Responsável;Abertura;Encerramento;"
        "Venda;Valor recebido (centavos);Serviço (centavos)");
    for (const VisitReportInput::Visit& visit : input.visits()) {
        const RestaurantAccount& account = *visit.account;
        // The free texts go through csvCell(), as a name could contain the semicolon that
        // separates cells. Amounts are written as whole cents, which avoids a decimal separator
        // that spreadsheets read differently by locale.
        text +=
            QStringLiteral("\r\n") + QStringList{QString::number(account.visit),
                                                 csvCell(account.label()),
                                                 csvCell(account.areaLabel),
                                                 csvCell(account.operator_),
                                                 momentCell(account.started),
                                                 momentCell(account.closedAt),
                                                 account.sale ? QString::number(*account.sale) : QString(),
                                                 QString::number(account.paidCents()),
                                                 QString::number(service.of(account))}
                                         .join(QLatin1Char(';'));
    }
    return text;
}

// Runs work on the pool and answers its result through the future.
template <class T>
QFuture<T> onWorker(std::function<T()> work) {
    // A QPromise can be moved but not copied, whereas a task kept in a std::function must be
    // copyable. The shared pointer bridges this and keeps the promise alive until the task has
    // finished.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        // The result has to be added before finish(): finishing is what releases continuations,
        // and results added later are ignored.
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

}  // namespace

// Does the whole job on the calling thread and returns when the text is complete, unlike the
// panel's own export.
QString visitsCsv(RestaurantController& controller, const std::optional<ReportPeriod>& period) {
    return csvOf(VisitReportInput::capture(controller, period));
}

// ---- reports panel ----------------------------------------------------------------------------------

RestaurantReports::RestaurantReports(RestaurantController& controller, SelectAccount select, QWidget* parent)
    : ScreenArea(parent), controller_(controller), select_(std::move(select)) {
    setObjectName(QStringLiteral("restaurant-reports"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 0);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("report-progress"));
    // A range from 0 to 0 makes Qt show a busy indicator, since the share of work done is not
    // known.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(6);
    progress_->setAccessibleName(QStringLiteral("Calculando relatório"));
    progress_->hide();
    layout->addWidget(progress_);
    listen(controller_);
    // A visit's sale refunded at the counter changes the service by staff.
    listen(controller_.pos(), [this] {
        // Compares the counter's state with what refresh() noted at its last capture, so other
        // notices from the counter do not trigger a new report. The restore count is needed
        // besides the number of returns, because a restore could bring different data with the
        // same number.
        const PosController& pos = controller_.pos();
        return pos.restoreCount() != posRestoresRead_ || pos.returns().size() != returnsRead_;
    });
    refresh();
}

// Keeps count of running jobs, as a report and an export can overlap and share one bar. Every
// working(1) needs its working(-1), or the bar would stay; it is hidden when the last job ends,
// not the first.
void RestaurantReports::working(int delta) {
    jobs_ += delta;
    if (jobs_ == 0) {
        progress_->hide();
        return;
    }
    // Shown only when the work takes long enough to be noticed.
    if (delta > 0)
        QTimer::singleShot(100, this, [this] {
            // The count is read again when the timer fires: a job done within 100 ms has already
            // brought it back to 0, and the bar never flashes. Passing this as the timer's context
            // drops the call if the panel is destroyed.
            if (jobs_ > 0) progress_->show();
        });
}

// Starts a computation and returns at once; the old content stays until showReport() replaces it.
// Five notices during one run set again_ five times but cause a single further run.
void RestaurantReports::refresh() {
    // One report at a time: notices while it runs ask for one more afterwards.
    if (computing_) {
        again_ = true;
        return;
    }
    computing_ = true;
    working(1);
    // Noted along with the capture, so the listener later compares against the state this report
    // was made from.
    posRestoresRead_ = controller_.pos().restoreCount();
    returnsRead_ = controller_.pos().returns().size();
    // The capture reads the controller and so takes place here, before the worker starts. From
    // then on the worker shares a constant snapshot, and changes in the controller do not reach
    // it.
    auto input = std::make_shared<const VisitReportInput>(VisitReportInput::capture(controller_, period_));
    QPointer<RestaurantReports> self(this);
    // Passing this to then() runs the continuation on the panel's own thread, so computing_,
    // again_ and the widgets are never touched from the worker.
    onWorker<ReportData>([input] {
        return computeReport(*input, visitRows);
    }).then(this, [this, self](const ReportData& data) {
        if (!self) return;
        // Has to be cleared before the refresh() below, which would otherwise take the early exit,
        // set again_ and start nothing.
        computing_ = false;
        working(-1);
        // A notice came in during the run, so this result is already outdated. It is dropped
        // without being shown, and a new capture is made instead.
        if (again_) {
            again_ = false;
            refresh();
            return;
        }
        showReport(data);
    });
}

// Replaces the whole body with widgets made from data and the current period_. The progress bar
// lies outside body_ and so survives the swap.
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
                                             dateLabel(period_->last.startOfDay())
                                       : QStringLiteral("Filtrar período");
    QPushButton* filter =
        toolbarButton(QStringLiteral("period-filter"), periodText, PosDialog::ActionStyle::outlined);
    connect(filter, &QPushButton::clicked, this, [this] { guarded([this] { choosePeriod(); }); });
    toolbar->addWidget(filter);
    if (period_) {
        QPushButton* clear = toolbarButton(QStringLiteral("period-clear"), QStringLiteral("Limpar filtro"),
                                           PosDialog::ActionStyle::text);
        // The period must be cleared before invalidate(), because the next capture reads period_.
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
    // Without visits the file would hold only its header, so no export is offered.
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
    // Asked once for the whole list. Without this right the settlements are still shown, but their
    // rows get an empty tap function.
    const bool canReconcile = managing(controller_);
    for (const MarketplaceSettlement& settlement : controller_.reporting().marketplaceSettlements()) {
        // Settlements are not part of the worker's data, so the period is applied here, by the
        // start of the account. A settlement without an account is passed with no start time.
        if (!matchesPeriod(period_, settlement.account ? settlement.account->started : std::nullopt))
            continue;
        const qint64 due = settlement.net - settlement.fee;
        QString state;
        // Three cases, with net 10000 and fee 1200 in cents, so 8800 due: nothing recorded yet is
        // pending, 8800 recorded is reconciled, and 8500 shows a divergence of -300. A recorded
        // zero counts as recorded, since the test asks whether a value exists.
        if (!settlement.reconciled)
            state = QStringLiteral("A conciliar");
        else if (*settlement.reconciled == due)
            state = QStringLiteral("Conciliado");
        else
            state = QStringLiteral("Divergência de ") + money(*settlement.reconciled - due);
        std::function<void()> tap;
        // The settlement is copied into the handler, as the loop's reference is gone by the time
        // of the tap.
        if (canReconcile) tap = [this, settlement] { guarded([&] { reconcile(settlement); }); };
        auto* row =
            new ReportRow(settlement.order->provider + QStringLiteral(" · ") + settlement.order->reference,
                          QStringLiteral("Taxa ") + money(settlement.fee) + QStringLiteral(" · ") + state,
                          new MoneyText(due), tap);
        row->setObjectName(QStringLiteral("settlement-") + settlement.order->reference);
        settlementRows.append(row);
    }
    // Unlike the other sections, this one disappears altogether when it has no rows.
    if (!settlementRows.isEmpty())
        column->addWidget(section(QStringLiteral("report-settlements"), QStringLiteral("Repasses de teste"),
                                  settlementRows));

    // Visits of the period.
    QList<QWidget*> visitRowsList;
    for (const auto& visit : data.visits) {
        // Copied out of data, which belongs to the finished computation, so that the click handler
        // can keep it.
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

// The dialog may outlive the panel, hence the check of self before any member is used. Cancelling
// keeps the current period and starts no new report.
void RestaurantReports::choosePeriod() {
    QPointer<RestaurantReports> self(this);
    const auto chosen = showPeriodPicker(this, period_);
    if (!self || !chosen) return;
    period_ = chosen;
    invalidate();
}

// Asks for the amount received and records it against the order. The order is looked up by its key
// both when the form is submitted and when the amount is recorded, so an order that changed or
// vanished in between is refused rather than overwritten.
void RestaurantReports::reconcile(const MarketplaceSettlement& settlement) {
    QPointer<RestaurantReports> self(this);
    const qint64 due = settlement.net - settlement.fee;
    const IncomingRestaurantOrderPtr order = settlement.order;
    // The field starts with the amount already recorded, or with the amount due if there is none,
    // so the usual case needs no typing.
    OperationField field{.label = QStringLiteral("Valor recebido em reais"),
                         .initial = moneyInput(settlement.reconciled.value_or(due)),
                         .required = true,
                         .numeric = true,
                         .validator = [](const QString& text) -> std::optional<QString> {
                             if (parseMoney(text)) return std::nullopt;
                             return QStringLiteral("Informe um valor válido.");
                         }};
    const RestaurantController& controller = controller_;
    // The order as it stands when the form is answered: a change replaces it.
    const auto current = [&controller, key = order->key()] { return controller.reception().incomingOrder(key); };
    const QString refused = QStringLiteral("Repasse não conferido: o valor já está registrado ou o pedido mudou.");
    const auto answer = showOperationForm(
        this, QStringLiteral("Repasse · ") + order->reference, {field}, QStringLiteral("Conferir repasse"),
        [&](const QStringList& answers) -> std::optional<FormRefusal> {
            // This check belongs to the form: a refusal is tied to field 0, the amount, and no
            // answer is accepted with it.
            const auto cents = parseMoney(answers.first());
            if (cents && controller.reporting().canReconcileMarketplace(current(), *cents)) return std::nullopt;
            return FormRefusal{.message = refused, .field = 0};
        });
    if (!self || !answer) return;
    const auto cents = parseMoney(answer->first());
    // Passing the form's check is not enough, as the controller decides again when recording; its
    // refusal gets the same message.
    if (!cents || !controller_.reporting().reconcileMarketplace(current(), *cents)) {
        posMessage(this, refused);
        return;
    }
    posMessage(this, *cents == due ? QStringLiteral("Repasse conciliado.")
                                   : QStringLiteral("Divergência registrada."));
}

void RestaurantReports::exportVisits() {
    // Every visit of the period goes in the file: made and written on a worker.
    working(1);
    // Captured afresh with the current period, so the file reflects the controller's present state
    // even if the rows on screen are older.
    auto input = std::make_shared<const VisitReportInput>(VisitReportInput::capture(controller_, period_));
    // The last function given is the counterpart of working(1) above; without it the progress bar
    // would never be hidden again.
    exportOnWorker(
        this, QStringLiteral("atendimentos.csv"), [input] { return csvOf(*input); }, [this] { working(-1); });
}

void RestaurantReports::showInventory() {
    RestaurantInventoryPage::push(this, controller_);
}
