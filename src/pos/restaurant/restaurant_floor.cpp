/*
 * Keeps the floor plan in maps of the controller's shared state: areas by id, table definitions by
 * id, and under the same table id the account now standing at that table. Creating or saving a
 * table therefore writes both the definition and a matching empty account. Each edit finishes its
 * checks before the first write, so a refused edit leaves the floor as it was and sends no change
 * notice. The checks are const methods of their own, which lets a caller ask beforehand what an
 * edit would meet. The order of the maps is the display order, and reordering rebuilds a map
 * rather than storing positions.
 */
#include "pos/restaurant/restaurant.h"
#include "common/text_limits.h"

namespace {

const QString kTablesManager = QStringLiteral("Use o perfil de gerente para configurar as mesas.");
const QString kNoTable = QStringLiteral("Mesa indisponível.");
const QString kNoNumbers = QStringLiteral("Numeração esgotada.");
const QString kNumberInUse = QStringLiteral("Esse número já está em uso.");

}  // namespace

// ---- queries -----------------------------------------------------------------------------------------

QList<DiningArea> RestaurantFloor::areas() const {
    QList<DiningArea> out;
    for (const auto& [id, area] : c_.state_.areas_) out.append(area);
    return out;
}

QList<DiningArea> RestaurantFloor::activeAreas() const {
    // Archived areas stay in the map with their id, so this filter is what keeps them out of the
    // result.
    QList<DiningArea> out;
    for (const auto& [id, area] : c_.state_.areas_)
        if (!area.archived) out.append(area);
    return out;
}

QList<DiningTable> RestaurantFloor::tablesIn(qint64 area) const {
    // Archived tables are included: reorderTable takes its scope from here, and setAreaArchived
    // looks at the state of each table itself.
    QList<DiningTable> out;
    for (const auto& [id, table] : c_.state_.definitions_)
        if (table.area == area) out.append(table);
    return out;
}

QList<DiningTable> RestaurantFloor::definitions() const {
    QList<DiningTable> out;
    for (const auto& [id, table] : c_.state_.definitions_) out.append(table);
    return out;
}

std::optional<DiningTable> RestaurantFloor::definition(qint64 table) const {
    return c_.state_.definitions_.get(table);
}

RestaurantAccountPtr RestaurantFloor::tableAccount(qint64 table) const {
    return c_.state_.tables_.value(table, nullptr);
}

bool RestaurantFloor::hasActiveService(qint64 table) const {
    const RestaurantAccountPtr account = tableAccount(table);
    // Available and cleaning accounts do not count as service, which is why tableEditIssue tests
    // for cleaning separately.
    return account && (account->status == TableStatus::open || account->status == TableStatus::billing);
}

bool RestaurantFloor::requireCleaning() const {
    return c_.state_.cleaning_;
}

qint64 RestaurantFloor::nextArea() const {
    return c_.state_.nextArea_;
}

qint64 RestaurantFloor::nextTable() const {
    return c_.state_.nextTable_;
}

bool RestaurantFloor::numberInUse(qint64 number, std::optional<qint64> except) const {
    // An archived table gives up its number, so a new table may take it. With no exception given,
    // the empty optional equals no id and every table is compared.
    for (const auto& [id, table] : c_.state_.definitions_)
        if (id != except && table.state != DiningTableState::archived && table.number == number) return true;
    return false;
}

std::optional<QString> RestaurantFloor::validateTableNumber(std::optional<qint64> number,
                                                            std::optional<qint64> table) const {
    // A missing number is refused with the same message as one out of range. saveTable relies on
    // this when it reads the optional without a further test.
    if (!number || *number < 1 || *number > 9999) return QStringLiteral("Informe um número entre 1 e 9999.");
    if (numberInUse(*number, table)) return kNumberInUse;
    return std::nullopt;
}

