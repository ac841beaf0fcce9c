/*
 * Draws the cash flow figures and the list of titles, and runs the dialogs that add a title,
 * settle one or match a statement. The constructor builds the lasting widgets once; refresh() then
 * replaces the two figures and recounts the rows, and the list asks titleAt() for a row's title
 * when it needs one. listed_ and matches_ give the rows their meaning between refreshes, so they
 * and the model's row count have to change together. Each dialog runs inside guarded(), and once
 * it closes the code goes on only if the area still exists and is visible.
 */
#include "ui/management/management_finance.h"

#include "common/text_limits.h"
#include "pos/controller.h"
#include "pos/management.h"
#include "ui/common/summary_row.h"
#include "ui/common/format.h"
#include "ui/management/management_page.h"
#include "ui/common/operation_form.h"
#include "ui/common/platform_dialogs.h"
#include "ui/common/row_list.h"
#include "ui/common/ui_logging.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace {

// One wording covers each way a statement can fail: too large, not UTF-8, a wrong number of
// fields, or an exception while picking or reading it.
const QString unreadable = QStringLiteral("Não foi possível ler o extrato.");

// A statement holds a few short lines per card payment; anything far larger is not one.
constexpr qint64 maxStatementBytes = qint64{4} * 1024 * 1024;

// The statement's text, or nothing when the file is too large, not UTF-8 text, or has a
// non-blank line that is not three fields separated by ";".
std::optional<QString> readStatement(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Read one byte past the limit rather than trust size(): devices and pipes report 0.
    const QByteArray bytes = file.read(maxStatementBytes + 1);
    // A file of exactly the limit passes; one more byte makes the array larger than the limit and
    // the file is refused. The error is asked for separately because the byte array alone cannot
    // tell a failed read from a short or empty file.
    if (file.error() != QFileDevice::NoError || bytes.size() > maxStatementBytes) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    // Bad UTF-8 does not stop the decoder, which puts replacement characters in the text, so only
    // hasError() reveals it. The decoding itself happens in the conversion to QString above, so
    // this test has to follow it.
    if (decoder.hasError()) return std::nullopt;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Binary content can be valid UTF-8, a zero byte for instance. Control characters other
        // than tab, CR and LF therefore refuse the file.
        if ((u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n') || u == 0x7F) return std::nullopt;
    }
    // CR LF stands first so that it counts as one break. The expression is static and thus
    // compiled once, not at each call.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString& line : text.split(lineBreak)) {
        // Three fields mean exactly two separators: "a;b;c" passes, while "a;b" or "a;b;c;"
        // refuses the whole file. Blank lines are let through, such as the empty piece after a
        // final line break, so an empty file gives an empty text and not a refusal.
        if (!line.trimmed().isEmpty() && line.count(QLatin1Char(';')) != 2) return std::nullopt;
    }
    return text;
}

// These words end up in the chips' object names, not on the screen, so they stay the same whatever
// the labels say.
QString filterKey(FinanceArea::Filter filter) {
    switch (filter) {
        case FinanceArea::Filter::all:
            return QStringLiteral("all");
        case FinanceArea::Filter::payable:
            return QStringLiteral("payable");
        case FinanceArea::Filter::receivable:
            return QStringLiteral("receivable");
    }
    return {};
}

bool passes(const FinanceTitle& title, FinanceArea::Filter filter) {
    // The comparison on the right is true for Filter::payable and false for Filter::receivable, so
    // one equality serves both: a title with payable = false passes only under receivable or all.
    return filter == FinanceArea::Filter::all || title.payable == (filter == FinanceArea::Filter::payable);
}

}  // namespace

qint64 titleOpenAmount(const FinanceTitle& title) {
    return title.openBalance();
}

// The order of the tests decides the word: a title with nothing open is settled whatever its due
// date. The date comparison is strict, so a title due on March 10 at 00:00 has no word on March 10
// and becomes "Vencida" on March 11.
QString titleStateWord(const FinanceTitle& title, QDate today) {
    const qint64 open = titleOpenAmount(title);
    // A reversal of any size selects this word once nothing is open, even if the rest was paid.
    if (open == 0 && title.reversed > 0) return QStringLiteral("Baixada por estorno");
    if (open == 0) return QStringLiteral("Quitada");
    if (title.due < Moment(today, QTime(0, 0))) return QStringLiteral("Vencida");
    return {};
}

