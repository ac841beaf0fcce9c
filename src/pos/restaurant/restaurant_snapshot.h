#pragma once

#include "common/json_util.h"
#include "common/ordered_map.h"

#include <QString>

class RestaurantController;
struct RestaurantAccount;
struct ReceptionParty;
struct IncomingRestaurantOrder;
struct RestaurantInventoryCount;

// Pieces of RestaurantController::snapshot(), shared with the saved-state text so both write the same.
namespace restaurant_document {

json::object account(const RestaurantAccount& account);
json::object party(const ReceptionParty& party);
json::object incoming(const IncomingRestaurantOrder& order);
json::object inventoryCount(const RestaurantInventoryCount& count);
json::object settlements(const OrderedMap<QString, qint64>& settlements);
json::object floor(const RestaurantController& c);
json::object configuration(const RestaurantController& c);

}  // namespace restaurant_document