std::optional<QString> RestaurantFloor::validateAreaName(const QString& name,
                                                         std::optional<qint64> area) const {
    // Comparison ignores case and outer spaces: " Varanda " and "VARANDA" both fold to "varanda".
    // Stored names were already trimmed on saving, so the other side only needs lowering.
    const QString folded = name.trimmed().toLower();
    if (folded.isEmpty()) return QStringLiteral("Informe o nome do ambiente.");
    if (!TextLimit::fits(folded, TextLimit::name)) return QStringLiteral("Nome longo demais.");
    // Archived areas are compared too, so their names stay taken. The area being edited is left
    // out, which allows it to keep its name or change only the case.
    for (const auto& [id, other] : c_.state_.areas_)
        if (id != area && other.name.toLower() == folded)
            return QStringLiteral("Já existe um ambiente com esse nome.");
    return std::nullopt;
}

std::optional<QString> RestaurantFloor::tableEditIssue(qint64 table) const {
    // An empty result means nothing holds the table. The conditions are asked in turn and the
    // first one found is the message shown, so a table with both a running service and a
    // reservation reports the service first. saveTable depends on this check because it replaces
    // the table's account with an empty one.
    if (hasActiveService(table)) return QStringLiteral("Encerre ou transfira o atendimento desta mesa.");
    if (!c_.reception_.linkedTabs(table).isEmpty())
        return QStringLiteral("Encerre ou desvincule as comandas desta mesa.");
    if (c_.reception_.hasReservation(table))
        return QStringLiteral("Reagende ou realoque a reserva em Recepção.");
    const RestaurantAccountPtr account = tableAccount(table);
    if (account && account->status == TableStatus::cleaning)
        return QStringLiteral("Libere a mesa depois da limpeza.");
    return std::nullopt;
}

bool RestaurantFloor::canSeat(const RestaurantAccountPtr& account,
                              std::optional<qint64> reservationId) const {
    // Must come first, since the next line reads the account's tableId without testing it.
    if (!c_.isCurrentTableAccount(account)) return false;
    const auto table = definition(*account->tableId);
    if (!table || table->state != DiningTableState::active) return false;
    if (account->status != TableStatus::available) return false;
    // The reservation id is passed through so that the lookup can take into account the booking
    // being seated; any reservation it still returns blocks the table.
    return !c_.reception_.reservationFor(table->id, reservationId);
}

bool RestaurantFloor::isActiveArea(qint64 area) const {
    // An unknown id answers the same as an archived area.
    const auto found = c_.state_.areas_.get(area);
    return found && !found->archived;
}

// ---- edits -------------------------------------------------------------------------------------------

std::optional<qint64> RestaurantFloor::saveArea(const QString& name, std::optional<qint64> area) {
    // Both a missing permission and a bad name give the empty result, so a caller that wants the
    // message has to ask validateAreaName.
    if (!c_.configuration_.canManage() || validateAreaName(name, area)) return std::nullopt;
    // An edit needs an area that exists, while a new one needs room in the id counter. Both are
    // settled before the counter moves, so a refusal uses up no id.
    if (area ? !c_.state_.areas_.contains(*area) : !RestaurantController::hasRoom(c_.state_.nextArea_))
        return std::nullopt;
    const qint64 id = area ? *area : c_.state_.nextArea_++;
    // Renaming an archived area does not bring it back; only setAreaArchived changes the flag.
    const bool archived = area ? c_.state_.areas_.get(id)->archived : false;
    c_.state_.areas_.insert(id, DiningArea{.id = id, .name = name.trimmed(), .archived = archived});
    c_.changed();
    return id;
}

std::optional<QString> RestaurantFloor::tableIssue(qint64 area, std::optional<qint64> table,
                                                   std::optional<qint64> number, qint64 seats) const {
    // Permission is tested first, so someone without it learns nothing else about the table. The
    // number comes after the existence check because it is compared against all tables except the
    // edited one.
    if (!c_.configuration_.canManage()) return kTablesManager;
    if (!isActiveArea(area)) return QStringLiteral("Escolha um ambiente ativo.");
    if (seats < 1 || seats > 999) return QStringLiteral("Informe de 1 a 999 lugares.");
    if (table) {
        if (!c_.state_.definitions_.contains(*table)) return kNoTable;
        if (auto issue = tableEditIssue(*table)) return issue;
    }
    if (auto issue = validateTableNumber(number, table)) return issue;
    // Only a new table draws an id, so an existing one can still be edited after the counter has
    // run out.
    if (!table && !RestaurantController::hasRoom(c_.state_.nextTable_)) return kNoNumbers;
    return std::nullopt;
}

