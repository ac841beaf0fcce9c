/*
 * Answers which tabs are linked to a table and which reception parties hold it; without a table,
 * the optional lookups find nothing.
 */
#include "pos/restaurant.h"

QList<RestaurantAccountPtr> RestaurantReception::linkedTabs(std::optional<qint64> table) const {
    QList<RestaurantAccountPtr> out;
    if (!table) return out;
    for (const RestaurantAccountPtr& account : c_.outbound_)
        if (account->tabNumber && account->linkedTable == table) out.append(account);
    return out;
}

ReceptionPartyPtr RestaurantReception::reservationFor(std::optional<qint64> table,
                                                      std::optional<qint64> except) const {
    if (!table) return nullptr;
    const Moment now = c_.now();
    for (const ReceptionPartyPtr& party : c_.parties_) {
        // Only a party whose time has begun and not ended counts here: start inclusive, end
        // exclusive.
        if (party->id == except || party->table != table || !party->active() || !party->at) continue;
        if (*party->at <= now && *party->until() > now) return party;
    }
    return nullptr;
}

bool RestaurantReception::hasReservation(qint64 table) const {
    const Moment now = c_.now();
    // Unlike reservationFor(), the start is not compared with now, so a later reservation counts
    // too.
    for (const ReceptionPartyPtr& party : c_.parties_)
        if (party->active() && party->table == table && party->at && *party->until() > now) return true;
    return false;
}
