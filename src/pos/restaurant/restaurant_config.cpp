/*
 * Answers questions about the restaurant's setup and edits it: menu, sections, stations, printers,
 * staff, sales channels, delivery areas and option flags, all kept in the controller's state.
 * Edits check first and write afterwards, so a refused one leaves the state as it was, and the
 * can... queries let a caller ask the main question beforehand. Setup edits need a manager on duty
 * or nobody on duty. Saving a menu item also updates the product catalogue, and putting someone on
 * duty also names the back office operator. Authorisation and the start of a visit, used while
 * serving, draw on the same staff and channel data.
 */
#include "pos/restaurant/restaurant.h"
#include "common/text_limits.h"

#include "pos/management.h"

#include <QRegularExpression>

namespace {

// Exactly eight digits. The fixed width is what lets delivery ranges be compared as plain text and
// still sort as numbers.
bool isCep(const QString& text) {
    // [0-9] rather than \d, which also takes other scripts' digits.
    static const QRegularExpression cep(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{8}")));
    return cep.match(text).hasMatch();
}

// Names differing only in case clash, so "Bar" and "BAR" cannot both be saved.
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

// ---- queries -----------------------------------------------------------------------------------------

QList<RestaurantStaff> RestaurantConfiguration::staff() const {
    QList<RestaurantStaff> out;
    for (const auto& [id, profile] : c_.state_.staff_) out.append(profile);
    return out;
}

QList<PrepStation> RestaurantConfiguration::stations() const {
    QList<PrepStation> out;
    for (const auto& [id, station] : c_.state_.stations_) out.append(station);
    return out;
}

std::optional<PrepStation> RestaurantConfiguration::station(qint64 id) const {
    return c_.state_.stations_.get(id);
}

QList<DeliveryArea> RestaurantConfiguration::deliveryAreas() const {
    return c_.state_.delivery_;
}

// Looks the profile up by id on each call, so an edited name or role shows at once.
std::optional<RestaurantStaff> RestaurantConfiguration::staffOnDuty() const {
    if (!c_.state_.onDuty_) return std::nullopt;
    return c_.state_.staff_.get(*c_.state_.onDuty_);
}

// With nobody on duty management is open, which is how the first profile can be created.
bool RestaurantConfiguration::canManage() const {
    const auto profile = staffOnDuty();
    return !profile || profile->role == RestaurantRole::manager;
}

// A mode with no stored rule gets a default-built one rather than an error.
ChannelRule RestaurantConfiguration::ruleFor(SaleMode mode) const {
    return c_.state_.rules_.value(mode, ChannelRule{});
}

// Compares minutes since midnight; the opening minute is included and the closing minute is not.
bool RestaurantConfiguration::channelAccepts(SaleMode mode) const {
    const ChannelRule rule = ruleFor(mode);
    if (!rule.enabled || rule.paused) return false;
    // Missing hours, or equal ones, mean open all day.
    if (!rule.opens || !rule.closes || *rule.opens == *rule.closes) return true;
    const QTime time = c_.now().time();
    const qint64 minute = time.hour() * 60 + time.minute();
    // With 660 to 900, 14:59 is accepted and 15:00 is not. With 1080 to 120 the branch below
    // applies: 23:00 and 01:59 are accepted, 02:00 is shut until 18:00.
    if (*rule.opens < *rule.closes) return *rule.opens <= minute && minute < *rule.closes;
    // The window runs past midnight: only the gap between closing and opening is shut.
    return !(*rule.closes <= minute && minute < *rule.opens);
}

// The item's own station wins, then the station that lists its section, then the fallback.
// canSaveStation refuses a section another station already lists, so the search has at most one
// match among stations saved through it.
qint64 RestaurantConfiguration::destination(const MenuItem& item) const {
    if (item.station) return *item.station;
    const QString section = item.sectionName();
    for (const auto& [id, station] : c_.state_.stations_)
        if (station.categories.contains(section)) return id;
    return c_.state_.fallback_;
}

// Built-in categories come first, then custom sections, then names found only on menu items. Each
// exact name appears once, at its first position.
QStringList RestaurantConfiguration::menuSections() const {
    QStringList out;
    auto add = [&](const QString& name) {
        if (!out.contains(name)) out.append(name);
    };
    for (MenuCategory category : enumValues<MenuCategory>()) add(displayLabel(category));
    for (const QString& section : c_.state_.sections_) add(section);
    for (const auto& [code, item] : c_.state_.menu_) add(item->sectionName());
    return out;
}

// Reports the first group whose count is out of range, or nothing when the choice is valid.
// Repeated add-ons count each time, so a group of 1 to 2 refuses three; a group with a minimum of
// 0 may be left out.
std::optional<QString> RestaurantConfiguration::modifierIssue(const MenuItem& item,
                                                              const QList<MenuAddon>& chosen) const {
    for (const ModifierGroup& group : item.groups) {
        const qint64 count = std::count_if(chosen.begin(), chosen.end(),
                                           [&](const MenuAddon& addon) { return addon.group == group.name; });
        if (count < group.min || count > group.max)
            return QStringLiteral("Escolha de %1 a %2 em %3.").arg(group.min).arg(group.max).arg(group.name);
    }
    return std::nullopt;
}

// Stops at the first faulty line and puts the item's name before the message. Lines without a menu
// entry have no groups to check.
std::optional<QString> RestaurantConfiguration::draftIssue(const RestaurantAccount& account) const {
    for (const auto& [key, line] : account.draft) {
        if (!line->menu) continue;
        if (const auto issue = modifierIssue(*line->menu, line->addons))
            return line->menu->name + QStringLiteral(" · ") + *issue;
    }
    return std::nullopt;
}

// The first match wins; canSaveDeliveryArea keeps postal ranges from overlapping.
std::optional<DeliveryArea> RestaurantConfiguration::findDeliveryArea(const QString& coverage) const {
    for (const DeliveryArea& area : c_.state_.delivery_)
        if (area.matches(coverage)) return area;
    return std::nullopt;
}

QString RestaurantConfiguration::printerFor(const QString& document) const {
    return c_.state_.printers_.value(document);
}

qint64 RestaurantConfiguration::fallbackStation() const {
    return c_.state_.fallback_;
}

bool RestaurantConfiguration::approvalOption() const {
    return c_.state_.approvalOption_;
}

bool RestaurantConfiguration::receptionOption() const {
    return c_.state_.receptionOption_;
}

bool RestaurantConfiguration::externalOption() const {
    return c_.state_.externalOption_;
}

bool RestaurantConfiguration::tabsOption() const {
    return c_.state_.tabsOption_;
}

QStringList RestaurantConfiguration::customSections() const {
    return c_.state_.sections_;
}

// ---- menu and sections -------------------------------------------------------------------------------

bool RestaurantConfiguration::saveMenuItem(const MenuItem& item, bool existing) {
    if (!canManage() || item.code.trimmed().isEmpty() || item.name.trimmed().isEmpty()) return false;
    if (item.price <= 0 || item.yield <= 0 || item.channels.isEmpty()) return false;
    // A new item needs a free code and an edit needs a known one, so neither can pass for the
    // other.
    if (c_.state_.menu_.contains(item.code) != existing) return false;
    if (item.station && !c_.state_.stations_.contains(*item.station)) return false;

    std::optional<Product> catalogued;
    for (const Product& product : c_.management_.products())
        if (product.code == item.code) catalogued = product;
    // A new item may not take over the code of a product already in the catalogue.
    if (!existing && catalogued) return false;
    // An item cannot be an ingredient of itself.
    if (item.recipe && item.recipe->contains(item.code)) return false;

    Product product = item.asProduct();
    product.unit = ProductUnit::piece;
    if (catalogued) {
        // These come from the catalogue, so saving from the menu does not wipe the barcode or the
        // offer.
        product.barcode = catalogued->barcode;
        product.offerQuantity = catalogued->offerQuantity;
        product.offerPrice = catalogued->offerPrice;
    }
    // The catalogue goes first: if it refuses, the menu is unchanged. The flag follows the product
    // rather than the menu item, so an edited item whose product is gone gets a new one.
    if (!c_.management_.saveProduct(product, catalogued.has_value())) return false;

    // Stores a new immutable object; whoever holds the previous pointer keeps the item as it was.
    c_.state_.menu_.insert(item.code, std::make_shared<const MenuItem>(item));
    c_.changed();
    return true;
}

bool RestaurantConfiguration::canSaveSection(const QString& name) const {
    const QString trimmed = name.trimmed();
    if (!canManage() || trimmed.isEmpty() || !TextLimit::fits(trimmed, TextLimit::name)) return false;
    // Checked against the full list, so built-in labels and sections used only by items are taken
    // too.
    for (const QString& section : menuSections())
        if (sameName(section, trimmed)) return false;
    return true;
}

bool RestaurantConfiguration::saveSection(const QString& name) {
    if (!canSaveSection(name)) return false;
    const QString trimmed = name.trimmed();
    c_.state_.sections_.append(trimmed);
    c_.changed();
    return true;
}

// ---- stations and printers ---------------------------------------------------------------------------

bool RestaurantConfiguration::canSaveStation(const QString& name, qint64 width,
                                             const OrderedSet<QString>& categories,
                                             std::optional<qint64> id) const {
    const QString trimmed = name.trimmed();
    if (!canManage() || trimmed.isEmpty() || (width != 58 && width != 80)) return false;
    if (!TextLimit::fits(trimmed, TextLimit::name)) return false;
    // Ids are never handed out twice, so an edit must name a station that exists.
    if (id ? !c_.state_.stations_.contains(*id) : !RestaurantController::hasRoom(c_.state_.nextStation_))
        return false;
    // Names are unique and a section belongs to one station at most, or destination would depend
    // on station order.
    for (const auto& [otherId, other] : c_.state_.stations_) {
        // The station being edited is skipped, so it can keep its own name and sections.
        if (id && otherId == *id) continue;
        if (sameName(other.name, trimmed)) return false;
        for (const QString& section : categories)
            if (other.categories.contains(section)) return false;
    }
    return true;
}

bool RestaurantConfiguration::saveStation(const QString& name, PrepOutput output, const QString& printer,
                                          qint64 width, const OrderedSet<QString>& categories,
                                          std::optional<qint64> id) {
    // The printer's length is tested only here, so a true canSaveStation does not by itself
    // promise a save.
    if (!canSaveStation(name, width, categories, id) || !TextLimit::fits(printer.trimmed(), TextLimit::name))
        return false;
    const QString trimmed = name.trimmed();
    // The counter moves only after the checks, so a refused save uses up no id.
    const qint64 stationId = id ? *id : c_.state_.nextStation_++;
    // An edit replaces the whole station; a caller has to pass the unchanged values as well.
    c_.state_.stations_.insert(stationId, PrepStation{.id = stationId,
                                                      .name = trimmed,
                                                      .output = output,
                                                      .printer = printer.trimmed(),
                                                      .width = width,
                                                      .categories = categories});
    c_.changed();
    return true;
}

bool RestaurantConfiguration::setFallbackStation(qint64 id) {
    // destination returns this id without looking it up, so it must name an existing station.
    if (!canManage() || !c_.state_.stations_.contains(id)) return false;
    c_.state_.fallback_ = id;
    c_.changed();
    return true;
}

void RestaurantConfiguration::setPrinterFor(const QString& document, const QString& printer) {
    const QString trimmed = printer.trimmed();
    if (!canManage() || !TextLimit::fits(trimmed, TextLimit::name)) return;
    const auto stored = c_.state_.printers_.get(document);
    // Saving the same printer again raises no change notification.
    if (stored && *stored == trimmed) return;
    c_.state_.printers_.insert(document, trimmed);
    c_.changed();
}

// ---- staff -------------------------------------------------------------------------------------------

bool RestaurantConfiguration::canSaveStaff(const QString& name, RestaurantRole role,
                                           std::optional<qint64> id) const {
    const QString trimmed = name.trimmed();
    if (!canManage() || trimmed.isEmpty() || !TextLimit::fits(trimmed, TextLimit::name)) return false;
    if (id ? !c_.state_.staff_.contains(*id) : !RestaurantController::hasRoom(c_.state_.nextStaff_))
        return false;
    // Counts only other profiles: moving the sole manager to another role finds none and is
    // refused.
    bool otherManager = false;
    for (const auto& [otherId, other] : c_.state_.staff_) {
        if (id && otherId == *id) continue;
        if (sameName(other.name, trimmed)) return false;
        if (other.role == RestaurantRole::manager) otherManager = true;
    }
    // The team always keeps a manager: the first profile is one, and the last one keeps the role.
    return role == RestaurantRole::manager || otherManager;
}

bool RestaurantConfiguration::saveStaff(const QString& name, RestaurantRole role, const QString& zone,
                                        const QString& shift, std::optional<qint64> id) {
    if (!canSaveStaff(name, role, id) || !TextLimit::fits(zone.trimmed(), TextLimit::name) ||
        !TextLimit::fits(shift.trimmed(), TextLimit::name))
        return false;
    const QString trimmed = name.trimmed();

    const qint64 staffId = id ? *id : c_.state_.nextStaff_++;
    const RestaurantStaff profile{
        .id = staffId, .name = trimmed, .role = role, .zone = zone.trimmed(), .shift = shift.trimmed()};
    c_.state_.staff_.insert(staffId, profile);
    // Runs after the insert, hence the size of 1 for a first profile, which goes on duty at once.
    // Saving the person already on duty passes a changed name or role on to the back office.
    if (c_.state_.onDuty_ == staffId || (c_.state_.staff_.size() == 1 && !staffOnDuty())) putOnDuty(profile);
    c_.changed();
    return true;
}

// Sends no change notification; the callers do that when they finish.
void RestaurantConfiguration::putOnDuty(const RestaurantStaff& profile) {
    c_.state_.onDuty_ = profile.id;
    // The back office names the same person on sales and audit entries.
    c_.management_.selectOperator(profile.name, profile.role == RestaurantRole::manager);
}

// Needs no manager: otherwise a non-manager on duty could not hand over to one. An unknown id is
// ignored.
void RestaurantConfiguration::selectStaff(qint64 id) {
    const auto profile = c_.state_.staff_.get(id);
    if (!profile) return;
    putOnDuty(*profile);
    c_.changed();
}

bool RestaurantConfiguration::changeServer(const RestaurantAccountPtr& account, qint64 staffId) {
    const auto profile = c_.state_.staff_.get(staffId);
    if (!canManage() || !profile || !c_.isCurrent(account) || !account->started) return false;
    // The account takes the name, not the id, so renaming the profile later does not alter it.
    account->operator_ = profile->name;
    c_.management_.recordActivity(QStringLiteral("Responsável da comanda alterado"),
                                  account->label() + QStringLiteral(" · ") + profile->name);
    c_.changed();
    return true;
}

std::optional<RestaurantStaff> RestaurantConfiguration::managerProfile(std::optional<qint64> id) const {
    if (!id) return std::nullopt;
    auto profile = c_.state_.staff_.get(*id);
    if (!profile || profile->role != RestaurantRole::manager) return std::nullopt;
    return profile;
}

// Decides whether an action may go ahead and, if so, logs it. Call it last, once nothing else can
// refuse, or the log would show an action that never happened.
bool RestaurantConfiguration::authorize(const QString& action, const QString& detail,
                                        std::optional<qint64> approver) {
    // A blank detail is refused, so each entry says what was done.
    if (detail.trimmed().isEmpty()) return false;
    // Only an existing manager profile approves; any other id is no approver at all.
    const auto manager = managerProfile(approver);
    // Refuses only when the person on duty is no manager, the approval option is on and no manager
    // approved. With the option off, anyone may proceed and is logged.
    if (!canManage() && c_.state_.approvalOption_ && !manager) return false;
    // The entry names the approving manager first, then the person on duty, then the back office
    // operator.
    QString name;
    if (manager)
        name = manager->name;
    else if (const auto onDuty = staffOnDuty())
        name = onDuty->name;
    else
        name = c_.management_.operatorName();
    c_.management_.recordActivity(action, detail + QStringLiteral(" · ") + name);
    return true;
}

// ---- channels, delivery areas and options ------------------------------------------------------------

bool RestaurantConfiguration::canSetChannel(SaleMode mode, const ChannelRule& rule) const {
    // Hours are both set or both left open.
    return canManage() && mode != SaleMode::service && validServicePercent(rule.service) &&
           rule.opens.has_value() == rule.closes.has_value();
}

// The rule is replaced as a whole, so a change to the hours must carry the pause state and service
// percentage along.
bool RestaurantConfiguration::setChannel(SaleMode mode, const ChannelRule& rule) {
    if (!canSetChannel(mode, rule)) return false;
    c_.state_.rules_.insert(mode, rule);
    c_.changed();
    return true;
}

bool RestaurantConfiguration::canSaveDeliveryArea(const DeliveryArea& area,
                                                  const std::optional<QString>& previousName) const {
    const QString name = area.name.trimmed();
    // Free delivery is allowed, but a delivery time of zero is not.
    if (!canManage() || name.isEmpty() || area.minutes <= 0 || area.fee < 0) return false;
    // A postal range needs both ends or neither; an area without one is told apart by name only.
    if (area.first.isEmpty() != area.last.isEmpty()) return false;
    const bool ranged = !area.first.isEmpty();
    if (ranged && (!isCep(area.first) || !isCep(area.last) || area.first > area.last)) return false;
    for (const DeliveryArea& other : c_.state_.delivery_) {
        if (previousName && other.name == *previousName) continue;
        if (sameName(other.name.trimmed(), name)) return false;
        // Both ends belong to the range, so 01000000 to 01999999 clashes with one starting at
        // 01999999 but not with one starting at 02000000.
        if (ranged && !other.first.isEmpty() && other.first <= area.last && area.first <= other.last)
            return false;
    }
    return true;
}

bool RestaurantConfiguration::saveDeliveryArea(const DeliveryArea& area,
                                               const std::optional<QString>& previousName) {
    if (!canSaveDeliveryArea(area, previousName)) return false;
    DeliveryArea next = area;
    next.name = area.name.trimmed();
    // The old entry is removed and the new one appended, so an edited area moves to the end of the
    // list.
    if (previousName)
        c_.state_.delivery_.removeIf([&](const DeliveryArea& other) { return other.name == *previousName; });
    c_.state_.delivery_.append(next);
    c_.changed();
    return true;
}

void RestaurantConfiguration::setRestaurantOptions(bool approval, bool external, bool reception, bool tabs) {
    if (!canManage()) return;
    // Unchanged options return early and raise no notification.
    if (c_.state_.approvalOption_ == approval && c_.state_.externalOption_ == external &&
        c_.state_.receptionOption_ == reception && c_.state_.tabsOption_ == tabs)
        return;
    c_.state_.approvalOption_ = approval;
    c_.state_.externalOption_ = external;
    c_.state_.receptionOption_ = reception;
    c_.state_.tabsOption_ = tabs;
    c_.changed();
}

// ---- start of a visit --------------------------------------------------------------------------------

void RestaurantConfiguration::startVisit(RestaurantAccount& account) {
    // Needs the account's table and origin already set, since the area and the service percentage
    // are read from them. The change notification is left to the caller.
    account.started = c_.now();
    account.visit = c_.state_.nextVisit_++;
    const auto onDuty = staffOnDuty();
    account.operator_ = onDuty ? onDuty->name : c_.management_.operatorName();
    // Cleared first, so an account without a table, or whose table or area is not found, does not
    // keep a previous visit's label.
    account.areaLabel.clear();
    if (account.tableId)
        if (const auto table = c_.state_.definitions_.get(*account.tableId))
            if (const auto area = c_.state_.areas_.get(table->area)) account.areaLabel = area->name;
    // Copied onto the account, so the visit carries the percentage in force when it began.
    account.servicePercent = ruleFor(account.origin).service;
}
