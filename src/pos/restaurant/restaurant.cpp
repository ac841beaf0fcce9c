/*
 * Answers menu and account queries and moves service accounts from open through billing to closed.
 * The current account of a table sits in state_.tables_ and other open orders in state_.outbound_;
 * archive moves either kind to state_.closed_. Lifecycle calls test their conditions before the
 * first write and end in a single changed(). A delivery must pass through dispatch before handOver
 * accepts it, while pickup and counter orders go straight to handOver.
 */
#include "pos/restaurant/restaurant.h"

#include "pos/controller.h"
#include "pos/management.h"

#include <algorithm>

// The operation groups are declared after state_, so floor_ is already built when the body calls
// it, and the menu and the first station are in place by then.
RestaurantController::RestaurantController(PosController& pos, ManagementController& management)
    : pos_(pos), management_(management), seedMenu_(seedMenu()) {
    for (const MenuItemPtr& item : seedMenu_) state_.menu_.insert(item->code, item);
    state_.stations_.insert(1, PrepStation{.id = 1, .name = QStringLiteral("Cozinha")});
    floor_.loadExampleFloor();
}

// ---- views -------------------------------------------------------------------------------------------

QList<MenuItemPtr> RestaurantController::menu() const {
    QList<MenuItemPtr> out;
    for (const auto& [code, item] : state_.menu_) out.append(item);
    return out;
}

MenuItemPtr RestaurantController::menuItem(const QString& code) const {
    return state_.menu_.value(code, nullptr);
}

QList<RestaurantAccountPtr> RestaurantController::tables() const {
    QList<RestaurantAccountPtr> out;
    for (const auto& [id, account] : state_.tables_) out.append(account);
    return out;
}

QList<RestaurantAccountPtr> RestaurantController::outbound() const {
    QList<RestaurantAccountPtr> out;
    for (auto it = state_.outbound_.crbegin(); it != state_.outbound_.crend(); ++it)
        if (!(*it)->tabNumber) out.append(*it);
    for (auto it = state_.closed_.crbegin(); it != state_.closed_.crend(); ++it)
        if ((*it)->origin != SaleMode::table) out.append(*it);
    return out;
}

QList<RestaurantAccountPtr> RestaurantController::openOutbound() const {
    return state_.outbound_;
}

QList<RestaurantAccountPtr> RestaurantController::closedAccounts() const {
    return state_.closed_;
}

QList<QString> RestaurantController::unavailable() const {
    return QList<QString>(state_.unavailable_.begin(), state_.unavailable_.end());
}

// Being marked unavailable wins over everything else. A code that is not on the menu has no
// channel list to fail, so it counts as available in any mode.
bool RestaurantController::isAvailable(const QString& code, std::optional<SaleMode> mode) const {
    if (state_.unavailable_.contains(code)) return false;
    if (!mode) return true;
    const MenuItemPtr item = menuItem(code);
    return !item || item->channels.contains(*mode);
}

void RestaurantController::setAvailable(const MenuItem& item, bool available) {
    // Both calls tell whether the set really changed, so repeating the same setting does not
    // notify.
    const bool changedSet =
        available ? state_.unavailable_.remove(item.code) : state_.unavailable_.insert(item.code);
    if (changedSet) changed();
}

// Adds up, account by account, what the bill lines need of this code according to stockNeeded. An
// account counts from its first centavo received or from a pending entry, and stops counting once
// it has a sale or is closed. Two such tables needing 3 and 2 hold 5; the sum saturates instead of
// overflowing.
qint64 RestaurantController::reservedDuringPayment(const QString& code) const {
    qint64 held = 0;
    auto count = [&](const RestaurantAccountPtr& account) {
        if (account->closed || account->sale || !paymentUnderway(*account)) return;
        QList<SaleLine> lines;
        for (const RestaurantBillLine& line : account->billLines()) lines.append(line.saleLine);
        held = addSaturated(held, management_.stockNeeded(lines).value(code, 0));
    };
    for (const auto& [id, account] : state_.tables_) count(account);
    for (const RestaurantAccountPtr& account : state_.outbound_) count(account);
    return held;
}

// ---- helpers -----------------------------------------------------------------------------------------

bool RestaurantController::isCurrent(const RestaurantAccountPtr& account) const {
    if (!account || account->closed) return false;
    // Both tests compare pointers, so a caller still holding the account of an earlier visit is
    // refused even if the table is in use again.
    if (isCurrentTableAccount(account)) return true;
    return state_.outbound_.contains(account);
}

bool RestaurantController::isCurrentTableAccount(const RestaurantAccountPtr& account) const {
    return account && account->isTable() && account->tableId &&
           state_.tables_.value(*account->tableId, nullptr) == account;
}

bool RestaurantController::hasLinkedTabs(const RestaurantAccount& account) const {
    return account.isTable() && !reception_.linkedTabs(account.tableId).isEmpty();
}

bool RestaurantController::paymentUnderway(const RestaurantAccount& account) const {
    return account.paidCents() >= 1 || account.pending.has_value();
}

// The caller must have checked that the account is current. A table gets a fresh empty account in
// its place, marked for cleaning when that setting is on; if its definition is gone, the table
// entry is removed instead.
void RestaurantController::archive(const RestaurantAccountPtr& account) {
    account->closed = true;
    account->closedAt = now();
    // closed is already set, so isCurrent would answer false from here on; isCurrentTableAccount
    // does not look at that flag and still finds the table.
    if (isCurrentTableAccount(account)) {
        const qint64 id = *account->tableId;
        if (const auto table = floor_.definition(id)) {
            RestaurantAccountPtr fresh = table->emptyAccount();
            if (state_.cleaning_) fresh->status = TableStatus::cleaning;
            state_.tables_.insert(id, fresh);
        } else {
            state_.tables_.remove(id);
        }
    } else {
        state_.outbound_.removeOne(account);
    }
    state_.closed_.append(account);
}