FinanceArea::FinanceArea(ManagementController& management, QWidget* parent)
    : ScreenArea(parent), management_(management) {
    setObjectName(QStringLiteral("office-finance"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* flow = new OfficeSection(QStringLiteral("Fluxo de caixa"), this);
    flow->setObjectName(QStringLiteral("finance-flow"));
    // An empty holder that stays in place: refresh() swaps the figures inside its layout, so they
    // remain above the buttons.
    auto* figures = new QWidget;
    flowLayout_ = new QVBoxLayout(figures);
    flowLayout_->setContentsMargins(0, 0, 0, 0);
    flow->add(figures);
    auto* add = officeButton(QStringLiteral("Lançar conta"), "tonal");
    add->setObjectName(QStringLiteral("finance-add-title"));
    connect(add, &QPushButton::clicked, this, &FinanceArea::addTitle);
    auto* match = officeButton(QStringLiteral("Conciliar CSV"), "text");
    match->setObjectName(QStringLiteral("finance-reconcile"));
    connect(match, &QPushButton::clicked, this, &FinanceArea::reconcile);
    flow->add(officeButtonRow({add, match}));
    layout->addWidget(flow);

    auto* accounts = new OfficeSection(QStringLiteral("Contas"), this);
    accounts->setObjectName(QStringLiteral("finance-titles"));
    QList<QWidget*> chips;
    const std::pair<Filter, QString> choices[] = {{Filter::all, QStringLiteral("Todas")},
                                                  {Filter::payable, QStringLiteral("A pagar")},
                                                  {Filter::receivable, QStringLiteral("A receber")}};
    for (const auto& [value, label] : choices) {
        QPushButton* chip = officeChip(label, value == filter_);
        chip->setObjectName(QStringLiteral("finance-filter-") + filterKey(value));
        // The click handler outlives both the loop and the choices array, so it captures a value
        // of its own.
        const Filter chosen = value;
        connect(chip, &QPushButton::clicked, this, [this, chosen] { setFilter(chosen); });
        chips.append(chip);
        chips_.append({value, chip});
    }
    accounts->add(officeButtonRow(chips));
    empty_ = officeLine(QStringLiteral("Nenhuma conta neste filtro."), nullptr, true);
    empty_->setObjectName(QStringLiteral("finance-titles-empty"));
    accounts->add(empty_);

    model_ = new RowListModel(
        [this](int row) -> ListRow {
            const FinanceTitlePtr title = titleAt(row);
            // A row can outlive its title until the next refresh; it is then drawn empty.
            if (!title) return {};
            const qint64 open = titleOpenAmount(*title);
            QStringList parts{title->payable ? QStringLiteral("A pagar") : QStringLiteral("A receber"),
                              title->id, dateLabel(title->due)};
            // The date is read at each call, so a title can turn overdue on a redraw without any
            // change in the engine.
            const QString state = titleStateWord(*title, QDate::currentDate());
            if (!state.isEmpty()) parts.append(state);
            parts.append(title->category);
            if (title->source) parts.append(*title->source);
            return {.key = QStringLiteral("finance-title-") + title->id,
                    .first = title->name,
                    .second = parts.join(QStringLiteral(" · ")),
                    .trailing = money(open),
                    .tappable = open >= 1};
        },
        this);
    list_ = new RowListView(model_, true);
    list_->setObjectName(QStringLiteral("finance-title-list"));
    connect(list_, &RowListView::rowActivated, this, [this](int row) {
        // The title is looked up at the moment of the tap and passed on as a pointer, since the
        // same row number may mean another title after a refresh.
        if (const FinanceTitlePtr title = titleAt(row)) settle(title);
    });
    accounts->add(list_);
    layout->addWidget(accounts);
    // Height the list does not need stays below the last panel.
    layout->addStretch(1);
    listen(management_);
    // Cash and Pix taken at the counter count as realized without a notice of the back office (a
    // deposit, part of a bill); a scan leaves the figure alone and costs no refresh.
    listen(management_.pos(), [this] { return management_.realizedCents() != realizedShown_; });
    // refresh() uses the chips, the empty line, the model and the list without testing them, so
    // this call comes after all of them are built.
    refreshNow();
}

void FinanceArea::setFilter(Filter filter) {
    filter_ = filter;
    refreshNow();
}

// Turns a row, counted from the newest, into a place in the engine's oldest-first list. With no
// filter and listed_ = 5, row 0 gives place 4 and row 4 gives place 0, even after a sixth title
// arrives. With matches_ = {1, 3, 4}, row 0 gives place 4 and row 2 gives place 1.
FinanceTitlePtr FinanceArea::titleAt(int row) const {
    const QList<FinanceTitlePtr>& titles = management_.titlesView().oldestFirst();
    // Rows stay on the titles of the latest refresh while newer ones come in.
    const qsizetype at = filter_ != Filter::all
                             ? (row < qsizetype(matches_.size()) ? matches_[matches_.size() - 1 - row] : -1)
                             : listed_ - 1 - row;
    // Covers a list that has become shorter since the refresh, and rows past the count, for which
    // the place is -1.
    return at >= 0 && at < titles.size() ? titles[at] : nullptr;
}

void FinanceArea::refresh() {
    // The two figures are rebuilt: they are two widgets.
    if (figures_) retire(figures_);
    auto* figures = new QWidget;
    auto* column = new QVBoxLayout(figures);
    column->setContentsMargins(0, 0, 0, 0);
    // The counter's listener compares the engine's figure with this one. If it were not stored
    // here, a single change would make each later notice of the counter cause a refresh.
    realizedShown_ = management_.realizedCents();
    auto* realized = new SummaryRow(QStringLiteral("Realizado"), realizedShown_, true);
    realized->setObjectName(QStringLiteral("finance-realized"));
    column->addWidget(realized);
    auto* forecast =
        new SummaryRow(QStringLiteral("Previsto com contas em aberto"), management_.forecastCents(), false);
    forecast->setObjectName(QStringLiteral("finance-forecast"));
    column->addWidget(forecast);
    flowLayout_->addWidget(figures);
    // A child added to a parent that is already visible stays hidden at first; the explicit call
    // makes the figures appear in this same turn.
    figures->show();
    figures_ = figures;

    // The marks follow filter_ and not the clicks, so clicking the chosen chip again leaves it
    // checked, and a filter set from code moves the mark too.
    for (const auto& [value, chip] : chips_) chip->setChecked(value == filter_);

    const QList<FinanceTitlePtr>& titles = management_.titlesView().oldestFirst();
    listed_ = titles.size();
    matches_.clear();
    if (filter_ != Filter::all)
        for (qsizetype i = 0; i < titles.size(); ++i)
            if (passes(*titles[i], filter_)) matches_.push_back(i);
    const qsizetype count = filter_ != Filter::all ? qsizetype(matches_.size()) : listed_;
    // listed_ and matches_ have to be final here, because the model's rows are resolved through
    // them.
    model_->reload(int(count));
    empty_->setVisible(count == 0);
    list_->setVisible(count > 0);
}

void FinanceArea::addTitle() {
    guarded([this] { addTitleForm(); });
}

void FinanceArea::settle(const FinanceTitlePtr& title) {
    // The row holding the caller's copy may go meanwhile.
    guarded([this, kept = title] { settleForm(kept); });
}

void FinanceArea::reconcile() {
    guarded([this] { reconcileFile(); });
}

// The answers come in the order of the fields: 0 description, 1 type, 2 category, 3 amount, 4 due
// date. The check and the code after the form use these numbers, so a field inserted between them
// shifts them all.
void FinanceArea::addTitleForm() {
    QPointer<FinanceArea> guard(this);
    const QString payable = QStringLiteral("A pagar");
    // The check holds the engine, not this area, which a notice may replace while the form is open.
    const FormCheck check = [&management = management_](const QStringList& answer) -> std::optional<FormRefusal> {
        // An amount that cannot be read is put to the engine as 0. The due date is not part of
        // this question; its field has its own validator.
        if (management.canCreateTitle(answer.at(0), parseMoney(answer.at(3)).value_or(0), answer.at(2)))
            return std::nullopt;
        return FormRefusal{.message = QStringLiteral("Confira a descrição, a categoria e o valor.")};
    };
    const auto answer = showOperationForm(
        this, QStringLiteral("Lançar conta"),
        {OperationField{.label = QStringLiteral("Descrição"), .required = true},
         OperationField{.label = QStringLiteral("Tipo"),
                        .initial = payable,
                        .options = {payable, QStringLiteral("A receber")},
                        .required = true},
         OperationField{.label = QStringLiteral("Categoria"),
                        .initial = QStringLiteral("Outros"),
                        .required = true,
                        .maxLength = TextLimit::shortText},
         OperationField{.label = QStringLiteral("Valor em reais"),
                        .required = true,
                        .numeric = true,
                        .validator = positiveMoney,
                        .maxLength = TextLimit::shortText},
         OperationField{.label = QStringLiteral("Vencimento (AAAA-MM-DD)"),
                        .initial = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                        .required = true,
                        .validator = [](const QString& text) -> std::optional<QString> {
                            if (parseDate(text)) return std::nullopt;
                            return QStringLiteral("Informe uma data válida.");
                        },
                        .maxLength = TextLimit::shortText}},
        QStringLiteral("Salvar"), check);
    // guard is tested before shown(), which reads this object and must not run once the area has
    // been deleted.
    if (!answer || !guard || !shown()) return;
    const std::optional<qint64> amount = parseMoney(answer->at(3));
    const std::optional<Moment> due = parseDate(answer->at(4));
    if (!amount || !due) return;
    // The type is told by its label: an answer other than "A pagar" makes the title receivable.
    management_.createTitle(answer->at(0), *amount, answer->at(1) == payable, *due, answer->at(2));
}

void FinanceArea::settleForm(const FinanceTitlePtr& title) {
    QPointer<FinanceArea> guard(this);
    // A settlement elsewhere replaces the title, so the form reads it again by id when submitted.
    const QString id = title->id;
    // If the id is no longer found, the title the form was opened with is used, so the result can
    // be dereferenced as long as the caller passed a title.
    const auto current = [&management = management_, id, title] {
        const FinanceTitlePtr found = management.findTitle(id);
        return found ? found : title;
    };
    const FormCheck check = [&management = management_, current](const QStringList& answer) -> std::optional<FormRefusal> {
        const FinanceTitlePtr now = current();
        if (management.canSettle(now, parseMoney(answer.at(0)).value_or(0))) return std::nullopt;
        // The limit is worked out at the refusal: if 40,00 of 100,00 is settled elsewhere while
        // the form is open, the message names 60,00.
        return FormRefusal{.message = QStringLiteral("Informe até ") + money(titleOpenAmount(*now)) + QLatin1Char('.'),
                           .field = 0};
    };
    // The field starts with the whole open amount, so confirming it unchanged asks for a full
    // settlement.
    const auto answer = showOperationForm(this, title->name,
                                          {OperationField{.label = QStringLiteral("Valor da baixa em reais"),
                                                          .initial = moneyInput(titleOpenAmount(*title)),
                                                          .required = true,
                                                          .numeric = true,
                                                          .validator = positiveMoney,
                                                          .maxLength = TextLimit::shortText}},
                                          QStringLiteral("Registrar baixa"), check);
    if (!answer || !guard || !shown()) return;
    // The title is fetched once more, so the engine receives its present record and not the one
    // from before the form opened.
    if (const std::optional<qint64> amount = parseMoney(answer->first()))
        management_.settle(current(), *amount);
}

void FinanceArea::reconcileFile() {
    QPointer<FinanceArea> guard(this);
    std::optional<QString> statement;
    try {
        const auto path =
            platformDialogs().chooseFileToOpen(this, QStringLiteral("Conciliar CSV"),
                                               {FileTypeFilter{.label = QStringLiteral("Extrato de teste"),
                                                               .mimeTypes = {QStringLiteral("text/csv")},
                                                               .extensions = {QStringLiteral("csv")}}});
        // Backing out of the picker ends without a message; only a chosen file that fails gets
        // one.
        if (!path || !guard || !shown()) return;
        statement = readStatement(*path);
    } catch (...) {
        qCWarning(lcUiManagement) << "reading a bank statement failed:" << caughtError();
        statement.reset();
    }
    // Asked again because an exception from the picker skips the test inside the try block.
    if (!guard || !shown()) return;
    if (!statement) {
        posMessage(this, unreadable);
        return;
    }
    const int settled = management_.reconcile(*statement);
    // Settling can send notices that replace or hide this area, so it is tested once more before a
    // message is opened over it. A result of 0 is reported too.
    if (guard && shown())
        posMessage(this, QString::number(settled) + QStringLiteral(" baixa(s) conciliada(s)."));
}
