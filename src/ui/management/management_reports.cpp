/*
 * Shows the sales figures, the shift closings and the latest activity for an optional period, and
 * exports the period's sales as CSV. A changed period or a notice from the counter leads to
 * refresh, which fills the two lists at once but sends the figures to a worker thread through
 * computeFigures. The result comes back to the area's own thread, where it is dropped unless it
 * belongs to the newest request. An export waits for a pending calculation, then writes the same
 * sales that the figures were made from.
 */
#include "common/text_limits.h"
#include "pos/controller.h"
#include "pos/management.h"
#include "ui/common/calendar_popup.h"
#include "ui/common/pos_field.h"
#include "ui/common/summary_row.h"
#include "ui/common/documents.h"
#include "ui/common/format.h"
#include "ui/common/sale_labels.h"
#include "ui/common/management_area_kit.h"
#include "ui/management/management_areas.h"
#include "ui/common/row_list.h"
#include "ui/common/management_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QProgressBar>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The date a stored time begins with (yyyy-MM-dd), or an invalid date.
QDate writtenDate(const QString& at) {
    // The length is checked first because the indexing needs it. Nothing after the tenth character
    // is looked at, so 2025-03-09T23:10 and 2025-03-09 both give 9 March.
    if (at.size() < 10 || at[4] != QLatin1Char('-') || at[7] != QLatin1Char('-')) return {};
    // Reads ASCII digits only: "09" becomes 0, then 0 * 10 + 9 = 9. Any other character answers
    // -1, which no run of digits can produce.
    const auto number = [&](qsizetype from, qsizetype length) {
        int value = 0;
        for (qsizetype i = from; i < from + length; ++i) {
            const char16_t c = at[i].unicode();
            if (c < u'0' || c > u'9') return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (year < 0 || month < 0 || day < 0) return {};
    return QDate(year, month, day);
}

QString periodLabel(const ReportPeriod& period) {
    return dateLabel(Moment(period.first, QTime(0, 0))) + QStringLiteral(" a ") +
           dateLabel(Moment(period.last, QTime(0, 0)));
}

// dd/MM/yyyy (one-digit day and month taken too); impossible dates answer nothing.
std::optional<QDate> parsePeriodDate(const QString& text) {
    static const QRegularExpression shape(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})")));
    const QRegularExpressionMatch match = shape.match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    // The text has the day first and QDate takes the year first, so the captures are passed in
    // reverse: 5/3/2025 becomes QDate(2025, 3, 5).
    const QDate date(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    if (!date.isValid()) return std::nullopt;
    return date;
}

// Asks for the two ends of a period and accepts only when both are readable, within the limits and
// in order. period() therefore has a meaning only after exec() answers Accepted.
class PeriodDialog : public PosDialog {
  public:
    PeriodDialog(QWidget* context, const std::optional<ReportPeriod>& current)
        : PosDialog(context, QStringLiteral("Filtrar período")) {
        setObjectName(QStringLiteral("report-period"));
        const int year = QDate::currentDate().year();
        // The limits must be set before the fields are made, since field() passes them to the
        // calendar popup. In 2025 they run from 1 January 2015 to 1 January 2026, both included.
        earliest_ = QDate(year - 10, 1, 1);
        latest_ = QDate(year + 1, 1, 1);
        const QDate today = qBound(earliest_, QDate::currentDate(), latest_);
        first_ = field(QStringLiteral("Início (DD/MM/AAAA)"), QStringLiteral("period-first"),
                       current ? current->first : today);
        last_ = field(QStringLiteral("Fim (DD/MM/AAAA)"), QStringLiteral("period-last"),
                      current ? current->last : today);
        connect(addAction(QStringLiteral("Voltar"), ActionStyle::text), &QPushButton::clicked, this,
                &QDialog::reject);
        connect(addAction(QStringLiteral("Aplicar"), ActionStyle::filled), &QPushButton::clicked, this,
                [this] { apply(); });
    }

    ReportPeriod period() const { return period_; }

  private:
    PosField* field(const QString& label, const QString& key, QDate initial) {
        auto* edit = new QLineEdit(dateLabel(Moment(initial, QTime(0, 0))));
        edit->setMaxLength(int(TextLimit::shortText));
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        auto* result = new PosField(label, edit, content());
        result->setObjectName(key);
        addCalendarPopup(result, earliest_, latest_);
        contentLayout()->addWidget(result);
        // textEdited fires for the user's typing and not for setText, so the old error goes away
        // as soon as the user starts to correct the date.
        connect(edit, &QLineEdit::textEdited, result, [result] { result->setErrorText({}); });
        return result;
    }

    // The date of a field, or its error shown under it.
    std::optional<QDate> read(PosField* field) {
        // An unreadable date is already empty and falls through to the last return. One outside
        // the limits was read successfully, so that branch has to answer nothing itself.
        const std::optional<QDate> date = parsePeriodDate(field->lineEdit()->text());
        if (!date) {
            field->setErrorText(QStringLiteral("Informe uma data válida."));
        } else if (*date < earliest_ || *date > latest_) {
            field->setErrorText(QStringLiteral("Informe uma data entre ") + dateLabel(Moment(earliest_, {})) +
                                QStringLiteral(" e ") + dateLabel(Moment(latest_, {})) + QLatin1Char('.'));
            return std::nullopt;
        } else {
            field->setErrorText({});
        }
        return date;
    }

    void apply() {
        // Both fields are read before anything is decided, so two wrong dates show their errors
        // together.
        const std::optional<QDate> first = read(first_);
        const std::optional<QDate> last = read(last_);
        // Equal dates pass: a period may be a single day.
        if (first && last && *last < *first)
            last_->setErrorText(QStringLiteral("Informe um fim igual ou posterior ao início."));
        else if (first && last) {
            period_ = {*first, *last};
            accept();
            return;
        }
        // Reached only when the dialog stays open; error texts may have appeared or gone, which
        // changes the height the content needs.
        fitContent();
    }

    QDate earliest_;
    QDate latest_;
    PosField* first_;
    PosField* last_;
    ReportPeriod period_;
};

}  // namespace

QString salesCsv(const QList<SaleRecordPtr>& sales) {
    // One text grown in place: a list of 100 000 lines joined at the end copies everything twice.
    QString out = QStringLiteral("Venda;Data;Canal;Total (centavos);Operador");
    // Sets aside 72 characters per sale, so 1 000 sales reserve 72 000 beyond the header. This is
    // an estimate and not a limit: longer lines only make the text grow again.
    out.reserve(out.size() + sales.size() * 72);
    for (const SaleRecordPtr& record : sales) {
        const Sale& sale = record->sale;
        // The break goes before each line, so the text ends without one and an empty list gives
        // the header alone.
        out += QStringLiteral("\r\n");
        out += QString::number(sale.number);
        out += QLatin1Char(';');
        out += record->at.toText();
        out += QLatin1Char(';');
        out += saleChannelLabel(sale.origin);
        out += QLatin1Char(';');
        // Whole cents, as the header says: a total of 12,50 is written as 1250, which avoids any
        // decimal separator.
        out += QString::number(sale.totalCents());
        out += QLatin1Char(';');
        out += csvCell(record->operator_);
    }
    return out;
}

std::optional<ReportPeriod> pickReportPeriod(QWidget* context, const std::optional<ReportPeriod>& current) {
    PeriodDialog dialog(context, current);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.period();
}

namespace {

// Runs work on the shared pool; the future answers its result, or is cancelled when it answers none.
template <typename T>
QFuture<T> onWorker(std::function<std::optional<T>()> work) {
    // QPromise can only be moved, while the pool's task is stored in a std::function, which must
    // be copyable; sharing the promise makes the lambda so.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        try {
            // An empty result cancels the future, so a continuation attached with then() is
            // skipped instead of receiving a made-up value.
            if (std::optional<T> result = work())
                promise->addResult(std::move(*result));
            else
                promise->future().cancel();
        } catch (...) {
            // An exception must not leave a pool thread, so it is stored in the future instead.
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// A busy bar appears only when the work takes longer than this.
constexpr int progressDelayMs = 100;

}  // namespace

// ---- ReportsArea --------------------------------------------------------------------------------

bool ReportsArea::Source::operator==(const Source& other) const {
    // Equal sources mean the figures would come out the same. The restore count is compared as
    // well because a restore could bring other records in lists of the same length.
    return restores == other.restores && sales == other.sales && returns == other.returns &&
           period == other.period;
}

ReportsArea::ReportsArea(ManagementController& management, QWidget* parent)
    : ManagementArea(management, parent) {
    setObjectName(QStringLiteral("reports-area"));
    // The figures read the counter's sales and returns, the closings panel its closings.
    listen(management_.pos(), [this] {
        // Compares the engine's present state with what the latest refresh stored, so it answers
        // true only when one of the panels is out of date.
        const PosController& pos = management_.pos();
        return pos.closings().size() != closingsShown_ || pos.restoreCount() != source_.restores ||
               pos.recordedSales().size() != source_.sales || pos.returns().size() != source_.returns;
    });

    using Style = PosDialog::ActionStyle;
    QVBoxLayout* column = freshColumn();
    QVBoxLayout* sales = office::addSection(column, content(), QStringLiteral("Vendas e margem"),
                                            QStringLiteral("report-sales"));
    QWidget* panel = sales->parentWidget();
    auto* actions = new FlowLayout;
    pick_ =
        office::button(QStringLiteral("Filtrar período"), Style::outlined, panel, [this] { choosePeriod(); });
    pick_->setObjectName(QStringLiteral("report-period-button"));
    actions->addWidget(pick_);
    clear_ =
        office::button(QStringLiteral("Limpar"), Style::text, panel, [this] { setPeriod(std::nullopt); });
    actions->addWidget(clear_);
    actions->addWidget(
        office::button(QStringLiteral("Exportar CSV"), Style::text, panel, [this] { exportCsv(); }));
    sales->addLayout(actions);
    auto* progress = new BusyBar(panel);
    progress_ = progress;
    progress_->setObjectName(QStringLiteral("report-progress"));
    progress_->setAccessibleName(QStringLiteral("Calculando"));
    progress_->hide();
    auto* holder = new QWidget(panel);
    figuresLayout_ = new QVBoxLayout(holder);
    figuresLayout_->setContentsMargins(0, 0, 0, 0);
    sales->addWidget(holder);
    progress->placeAbove(holder);
    // Fills the panel with default figures, so the rows are in place before the first calculation
    // ends.
    showFigures({});
    progressDelay_ = new QTimer(this);
    progressDelay_->setSingleShot(true);
    progressDelay_->setInterval(progressDelayMs);
    connect(progressDelay_, &QTimer::timeout, this, &ReportsArea::updateProgress);

    QVBoxLayout* closings = office::addSection(column, content(), QStringLiteral("Fechamentos"),
                                               QStringLiteral("report-closings"));
    closingsModel_ = new RowListModel(
        [this](int row) -> ListRow {
            // The view may ask for a row that a shorter list no longer has; such a row comes out
            // empty.
            if (row >= closings_.size()) return {};
            const CashClosing& closing = closings_[row];
            return {.key = QStringLiteral("report-closing"),
                    .first = QStringLiteral("Turno ") + orderNumber(closing.session.number),
                    .second = timeLabel(closing.at) + QStringLiteral(" · ") +
                              cashDifference(closing.counted - closing.totals.expectedCashCents())};
        },
        this);
    closingsList_ = new RowListView(closingsModel_, true, closings->parentWidget());
    closingsList_->setObjectName(QStringLiteral("report-closing-list"));
    closings->addWidget(closingsList_);

    QVBoxLayout* activity =
        office::addSection(column, content(), QStringLiteral("Atividade"), QStringLiteral("report-activity"));
    activityModel_ = new RowListModel(
        [this](int row) -> ListRow {
            const QList<json::object>& audit = management_.auditView().oldestFirst();
            // activity_ holds positions in the oldest-first list. Both the row and the position it
            // leads to are checked, since the audit list is read afresh here and may differ from
            // the one refresh saw.
            if (row >= qsizetype(activity_.size()) || activity_[row] >= audit.size()) return {};
            const json::object& entry = audit[activity_[row]];
            const QString at = looseString(entry, "at");
            // A time that cannot be parsed is shown as it was stored, so the entry still appears
            // when no period is set.
            const std::optional<Moment> moment = Moment::parse(at);
            return {
                .key = QStringLiteral("report-activity-entry"),
                .first = looseString(entry, "action") + QStringLiteral(" · ") + looseString(entry, "detail"),
                .second = looseString(entry, "operator") + QStringLiteral(" · ") +
                          (moment ? timeLabel(*moment) : at)};
        },
        this);
    activityList_ = new RowListView(activityModel_, true, activity->parentWidget());
    activityList_->setObjectName(QStringLiteral("report-activity-list"));
    activity->addWidget(activityList_);
    column->addStretch(1);
    // Comes last because refresh uses the buttons, models, lists and timer created above.
    refreshNow();
}

ReportsArea::~ReportsArea() {
    // Tells a running calculation that its result is no longer wanted. The worker holds its own
    // share of the flag, so it can still read it after the area is gone.
    if (cancel_) *cancel_ = true;
}

void ReportsArea::refresh() {
    pick_->setText(period_ ? periodLabel(*period_) : QStringLiteral("Filtrar período"));
    clear_->setVisible(period_.has_value());

    const PosController& pos = management_.pos();
    const Source source{.restores = pos.restoreCount(),
                        .sales = pos.recordedSales().size(),
                        .returns = pos.returns().size(),
                        .period = period_};
    // Notices that leave sales, returns, restores and period as they were, such as a new closing,
    // update the lists below without calculating the figures again.
    if (!(source == source_)) {
        source_ = source;
        computeFigures();
    }

    const QList<CashClosing> allClosings = pos.closings();
    // The count before filtering is kept, because the listener compares it with the engine's whole
    // list. With 8 closings and 3 in the period it must be 8, or every notice would look like a
    // change.
    closingsShown_ = allClosings.size();
    closings_.clear();
    for (const CashClosing& closing : allClosings)
        if (matchesPeriod(period_, closing.at)) closings_.append(closing);
    closingsModel_->reload(int(closings_.size()));
    closingsList_->setVisible(!closings_.isEmpty());

    activity_.clear();
    const NewestFirst<json::object> audit = management_.auditView();
    const qsizetype total = audit.size();
    // The limit of 100 counts entries kept, not entries looked at, so with a period set the search
    // can go far back to find them.
    for (qsizetype i = 0; i < total && activity_.size() < 100; ++i) {
        if (period_) {
            const QString at = looseString(audit[i], "at");
            // A period far from the entries would parse every entry of the year: a stored time
            // begins with its date, and a zone moves it by less than a day.
            const QDate written = writtenDate(at);
            // For a period of 10 to 12 March, written dates from 9 to 13 March go on to the exact
            // check and the others are skipped. A text without a readable date at its start is not
            // skipped here but left to Moment::parse.
            if (written.isValid() &&
                (written < period_->first.addDays(-1) || written > period_->last.addDays(1)))
                continue;
            // An entry whose time cannot be read belongs to no period.
            const std::optional<Moment> moment = Moment::parse(at);
            if (!moment || !matchesPeriod(period_, *moment)) continue;
        }
        // Turns the newest-first index into an oldest-first one: with 250 entries, i = 0 gives
        // 249. Counted from that end, a position keeps naming the same entry when new ones are
        // appended.
        activity_.push_back(total - 1 - i);
    }
    activityModel_->reload(int(activity_.size()));
    activityList_->setMaxVisibleRows(int(activity_.size()));
    activityList_->setVisible(!activity_.empty());
}

void ReportsArea::computeFigures() {
    // The previous calculation is told to stop, and the new one gets a flag of its own; resetting
    // the old flag could let the earlier worker carry on.
    if (cancel_) *cancel_ = true;
    cancel_ = std::make_shared<std::atomic_bool>(false);
    const quint64 generation = ++generation_;
    computing_ = true;
    progressDelay_->start();
    // Implicitly shared lists of immutable records: the worker reads them while the engine goes on.
    const PosController& pos = management_.pos();
    QList<SaleRecordPtr> sales = pos.recordedSales();
    QList<SaleReturn> returns = pos.returns();
    // The worker gets copies and its own share of the flag, never the area itself, so it touches
    // no member from another thread. Passing this to then() brings the result back to the area's
    // thread.
    onWorker<SalesReport>([sales = std::move(sales), returns = std::move(returns), period = period_,
                           cancel = cancel_]() {
        return salesReport(sales, returns, period, *cancel);
    }).then(this, [this, generation](SalesReport report) {
        // A calculation may finish just before its flag is set. If number 4 arrives when
        // generation_ is already 5, it is dropped, and computing_ stays true until number 5
        // reports.
        if (generation != generation_) return;
        computing_ = false;
        periodSales_ = std::move(report.sales);
        showFigures(report.figures);
        updateProgress();
        // An export asked for during the calculation starts now that periodSales_ is current. The
        // exchange clears the wish first, so it is served once.
        if (std::exchange(exportWanted_, false)) startExport();
    });
}

void ReportsArea::showFigures(const ReportFigures& figures) {
    // The rows are rebuilt for each result, so the former set is retired before the new one takes
    // its place in the layout.
    retire(figures_);
    auto* rows = new QWidget;
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SummaryRow(QStringLiteral("Vendas concluídas"), figures.sales, false, rows));
    layout->addWidget(new SummaryRow(QStringLiteral("Descontos"), figures.discounts, false, rows));
    layout->addWidget(new SummaryRow(QStringLiteral("Devoluções"), figures.returns, false, rows));
    layout->addWidget(new SummaryRow(QStringLiteral("Margem estimada"), figures.margin, true, rows));
    figuresLayout_->addWidget(rows);
    rows->show();
    figures_ = rows;
}

void ReportsArea::updateProgress() {
    // The bar needs both unfinished work and an expired delay. Work done in 40 ms never shows it:
    // when the timer fires at 100 ms, computing() is already false. A single-shot timer is
    // inactive by the time its timeout is delivered.
    progress_->setVisible(computing() && !progressDelay_->isActive());
}

void ReportsArea::setPeriod(std::optional<ReportPeriod> period) {
    period_ = period;
    // Setting the period already in force refreshes the lists but starts no new calculation, as
    // the source compares equal.
    refreshNow();
}

void ReportsArea::choosePeriod() {
    guarded([this] {
        // The dialog runs its own event loop, during which this area can be destroyed. The guard
        // is therefore tested before any member is used.
        QPointer<ReportsArea> guard(this);
        const std::optional<ReportPeriod> chosen = pickReportPeriod(this, period_);
        // Closing the dialog without applying keeps the present period; removing it is left to the
        // "Limpar" button.
        if (!guard || !chosen) return;
        setPeriod(chosen);
    });
}

void ReportsArea::exportCsv() {
    // The export writes the sales of the figures shown, or of those about to be.
    if (computing_)
        exportWanted_ = true;
    else
        startExport();
}

void ReportsArea::startExport() {
    // One export at a time: a request made while another is running is ignored, not queued.
    if (exporting_) return;
    exporting_ = true;
    progressDelay_->start();
    // The sales are captured by value, so a calculation that replaces periodSales_ in the meantime
    // does not change what this export writes.
    exportOnWorker(
        this, QStringLiteral("vendas.csv"), [sales = periodSales_] { return salesCsv(sales); },
        [this] {
            // Clears the flag that blocks further exports, then updates the bar, which stays
            // visible if a calculation is still running past its delay.
            exporting_ = false;
            updateProgress();
        });
}