// ---- lifecycle ---------------------------------------------------------------------------------------

void RestaurantController::open(const RestaurantAccountPtr& account, std::optional<qint64> reservationId) {
    if (!floor_.canSeat(account, reservationId)) return;
    // Room in the visit counter is checked before the status is touched, so a refusal leaves the
    // account as it was.
    if (!configuration_.channelAccepts(SaleMode::table) || !hasRoom(state_.nextVisit_)) return;
    account->status = TableStatus::open;
    configuration_.startVisit(*account);
    changed();
}

void RestaurantController::setGuests(const RestaurantAccountPtr& account, qint64 guests) {
    if (!isCurrent(account) || account->origin != SaleMode::table) return;
    if (account->status != TableStatus::open || guests < 1 || guests > 999) return;
    account->guests = guests;
    changed();
}

void RestaurantController::setServiceFee(const RestaurantAccountPtr& account, qint64 percent) {
    if (!isCurrent(account) || !account->isTable()) return;
    // Once money has come in the fee is frozen, since changing it would move the total under a
    // payment already made. The equal split is dropped below because it was made for the old fee.
    if (paymentUnderway(*account) || !validServicePercent(percent)) return;
    account->servicePercent = percent;
    account->equal.clear();
    changed();
}

void RestaurantController::requestBill(const RestaurantAccountPtr& account) {
    if (!isCurrent(account) || account->status != TableStatus::open) return;
    // Unsent draft lines and tabs linked to the table must be dealt with first, and an account
    // with nothing on it has no bill to ask for.
    if (account->tabCents() == 0 || !account->draft.isEmpty() || hasLinkedTabs(*account)) return;
    account->status = TableStatus::billing;
    changed();
}

// Takes back requestBill, and drops the equal split because new lines may change the total. An
// order in transit stays in billing, as does a fulfilled one that is not a table account, so
// neither can be reopened.
void RestaurantController::resume(const RestaurantAccountPtr& account) {
    if (!isCurrent(account) || account->status != TableStatus::billing) return;
    if (paymentUnderway(*account) || account->inTransit) return;
    if (!account->isTable() && account->fulfilled()) return;
    account->status = TableStatus::open;
    account->equal.clear();
    changed();
}

void RestaurantController::close(const RestaurantAccountPtr& account) {
    if (!isCurrent(account) || !account->canClose() || hasLinkedTabs(*account)) return;
    archive(account);
    changed();
}

// Moves the same account object, so its orders and guests go with it. From table 4 to table 9,
// table 4 gets a new empty account, the moved one is stored under 9, and the target account that
// stood there is no longer current.
bool RestaurantController::transfer(const RestaurantAccountPtr& account, const RestaurantAccountPtr& target) {
    if (!isCurrentTableAccount(account) || account->status != TableStatus::open) return false;
    if (hasLinkedTabs(*account) || !floor_.canSeat(target)) return false;
    // Both ids and definitions are read before any write: tableId is overwritten below, and a
    // missing definition must refuse the move while nothing has changed.
    const qint64 from = *account->tableId;
    const qint64 to = *target->tableId;
    const auto oldTable = floor_.definition(from);
    const auto newTable = floor_.definition(to);
    if (!oldTable || !newTable) return false;

    // The table left behind is free at once: nobody sat at it after the move.
    state_.tables_.insert(from, oldTable->emptyAccount());
    account->number = target->number;
    account->tableId = to;
    account->tableLabel = target->label();
    const auto area = state_.areas_.get(newTable->area);
    account->areaLabel = area ? area->name : QString();
    state_.tables_.insert(to, account);
    changed();
    return true;
}

RestaurantAccountPtr RestaurantController::createOutbound(SaleMode origin, const QString& customer,
                                                          const QString& address, const QString& coverage) {
    RestaurantAccountPtr account = reception_.startOutbound(origin, customer, address, coverage);
    if (account) changed();
    return account;
}

void RestaurantController::dispatch(const RestaurantAccountPtr& account) {
    if (!isCurrent(account) || account->origin != SaleMode::delivery) return;
    if (!account->readyForDispatch()) return;
    // handOver requires this mark for a delivery, and resume refuses the account while it is set.
    account->inTransit = true;
    account->status = TableStatus::billing;
    changed();
}

void RestaurantController::handOver(const RestaurantAccountPtr& account) {
    if (!isCurrent(account)) return;
    switch (account->origin) {
        case SaleMode::pickup:
        case SaleMode::counter:
            if (!account->readyForDispatch()) return;
            break;
        case SaleMode::delivery:
            if (!account->inTransit) return;
            break;
        case SaleMode::table:
        case SaleMode::service:
            return;
    }
    for (KitchenOrderPtr& order : account->orders)
        if (order->status() == KitchenStatus::ready) order = order->update({.status = KitchenStatus::served});
    account->inTransit = false;
    account->status = TableStatus::billing;
    // An account that cannot close yet stays in the outbound list in billing, where close can
    // archive it later. Either way listeners are notified once, after the move.
    if (account->canClose()) archive(account);
    changed();
}
