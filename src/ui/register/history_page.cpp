#include "ui/register/history_page.h"

#include "storage/when_finished.h"

#include "pos/controller.h"
#include "pos/management.h"
#include "ui/common/design.h"
#include "ui/register/documents.h"
#include "ui/register/fiscal_dialog.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_dialog.h"
#include "ui/common/ui_logging.h"

#include <QAbstractButton>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString allPeriods = QStringLiteral("Todos");
const QString allStatuses = QStringLiteral("Todas");
const QString withReturns = QStringLiteral("Com devolução");

QLabel* plainLabel(const QString& text, QWidget* parent, bool muted = false, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A style sheet rather than the palette: labels inside a tappable row take the row's colours.
    if (muted) label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(PosColors::muted).name()));
    if (bold) {
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
    }
    return label;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(
        QStringLiteral("background: #%1;").arg(PosColors::border & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    return line;
}

QLabel* chevron(QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setPixmap(materialIconPixmap(u"chevron_right", QColor(PosColors::muted), 20));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

StatusTone saleStatusTone(SaleStatus status) {
    return status == SaleStatus::completed ? StatusTone::good : StatusTone::neutral;
}

StatusPill* saleStatusPill(SaleStatus status, QWidget* parent) {
    auto* pill = new StatusPill(saleStatusLabel(status), saleStatusTone(status), parent);
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    return pill;
}

QString channelText(const SaleRecord& record) {
    return record.source ? *record.source : saleChannelLabel(record.sale.origin);
}

// A tappable list row: its children only show, the row takes the clicks.
class ClickRow : public QAbstractButton {
  public:
    explicit ClickRow(QWidget* parent = nullptr) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!underMouse() && !isDown() && !hasFocus()) return;
        QPainter painter(this);
        painter.fillRect(rect(), QColor(PosColors::neutralFill));
    }
};

// Work started from a dialog's button (a form, a preview, another dialog) runs a nested event
// loop; rebuilding the dialog meanwhile would delete that button under its own handler, so the
// rebuild waits until the work returns.
class Deferred {
  public:
    explicit Deferred(std::function<void()> rebuild) : rebuild_(std::move(rebuild)) {}
    void request() {
        if (depth_ > 0)
            dirty_ = true;
        else
            rebuild_();
    }
    template <typename F>
    void nested(F&& work) {
        ++depth_;
        work();
        if (--depth_ == 0 && dirty_) {
            dirty_ = false;
            rebuild_();
        }
    }

  private:
    std::function<void()> rebuild_;
    int depth_ = 0;
    bool dirty_ = false;
};