std::optional<QString> RestaurantFloor::saveTable(qint64 area, std::optional<qint64> table,
                                                  const QString& name, std::optional<qint64> number,
                                                  qint64 seats) {
    if (auto issue = tableIssue(area, table, number, seats)) return issue;
    // tableIssue receives no name, so the length is checked here, still before an id is drawn.
    if (!TextLimit::fits(name.trimmed(), TextLimit::name)) return QStringLiteral("Nome longo demais.");
    const qint64 id = table ? *table : c_.state_.nextTable_++;
    // An edit keeps the table's state; only a new table starts as active.
    const DiningTableState state = table ? c_.state_.definitions_.get(id)->state : DiningTableState::active;
    const DiningTable definition{
        .id = id, .area = area, .number = *number, .name = name.trimmed(), .seats = seats, .state = state};
    c_.state_.definitions_.insert(id, definition);
    // The fresh account carries the new label.
    c_.state_.tables_.insert(id, definition.emptyAccount());
    c_.changed();
    return std::nullopt;
}

std::optional<QString> RestaurantFloor::setTableState(qint64 table, DiningTableState state) {
    if (!c_.configuration_.canManage()) return kTablesManager;
    const auto current = definition(table);
    if (!current) return kNoTable;
    if (auto issue = tableEditIssue(table)) return issue;
    // Archiving skips these two checks because it claims neither a place in an active area nor a
    // number.
    if (state != DiningTableState::archived) {
        if (!isActiveArea(current->area)) return QStringLiteral("Reative o ambiente primeiro.");
        // Another table may have taken the number while this one was archived.
        if (numberInUse(current->number, table)) return kNumberInUse;
    }
    DiningTable next = *current;
    next.state = state;
    c_.state_.definitions_.insert(table, next);
    c_.changed();
    return std::nullopt;
}

std::optional<QString> RestaurantFloor::setAreaArchived(qint64 area, bool archived) {
    if (!c_.configuration_.canManage())
        return QStringLiteral("Use o perfil de gerente para configurar o salão.");
    const auto current = c_.state_.areas_.get(area);
    if (!current) return QStringLiteral("Ambiente indisponível.");
    // An area can be archived only when each of its tables is archived, and an empty area passes.
    // Bringing the area back leaves its tables archived; setTableState restores them one by one,
    // and it requires the area to be active first.
    if (archived)
        for (const DiningTable& table : tablesIn(area))
            if (table.state != DiningTableState::archived)
                return QStringLiteral("Realocar ou arquivar as mesas deste ambiente é necessário.");
    c_.state_.areas_.insert(area, DiningArea{.id = area, .name = current->name, .archived = archived});
    c_.changed();
    return std::nullopt;
}

// Moves an entry by step places among the ids in scope, which may be just part of the map. With
// keys 1, 2, 3, 4 and scope 1, 3, moving 3 by -1 finds neighbour 1 and gives the order 3, 2, 1, 4.
template <class Map>
bool RestaurantFloor::move(Map& map, const std::vector<qint64>& scope, qint64 id, int step) {
    const auto at = std::find(scope.begin(), scope.end(), id);
    if (at == scope.end()) return false;
    const qint64 position = qint64(at - scope.begin()) + step;
    // A step past either end answers false, so the callers send no change notice.
    if (position < 0 || position >= qint64(scope.size())) return false;
    const qint64 neighbour = scope[std::size_t(position)];
    // The two swap places in the whole map; every other entry stays where it is.
    Map rebuilt;
    for (const auto& [key, value] : map) {
        // Picks which entry goes in the place now held by key: the moved id and its neighbour
        // trade places, and any other key keeps its own. The value is then fetched under the
        // chosen key, so ids and values stay paired.
        const qint64 take = key == id ? neighbour : key == neighbour ? id : key;
        rebuilt.insert(take, *map.get(take));
    }
    map = rebuilt;
    return true;
}

void RestaurantFloor::reorderTable(const DiningTable& table, int step) {
    if (!c_.configuration_.canManage()) return;
    // The area is read from the stored definition, as the caller's copy may be from before the
    // table was moved to another area.
    const auto stored = definition(table.id);
    if (!stored) return;
    std::vector<qint64> scope;
    for (const DiningTable& other : tablesIn(stored->area)) scope.push_back(other.id);
    if (move(c_.state_.definitions_, scope, table.id, step)) c_.changed();
}

