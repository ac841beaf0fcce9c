/*
 * Shows the history of recorded sales as a filterable list and opens each sale in a dialog where
 * its receipt, fiscal documents and returns are reached. A refresh of the page passes the filter's
 * answers to the model, which compares them with the engine's state and either lists again or
 * inserts the new sales at the top; the delegate then paints from the model's roles. The five
 * answers travel as plain texts in a fixed order, and HistoryFilter turns them into conditions
 * once per listing. The page keeps an index of positions by shift and operator, filled in slices,
 * which serves both the filter form's choices and the model's listing of a single shift.
 */
#include "ui/register/history_page.h"

#include "common/text_limits.h"
#include "ui/common/sale_labels.h"

#include "common/when_finished.h"

#include "pos/controller.h"
#include "pos/management.h"
#include "ui/common/design.h"
#include "ui/common/details_kit.h"
#include "ui/common/empty_state.h"
#include "ui/common/material_icons.h"
#include "ui/common/page_heading.h"
#include "ui/common/pos_viewport.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"
#include "ui/common/surface_panel.h"
#include "ui/common/documents.h"
#include "ui/common/fiscal_dialog.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_dialog.h"
#include "ui/common/ui_logging.h"
#include "ui/common/management_area_kit.h"

#include "ui/register/list_rows.h"

#include <QTimer>
#include <QAbstractButton>
#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <limits>

#include <algorithm>
#include <type_traits>

namespace {

// These texts are offered as choices and compared again when the answers are read, so both uses
// must share the constant. This one stands for "no limit" in the period, shift, operator and
// channel answers; the status answer has its own below.
const QString allPeriods = QStringLiteral("Todos");
const QString allStatuses = QStringLiteral("Todas");
// Offered among the statuses although it is no SaleStatus: HistoryFilter keeps it as a flag and
// looks the sale up among the returned ones.
const QString withReturns = QStringLiteral("Com devolução");

using office::plainLabel;

// The label lets the mouse through, so a click on the icon still reaches the row button under it.
QLabel* rowChevron(QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setPixmap(materialIconPixmap(u"chevron_right", QColor(PosColors::muted), 20));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

// The model hands this tone on as an int under Qt::UserRole and the row delegate casts it back, so
// list and dialog color a status alike.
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

// The return flow over the details dialog; every answer is a floating message over it.
void refundSale(QWidget* dialog, ManagementController& management, const SaleRecordPtr& record) {
    PosController& pos = management.pos();
    // A form can stay open for long, and the dialog may be hidden or destroyed before it answers.
    // shown() is asked after each form and before record is read again, because record refers to
    // the dialog's own member.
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
    // Line positions in this list identify the lines for returnedQuantity and refund, so they must
    // stay the sale's own positions even when some lines are no longer offered.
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
         OperationField{.label = QStringLiteral("Motivo"), .required = true, .maxLength = TextLimit::reason},
         OperationField{.label = QStringLiteral("Estoque"),
                        .initial = QStringLiteral("Repor itens"),
                        .options = {QStringLiteral("Repor itens"), QStringLiteral("Não repor")},
                        .required = true}},
        QStringLiteral("Continuar"));
    if (!answer || !shown()) return;

