/*
 * Takes payments against a restaurant bill, parks the ones whose outcome is unknown, and applies
 * discounts, tips, equal splits and loyalty points. A payment is first fitted to the bill lines
 * and the payer's share, then offered to the register, and only after a receipt comes back is it
 * written to the account. A parked attempt blocks further payments and bill edits until it is
 * resolved, at which point it takes the same payment path. Discounts, redemptions and contact
 * changes share one gate, which shuts at the first centavo paid. Successful changes end by
 * notifying the controller, except in the inner payment routine, which leaves that to its callers.
 */
#include "pos/restaurant/restaurant.h"
#include "common/text_limits.h"

#include "pos/controller.h"
#include "pos/management.h"

#include <algorithm>
#include <limits>

namespace {


// Bill edits are allowed in both states, whereas payments and equal splits insist on billing.
bool inService(TableStatus status) {
    return status == TableStatus::open || status == TableStatus::billing;
}

}  // namespace

// ---- allocation ------------------------------------------------------------------------------------

QList<SaleLine> RestaurantBilling::saleLines(const RestaurantAccount& account) {
    QList<SaleLine> lines;
    for (const RestaurantBillLine& line : account.billLines()) lines.append(line.saleLine);
    return lines;
}

// Fills the lines greedily: with dues of 500, 300 and 400, an amount of 700 gives 500 to the first
// line, 200 to the second and no entry to the third. Zero or less gives an empty map.
BillAllocation RestaurantBilling::allocateRemaining(const RestaurantAccount& account, qint64 amount) {
    BillAllocation out;
    qint64 remaining = amount;
    for (const RestaurantBillLine& line : account.billLines()) {
        if (remaining <= 0) break;
        // A negative due counts as zero; otherwise it would add to what remains and overcharge
        // later lines.
        const qint64 take = std::min(std::max<qint64>(line.dueCents(), 0), remaining);
        if (take > 0) {
            out.insert(line.line, take);
            remaining -= take;
        }
    }
    return out;
}

std::optional<BillAllocation> RestaurantBilling::allocation(const RestaurantAccount& account, qint64 amount,
                                                            const std::optional<BillAllocation>& items) {
    const QList<RestaurantBillLine> lines = account.billLines();
    const BillAllocation candidate = items ? *items : allocateRemaining(account, amount);
    // Wide, because the amounts may come from the caller and their sum must not wrap round to
    // match the payment.
    WideInt sum = 0;
    for (const auto& [id, cents] : candidate) {
        // An id that is not on the bill keeps a due of 0, so the range check below rejects it.
        qint64 due = 0;
        for (const RestaurantBillLine& line : lines)
            if (line.line == id) due = line.dueCents();
        if (cents < 1 || cents > due) return std::nullopt;
        sum += cents;
    }
    // Also catches an automatic spread that ran out of dues before reaching the amount.
    if (sum != amount) return std::nullopt;
    return candidate;
}

// A payment tied to nobody always passes. Otherwise the person is a position counted from 1 and
// must still owe at least the whole amount.
bool RestaurantBilling::validShare(const RestaurantAccount& account, qint64 amount,
                                   std::optional<qint64> person) {
    if (!person) return true;
    const QList<qint64> balances = account.splitBalances();
    return *person >= 1 && *person <= balances.size() && balances[*person - 1] >= amount;
}

// Books one payment twice: per bill line in paid and per person in shares. It checks nothing
// itself, so allocation and validShare must have passed first.
void RestaurantBilling::settleAllocation(RestaurantAccount& account, const BillAllocation& allocation,
                                         qint64 amount, std::optional<qint64> person) {
    for (const auto& [id, cents] : allocation)
        account.paid.insert(id, addSaturated(account.paid.value(id, 0), cents));
    // Read once, before shares change. With balances of 400 and 300, an unassigned payment of 500
    // puts 400 on person 1 and 100 on person 2.
    const QList<qint64> balances = account.splitBalances();
    qint64 remaining = amount;
    for (qsizetype k = 0; k < balances.size() && remaining > 0; ++k) {
        const qint64 who = qint64(k) + 1;
        if (person && who != *person) continue;
        const qint64 take = std::min(remaining, balances[k]);
        if (take <= 0) continue;
        account.shares.insert(who, account.shares.value(who, 0) + take);
        remaining -= take;
    }
}

// ---- payments --------------------------------------------------------------------------------------