// The return flow over the details dialog; every answer is a floating message over it.
void refundSale(QWidget* dialog, ManagementController& management, const SaleRecordPtr& record) {
    PosController& pos = management.pos();
    QPointer<QWidget> guard(dialog);
    const auto shown = [&guard] { return guard && guard->isVisible(); };
    const QString checkManager =
        QStringLiteral("Somente um gerente pode devolver. Confira o perfil do operador nas configurações.");
    if (!management.manager()) {
        posMessage(dialog, checkManager);
        return;
    }
    if (!pos.session()) {
        posMessage(dialog, QStringLiteral("Abra o caixa antes de devolver."));
        return;
    }
    const QList<SaleLine>& lines = record->sale.lines;
    const qint64 number = record->sale.number;
    QList<qint64> returnable;
    QStringList options{QStringLiteral("Todos os itens restantes")};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (pos.returnedQuantity(number, i) >= lines[i].quantity) continue;
        returnable.append(i);
        options.append(QString::number(i + 1) + QStringLiteral(" · ") + lines[i].product.name);
    }
    if (returnable.isEmpty()) {
        posMessage(dialog, QStringLiteral("A venda já foi devolvida por inteiro."));
        return;
    }
    const auto answer = showOperationForm(
        dialog, QStringLiteral("Devolver venda"),
        {OperationField{.label = QStringLiteral("Itens"),
                        .initial = options.first(),
                        .options = options,
                        .required = true},
         OperationField{.label = QStringLiteral("Motivo"), .required = true},
         OperationField{.label = QStringLiteral("Estoque"),
                        .initial = QStringLiteral("Repor itens"),
                        .options = {QStringLiteral("Repor itens"), QStringLiteral("Não repor")},
                        .required = true}},
        QStringLiteral("Continuar"));
    if (!answer || !shown()) return;

    std::optional<qint64> line;
    std::optional<qint64> quantity;
    const qsizetype chosen = options.indexOf(answer->at(0));
    if (chosen > 0) {
        line = returnable[chosen - 1];
        const SaleLine& saleLine = lines[*line];
        const ProductUnit unit = saleLine.product.unit;
        const qint64 remaining = saleLine.quantity - pos.returnedQuantity(number, *line);
        const auto amount = showOperationForm(
            dialog, saleLine.product.name,
            {OperationField{
                .label = QStringLiteral("Quantidade a devolver (") + unitLabel(unit) + QLatin1Char(')'),
                .initial = quantityLabel(remaining, unit),
                .required = true,
                .numeric = true,
                .validator = [unit, remaining](const QString& text) -> std::optional<QString> {
                    const std::optional<qint64> parsed = parseQuantity(text, unit);
                    if (parsed && *parsed > 0 && *parsed <= remaining) return std::nullopt;
                    return QStringLiteral("Confira a quantidade disponível.");
                }}},
            QStringLiteral("Confirmar devolução"));
        if (!amount || !shown()) return;
        quantity = parseQuantity(amount->first(), unit);
    }
    // The profile can change while the forms are open; the button alone does not guard the return.
    if (!management.manager()) {
        posMessage(dialog, checkManager);
        return;
    }
    const bool restock = answer->at(2) == QStringLiteral("Repor itens");
    if (!pos.refund(record, line, quantity, answer->at(1), restock)) {
        posMessage(dialog, QStringLiteral("Confira a quantidade e o saldo em dinheiro."));
        return;
    }
    whenFinished(pos.persist(), dialog, [guard](QFuture<bool> done) {
        bool saved = false;
        try {
            saved = takeFinished(done);
        } catch (...) {
            qCWarning(lcUiRegister) << "saving a return failed:" << caughtError();
        }
        if (saved && guard && guard->isVisible()) posMessage(guard, QStringLiteral("Devolução registrada."));
    });
}

class SaleDetailsDialog : public PosDialog {
  public:
    SaleDetailsDialog(QWidget* context, SaleRecordPtr record, ManagementController& management)
        : PosDialog(context, QStringLiteral("Venda ") + orderNumber(record->sale.number), 430),
          record_(std::move(record)),
          management_(management),
          live_([this] { rebuild(); }) {
        setObjectName(QStringLiteral("sale-details"));
        refund_ = addAction(QStringLiteral("Devolver"), ActionStyle::outlined);
        refund_->setObjectName(QStringLiteral("sale-refund"));
        connect(refund_, &QPushButton::clicked, this,
                [this] { live_.nested([this] { refundSale(this, management_, record_); }); });
        print_ = addAction(QString(), ActionStyle::outlined);
        print_->setObjectName(QStringLiteral("sale-second-copy"));
        print_->setIcon(materialIconImage(u"print", QColor(PosColors::primary), 20));
        print_->setToolTip(QStringLiteral("Segunda via"));
        print_->setAccessibleName(QStringLiteral("Segunda via"));
        connect(print_, &QPushButton::clicked, this, [this] {
            live_.nested([this] {
                showDocument(this, PrintableDocument::receipt(*record_, management_.issuer()), management_);
            });
        });
        auto* close = addAction(QStringLiteral("Fechar"), ActionStyle::text);
        connect(close, &QPushButton::clicked, this, &QDialog::accept);

        managementListener_ = management_.addListener([this] { live_.request(); });
        posListener_ = management_.pos().addListener([this] { live_.request(); });
        rebuild();
    }
    ~SaleDetailsDialog() override {
        management_.removeListener(managementListener_);
        management_.pos().removeListener(posListener_);
    }