    // Both stay empty when the first option, all remaining items, is chosen, and refund receives
    // them that way.
    std::optional<qint64> line;
    std::optional<qint64> quantity;
    const qsizetype chosen = options.indexOf(answer->at(0));
    if (chosen > 0) {
        line = returnable[chosen - 1];
        const SaleLine& saleLine = lines[*line];
        const ProductUnit unit = saleLine.product.unit;
        // Counted in the unit's scale, like the line's quantity. With 5 sold and 2 returned, 3
        // remain: the validator accepts 3 and refuses 0 and 4. It captures unit and remaining by
        // value, so it does not depend on the references above while the form is open.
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
        // The validator only judges the text and hands no number back, so the accepted text is
        // parsed a second time.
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
    // The success message waits for the save instead of following refund directly. The dialog may
    // be closed by then, so the callback holds its own guard and checks it before showing
    // anything; an exception from the save is caught here and logged.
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

// The details of one sale, kept current while open. Notices from both controllers go through
// live_.request() and windows opened from here run inside live_.nested(), because rebuild() makes
// the body and its rows anew, and one of those rows may be the button whose click is still being
// handled.
class SaleDetailsDialog : public PosDialog {
  public:
    // The base class is initialized before the members, so the title reads the record's number
    // before record_ takes the pointer over. Moving it any earlier would leave the title reading a
    // moved-from pointer.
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
        // Runs last because rebuild() sets the visibility of refund_ and print_, which must exist
        // by then.
        rebuild();
    }
    // The listeners capture this, so they are taken off both controllers before the members go; a
    // later notice would otherwise call into a destroyed dialog.
    ~SaleDetailsDialog() override {
        management_.removeListener(managementListener_);
        management_.pos().removeListener(posListener_);
    }

  private:
    // Builds the whole body again from the record and the controllers' lists instead of updating
    // single rows, so the sections below need no state from the previous round. The buttons live
    // outside the body and only change visibility.
    void rebuild() {
        const SaleRecord& record = *record_;
        const Sale& sale = record.sale;
        const bool completed = sale.status == SaleStatus::completed;
        refund_->setVisible(completed && management_.manager());
        print_->setVisible(completed);

        QVBoxLayout* layout = freshBody(body_, content());

        auto* head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(saleStatusPill(sale.status, body_));
        head->addWidget(plainLabel(channelText(record) + QStringLiteral(" · ") + timeLabel(record.at), body_),
                        1);
        layout->addLayout(head);
        QString session = QStringLiteral("Sessão ") + orderNumber(record.session);
        if (record.operator_) session += QStringLiteral(" · ") + *record.operator_;
        layout->addWidget(plainLabel(session, body_, true));
        layout->addWidget(detailsDivider(body_));
        for (const SaleLine& line : sale.lines) {
            // Quantities are held in the unit's scale, so the bare number is right only when that
            // scale is 1; the others need quantityLabel to turn them into an amount with its unit.
            const QString quantity = line.product.scale() == 1
                                         ? QString::number(line.quantity)
                                         : quantityLabel(line.quantity, line.product.unit);
            layout->addWidget(new SummaryRow(quantity + QStringLiteral(" × ") + line.product.name,
                                             line.subtotalCents(), false, body_));
        }
        layout->addWidget(detailsDivider(body_));
        if (sale.discountCents > 0)
            layout->addWidget(new SummaryRow(QStringLiteral("Desconto"), sale.discountCents, false, body_));
        layout->addWidget(new SummaryRow(QStringLiteral("Total"), sale.totalCents(), true, body_));
        for (const PaymentReceipt& receipt : record.receipts) {
            // Each receipt names its own session, which is stored apart from the session of the
            // sale. The number is padded to four digits: session 7 prints as "Sessão #0007".
            layout->addWidget(
                new SummaryRow(paymentMethodLabel(receipt.method) + QStringLiteral(" · Sessão #") +
                                   QStringLiteral("%1").arg(receipt.session, 4, 10, QLatin1Char('0')),
                               receipt.amount, false, body_));
            if (receipt.change > 0)
                layout->addWidget(new SummaryRow(QStringLiteral("Troco"), receipt.change, false, body_));
        }
        // The attempt is shown only while there are no receipts, since the receipts already give
        // the method and change. Without a tendered amount only the method is printed.
        if (record.attempt && record.receipts.isEmpty()) {
            layout->addWidget(plainLabel(paymentMethodLabel(record.attempt->method), body_, false, true));
            if (record.attempt->tendered) {
                layout->addWidget(new SummaryRow(QStringLiteral("Valor entregue"), *record.attempt->tendered,
                                                 false, body_));
                layout->addWidget(
                    new SummaryRow(QStringLiteral("Troco"), record.attempt->change, false, body_));
            }
        }
        // The divider is added on the first matching return, so a sale without returns does not
        // end in an empty section and one with several gets a single divider.
        bool returnsShown = false;
        for (const SaleReturn& saleReturn : management_.pos().returns()) {
            if (saleReturn.sale != sale.number) continue;
            if (!returnsShown) layout->addWidget(detailsDivider(body_));
            returnsShown = true;
            auto* row = new SummaryRow(QStringLiteral("Devolução · ") + saleReturn.reason, saleReturn.amount,
                                       false, body_);
            row->setObjectName(QStringLiteral("sale-return"));
            layout->addWidget(row);
        }
        for (const FiscalDocumentPtr& document : management_.documents()) {
            if (document->sale != sale.number) continue;
            auto* row = new office::TapRowButton(body_, false);
            row->setObjectName(QStringLiteral("fiscal-") + QString::number(document->id));
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 6, 0, 6);
            auto* text = new QVBoxLayout;
            text->setSpacing(2);
            text->addWidget(plainLabel(fiscalModelLabel(document->model), row, false, true));
            text->addWidget(plainLabel(fiscalStatusLabel(document->status), row, true));
            rowLayout->addLayout(text, 1);
            rowLayout->addWidget(rowChevron(row));
            // document is the loop's reference, so the lambda captures a copy of the pointer to
            // have one of its own when the click comes, long after the loop has ended.
            connect(row, &QAbstractButton::clicked, this, [this, document] {
                live_.nested([this, document] { showFiscalDetails(this, management_, document); });
            });
            layout->addWidget(row);
        }
        // The body joins the dialog only once it is filled. A child created after its parent was
        // shown stays hidden until shown itself, hence the explicit show() before the dialog is
        // fitted. The first rebuild runs in the constructor, where the dialog is not visible yet
        // and fitContent() is skipped.
        contentLayout()->addWidget(body_);
        body_->show();
        if (isVisible()) fitContent();
    }