bool RestaurantController::receive(const RestaurantAccountPtr& account, PaymentMethod method, qint64 amount,
                                   qint64 installments, const std::optional<BillAllocation>& items,
                                   std::optional<qint64> person, std::optional<qint64> tenderedCents) {
    if (!receivePayment(account, method, amount, installments, items, person, tenderedCents)) return false;
    changed();
    return true;
}

// Does the work of receive without the notification, so resolveUnconfirmed can settle a parked
// attempt and notify once. False means the account was left as it was.
bool RestaurantController::receivePayment(const RestaurantAccountPtr& account, PaymentMethod method,
                                          qint64 amount, qint64 installments,
                                          const std::optional<BillAllocation>& items,
                                          std::optional<qint64> person, std::optional<qint64> tenderedCents) {
    if (!isCurrent(account) || account->status != TableStatus::billing || account->pending) return false;
    if (amount <= 0 || amount > account->balanceCents()) return false;
    const auto allocation = RestaurantBilling::allocation(*account, amount, items);
    if (!allocation || !RestaurantBilling::validShare(*account, amount, person)) return false;
    const QList<SaleLine> lines = RestaurantBilling::saleLines(*account);
    // Stock is checked only before the first payment; later part payments of the same bill skip
    // it.
    if (account->paidCents() == 0 && !management_.canSupply(lines)) return false;

    // The register goes first: when it refuses, nothing here has changed.
    const auto receipt = pos_.recordServicePayment(amount, installments, lines, method, account->origin,
                                                   account->receipts, account->label(), tenderedCents);
    if (!receipt) return false;
    account->receipts.append(*receipt);
    RestaurantBilling::settleAllocation(*account, *allocation, amount, person);
    // The last payment links the account to its sale, found by the receipt just issued.
    // loyaltyPoints ignores closed accounts without that number.
    if (account->balanceCents() == 0) {
        for (const SaleRecordPtr& record : pos_.sales()) {
            if (!record->receipts.isEmpty() && record->receipts.last().id == receipt->id) {
                account->sale = record->sale.number;
                break;
            }
        }
    }
    // Archiving comes last, once the receipt, the allocation and the sale number are on the
    // account.
    if (account->canClose()) archive(account);
    return true;
}

// Makes the checks receivePayment would make, without calling the register, so an attempt that
// could not be taken now is not parked.
bool RestaurantBilling::markUnconfirmed(const RestaurantAccountPtr& account,
                                        const RestaurantPaymentAttempt& attempt) {
    if (!c_.isCurrent(account) || account->pending || account->status != TableStatus::billing) return false;
    if (!c_.pos_.session()) return false;
    if (attempt.method == PaymentMethod::cash || attempt.method == PaymentMethod::voucher) return false;
    if (attempt.amount <= 0 || attempt.amount > account->balanceCents()) return false;
    // The register would never accept it, and the account would stay blocked behind it.
    if (attempt.installments < 1 || attempt.installments > 12) return false;
    if (!validShare(*account, attempt.amount, attempt.person)) return false;
    // Only tested here. The attempt keeps its original items, and the allocation is worked out
    // again when it is resolved.
    if (!allocation(*account, attempt.amount, attempt.items)) return false;
    if (account->paidCents() == 0 && !c_.management_.canSupply(saleLines(*account))) return false;
    account->pending = attempt;
    c_.changed();
    return true;
}

bool RestaurantBilling::resolveUnconfirmed(const RestaurantAccountPtr& account, bool approved) {
    if (!c_.isCurrent(account) || !account->pending) return false;
    // A copy, since the reset below destroys the original and a refusal has to put it back.
    const RestaurantPaymentAttempt attempt = *account->pending;
    // Cleared first, so the parked amount no longer holds the stock the payment checks.
    account->pending.reset();
    if (approved && !c_.receivePayment(account, attempt.method, attempt.amount, attempt.installments,
                                       attempt.items, attempt.person, std::nullopt)) {
        account->pending = attempt;
        return false;
    }
    c_.changed();
    return true;
}

// ---- bill adjustments --------------------------------------------------------------------------------

bool RestaurantBilling::billEditable(const RestaurantAccountPtr& account) const {
    return c_.isCurrent(account) && inService(account->status) && !account->pending &&
           account->paidCents() < 1;
}

