#pragma once

// Opens an account on the restaurant page; the screens that list accounts are handed one.

#include "pos/restaurant/restaurant.h"

#include <functional>

using SelectAccount = std::function<void(const RestaurantAccountPtr&)>;