    SaleRecordPtr record_;
    ManagementController& management_;
    DeferredRebuild live_;
    Observable::Handle managementListener_ = 0;
    Observable::Handle posListener_ = 0;
    QPushButton* refund_;
    QPushButton* print_;
    QPointer<QWidget> body_;
};

}  // namespace

// Reads the answers in the form's order: period, shift, operator, channel, status. Fewer than five
// count as no filter and every sale passes. The "any" flags tell "no limit" from a text that names
// nothing known: with the flag off and the value empty, matches() keeps no sale instead of
// silently keeping all of them.
HistoryFilter::HistoryFilter(const QStringList& answers, QDate today) {
    if (answers.size() < 5) {
        all_ = true;
        return;
    }
    const QString& period = answers[0];
    if (period != allPeriods) {
        // The count leaves today out, as the period starts at midnight of the first day. With
        // today the 10th, 6 days back gives the 4th at 00:00, and the 4th to the 10th are seven
        // days. A text that is neither of the first two is taken as the 30 day period.
        const int days = period == QStringLiteral("Hoje")             ? 0
                         : period == QStringLiteral("Últimos 7 dias") ? 6
                                                                      : 29;
        since_ = Moment(today.addDays(-days), QTime(0, 0));
    }
    if (answers[1] != allPeriods) {
        anyShift_ = false;
        // Only the text a session number prints as names it.
        const QString& shift = answers[1];
        // The sign is cut off before parsing and put back afterwards. Printing the number again
        // and comparing refuses texts that merely parse: "#--5" loses "#-", reads as -5 and turns
        // into 5, whose printed form is not "#--5", so shift_ stays empty.
        const bool negative = shift.startsWith(QStringLiteral("#-"));
        bool ok = false;
        const qint64 number = shift.mid(negative ? 2 : 1).toLongLong(&ok);
        if (ok && shift.startsWith(QLatin1Char('#')) && orderNumber(negative ? -number : number) == shift)
            shift_ = negative ? -number : number;
    }
    if (answers[2] != allPeriods) operator_ = answers[2];
    if (answers[3] != allPeriods) {
        anyChannel_ = false;
        // The answer holds the label, not the mode, so the mode is found by comparing labels. The
        // list must cover the modes chooseFilter() offers, or choosing a missing one would match
        // no sale.
        for (SaleMode mode :
             {SaleMode::counter, SaleMode::table, SaleMode::pickup, SaleMode::delivery, SaleMode::service})
            if (saleChannelLabel(mode) == answers[3]) channel_ = mode;
    }
    const QString& status = answers[4];
    if (status != allStatuses) {
        // All four statuses are recognized here, though the form offers only completed and
        // canceled. The text for returns leaves status_ empty and sets withReturns_ instead.
        anyStatus_ = false;
        for (SaleStatus value :
             {SaleStatus::editing, SaleStatus::awaitingPayment, SaleStatus::completed, SaleStatus::canceled})
            if (saleStatusLabel(value) == status) status_ = value;
        withReturns_ = status == withReturns;
    }
}

