/*
 * Offers the actions that fit a restaurant account's present state in a menu and runs the chosen
 * one as a chain of modal forms. offeredActions decides what is listed, runAction sends the choice
 * to one flow, and that flow reads the answers by position and calls the billing, reception or
 * configuration engine, which may still refuse. Since the account can change while a form is open,
 * flows that ask something build a FlowGuard first and test it after every wait. Item corrections
 * and payment consultations are separate entry points that follow the same pattern.
 */
#include "common/text_limits.h"
#include "ui/common/design.h"
#include "ui/restaurant/restaurant_account_actions.h"
#include "ui/common/sale_labels.h"

#include "pos/controller.h"
#include "pos/management.h"
#include "common/when_finished.h"
#include "ui/common/cash_opening.h"
#include "ui/common/documents.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/ui_logging.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>

#include <utility>

namespace {

// A new value needs a label in actionLabel, a condition in offeredActions and a case in runAction;
// neither switch has a default branch to catch a missing one.
enum class AccountAction {
    rate,
    preview,
    adjust,
    move,
    profile,
    customer,
    buffet,
    replace,
    link,
    cancel,
    receipt
};

QString actionLabel(AccountAction action) {
    switch (action) {
        case AccountAction::rate:
            return QStringLiteral("Dividir igualmente");
        case AccountAction::preview:
            return QStringLiteral("Pré-conta");
        case AccountAction::adjust:
            return QStringLiteral("Desconto e gorjeta");
        case AccountAction::move:
            return QStringLiteral("Mover consumo ou unir contas");
        case AccountAction::profile:
            return QStringLiteral("Trocar responsável");
        case AccountAction::customer:
            return QStringLiteral("Cliente e fidelidade");
        case AccountAction::buffet:
            return QStringLiteral("Lançar buffet por peso");
        case AccountAction::replace:
            return QStringLiteral("Substituir comanda");
        case AccountAction::link:
            return QStringLiteral("Vincular ou desvincular mesa");
        case AccountAction::cancel:
            return QStringLiteral("Cancelar pedido");
        case AccountAction::receipt:
            return QStringLiteral("Imprimir senha");
    }
    // Reached only by a value outside the enumeration, which gets an empty label.
    return {};
}

// Everything a chained flow needs to know after a wait: the screen is still there and the account
// is still the one in service.
struct FlowGuard {
    // Turns null by itself when the widget is destroyed, so the test after a form never touches a
    // dead pointer.
    QPointer<QWidget> screen;
    // Accounts are compared by pointer, not by number: if table 5 was closed and opened again
    // during a form, the floor holds another object and the flow stops instead of changing the new
    // guests' bill.
    bool alive(const AccountActionsHost& host, const RestaurantAccountPtr& account) const {
        // A screen that still exists but is hidden also ends the flow, so no further form or
        // message appears over another page.
        if (!screen || !screen->isVisible() || !account || account->closed) return false;
        if (account->isTable())
            return account->tableId && host.controller.floor().tableAccount(*account->tableId) == account;
        // Accounts that are not tables are looked up in one list, chosen by whether they carry a
        // tab number; having left that list counts as no longer in service.
        const auto holds = [&](const QList<RestaurantAccountPtr>& list) { return list.contains(account); };
        return account->tabNumber ? holds(host.controller.reception().numberedTabs())
                                  : holds(host.controller.openOutbound());
    }
};

// Manager names for the approval drop-down; empty when nobody needs to be named.
OrderedMap<QString, qint64> approvers(const RestaurantController& controller) {
    // The map stays empty when the current user can manage or approval is switched off, and also
    // when the staff has no manager. In each case the form gets no approver field.
    OrderedMap<QString, qint64> names;
    const RestaurantConfiguration& config = controller.configuration();
    if (config.canManage() || !config.approvalOption()) return names;
    for (const RestaurantStaff& staff : config.staff())
        if (staff.role == RestaurantRole::manager) names.insert(staff.name, staff.id);
    return names;
}

// Call this after the other fields are in place: the approver is appended last, and chosenApprover
// reads it by that position. The first manager is preselected.
void addApproverField(QList<OperationField>& fields, const OrderedMap<QString, qint64>& names) {
    if (names.isEmpty()) return;
    QStringList options;
    for (const QString& name : names.keys()) options << name;
    fields << OperationField{
        .label = QStringLiteral("Gerente que autoriza"), .initial = options.first(), .options = options};
}

// index is the approver's place among the answers, which equals the number of fields added before
// addApproverField. Both callers have three such fields, so they pass 3. An empty result means
// that no approver was asked for.
std::optional<qint64> chosenApprover(const QStringList& answers, const OrderedMap<QString, qint64>& names,
                                     qsizetype index) {
    if (names.isEmpty() || index >= answers.size()) return std::nullopt;
    return names.get(answers.at(index));
}

// Empty text, letters and numbers too large for 64 bits give no value; callers replace that with 0
// and leave the refusal to the engine.
std::optional<qint64> integerOf(const QString& text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// "0.###" in pt_BR, from integer minor units so no rounding can creep in.
QString scaledQuantity(qint64 quantity, qint64 scale) {
    // Units without a fraction end here, which also keeps a zero scale away from the division
    // below.
    if (scale <= 1) return QString::number(quantity);
    const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    // No thousands separator: "1234,5", as the pattern reads.
    QString text = QString::number(quantity / scale);
    // Counts the decimal places of a scale that is a power of ten: 1000 is divided three times, so
    // digits becomes 3.
    int digits = 0;
    for (qint64 s = scale; s > 1; s /= 10) ++digits;
    // The zero padding keeps the place value. For 1050 at scale 1000 the remainder 50 becomes
    // "050", is trimmed to "05" and gives "1,05"; without padding it would read "1,5".
    QString fraction = QStringLiteral("%1").arg(quantity % scale, digits, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    // A whole amount loses its entire fraction, so 2000 at scale 1000 shows "2" without a trailing
    // comma.
    if (!fraction.isEmpty()) text += locale.decimalPoint() + fraction.left(3);
    return text;
}

// max is in the integer units that parseQuantity returns, the same ones the item stores. The
// returned function gives nothing for acceptable text and the message otherwise.
std::function<std::optional<QString>(const QString&)> quantityValidator(qint64 max, ProductUnit unit,
                                                                        const QString& message) {
    // Captured by value because the form calls this after quantityValidator has returned.
    return [max, unit, message](const QString& text) -> std::optional<QString> {
        const std::optional<qint64> parsed = parseQuantity(text, unit);
        // The lower bound of 1 is the smallest storable step, not one whole kilogram or piece, so
        // a fraction of a unit passes.
        if (parsed && *parsed >= 1 && *parsed <= max) return std::nullopt;
        return message;
    };
}

// Checks only that the text reads as money. Whether the amount suits the bill is decided by
// changeBill, since that depends on consumption and payments.
std::function<std::optional<QString>(const QString&)> moneyValidator() {
    return [](const QString& text) -> std::optional<QString> {
        if (parseMoney(text)) return std::nullopt;
        return QStringLiteral("Informe um valor válido.");
    };
}

// Works from the account's state alone and has no side effects, so showAccountActions calls it
// twice: to fill the menu and to confirm that the choice still applies.
QList<AccountAction> offeredActions(const RestaurantController& controller,
                                    const RestaurantAccount& account) {
    QList<AccountAction> actions;
    const bool table = account.origin == SaleMode::table;
    const bool nothingPaid = account.paidCents() == 0;
    // Placed outside the block below so that a closed account with consumption can still have its
    // pre-bill shown.
    if (account.itemTotalCents() > 0) actions << AccountAction::preview;
    // Closed accounts, counter copies and accounts with an undecided payment get nothing that
    // would change them; only the pre-bill and the receipt remain possible.
    if (!account.closed && !account.counterCopy && !account.pending) {
        if (account.status == TableStatus::billing) actions << AccountAction::rate;
        // The bill may be adjusted only before the first payment, and only when there is
        // consumption to adjust.
        if (nothingPaid && account.itemTotalCents() > 0) actions << AccountAction::adjust;
        // movableItems takes a pointer; the account is owned by the engine, so an aliasing one does.
        const RestaurantAccountPtr self(RestaurantAccountPtr{}, const_cast<RestaurantAccount*>(&account));
        // The pointer owns nothing and does not keep the account alive, so it must not be stored
        // beyond this call. Testing table first skips the item lookup for other accounts.
        if (table && !const_cast<RestaurantController&>(controller).billing().movableItems(self).isEmpty())
            actions << AccountAction::move;
        // Without staff the drop-down in assignServer would have nothing to choose from.
        if (controller.configuration().canManage() && !controller.configuration().staff().isEmpty())
            actions << AccountAction::profile;
        if (nothingPaid) actions << AccountAction::customer;
        // Tabs can change card or table in any status that reaches this point, but take buffet
        // weighings only while open.
        if (account.tabNumber) {
            if (account.status == TableStatus::open) actions << AccountAction::buffet;
            actions << AccountAction::link << AccountAction::replace;
        }
        // An account with money already received is still offered here, because cancelOutbound
        // asks about the refund itself.
        if (!table && !account.fulfilled()) actions << AccountAction::cancel;
    }
    if (!table) actions << AccountAction::receipt;
    return actions;
}

// Only reads the account and waits for nothing before showing the document, so it needs no
// FlowGuard.
void printReceipt(QWidget* context, const AccountActionsHost& host, const RestaurantAccountPtr& account) {
    PrintableDocument document{.fileName = QStringLiteral("senha-%1").arg(account->visit),
                               .title = account->label()};
    if (!account->customer.isEmpty()) document.lines << account->customer;
    document.lines << saleChannelLabel(account->origin);
    // The configured printer is added as a line of text in the document, and left out when none is
    // set for this kind.
    const QString printer = host.controller.configuration().printerFor(QStringLiteral("Recibo"));
    if (!printer.isEmpty()) document.lines << printer;
    showDocument(context, document, host.controller.management());
}

// Like printReceipt this changes nothing, which is why it can be offered for closed accounts too.
void preBill(QWidget* context, const AccountActionsHost& host, const RestaurantAccountPtr& account) {
    PrintableDocument document{.fileName = QStringLiteral("pre-conta-%1").arg(account->visit),
                               .title = QStringLiteral("Pré-conta · ") + account->label()};
    if (!account->operator_.isEmpty()) document.lines << account->operator_;
    if (!account->contact.isEmpty()) document.lines << account->contact;
    const QString printer = host.controller.configuration().printerFor(QStringLiteral("Pré-conta"));
    if (!printer.isEmpty()) document.lines << printer;
    for (const RestaurantBillLine& line : account->billLines()) {
        document.lines << PrintableDocument::lineText(line.saleLine);
        // The person and the amount paid appear right below their line, and only when present, so
        // an unsplit and unpaid bill stays one row per item.
        if (line.seat) document.lines << QStringLiteral("Pessoa %1").arg(*line.seat);
        if (line.paid > 0) document.lines << QStringLiteral("Pago · ") + money(line.paid);
    }
    // These totals come from the account and not from adding up the rows above, so discounts and
    // tips do not have to appear as rows.
    document.lines << QStringLiteral("Total · ") + money(account->tabCents())
                   << QStringLiteral("Recebido · ") + money(account->paidCents())
                   << QStringLiteral("Saldo · ") + money(account->balanceCents());
    showDocument(context, document, host.controller.management());
}

// Divides the outstanding balance, not the original total, into equal parts.
void split(QWidget* context, const AccountActionsHost& host, const RestaurantAccountPtr& account) {
    // Must exist before the form opens: a QPointer can only report the loss of a widget that was
    // alive when it was set.
    const FlowGuard guard{context};
    const qint64 balance = account->balanceCents();
    // Uses the registered number of guests when it is more than one; otherwise it suggests 2, the
    // smallest split the validator accepts.
    const QString initial = account->guests > 1 ? QString::number(account->guests) : QStringLiteral("2");
    const auto answers = showOperationForm(
        context, QStringLiteral("Dividir igualmente"),
        {OperationField{.label = QStringLiteral("Pessoas"),
                        .initial = initial,
                        .required = true,
                        .numeric = true,
                        .validator = [balance](const QString& text) -> std::optional<QString> {
                            const auto people = integerOf(text);
                            // Capping people at the balance in cents leaves at least one cent for
                            // each. With 50 cents due, 50 people pass and 51 do not; with 1 cent
                            // due no number passes.
                            if (people && *people >= 2 && *people <= 99 && *people <= balance)
                                return std::nullopt;
                            return QStringLiteral("Informe de 2 a 99 pessoas dentro do saldo.");
                        }}},
        QStringLiteral("Dividir saldo"));
    // An absent answer means the form was dismissed. Past this line context is still alive, so it
    // can carry the message below.
    if (!answers || !guard.alive(host, account)) return;
    if (!host.controller.billing().setEqualSplit(account, integerOf(answers->at(0)).value_or(0)))
        posMessage(context, QStringLiteral("O rateio já tem pagamentos registrados."));
}

// Prefills the current discount and tip, so a field left untouched sends the same amount back.
void adjustBill(QWidget* context, const AccountActionsHost& host, const RestaurantAccountPtr& account) {
    const FlowGuard guard{context};
    const auto names = approvers(host.controller);
    QList<OperationField> fields{{.label = QStringLiteral("Desconto em reais"),
                                  .initial = moneyInput(account->discount),
                                  .required = true,
                                  .numeric = true,
                                  .validator = moneyValidator()},
                                 {.label = QStringLiteral("Gorjeta em reais"),
                                  .initial = moneyInput(account->tip),
                                  .required = true,
                                  .numeric = true,
                                  .validator = moneyValidator()},
                                 {.label = QStringLiteral("Motivo"), .required = true, .maxLength = TextLimit::reason}};
    addApproverField(fields, names);
    const auto answers = showOperationForm(context, QStringLiteral("Desconto e gorjeta"), fields);
    if (!answers || !guard.alive(host, account)) return;
    // The answers follow the field order (discount, tip, reason, approver), while changeBill takes
    // approver, discount, reason, tip. Adding a field before the approver would shift the index 3.
    const bool done = host.controller.billing().changeBill(
        account, chosenApprover(*answers, names, 3), parseMoney(answers->at(0)).value_or(0), answers->at(2),
        parseMoney(answers->at(1)).value_or(0));
    if (!done)
        posMessage(context, QStringLiteral(
                                "O desconto deve ser menor que o consumo. Confira a autorização e o saldo."));
}

// Asks for destination and line first, then either confirms moving everything or asks for a
// quantity, and hands the engine a map from item id to quantity. Each form is a wait after which
// both the guard and the lines are checked again.
void moveOrderItems(QWidget* context, const AccountActionsHost& host, const RestaurantAccountPtr& account) {
    const FlowGuard guard{context};
    RestaurantController& controller = host.controller;
    QList<RestaurantAccountPtr> destinations;
    QStringList destinationNames;
    // Fills two lists in step, so a position in destinationNames is also the position of its
    // account in destinations.
    const auto consider = [&](const RestaurantAccountPtr& candidate) {
        if (!candidate || candidate == account || candidate->closed) return;
        // A table that is not open still qualifies when it can be seated, so consumption can be
        // moved to a free one.
        if (candidate->status != TableStatus::open && !controller.floor().canSeat(candidate)) return;
        destinations << candidate;
        destinationNames << candidate->label() + QStringLiteral(" · ") + displayLabel(candidate->status);
    };
    for (const RestaurantAccountPtr& candidate : controller.tables()) consider(candidate);
    for (const RestaurantAccountPtr& candidate : controller.reception().numberedTabs()) consider(candidate);
    if (destinations.isEmpty()) {
        posMessage(context, QStringLiteral("Nenhuma mesa ou comanda disponível para mover itens."));
        return;
    }
    // This copy serves the form and remembers the ids. The quantities that are sent come from a
    // fresh read further down.
    const QList<TableItemPtr> lines = controller.billing().movableItems(account);
    QStringList lineNames;
    // The leading number keeps labels distinct when the same dish was ordered twice, so the later
    // search by text finds the right line: "1 · Suco (2)" and "2 · Suco (2)".
    for (qsizetype i = 0; i < lines.size(); ++i)
        lineNames << QStringLiteral("%1 · %2 (%3)")
                         .arg(i + 1)
                         .arg(lines.at(i)->menu->name,
                              scaledQuantity(lines.at(i)->quantity, lines.at(i)->scale()));
    const QString everything = QStringLiteral("Todos os itens sem pagamento");
    // Added last, so its position equals lines.size() and every earlier position is a valid index
    // into lines.
    lineNames << everything;
    const auto answers =
        showOperationForm(context, QStringLiteral("Mover consumo"),
                          {OperationField{.label = QStringLiteral("Destino"), .options = destinationNames},
                           OperationField{.label = QStringLiteral("Consumo"), .options = lineNames}},
                          QStringLiteral("Revisar transferência"));
    if (!answers || !guard.alive(host, account)) return;
    // value() gives a null account when the text is not found, and the check below then ends the
    // flow.
    const RestaurantAccountPtr destination = destinations.value(destinationNames.indexOf(answers->at(0)));
    const qsizetype chosen = lineNames.indexOf(answers->at(1));
    if (!destination || chosen < 0) return;
    const QString refused =
        QStringLiteral("Confira a disponibilidade do destino, o rateio e os ajustes das contas.");
    MoveRequest request;
    // Handled before any use of chosen as an index, because for this option chosen lies one past
    // the end of lines.
    if (answers->at(1) == everything) {
        if (!confirmPosAction(
                context, QStringLiteral("Mover consumo"),
                QStringLiteral("Os itens sem pagamento serão movidos com a etapa atual de preparo."),
                QStringLiteral("Unir consumo em ") + destination->label() + QStringLiteral("?")))
            return;
        // The confirmation was another wait, so the check made after the first form no longer
        // counts.
        if (!guard.alive(host, account)) return;
        // Read again: the lines may have changed while the confirmation was open.
        for (const TableItemPtr& item : controller.billing().movableItems(account))
            request.insert(item->id, item->quantity);
    } else {
        // The line as it is now: it may have been paid, cancelled or moved while the form was open.
        TableItemPtr line;
        // Matched by id, since positions may have shifted. If nothing matches, line stays null and
        // the move is refused.
        for (const TableItemPtr& item : controller.billing().movableItems(account))
            if (item->id == lines.at(chosen)->id) line = item;
        if (!line) {
            posMessage(context, refused);
            return;
        }
        const ProductUnit unit = line->menu->unit;
        // The limit is the quantity just read, not the one shown in the first form, so a line
        // reduced from 3 to 2 in the meantime allows at most 2.
        const auto quantity = showOperationForm(
            context, QStringLiteral("Mover para ") + destination->label(),
            {OperationField{.label = QStringLiteral("Quantidade (") + unitLabel(unit) + QStringLiteral(")"),
                            .initial = quantityLabel(line->quantity, unit),
                            .required = true,
                            .numeric = true,
                            .validator = quantityValidator(
                                line->quantity, unit, QStringLiteral("Confira a quantidade disponível."))}},
            QStringLiteral("Mover item"));
        // A third check, for the wait on the quantity form.
        if (!quantity || !guard.alive(host, account)) return;
        request.insert(line->id, parseQuantity(quantity->at(0), unit).value_or(0));
    }
    if (controller.billing().moveConsumption(account, destination, request)) {
        // The view follows the consumption to its new account; a host without this callback simply
        // stays where it is.
        if (host.select) host.select(destination);
    } else {
        posMessage(context, refused);
    }
}

// Offered only to users who can manage, through offeredActions; the flow itself does not repeat
// that test.
void assignServer(QWidget* context, const AccountActionsHost& host, const RestaurantAccountPtr& account) {
    const FlowGuard guard{context};
    // Held as a copy, so names and staff keep matching positions even if the staff changes while
    // the form is open.
    const QList<RestaurantStaff> staff = host.controller.configuration().staff();
    QStringList names;
    for (const RestaurantStaff& profile : staff) names << profile.name;
    const auto answers = showOperationForm(
        context, QStringLiteral("Trocar responsável"),
        {OperationField{
            .label = QStringLiteral("Responsável"), .initial = account->operator_, .options = names}});
    if (!answers || !guard.alive(host, account)) return;
    // Translates the chosen name back into an id, which is what the configuration expects.
    const qsizetype index = names.indexOf(answers->at(0));
    if (index >= 0) host.controller.configuration().changeServer(account, staff.at(index).id);
}

// Links or clears the customer, and only after a successful link with enough points goes on to a
// second form for redeeming them.
void contact(QWidget* context, const AccountActionsHost& host, const RestaurantAccountPtr& account) {
    const FlowGuard guard{context};
    const QString walkIn = QStringLiteral("Venda avulsa");
    QStringList options{walkIn};
    for (const json::object& entry : host.controller.management().contacts()) {
        const auto* supplier = entry.if_contains("supplier");
        // Only an explicit true excludes an entry; one with no supplier flag, or with a value of
        // another type, is listed as a customer.
        if (supplier && supplier->is_bool() && supplier->as_bool()) continue;
        const QString name = looseString(entry, "name");
        // Names are the only key handed to linkContact, so blanks and repeats are dropped.
        if (!name.isEmpty() && !options.contains(name)) options << name;
    }
    const auto answers = showOperationForm(
        context, QStringLiteral("Cliente e fidelidade"),
        {OperationField{.label = QStringLiteral("Cliente"), .initial = account->contact, .options = options}},
        QStringLiteral("Vincular cliente"));
    if (!answers || !guard.alive(host, account)) return;
    // The walk-in option is a label for the form; the engine gets an empty name, which stands for
    // no customer.
    const QString customer = answers->at(0) == walkIn ? QString() : answers->at(0);
    RestaurantBilling& billing = host.controller.billing();
    // linkContact is called before the name is tested, so choosing the walk-in option still clears
    // the link. Only the points step is skipped.
    if (!billing.linkContact(account, customer) || customer.isEmpty()) return;
    const qint64 points = billing.loyaltyPoints(customer);
    const QString title = customer + QStringLiteral(" · %1 pontos").arg(points);
    // 100 points are worth R$ 1,00, or 100 cents, so redemption needs that many points and a total
    // above 100 cents. With 250 points and 4500 cents the form opens; with 250 points and 100
    // cents only the balance is shown.
    if (points < 100 || account->itemTotalCents() <= 100) {
        posMessage(context, title);
        return;
    }
    const auto redeem =
        showOperationForm(context, title,
                          {OperationField{.label = QStringLiteral("Pontos a usar (100 pontos = R$ 1,00)"),
                                          .initial = QStringLiteral("100"),
                                          .required = true,
                                          .numeric = true}},
                          QStringLiteral("Aplicar desconto"));
    if (!redeem || !guard.alive(host, account)) return;
    // The field has no validator of its own: multiples of 100 and the limits are left to
    // redeemLoyalty, and unreadable text arrives as 0.
    if (!billing.redeemLoyalty(account, integerOf(redeem->at(0)).value_or(0)))
        posMessage(context,
                   QStringLiteral("Use múltiplos de 100 dentro do saldo de pontos e do total da conta."));
}

// Net weight and price are not worked out here; the three values go to the engine as typed.
void weighBuffet(QWidget* context, const AccountActionsHost& host, const RestaurantAccountPtr& account) {
    const FlowGuard guard{context};
    const auto answers = showOperationForm(
        context, QStringLiteral("Pesagem de buffet"),
        {OperationField{.label = QStringLiteral("Peso bruto (kg)"), .required = true, .numeric = true},
         OperationField{.label = QStringLiteral("Tara (kg)"),
                        .initial = QStringLiteral("0,000"),
                        .required = true,
                        .numeric = true},
         OperationField{.label = QStringLiteral("Preço por kg em reais"),
                        .initial = QStringLiteral("79,90"),
                        .required = true,
                        .numeric = true}},
        QStringLiteral("Lançar consumo"));
    if (!answers || !guard.alive(host, account)) return;
    // A weight that cannot be read becomes -1, because 0 is a legitimate tare and would hide the
    // mistake.
    const qint64 gross = parseQuantity(answers->at(0), ProductUnit::kilogram).value_or(-1);
    const qint64 tare = parseQuantity(answers->at(1), ProductUnit::kilogram).value_or(-1);
    const qint64 price = parseMoney(answers->at(2)).value_or(0);
    // The engine also refuses a plate whose value the money type cannot hold.
    if (!host.controller.reception().buffet(account, gross, tare, price))
        posMessage(context, QStringLiteral("Confira peso bruto, tara e preço por quilo."));
}

// Moves the account to another tab number. The form checks only that something was entered, and
// the engine judges whether the number is free.
void replaceTab(QWidget* context, const AccountActionsHost& host, const RestaurantAccountPtr& account) {
    const FlowGuard guard{context};
    const auto answers = showOperationForm(
        context, QStringLiteral("Substituir cartão da comanda"),
        {OperationField{.label = QStringLiteral("Novo número"), .required = true, .numeric = true}},
        QStringLiteral("Bloquear anterior e substituir"));
    if (!answers || !guard.alive(host, account)) return;
    // Unreadable text becomes 0, which lies outside the 1 to 9999 range that the message names.
    if (!host.controller.reception().replaceTab(account, integerOf(answers->at(0)).value_or(0)))
        posMessage(context, QStringLiteral("Escolha um número livre de 1 a 9999."));
}

// The same form links, changes and removes the table, the last through its first option.
void linkTab(QWidget* context, const AccountActionsHost& host, const RestaurantAccountPtr& account) {
    const FlowGuard guard{context};
    const QString none = QStringLiteral("Sem mesa");
    QStringList options{none};
    // Runs parallel to options and starts with an empty id for the first one, so both lists must
    // grow together.
    QList<std::optional<qint64>> ids{std::nullopt};
    QString initial = none;
    for (const RestaurantAccountPtr& table : host.controller.tables()) {
        // Also guarantees that tableId holds a value, so a tab without a linked table cannot match
        // by comparing two empty ids.
        if (table->status != TableStatus::open || !table->tableId) continue;
        // The table number keeps options apart when two tables share a label, which the search by
        // text below relies on.
        const QString option = table->label() + QStringLiteral(" · nº ") + QString::number(table->number);
        options << option;
        ids << table->tableId;
        if (account->linkedTable == table->tableId) initial = option;
    }
    const auto answers = showOperationForm(
        context, QStringLiteral("Mesa da comanda"),
        {OperationField{.label = QStringLiteral("Mesa"), .initial = initial, .options = options}});
    if (!answers || !guard.alive(host, account)) return;
    const qsizetype index = options.indexOf(answers->at(0));
    if (index < 0) return;
    // The table may have closed while the form was open; the engine has the final word on that.
    if (!host.controller.reception().changeLinkedTable(account, ids.at(index)))
        posMessage(context, QStringLiteral("A mesa deixou de estar em atendimento."));
}

// Collects a reason and, when a partial payment has to be returned, a confirmation and an open
// cash session before asking the engine to cancel.
void cancelOutbound(QWidget* context, const AccountActionsHost& host, const RestaurantAccountPtr& account) {
    const FlowGuard guard{context};
    const auto answers =
        showOperationForm(context, QStringLiteral("Cancelar ") + account->label(),
                          {OperationField{.label = QStringLiteral("Motivo"), .required = true, .maxLength = TextLimit::reason}},
                          QStringLiteral("Cancelar pedido"));
    if (!answers || !guard.alive(host, account)) return;
    PosController& pos = host.controller.pos();
    // Only money received without a completed sale is refunded here. With 3000 cents paid and no
    // sale, the refund is confirmed first; with nothing paid, the cancellation goes straight to
    // the engine.
    if (account->paidCents() > 0 && !account->sale) {
        if (!confirmPosAction(
                context, QStringLiteral("Estornar e cancelar"),
                money(account->paidCents()) + QStringLiteral(" será estornado no turno aberto."),
                QStringLiteral("Estornar o recebimento parcial?"), true))
            return;
        if (!guard.alive(host, account)) return;
        // The refund is booked in the open cash session, so one must exist. Asking after the
        // confirmation spares opening the cash for a refund that is then declined.
        if (!pos.session()) {
            if (!showCashOpening(context, pos) || !guard.alive(host, account)) return;
        }
    }
    // On refusal the message is chosen from the account's state at that moment: an undecided
    // payment has to be consulted first, other cases point to the cash balance or the sales
    // history.
    if (!host.controller.reception().cancelOutbound(account, answers->at(0)))
        posMessage(context,
                   account->pending
                       ? QStringLiteral("Consulte o pagamento antes de cancelar.")
                       : QStringLiteral("Confira o saldo do caixa ou faça a devolução no Histórico."));
}

// A plain dispatch: each flow reports its own refusals, so nothing is returned here.
void runAction(AccountAction action, QWidget* context, const AccountActionsHost& host,
               const RestaurantAccountPtr& account) {
    switch (action) {
        case AccountAction::rate:
            return split(context, host, account);
        case AccountAction::preview:
            return preBill(context, host, account);
        case AccountAction::adjust:
            return adjustBill(context, host, account);
        case AccountAction::move:
            return moveOrderItems(context, host, account);
        case AccountAction::profile:
            return assignServer(context, host, account);
        case AccountAction::customer:
            return contact(context, host, account);
        case AccountAction::buffet:
            return weighBuffet(context, host, account);
        case AccountAction::replace:
            return replaceTab(context, host, account);
        case AccountAction::link:
            return linkTab(context, host, account);
        case AccountAction::cancel:
            return cancelOutbound(context, host, account);
        case AccountAction::receipt:
            return printReceipt(context, host, account);
    }
}

}  // namespace

// Returns true once a flow has been started, even if the user then dismisses it or the engine
// refuses. False means nothing ran: a null argument, no actions, no choice, or a choice that
// stopped being valid.
bool showAccountActions(QWidget* anchor, const AccountActionsHost& host,
                        const RestaurantAccountPtr& account) {
    if (!anchor || !account) return false;
    // The tab pane, this button included, is rebuilt on every notification; the menu and the
    // flows hold on to the restaurant screen around it instead.
    QWidget* screen = anchor;
    // Climbs to the nearest ancestor with the page's name. When there is none the anchor itself
    // serves as the screen.
    for (QWidget* w = anchor; w; w = w->parentWidget())
        if (w->objectName() == QLatin1String("restaurant-page")) {
            screen = w;
            break;
        }
    const QList<AccountAction> actions = offeredActions(host.controller, *account);
    if (actions.isEmpty()) {
        posMessage(screen, QStringLiteral("A comanda está encerrada."));
        return false;
    }
    QMenu menu(screen);
    menu.setObjectName(QStringLiteral("account-actions"));
    menu.setTitle(account->label());
    // The menu stands for a small dialog titled with the account's label: a heading, not a choice.
    QAction* heading = menu.addAction(account->label());
    // Disabled so that it cannot be chosen, and it has no handler that would set a choice.
    heading->setEnabled(false);
    QFont bold = menu.font();
    bold.setBold(true);
    heading->setFont(bold);
    menu.addSeparator();
    // Filled by the handlers below through a reference. That is valid because exec does not return
    // before the menu closes, and the flow starts only afterwards, so its forms never open on top
    // of the menu.
    std::optional<AccountAction> chosen;
    for (AccountAction action : actions) {
        QAction* item = menu.addAction(actionLabel(action));
        QObject::connect(item, &QAction::triggered, &menu, [&chosen, &menu, action] {
            chosen = action;
            menu.close();
        });
    }
    const QPointer<QWidget> guard(screen);
    // The anchor is read here for the last time, to place the menu under its lower edge.
    // Afterwards it may have been replaced.
    menu.exec(anchor->mapToGlobal(QPoint(0, anchor->height())));
    // Dismissing the menu leaves chosen empty; a screen that vanished in the meantime ends the
    // call as well.
    if (!chosen || !guard) return false;
    // The account may have changed while the menu was open.
    if (!offeredActions(host.controller, *account).contains(*chosen)) return false;
    // Copy: the host may be owned by a widget the flow rebuilds.
    const AccountActionsHost kept{host.controller, host.select, host.selectOverview};
    // The copy lives until this call returns, so the modal flows can use it throughout.
    runAction(*chosen, screen, kept, account);
    return true;
}

// Cancels, gives away, writes off or remakes an item already sent to the kitchen. The four choices
// end in two engine calls, and what tells three of them apart is the reason text.
void correctItem(QWidget* context, const AccountActionsHost& host, const RestaurantAccountPtr& account,
                 const KitchenOrderPtr& order, const TableItemPtr& item) {
    if (!context || !account || !order || !item) return;
    const FlowGuard guard{context};
    const auto names = approvers(host.controller);
    const ProductUnit unit = item->menu->unit;
    const QStringList kinds{QStringLiteral("Cancelar"), QStringLiteral("Cortesia"),
                            QStringLiteral("Desperdício"), QStringLiteral("Refazer uma unidade")};
    // The order matters, since the answers are read by position: action 0, quantity 1, reason 2
    // and, when present, approver 3.
    QList<OperationField> fields{
        {.label = QStringLiteral("Ação"), .initial = kinds.first(), .options = kinds},
        {.label = QStringLiteral("Quantidade (") + unitLabel(unit) + QStringLiteral(")"),
         .initial = quantityLabel(item->quantity, unit),
         .required = true,
         .numeric = true,
         .validator =
             quantityValidator(item->quantity, unit, QStringLiteral("Confira a quantidade lançada."))},
        {.label = QStringLiteral("Motivo"), .required = true, .maxLength = TextLimit::reason}};
    addApproverField(fields, names);
    const auto answers =
        showOperationForm(context, item->menu->name, fields, QStringLiteral("Registrar correção"));
    if (!answers || !guard.alive(host, account)) return;
    const QString kind = answers->at(0);
    const std::optional<qint64> approver = chosenApprover(*answers, names, 3);
    bool done = false;
    // Remaking always concerns one unit, so the quantity answer is not used on this path.
    if (kind == kinds.at(3)) {
        done = host.controller.refire(account, order, item, answers->at(2), approver);
    } else {
        // Courtesy and waste are recorded as cancellations with the kind in front of the reason,
        // such as "Cortesia · atraso"; a plain cancellation keeps the typed reason alone.
        const QString reason =
            kind == kinds.first() ? answers->at(2) : kind + QStringLiteral(" · ") + answers->at(2);
        done = host.controller.cancelItem(account, order, item, reason, approver,
                                          parseQuantity(answers->at(1), unit).value_or(0));
    }
    if (!done) posMessage(context, QStringLiteral("Confira a conta e a autorização para corrigir o item."));
}

// Settles a payment attempt whose outcome is unknown by letting the user state it, then saves the
// decision before announcing it.
void consultPayment(QWidget* context, const AccountActionsHost& host, const RestaurantAccountPtr& account) {
    if (!context || !account || !account->pending) return;
    const FlowGuard guard{context};
    // Copied because the account may drop its pending attempt while the form is open, which would
    // leave a reference dangling.
    const RestaurantPaymentAttempt attempt = *account->pending;
    const QString approved = QStringLiteral("Aprovado");
    const auto answers =
        showOperationForm(context, QStringLiteral("Consultar pagamento de teste"),
                          {OperationField{.label = paymentMethodLabel(attempt.method) +
                                                   QStringLiteral(" · ") + money(attempt.amount),
                                          .initial = approved,
                                          .options = {approved, QStringLiteral("Recusado")}}},
                          QStringLiteral("Registrar resultado"));
    // The guard does not look at the pending attempt, so it is tested separately here and again
    // after the cash opening: another path may have settled it.
    if (!answers || !guard.alive(host, account) || !account->pending) return;
    const bool accept = answers->at(0) == approved;
    PosController& pos = host.controller.pos();
    // Only an approval brings money in and needs an open cash session; a refusal can be recorded
    // without one.
    if (accept && !pos.session()) {
        if (!showCashOpening(context, pos) || !guard.alive(host, account) || !account->pending) return;
    }
    // On refusal by the engine nothing is saved and the flow ends here.
    if (!host.controller.billing().resolveUnconfirmed(account, accept)) {
        posMessage(context, QStringLiteral("Confira o caixa ou o estoque antes de concluir a consulta."));
        return;
    }
    // From here the work finishes later, after this function has returned, so the callback holds a
    // guarded screen pointer and its own copies instead of context and host.
    QPointer<QWidget> screen(context);
    const std::function<void()> overview = host.selectOverview;
    whenFinished(pos.persist(), context, [screen, account, accept, overview](QFuture<bool> saving) {
        bool saved = false;
        // A failed save may surface as an exception when the result is taken. It is logged and
        // treated as not saved, so that it does not escape from the callback.
        try {
            saved = takeFinished(saving);
        } catch (...) {
            qCWarning(lcUiRestaurant) << "saving a payment decision failed:" << caughtError();
            saved = false;
        }
        // No confirmation appears unless the decision was stored. FlowGuard would not fit here,
        // since it rejects closed accounts and an approved payment may have just closed this one.
        if (!saved || !screen) return;
        // A table whose account closed has nothing left to show, so the view returns to the
        // overview, if the host supplied that callback, before the message appears.
        if (account->closed && account->isTable() && overview) overview();
        posMessage(screen, accept
                               ? QStringLiteral("Pagamento registrado.")
                               : QStringLiteral("Recusa registrada. O saldo está disponível para cobrança."));
    });
}
