#pragma once

#include "ui/restaurant/settings/select_account.h"

#include <functional>

struct AccountActionsHost {
    RestaurantController& controller;
    SelectAccount select;
    std::function<void()> selectOverview;
};
// The account's actions menu under anchor; answers whether an action was chosen and run.
bool showAccountActions(QWidget* anchor, const AccountActionsHost& host, const RestaurantAccountPtr& account);
void correctItem(QWidget* context, const AccountActionsHost& host, const RestaurantAccountPtr& account,
                 const KitchenOrderPtr& order, const TableItemPtr& item);
void consultPayment(QWidget* context, const AccountActionsHost& host, const RestaurantAccountPtr& account);