// Every condition must hold, and the status comes last because it can be met in two ways: by the
// sale's own status or by its number being among returnedSales. For the returns choice status_ is
// empty, so sale 12 passes only if the set contains 12. A sale made exactly at the start of the
// period is kept, and one without an operator fails any operator answer.
bool HistoryFilter::matches(const SaleRecord& record, const QSet<qint64>& returnedSales) const {
    if (all_) return true;
    if (since_ && record.at < *since_) return false;
    if (!anyShift_ && (!shift_ || record.session != *shift_)) return false;
    if (operator_ && (!record.operator_ || *record.operator_ != *operator_)) return false;
    if (!anyChannel_ && (!channel_ || record.sale.origin != *channel_)) return false;
    if (anyStatus_ || (status_ && record.sale.status == *status_)) return true;
    return withReturns_ && returnedSales.contains(record.sale.number);
}

// Reads the answers anew on each call, which suits a single sale; for a whole list, build one
// HistoryFilter and reuse it as the model does. today is passed in, so the result does not depend
// on the clock.
bool historyMatches(const SaleRecord& record, const QStringList& filter, const QSet<qint64>& returnedSales,
                    QDate today) {
    return HistoryFilter(filter, today).matches(record, returnedSales);
}

// Returns only when the dialog is closed. The dialog takes the pointer over, so it does not depend
// on the caller's copy; a null record opens nothing.
void showSaleDetails(QWidget* context, SaleRecordPtr record, ManagementController& management) {
    if (!record) return;
    SaleDetailsDialog dialog(context, std::move(record), management);
    dialog.exec();
}

// ---- the list ----------------------------------------------------------------------------