bool RestaurantBilling::changeBill(const RestaurantAccountPtr& account, std::optional<qint64> approver,
                                   qint64 discountCents, const QString& reason, qint64 tipCents) {
    if (!billEditable(account) || discountCents < 0 || tipCents < 0) return false;
    const qint64 items = account->itemTotalCents();
    // At least one centavo of items must remain: on 5000, a discount of 4999 passes and 5000 does
    // not. A zero discount skips the test, so a tip alone is accepted.
    if (discountCents > 0 && discountCents >= items) return false;
    // The bill total must stay exact, or its splits and payments would not add up.
    const WideInt tab = WideInt(items) + account->serviceFeeCents() + tipCents + account->freight - discountCents;
    if (tab > std::numeric_limits<qint64>::max()) return false;
    const QString why = reason.trimmed();
    // A blank reason leaves the detail empty, which authorize refuses, so a reason is compulsory.
    const QString detail = why.isEmpty() ? QString() : account->label() + QStringLiteral(" · ") + why;
    // Kept after the other checks because a successful authorisation writes an activity entry.
    if (!c_.configuration_.authorize(QStringLiteral("Ajuste na conta"), detail, approver)) return false;
    account->discount = discountCents;
    account->tip = tipCents;
    // The new discount replaces one bought with points, so those points are released.
    account->redeemed = 0;
    // The old split was computed from the previous balance and would no longer add up.
    account->equal.clear();
    c_.changed();
    return true;
}

bool RestaurantBilling::setEqualSplit(const RestaurantAccountPtr& account, qint64 people) {
    if (!c_.isCurrent(account) || account->status != TableStatus::billing || account->pending) return false;
    // Once a share has been paid the split is fixed.
    if (!account->shares.isEmpty() || people < 2 || people > 99) return false;
    const qint64 balance = account->balanceCents();
    if (balance < people) return false;
    QList<qint64> equal;
    // The remainder goes out one centavo at a time: 1000 among 3 gives 334, 333 and 333.
    for (qint64 k = 0; k < people; ++k) equal.append(balance / people + (k < balance % people ? 1 : 0));
    account->equal = equal;
    c_.changed();
    return true;
}

// ---- loyalty ---------------------------------------------------------------------------------------

qint64 RestaurantBilling::loyaltyPoints(const QString& contact) const {
    // Accounts without a contact hold an empty text too and would otherwise be pooled as one
    // customer.
    if (contact.isEmpty()) return 0;
    const QList<SaleReturn> returns = c_.pos_.returns();
    WideInt points = 0;
    for (const RestaurantAccountPtr& account : c_.state_.closed_) {
        if (account->contact != contact || !account->sale) continue;
        const WideInt paid = account->paidCents();
        WideInt returned = 0;
        for (const SaleReturn& back : returns)
            if (back.sale == *account->sale) returned += back.amount;
        // Keeps the kept and returned parts within what was paid. For 10000 paid, 2500 returned
        // and 200 redeemed, the account adds 75 earned plus 50 given back less 200 spent, a net of
        // -75.
        returned = std::clamp<WideInt>(returned, 0, paid);
        // Points redeemed on a returned share come back in proportion.
        points += (paid - returned) / 100 + (paid != 0 ? account->redeemed * returned / paid : 0) -
                  account->redeemed;
    }
    // Accounts not yet closed earn nothing, but their redeemed points are already taken, so the
    // same points cannot be spent on two bills.
    auto held = [&](const RestaurantAccountPtr& account) {
        if (account->contact == contact) points -= account->redeemed;
    };
    for (const auto& [id, account] : c_.state_.tables_) held(account);
    for (const RestaurantAccountPtr& account : c_.state_.outbound_) held(account);
    return qint64(std::clamp<WideInt>(points, 0, std::numeric_limits<qint32>::max()));
}

// Redeems once per bill and never on top of another discount, because the points become the
// discount. An account with no contact has 0 points and is refused.
bool RestaurantBilling::redeemLoyalty(const RestaurantAccountPtr& account, qint64 points) {
    if (!billEditable(account) || account->redeemed != 0 || account->discount != 0) return false;
    if (points < 100 || points % 100 != 0 || points >= account->itemTotalCents()) return false;
    if (loyaltyPoints(account->contact) < points) return false;
    account->discount = points;
    account->redeemed = points;
    account->equal.clear();
    c_.changed();
    return true;
}

// Refused once points are redeemed, since they are charged to whichever contact the account names.
bool RestaurantBilling::linkContact(const RestaurantAccountPtr& account, const QString& contact) {
    if (!billEditable(account) || account->redeemed != 0) return false;
    if (!TextLimit::fits(contact.trimmed(), TextLimit::name)) return false;
    account->contact = contact.trimmed();
    c_.changed();
    return true;
}
