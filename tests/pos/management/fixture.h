/*
 * Builds the products and the pair of engines that the management tests share. The catalogue holds
 * a product sold by the piece, a bulk one, a service and a bread made from the bulk product FAR,
 * which covers both direct stock use and use through a recipe. Each test gets a new counter engine
 * with a new controller on top of it.
 */
#pragma once

#include "builders.h"
#include "pos/controller.h"
#include "pos/management.h"

#include <gtest/gtest.h>

inline Product piece(const QString& code, qint64 price = 500) {
    return Product{.code = code, .name = "Produto " + code, .price = price, .unit = ProductUnit::piece};
}

inline Product kilo(const QString& code, qint64 price = 2000) {
    return Product{.code = code, .name = "Granel " + code, .price = price, .unit = ProductUnit::kilogram};
}

inline Product service(const QString& code, qint64 price = 1000) {
    return Product{.code = code, .name = "Serviço " + code, .price = price, .unit = ProductUnit::service};
}

// A bread whose recipe takes 250 g of flour for every 4 loaves; the bread itself is not counted.
inline Product bread() {
    Product p = piece("PAO", 80);
    p.recipe = Recipe{{"FAR", 250}};
    p.recipeYield = 4;
    p.tracksStock = false;
    return p;
}

inline QString text(const json::object& object, std::string_view key) {
    return looseString(object, key);
}

class ManagementTest : public ::testing::Test {
  protected:
    ManagementTest() : pos("Ana"), m(pos, {piece("P1"), kilo("FAR"), service("S1"), bread()}) {
        m.addListener([this] { ++notes; });
    }

    // pos must stay declared before m: members are built in this order and destroyed in reverse,
    // and m is built on pos.
    PosController pos;
    ManagementController m;
    int notes = 0;
};