// The sales newest first, or those that pass the filter. Rows hold positions in the engine's
// recording order, which only grows between restores, so a new sale inserts rows at the top.
class HistoryModel : public QAbstractListModel {
  public:
    explicit HistoryModel(PosController& pos, QObject* parent) : QAbstractListModel(parent), pos_(pos) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // Reports the sales announced to the view, not those the engine holds now. The engine may
        // already have more, and the row count may change only between the begin and end calls in
        // sync().
        return parent.isValid() ? 0 : int(filter_ ? listed_.size() : counted_);
    }

    SaleRecordPtr record(int row) const {
        const QList<SaleRecordPtr>& sales = pos_.recordedSales();
        // Without a filter no list is stored and the row is mirrored: with 5 sales listed, row 0
        // is position 4 and row 4 is position 0. With a filter, a row outside the list gives -1.
        // The bounds check also covers an engine list that has shrunk before sync() has run; such
        // rows give null and data() answers with nothing.
        const qsizetype at = filter_ ? listed_.value(row, -1) : counted_ - 1 - row;
        return at >= 0 && at < sales.size() ? sales[at] : nullptr;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        const SaleRecordPtr shown = record(index.row());
        if (!shown) return {};
        const SaleRecord& r = *shown;
        switch (role) {
            case Qt::DisplayRole:
                return QStringLiteral("Venda ") + orderNumber(r.sale.number);
            case Qt::AccessibleTextRole:
                return QStringLiteral("Venda ") + orderNumber(r.sale.number) + QStringLiteral(", ") +
                       subtitle(r) + QStringLiteral(", ") + saleStatusLabel(r.sale.status) +
                       QStringLiteral(", ") + money(r.sale.totalCents());
            case HistoryPage::keyRole:
                return QStringLiteral("history-") + QString::number(r.sale.number);
            case HistoryPage::subtitleRole:
                return subtitle(r);
            case HistoryPage::totalRole:
                return money(r.sale.totalCents());
            case HistoryPage::statusRole:
                return saleStatusLabel(r.sale.status);
            case Qt::UserRole:
                return int(saleStatusTone(r.sale.status));
            default:
                return {};
        }
    }

    bool compact() const { return compact_; }
    // The subtitle's wording depends on the chrome, so the rows are announced as changed. Their
    // height changes too, which the page handles by resetting the list.
    void setCompact(bool compact) {
        if (compact_ == compact) return;
        compact_ = compact;
        if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
    }

    // Follows the engine: a new filter or a restore lists again, new sales add rows at the top,
    // and the rows shown are painted again.
    void sync(const std::optional<QStringList>& filter) {
        const QList<SaleRecordPtr>& sales = pos_.recordedSales();
        const qsizetype returnCount = pos_.returns().size();
        // returnCount_ starts at -1, so the first call always fills the set. This must come before
        // the listing below, because the filter reads returned_.
        const bool returnsChanged = returnCount != returnCount_;
        if (returnsChanged) {
            returned_.clear();
            for (const SaleReturn& saleReturn : pos_.returns()) returned_.insert(saleReturn.sale);
            returnCount_ = returnCount;
        }
        // Rows are kept unless they could be wrong as a whole: other answers, a restore, fewer
        // sales than listed, a new return under a filter that looks at returns, or a new day,
        // which moves the start of periods such as "Hoje". filterDay_ starts as a null date, so
        // the first call always lists.
        const bool relist =
            filter != answers_ || restores_ != pos_.restoreCount() || sales.size() < counted_ ||
            (filter_ && filter_->needsReturns() && returnsChanged) || filterDay_ != QDate::currentDate();
        if (relist) {
            beginResetModel();
            answers_ = filter;
            restores_ = pos_.restoreCount();
            filterDay_ = QDate::currentDate();
            filter_.reset();
            listed_.clear();
            if (filter) {
                // The filter gets the stored day, not a fresh reading of the clock, so the day it
                // was built for is exactly the one later calls compare against.
                filter_.emplace(*filter, filterDay_);
                if (filter_->keepsOneShift()) {
                    // Only that shift's sales need a look, however long the history.
                    const QList<qsizetype> positions =
                        filter_->shift() ? shiftIndex().value(*filter_->shift()) : QList<qsizetype>();
                    // The index keeps each shift's positions in rising order, so they are walked
                    // backwards to list the newest first. The other conditions still apply, so
                    // each sale is matched here too. A shift text that names no number leaves the
                    // list empty.
                    for (auto it = positions.crbegin(); it != positions.crend(); ++it)
                        if (filter_->matches(*sales[*it], returned_)) listed_.append(*it);
                } else {
                    for (qsizetype i = sales.size() - 1; i >= 0; --i)
                        if (filter_->matches(*sales[i], returned_)) listed_.append(i);
                }
            }
            counted_ = sales.size();
            endResetModel();
            return;
        }
        // Only the sales past counted_ are looked at. With 10 listed and 13 recorded, positions
        // 12, 11 and 10 are collected in that order and become rows 0 to 2, while the older rows
        // move down by three.
        if (sales.size() > counted_) {
            QList<qsizetype> added;
            for (qsizetype i = sales.size() - 1; i >= counted_; --i)
                if (!filter_ || filter_->matches(*sales[i], returned_)) added.append(i);
            if (!added.isEmpty()) {
                // Both listed_ and counted_ change between the two calls: rowCount() reads one
                // with a filter and the other without, and the view must not see a new count
                // before the insertion is announced.
                beginInsertRows({}, 0, int(added.size()) - 1);
                if (filter_) listed_ = added + listed_;
                counted_ = sales.size();
                endInsertRows();
            }
            // Also needed when the filter keeps none of the new sales: they are marked as seen, so
            // the next call does not match them again.
            counted_ = sales.size();
        }
        if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
    }

  private:
    // In compact chrome the plain channel label is dropped, as the status pill shares this line
    // there; a source is still shown. The payment method appears only if the sale has an attempt.
    QString subtitle(const SaleRecord& record) const {
        QStringList parts;
        if (compact_) {
            if (record.source) parts.append(*record.source);
        } else {
            parts.append(channelText(record));
        }
        parts.append(timeLabel(record.at));
        if (record.attempt) parts.append(paymentMethodLabel(record.attempt->method));
        return parts.join(QStringLiteral(" · "));
    }

    PosController& pos_;
    std::optional<QStringList> answers_;
    std::optional<HistoryFilter> filter_;
    QDate filterDay_;
    QList<qsizetype> listed_;  // with a filter: positions in recording order, newest first
    qsizetype counted_ = 0;    // the sales listed so far
    quint64 restores_ = 0;
    qsizetype returnCount_ = -1;
    QSet<qint64> returned_;
    bool compact_ = false;

  public:
    // The positions of each shift's sales in recording order, up to date with the engine.
    std::function<const QHash<qint64, QList<qsizetype>>&()> shiftIndex;
};

namespace {

// A history row: the title over the subtitle, the status pill (beside the subtitle in compact
// chrome), the total and a chevron.
class HistoryRowDelegate : public QStyledItemDelegate {
  public:
    HistoryRowDelegate(const HistoryModel& model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model) {}