void RestaurantFloor::reorderArea(qint64 area, int step) {
    if (!c_.configuration_.canManage()) return;
    if (move(c_.state_.areas_, c_.state_.areas_.keys(), area, step)) c_.changed();
}

bool RestaurantFloor::canCreateTableRange(qint64 area, qint64 first, qint64 last, qint64 seats) const {
    if (!c_.configuration_.canManage() || !isActiveArea(area)) return false;
    // The difference is one less than the number of tables, so a range holds at most 100: 1 to 100
    // passes with 99, and 1 to 101 is refused.
    if (first < 1 || last < first || last > 9999 || last - first >= 100) return false;
    return seats >= 1 && seats <= 999;
}

int RestaurantFloor::createTableRange(qint64 area, qint64 first, qint64 last, qint64 seats, bool skipInUse) {
    if (!canCreateTableRange(area, first, last, seats)) return 0;
    // Free numbers are collected before anything is written, so the range is created whole or not
    // at all when skipInUse is off. For 5 to 8 with 6 taken, skipping creates 5, 7 and 8 and
    // returns 3; without skipping the result is 0.
    QList<qint64> free;
    for (qint64 number = first; number <= last; ++number) {
        if (!numberInUse(number))
            free.append(number);
        else if (!skipInUse)
            return 0;
    }
    // Room is asked for the whole batch, so the counter cannot run out halfway through.
    if (!RestaurantController::hasRoom(c_.state_.nextTable_, qint64(free.size()))) return 0;
    for (qint64 number : free) {
        const qint64 id = c_.state_.nextTable_++;
        const DiningTable table{.id = id, .area = area, .number = number, .seats = seats};
        c_.state_.definitions_.insert(id, table);
        c_.state_.tables_.insert(id, table.emptyAccount());
    }
    if (!free.isEmpty()) c_.changed();
    return int(free.size());
}

void RestaurantFloor::setRequireCleaning(bool required) {
    if (c_.state_.cleaning_ == required) return;
    c_.state_.cleaning_ = required;
    // With cleaning switched off, tables already waiting for it are released at once. Otherwise
    // they would stay blocked by a step that is no longer required.
    if (!required)
        for (const auto& [id, account] : c_.state_.tables_)
            if (account->status == TableStatus::cleaning) account->status = TableStatus::available;
    c_.changed();
}

void RestaurantFloor::finishCleaning(const RestaurantAccountPtr& account) {
    if (!c_.isCurrentTableAccount(account) || account->status != TableStatus::cleaning) return;
    account->status = TableStatus::available;
    c_.changed();
}

// ---- start of a floor --------------------------------------------------------------------------------

void RestaurantFloor::startEmptyFloor() {
    c_.state_.areas_.clear();
    c_.state_.definitions_.clear();
    c_.state_.tables_.clear();
    // The counters restart together with the maps they number. The ticket counter restarts as
    // well, so the next kitchen order begins at 1.
    c_.state_.nextArea_ = 1;
    c_.state_.nextTable_ = 1;
    c_.state_.ticket_ = 1;
}

void RestaurantFloor::loadExampleFloor() {
    startEmptyFloor();
    c_.state_.areas_.insert(1, DiningArea{.id = 1, .name = QStringLiteral("Salão")});
    c_.state_.areas_.insert(2, DiningArea{.id = 2, .name = QStringLiteral("Varanda")});
    for (qint64 n = 1; n <= 8; ++n) {
        // Tables 1 to 6 go to the first area, 7 and 8 to the second. Id and number are equal here,
        // though later edits may change the number alone.
        const DiningTable table{.id = n, .area = n <= 6 ? 1 : 2, .number = n, .seats = 4};
        c_.state_.definitions_.insert(n, table);
        c_.state_.tables_.insert(n, table.emptyAccount());
    }
    // Ids were written directly, so the counters are set just past the highest used, 2 and 8. A
    // lower value would make the next save overwrite an existing entry.
    c_.state_.nextArea_ = 3;
    c_.state_.nextTable_ = 9;
}