  private:
    void rebuild() {
        const SaleRecord& record = *record_;
        const Sale& sale = record.sale;
        const bool completed = sale.status == SaleStatus::completed;
        refund_->setVisible(completed && management_.manager());
        print_->setVisible(completed);

        if (body_) {
            body_->hide();
            body_->deleteLater();
        }
        body_ = new QWidget(content());
        auto* layout = new QVBoxLayout(body_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);

        auto* head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(saleStatusPill(sale.status, body_));
        head->addWidget(plainLabel(channelText(record) + QStringLiteral(" · ") + timeLabel(record.at), body_),
                        1);
        layout->addLayout(head);
        QString session = QStringLiteral("Sessão ") + orderNumber(record.session);
        if (record.operator_) session += QStringLiteral(" · ") + *record.operator_;
        layout->addWidget(plainLabel(session, body_, true));
        layout->addWidget(divider(body_));
        for (const SaleLine& line : sale.lines) {
            const QString quantity = line.product.scale() == 1
                                         ? QString::number(line.quantity)
                                         : quantityLabel(line.quantity, line.product.unit);
            layout->addWidget(new SummaryRow(quantity + QStringLiteral(" × ") + line.product.name,
                                             line.subtotalCents(), false, body_));
        }
        layout->addWidget(divider(body_));
        if (sale.discountCents > 0)
            layout->addWidget(new SummaryRow(QStringLiteral("Desconto"), sale.discountCents, false, body_));
        layout->addWidget(new SummaryRow(QStringLiteral("Total"), sale.totalCents(), true, body_));
        for (const PaymentReceipt& receipt : record.receipts) {
            layout->addWidget(
                new SummaryRow(paymentMethodLabel(receipt.method) + QStringLiteral(" · Sessão #") +
                                   QStringLiteral("%1").arg(receipt.session, 4, 10, QLatin1Char('0')),
                               receipt.amount, false, body_));
            if (receipt.change > 0)
                layout->addWidget(new SummaryRow(QStringLiteral("Troco"), receipt.change, false, body_));
        }
        if (record.attempt && record.receipts.isEmpty()) {
            layout->addWidget(plainLabel(paymentMethodLabel(record.attempt->method), body_, false, true));
            if (record.attempt->tendered) {
                layout->addWidget(new SummaryRow(QStringLiteral("Valor entregue"), *record.attempt->tendered,
                                                 false, body_));
                layout->addWidget(
                    new SummaryRow(QStringLiteral("Troco"), record.attempt->change, false, body_));
            }
        }
        bool returnsShown = false;
        for (const SaleReturn& saleReturn : management_.pos().returns()) {
            if (saleReturn.sale != sale.number) continue;
            if (!returnsShown) layout->addWidget(divider(body_));
            returnsShown = true;
            auto* row = new SummaryRow(QStringLiteral("Devolução · ") + saleReturn.reason, saleReturn.amount,
                                       false, body_);
            row->setObjectName(QStringLiteral("sale-return"));
            layout->addWidget(row);
        }
        for (const FiscalDocumentPtr& document : management_.documents()) {
            if (document->sale != sale.number) continue;
            auto* row = new ClickRow(body_);
            row->setObjectName(QStringLiteral("fiscal-") + QString::number(document->id));
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 6, 0, 6);
            auto* text = new QVBoxLayout;
            text->setSpacing(2);
            text->addWidget(plainLabel(fiscalModelLabel(document->model), row, false, true));
            text->addWidget(plainLabel(fiscalStatusLabel(document->status), row, true));
            rowLayout->addLayout(text, 1);
            rowLayout->addWidget(chevron(row));
            connect(row, &QAbstractButton::clicked, this, [this, document] {
                live_.nested([this, document] { showFiscalDetails(this, management_, document); });
            });
            layout->addWidget(row);
        }
        contentLayout()->addWidget(body_);
        body_->show();
        if (isVisible()) fitContent();
    }

    SaleRecordPtr record_;
    ManagementController& management_;
    Deferred live_;
    Observable::Handle managementListener_ = 0;
    Observable::Handle posListener_ = 0;
    QPushButton* refund_;
    QPushButton* print_;
    QPointer<QWidget> body_;
};

}  // namespace

QString saleChannelLabel(SaleMode mode) {
    switch (mode) {
        case SaleMode::counter:
            return QStringLiteral("Balcão");
        case SaleMode::table:
            return QStringLiteral("Mesa");
        case SaleMode::pickup:
            return QStringLiteral("Retirada");
        case SaleMode::delivery:
            return QStringLiteral("Entrega");
        case SaleMode::service:
            return QStringLiteral("Serviços");
    }
    return {};
}

QString saleStatusLabel(SaleStatus status) {
    switch (status) {
        case SaleStatus::editing:
            return QStringLiteral("Em edição");
        case SaleStatus::awaitingPayment:
            return QStringLiteral("Aguardando pagamento");
        case SaleStatus::completed:
            return QStringLiteral("Concluída");
        case SaleStatus::canceled:
            return QStringLiteral("Cancelada");
    }
    return {};
}