    // The sum must agree with paint(): 1 for the line between rows, 10 above, the title, a gap of
    // 2, the second line, 10 below. With both fonts 17 high that is 57; in compact chrome the
    // second line is at least 24 high to hold the pill, which gives 64.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const QFontMetrics title(list_rows::font(option.font, 14, QFont::DemiBold));
        const QFontMetrics subtitle(list_rows::font(option.font, 14));
        const int second = model_.compact() ? qMax(subtitle.height(), 24) : subtitle.height();
        return {200, 1 + 10 + title.height() + 2 + second + 10};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const QRect row = option.rect;
        if (index.row() > 0)
            painter->fillRect(QRect(row.left(), row.top(), row.width(), 1), QColor(PosColors::border));
        if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus))
            painter->fillRect(row.adjusted(0, 1, 0, 0), QColor(PosColors::neutralFill));
        // The top inset is 11, the 1 pixel line plus 10 of padding, matching the height given by
        // sizeHint().
        const QRect body = row.adjusted(16, 11, -16, -10);
        const bool compact = model_.compact();

        // The row is laid out from the right and the texts get what is left. QRect::right() is the
        // last pixel inside, hence the + 1. In a row 400 wide from 0, body ends at 383 and the
        // chevron starts at 364; a total 60 wide starts at 292, and a pill 80 wide at 200, so the
        // title has 16 to 188, 172 in width.
        QRect chevron(body.right() + 1 - 20, body.center().y() - 10, 20, 20);
        list_rows::drawIcon(painter, chevron, u"chevron_right", PosColors::muted, 20);
        const QFont totalFont = list_rows::font(option.font, 14, QFont::Bold);
        const QString total = index.data(HistoryPage::totalRole).toString();
        const int totalWidth = QFontMetrics(totalFont).horizontalAdvance(total);
        const QRect totalRect(chevron.left() - 12 - totalWidth, body.top(), totalWidth, body.height());
        painter->setFont(totalFont);
        painter->setPen(QColor(PosColors::onSurface));
        painter->drawText(totalRect, Qt::AlignRight | Qt::AlignVCenter, total);

        const QString status = index.data(HistoryPage::statusRole).toString();
        const StatusTone tone = StatusTone(index.data(Qt::UserRole).toInt());
        const QSize pill = list_rows::pillSize(status, option.font);
        int textRight = totalRect.left() - 12;
        if (!compact) {
            const QRect pillRect(textRight - pill.width(), body.center().y() - pill.height() / 2,
                                 pill.width(), pill.height());
            list_rows::drawPill(painter, pillRect, status, tone, option.font);
            textRight = pillRect.left() - 12;
        }

        const QFont titleFont = list_rows::font(option.font, 14, QFont::DemiBold);
        const QFont subtitleFont = list_rows::font(option.font, 14);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics subtitleMetrics(subtitleFont);
        // Large totals or a narrow row can leave less than nothing, so the width is held at 0
        // before it is used for eliding and drawing.
        const int width = qMax(0, textRight - body.left());
        painter->setFont(titleFont);
        painter->setPen(QColor(PosColors::onSurface));
        painter->drawText(
            QRect(body.left(), body.top(), width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
        int left = body.left();
        const int secondTop = body.top() + titleMetrics.height() + 2;
        const int secondHeight = compact ? qMax(subtitleMetrics.height(), 24) : subtitleMetrics.height();
        // Here the pill opens the second line and the subtitle follows 6 pixels after it. Its
        // width is capped to the space before the total, so a long status cannot run over the
        // amount.
        if (compact) {
            const QRect pillRect(left, secondTop + (secondHeight - pill.height()) / 2,
                                 qMin(pill.width(), width), pill.height());
            list_rows::drawPill(painter, pillRect, status, tone, option.font);
            left = pillRect.right() + 1 + 6;
        }
        painter->setFont(subtitleFont);
        painter->setPen(QColor(PosColors::muted));
        const int subtitleWidth = qMax(0, textRight - left);
        painter->drawText(QRect(left, secondTop, subtitleWidth, secondHeight),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          subtitleMetrics.elidedText(index.data(HistoryPage::subtitleRole).toString(),
                                                     Qt::ElideRight, subtitleWidth));
        painter->restore();
    }

  private:
    // Read directly because the chrome is no role of the model. The page makes the model and this
    // delegate children of the same list, so they live and go together.
    const HistoryModel& model_;
};

}  // namespace

// ---- HistoryPage ----------------------------------------------------------------------------

