#include "pos/controller.h"
#include "pos/management.h"
#include "ui/common/design.h"
#include "ui/register/documents.h"
#include "ui/common/format.h"
#include "ui/register/history_page.h"
#include "ui/management/management_area_kit.h"
#include "ui/management/management_areas.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <limits>

namespace {

__extension__ using Wide = __int128;

qint64 clamped(Wide value) {
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    constexpr qint64 least = std::numeric_limits<qint64>::min();
    return value > most ? most : value < least ? least : qint64(value);
}

Wide lineCost(const SaleLine& line) {
    const qint64 scale = line.product.scale();
    return (Wide(line.product.cost) * line.quantity + scale / 2) / scale;
}

// Spreadsheets treat U+FEFF at the start like a blank, as the other white space.
bool isBlank(QChar c) {
    return c.isSpace() || c == QChar(0xFEFF);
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
    const QDate date(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    if (!date.isValid()) return std::nullopt;
    return date;
}

class PeriodDialog : public PosDialog {
  public:
    PeriodDialog(QWidget* context, const std::optional<ReportPeriod>& current)
        : PosDialog(context, QStringLiteral("Filtrar período")) {
        setObjectName(QStringLiteral("report-period"));
        const int year = QDate::currentDate().year();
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
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        auto* result = new PosField(label, edit, content());
        result->setObjectName(key);
        contentLayout()->addWidget(result);
        connect(edit, &QLineEdit::textEdited, result, [result] { result->setErrorText({}); });
        return result;
    }

    // The date of a field, or its error shown under it.
    std::optional<QDate> read(PosField* field) {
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
        const std::optional<QDate> first = read(first_);
        const std::optional<QDate> last = read(last_);
        if (first && last && *last < *first)
            last_->setErrorText(QStringLiteral("Informe um fim igual ou posterior ao início."));
        else if (first && last) {
            period_ = {*first, *last};
            accept();
            return;
        }
        fitContent();
    }

    QDate earliest_;
    QDate latest_;
    PosField* first_;
    PosField* last_;
    ReportPeriod period_;
};

}  // namespace

bool matchesPeriod(const std::optional<ReportPeriod>& period, const Moment& moment) {
    if (!period) return true;
    const QDate day = moment.date();
    return day >= period->first && day <= period->last;
}

ReportFigures reportFigures(const QList<SaleRecordPtr>& periodSales, const QList<SaleReturn>& returns) {
    Wide sales = 0, discounts = 0, cost = 0, returned = 0, restocked = 0;
    QHash<qint64, const Sale*> byNumber;
    for (const SaleRecordPtr& record : periodSales) {
        const Sale& sale = record->sale;
        byNumber.insert(sale.number, &sale);
        sales += sale.totalCents();
        discounts += sale.discountCents;
        for (const SaleLine& line : sale.lines) {
            discounts += line.discount;
            cost += lineCost(line);
        }
    }
    for (const SaleReturn& saleReturn : returns) {
        const Sale* sale = byNumber.value(saleReturn.sale);
        if (!sale) continue;
        returned += saleReturn.amount;
        if (!saleReturn.restock || saleReturn.line < 0 || saleReturn.line >= sale->lines.size()) continue;
        const SaleLine& line = sale->lines[saleReturn.line];
        if (line.quantity != 0) restocked += lineCost(line) * saleReturn.quantity / line.quantity;
    }
    return {.sales = clamped(sales),
            .discounts = clamped(discounts),
            .returns = clamped(returned),
            .margin = clamped(sales + restocked - returned - cost)};
}

QString csvCell(const std::optional<QString>& text) {
    QString cell = text.value_or(QString());
    qsizetype start = 0;
    while (start < cell.size() && isBlank(cell[start])) ++start;
    if (start < cell.size() && QStringView(u"=+-@").contains(cell[start])) cell.prepend(QLatin1Char('\''));
    cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

QString salesCsv(const QList<SaleRecordPtr>& sales) {
    QStringList lines{QStringLiteral("Venda;Data;Canal;Total (centavos);Operador")};
    for (const SaleRecordPtr& record : sales) {
        const Sale& sale = record->sale;
        lines.append(QStringList{QString::number(sale.number), record->at.toText(),
                                 saleChannelLabel(sale.origin), QString::number(sale.totalCents()),
                                 csvCell(record->operator_)}
                         .join(QLatin1Char(';')));
    }
    return lines.join(QStringLiteral("\r\n"));
}

std::optional<ReportPeriod> pickReportPeriod(QWidget* context, const std::optional<ReportPeriod>& current) {
    PeriodDialog dialog(context, current);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.period();
}

// ---- ReportsArea --------------------------------------------------------------------------------

ReportsArea::ReportsArea(ManagementController& management, QWidget* parent)
    : ManagementArea(management, parent) {
    setObjectName(QStringLiteral("reports-area"));
    listen(management_.pos(), [this] { return management_.pos().closings().size() != closingsShown_; });
    refreshNow();
}

void ReportsArea::refresh() {
    QVBoxLayout* column = freshColumn();
    build(content(), column);
    column->addStretch(1);
}

void ReportsArea::build(QWidget* content, QVBoxLayout* column) {
    const PosController& pos = management_.pos();
    periodSales_.clear();
    for (const SaleRecordPtr& record : pos.sales())
        if (record->sale.status == SaleStatus::completed && matchesPeriod(period_, record->at))
            periodSales_.append(record);

    using Style = PosDialog::ActionStyle;
    QVBoxLayout* sales = office::addSection(column, content, QStringLiteral("Vendas e margem"),
                                            QStringLiteral("report-sales"));
    QWidget* parent = sales->parentWidget();
    auto* actions = new office::FlowLayout;
    QPushButton* pick = office::button(period_ ? periodLabel(*period_) : QStringLiteral("Filtrar período"),
                                       Style::outlined, parent, [this] { choosePeriod(); });
    pick->setObjectName(QStringLiteral("report-period-button"));
    actions->addWidget(pick);
    if (period_) {
        actions->addWidget(office::button(QStringLiteral("Limpar"), Style::text, parent, [this] {
            period_.reset();
            refreshNow();
        }));
    }
    actions->addWidget(
        office::button(QStringLiteral("Exportar CSV"), Style::text, parent, [this] { exportCsv(); }));
    sales->addLayout(actions);
    const ReportFigures figures = reportFigures(periodSales_, pos.returns());
    sales->addWidget(new SummaryRow(QStringLiteral("Vendas concluídas"), figures.sales, false, parent));
    sales->addWidget(new SummaryRow(QStringLiteral("Descontos"), figures.discounts, false, parent));
    sales->addWidget(new SummaryRow(QStringLiteral("Devoluções"), figures.returns, false, parent));
    sales->addWidget(new SummaryRow(QStringLiteral("Margem estimada"), figures.margin, true, parent));

    QVBoxLayout* closings =
        office::addSection(column, content, QStringLiteral("Fechamentos"), QStringLiteral("report-closings"));
    const QList<CashClosing> allClosings = pos.closings();
    closingsShown_ = allClosings.size();
    for (const CashClosing& closing : allClosings) {
        if (!matchesPeriod(period_, closing.at)) continue;
        closings->addWidget(
            office::row(QStringLiteral("Turno ") + orderNumber(closing.session.number),
                        timeLabel(closing.at) + QStringLiteral(" · ") +
                            cashDifference(closing.counted - closing.totals.expectedCashCents()),
                        nullptr, closings->parentWidget()));
    }

    QVBoxLayout* activity =
        office::addSection(column, content, QStringLiteral("Atividade"), QStringLiteral("report-activity"));
    int shown = 0;
    for (const json::object& entry : management_.audit()) {
        if (shown == 100) break;
        const QString at = looseString(entry, "at");
        const std::optional<Moment> moment = Moment::parse(at);
        // An entry whose time cannot be read belongs to no period.
        if (period_ && (!moment || !matchesPeriod(period_, *moment))) continue;
        ++shown;
        activity->addWidget(office::row(
            looseString(entry, "action") + QStringLiteral(" · ") + looseString(entry, "detail"),
            looseString(entry, "operator") + QStringLiteral(" · ") + (moment ? timeLabel(*moment) : at),
            nullptr, activity->parentWidget()));
    }
}

void ReportsArea::choosePeriod() {
    guarded([this] {
        QPointer<ReportsArea> guard(this);
        const std::optional<ReportPeriod> chosen = pickReportPeriod(this, period_);
        if (!guard || !chosen) return;
        period_ = chosen;
        refreshNow();
    });
}

void ReportsArea::exportCsv() {
    const QString csv = salesCsv(periodSales_);
    guarded([this, &csv] { exportText(this, QStringLiteral("vendas.csv"), csv); });
}