bool historyMatches(const SaleRecord& record, const QStringList& filter, const QSet<qint64>& returnedSales,
                    QDate today) {
    if (filter.size() < 5) return true;
    const QString& period = filter[0];
    if (period != allPeriods) {
        const int days = period == QStringLiteral("Hoje")             ? 0
                         : period == QStringLiteral("Últimos 7 dias") ? 6
                                                                      : 29;
        if (record.at < Moment(today.addDays(-days), QTime(0, 0))) return false;
    }
    if (filter[1] != allPeriods && orderNumber(record.session) != filter[1]) return false;
    if (filter[2] != allPeriods && (!record.operator_ || *record.operator_ != filter[2])) return false;
    if (filter[3] != allPeriods && saleChannelLabel(record.sale.origin) != filter[3]) return false;
    const QString& status = filter[4];
    if (status == allStatuses || saleStatusLabel(record.sale.status) == status) return true;
    return status == withReturns && returnedSales.contains(record.sale.number);
}

void showSaleDetails(QWidget* context, SaleRecordPtr record, ManagementController& management) {
    if (!record) return;
    SaleDetailsDialog dialog(context, std::move(record), management);
    dialog.exec();
}

// ---- HistoryPage ----------------------------------------------------------------------------

HistoryPage::HistoryPage(PosController& pos, ManagementController& management, QWidget* parent)
    : QWidget(parent), pos_(pos), management_(management) {
    setObjectName(QStringLiteral("history-page"));
    auto* trailing = new QWidget;
    auto* actions = new QHBoxLayout(trailing);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(4);
    const auto iconButton = [trailing, actions](const char* icon, const QString& tip, const QString& key) {
        auto* button = new QToolButton(trailing);
        button->setObjectName(key);
        button->setIcon(materialIconImage(QString::fromLatin1(icon), QColor(PosColors::onSurface), 22));
        button->setIconSize(QSize(22, 22));
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setCursor(Qt::PointingHandCursor);
        actions->addWidget(button);
        return button;
    };
    clear_ = iconButton("close", QStringLiteral("Limpar filtros"), QStringLiteral("history-clear-filters"));
    filterButton_ =
        iconButton("filter_list", QStringLiteral("Filtrar histórico"), QStringLiteral("history-filter"));
    connect(clear_, &QToolButton::clicked, this, &HistoryPage::clearFilter);
    connect(filterButton_, &QToolButton::clicked, this, &HistoryPage::chooseFilter);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(new PageHeading(QStringLiteral("Histórico"), trailing, this));
    gap_ = new QWidget(this);
    layout->addWidget(gap_);
    panel_ = new QWidget;
    panelLayout_ = new QVBoxLayout(panel_);
    panelLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SurfacePanel(panel_, this), 1);

    posListener_ = pos_.addListener([this] { refresh(); });
    managementListener_ = management_.addListener([this] { refresh(); });
    refresh();
}

HistoryPage::~HistoryPage() {
    pos_.removeListener(posListener_);
    management_.removeListener(managementListener_);
}

void HistoryPage::refresh() {
    // Rows under an open dialog stay until it closes: one of them may be running its handler.
    if (dialogs_ > 0) {
        dirty_ = true;
        return;
    }
    compact_ = PosViewport::of(this).compactChrome();
    gap_->setFixedHeight(compact_ ? 8 : 16);
    clear_->setVisible(filter_.has_value());

    if (list_) {
        list_->hide();
        list_->deleteLater();
    }
    sales_ = pos_.sales();
    returnedSales_.clear();
    for (const SaleReturn& saleReturn : pos_.returns()) returnedSales_.insert(saleReturn.sale);
    nextSale_ = 0;
    rows_ = nullptr;

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("history-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    rows_ = new QVBoxLayout(inner);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    rows_->addStretch(1);
    scroll->setWidget(inner);
    scroll_ = scroll;
    appendRows();
    if (rows_->count() == 1) {
        // Nothing passed the filter.
        delete scroll;
        rows_ = nullptr;
        list_ = new EmptyState(QStringLiteral("receipt"), QStringLiteral("Nenhuma venda registrada"));
        list_->setObjectName(QStringLiteral("history-empty"));
    } else {
        list_ = scroll;
        connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            if (scroll_ && value >= scroll_->verticalScrollBar()->maximum() - 200) appendRows();
        });
    }
    panelLayout_->addWidget(list_);
    list_->show();
}