HistoryPage::HistoryPage(PosController& pos, ManagementController& management, QWidget* parent)
    : ScreenArea(parent), pos_(pos), management_(management) {
    setObjectName(QStringLiteral("history-page"));
    auto* trailing = new QWidget;
    auto* actions = new QHBoxLayout(trailing);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(4);
    // The buttons show only an icon, so the tip also serves as their accessible name.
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
    auto* panel = new QWidget;
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    list_ = new list_rows::TapListView(panel);
    list_->setObjectName(QStringLiteral("history-list"));
    // Placed in batches, the top rows first: with 100 000 sales, clearing a filter or a new sale
    // never holds the screen while the view places every row.
    list_->setLayoutMode(QListView::Batched);
    list_->setBatchSize(4000);
    model_ = new HistoryModel(pos_, list_);
    // The model borrows the page's index instead of keeping a second one. Asking for it first
    // walks all sales still missing, as a partial index would leave sales out of a filtered list.
    // It must be set before a filter by shift is synced, since calling an empty std::function
    // throws.
    model_->shiftIndex = [this]() -> const QHash<qint64, QList<qsizetype>>& {
        walkSales(std::numeric_limits<qsizetype>::max());
        return positionsOfShift_;
    };
    // With an interval of 0 the timer fires once per turn of the event loop, so input and painting
    // go on between slices. 100 000 sales take 13 turns of 8192, after which the timer stops
    // itself until refresh() finds new sales to walk.
    walker_ = new QTimer(this);
    walker_->setInterval(0);
    connect(walker_, &QTimer::timeout, this, [this] {
        if (walkSales(8192)) walker_->stop();
    });
    // A view does not take ownership of its delegate or model, so both are given list_ as parent.
    // The delegate also needs the model itself, so the model is created first.
    list_->setItemDelegate(new HistoryRowDelegate(*model_, list_));
    list_->setModel(model_);
    list_->onOpen = [this](int row) { openDetails(model_->record(row)); };
    panelLayout->addWidget(list_);
    empty_ = new EmptyState(QStringLiteral("receipt"), QStringLiteral("Nenhuma venda registrada"), {}, panel);
    empty_->setObjectName(QStringLiteral("history-empty"));
    panelLayout->addWidget(empty_);
    layout->addWidget(new SurfacePanel(panel, this), 1);

    // New sales show in the same turn as the engine's notice.
    listen(pos_, {}, Follow::atOnce);
    listen(management_, {}, Follow::atOnce);
    // Comes last because refresh() uses the gap, the buttons, the list, the model, the timer and
    // the empty state, all created above.
    refreshNow();
}

HistoryPage::~HistoryPage() = default;

QAbstractItemModel* HistoryPage::rows() const {
    return model_;
}

void HistoryPage::refresh() {
    // The chrome is settled before the model syncs, so rows are listed and measured for the layout
    // they will be painted in. The value is kept for resizeEvent() to compare with.
    compact_ = PosViewport::of(this).compactChrome();
    gap_->setFixedHeight(compact_ ? 8 : 16);
    clear_->setVisible(filter_.has_value());
    if (model_->compact() != compact_) {
        model_->setCompact(compact_);
        list_->reset();  // the rows change height
    }
    model_->sync(filter_);
    // The filter's choices and index are walked a slice per turn of the event loop once the page is
    // shown, so the form opens without walking a year of sales.
    if (!walker_->isActive() && !walkSales(0)) walker_->start();
    // Read after the sync, so it counts the rows as they are now. The empty state also appears
    // when a filter keeps no sale.
    const bool listed = model_->rowCount() > 0;
    list_->setVisible(listed);
    empty_->setVisible(!listed);
}

void HistoryPage::openDetails(const SaleRecordPtr& record) {
    if (!record) return;
    // The row behind record may be refreshed away while the details are open.
    const SaleRecordPtr kept = record;  // NOLINT(performance-unnecessary-copy-initialization)
    showSaleDetails(this, kept, management_);
}

