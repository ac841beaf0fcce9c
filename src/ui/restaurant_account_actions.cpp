/*
 * Gives the account actions empty bodies: each call returns at once, opens nothing and leaves the
 * account and its items unchanged.
 */
#include "ui/restaurant_screens.h"

// Placeholder until the account actions land.
void showAccountActions(QWidget*, const AccountActionsHost&, const RestaurantAccountPtr&) {}
void correctItem(QWidget*, const AccountActionsHost&, const RestaurantAccountPtr&, const KitchenOrderPtr&,
                 const TableItemPtr&) {}
void consultPayment(QWidget*, const AccountActionsHost&, const RestaurantAccountPtr&) {}