void HistoryPage::appendRows() {
    if (!rows_ || !scroll_) return;
    const QDate today = QDate::currentDate();
    int added = 0;
    while (nextSale_ < sales_.size() && added < rowsPerPage) {
        const SaleRecordPtr& record = sales_[nextSale_++];
        if (filter_ && !historyMatches(*record, *filter_, returnedSales_, today)) continue;
        QWidget* inner = scroll_->widget();
        const int at = rows_->count() - 1;  // before the stretch
        if (at > 0) {
            QFrame* line = divider(inner);
            rows_->insertWidget(at, line);
            line->show();
        }
        QWidget* row = buildRow(record, compact_);
        row->setParent(inner);
        rows_->insertWidget(rows_->count() - 1, row);
        row->show();
        ++added;
    }
}

QWidget* HistoryPage::buildRow(const SaleRecordPtr& record, bool compact) {
    auto* row = new ClickRow;
    row->setObjectName(QStringLiteral("history-") + QString::number(record->sale.number));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(12);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(
        plainLabel(QStringLiteral("Venda ") + orderNumber(record->sale.number), row, false, true));
    QStringList parts;
    if (compact) {
        if (record->source) parts.append(*record->source);
    } else {
        parts.append(channelText(*record));
    }
    parts.append(timeLabel(record->at));
    if (record->attempt) parts.append(paymentMethodLabel(record->attempt->method));
    auto* subtitle = plainLabel(parts.join(QStringLiteral(" · ")), row, true);
    if (compact) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(saleStatusPill(record->sale.status, row));
        line->addWidget(subtitle, 1);
        text->addLayout(line);
    } else {
        text->addWidget(subtitle);
    }
    layout->addLayout(text, 1);
    if (!compact) layout->addWidget(saleStatusPill(record->sale.status, row));
    auto* total = new MoneyText(record->sale.totalCents(), PosTextStyle{.weight = QFont::Bold}, row);
    total->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(total);
    layout->addWidget(chevron(row));
    SaleRecordPtr shown = record;
    connect(row, &QAbstractButton::clicked, this, [this, shown] { openDetails(shown); });
    return row;
}

void HistoryPage::openDetails(const SaleRecordPtr& record) {
    QPointer<HistoryPage> guard(this);
    const SaleRecordPtr kept = record;  // the row holding the caller's copy may go meanwhile
    ++dialogs_;
    showSaleDetails(this, kept, management_);
    if (!guard) return;
    if (--dialogs_ == 0 && dirty_) {
        dirty_ = false;
        refresh();
    }
}

void HistoryPage::chooseFilter() {
    QStringList shifts{allPeriods};
    QStringList operators{allPeriods};
    for (const SaleRecordPtr& record : pos_.sales()) {
        const QString shift = orderNumber(record->session);
        if (!shifts.contains(shift)) shifts.append(shift);
        if (record->operator_ && !operators.contains(*record->operator_))
            operators.append(*record->operator_);
    }
    const QStringList periods{allPeriods, QStringLiteral("Hoje"), QStringLiteral("Últimos 7 dias"),
                              QStringLiteral("Últimos 30 dias")};
    QStringList channels{allPeriods};
    for (SaleMode mode :
         {SaleMode::counter, SaleMode::table, SaleMode::pickup, SaleMode::delivery, SaleMode::service})
        channels.append(saleChannelLabel(mode));
    const QStringList statuses{allStatuses, saleStatusLabel(SaleStatus::completed),
                               saleStatusLabel(SaleStatus::canceled), withReturns};
    const QList<QStringList> options{periods, shifts, operators, channels, statuses};
    const QStringList labels{QStringLiteral("Período"), QStringLiteral("Turno"), QStringLiteral("Operador"),
                             QStringLiteral("Canal"), QStringLiteral("Situação")};
    QList<OperationField> fields;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QString before = filter_ && filter_->size() > i ? filter_->at(i) : QString();
        fields.append(OperationField{.label = labels[i],
                                     .initial = options[i].contains(before) ? before : options[i].first(),
                                     .options = options[i],
                                     .required = true});
    }
    QPointer<HistoryPage> guard(this);
    ++dialogs_;
    const auto answer =
        showOperationForm(this, QStringLiteral("Filtrar histórico"), fields, QStringLiteral("Aplicar"));
    if (!guard) return;
    --dialogs_;
    if (answer) filter_ = *answer;
    dirty_ = false;
    refresh();
}

void HistoryPage::clearFilter() {
    filter_.reset();
    refresh();
}

void HistoryPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (PosViewport::of(this).compactChrome() != compact_) refresh();
}