// Walks at most this many further sales into the index and tells whether it is complete. The place
// reached is kept between calls, so slices from the timer and full walks continue each other. With
// 0 nothing is walked, but an index made stale by a restore is still dropped and the answer is
// current.
bool HistoryPage::walkSales(qsizetype most) {
    const QList<SaleRecordPtr>& sales = pos_.recordedSales();
    // After a restore, or with fewer sales than walked, the stored positions may point to other
    // sales, so the index starts again from the first one.
    if (choicesRestores_ != pos_.restoreCount() || sales.size() < choicesWalked_) {
        newestOfShift_.clear();
        newestOfOperator_.clear();
        positionsOfShift_.clear();
        choicesWalked_ = 0;
        choicesRestores_ = pos_.restoreCount();
    }
    // Compares with what remains instead of adding first, as adding to the largest qsizetype would
    // overflow. With 20 000 sales, 8192 walked and a slice of 8192, 11 808 remain and the end is
    // 16 384; the next slice finds 3616 left and ends at 20 000.
    const qsizetype end = most >= sales.size() - choicesWalked_ ? sales.size() : choicesWalked_ + most;
    for (; choicesWalked_ < end; ++choicesWalked_) {
        const SaleRecord& record = *sales[choicesWalked_];
        // The walk goes from oldest to newest, so overwriting leaves the newest position of the
        // shift, and appending below keeps its positions in the rising order the model relies on.
        newestOfShift_[record.session] = choicesWalked_;
        positionsOfShift_[record.session].append(choicesWalked_);
        if (record.operator_) newestOfOperator_[*record.operator_] = choicesWalked_;
    }
    return choicesWalked_ == sales.size();
}

// Finishes the walk first, so a shift or operator seen only in the latest sales is offered too.
// Keys are ordered by their newest sale: if shift 3 last sold at position 40 and shift 4 at 55,
// shift 4 comes first. Shifts are printed with orderNumber, the form HistoryFilter checks the
// answer against.
std::pair<QStringList, QStringList> HistoryPage::filterChoices() {
    walkSales(std::numeric_limits<qsizetype>::max());
    // Newest first, as a walk from the newest sale meets them.
    const auto byNewest = [](const auto& newest) {
        using Key = typename std::decay_t<decltype(newest)>::key_type;
        QList<std::pair<qsizetype, Key>> order;
        for (auto it = newest.cbegin(); it != newest.cend(); ++it) order.append({it.value(), it.key()});
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        return order;
    };
    QStringList shifts{allPeriods};
    for (const auto& [place, shift] : byNewest(newestOfShift_)) shifts.append(orderNumber(shift));
    QStringList operators{allPeriods};
    for (const auto& [place, name] : byNewest(newestOfOperator_)) operators.append(name);
    return {shifts, operators};
}

void HistoryPage::chooseFilter() {
    const auto [shifts, operators] = filterChoices();
    const QStringList periods{allPeriods, QStringLiteral("Hoje"), QStringLiteral("Últimos 7 dias"),
                              QStringLiteral("Últimos 30 dias")};
    QStringList channels{allPeriods};
    for (SaleMode mode :
         {SaleMode::counter, SaleMode::table, SaleMode::pickup, SaleMode::delivery, SaleMode::service})
        channels.append(saleChannelLabel(mode));
    const QStringList statuses{allStatuses, saleStatusLabel(SaleStatus::completed),
                               saleStatusLabel(SaleStatus::canceled), withReturns};
    // This order is the order of the answers, which HistoryFilter reads by index; options and
    // labels must change together with it.
    const QList<QStringList> options{periods, shifts, operators, channels, statuses};
    const QStringList labels{QStringLiteral("Período"), QStringLiteral("Turno"), QStringLiteral("Operador"),
                             QStringLiteral("Canal"), QStringLiteral("Situação")};
    QList<OperationField> fields;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        // The form opens with the answers in force. With no filter, or when an earlier answer is
        // no longer offered, as may happen to an operator after a restore, the first choice is
        // taken.
        const QString before = filter_ && filter_->size() > i ? filter_->at(i) : QString();
        fields.append(OperationField{.label = labels[i],
                                     .initial = options[i].contains(before) ? before : options[i].first(),
                                     .options = options[i],
                                     .required = true});
    }
    // The page may be destroyed while the form is open, so the guard is checked before filter_ or
    // anything else of the page is touched. A dismissed form leaves the filter as it was.
    QPointer<HistoryPage> guard(this);
    const auto answer =
        showOperationForm(this, QStringLiteral("Filtrar histórico"), fields, QStringLiteral("Aplicar"));
    if (!guard) return;
    if (answer) filter_ = *answer;
    refreshNow();
}

void HistoryPage::clearFilter() {
    // Dropping the answers is enough: sync() sees that they differ from the ones it listed with
    // and lists all sales again.
    filter_.reset();
    refreshNow();
}

void HistoryPage::resizeEvent(QResizeEvent* event) {
    ScreenArea::resizeEvent(event);
    // Most resizes leave the chrome as it is and need only the layout; a full refresh is kept for
    // crossing between compact and wide.
    if (PosViewport::of(this).compactChrome() != compact_) refreshNow();
}
