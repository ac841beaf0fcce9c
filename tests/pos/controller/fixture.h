#pragma once

#include "pos/controller.h"
#include "storage/wait.h"

#include <QCoreApplication>
#include <QFuture>

#include <gtest/gtest.h>

inline Product piece(const QString& code, qint64 price) {
    return Product{
        .code = code, .name = "Produto " + code, .price = price, .category = ProductCategory::bakery};
}
inline Product kilo(const QString& code, qint64 price) {
    return Product{.code = code, .name = "Granel " + code, .price = price, .unit = ProductUnit::kilogram};
}
inline SaleLine lineOf(const Product& product, qint64 quantity, qint64 discount = 0) {
    return SaleLine{.product = product, .quantity = quantity, .discount = discount};
}

// A controller whose notifications are counted; every check of a refusal also checks silence.
class PosTest : public ::testing::Test {
  protected:
    PosTest() {
        pos.addListener([this] { ++notes; });
    }

    // Counts the notifications of one step.
    template <class F>
    int notesOf(F&& step) {
        const int before = notes;
        step();
        return notes - before;
    }

    // Pays the whole draft at once in the given method (cash tendered exactly).
    SaleRecordPtr payDraft(PaymentMethod method = PaymentMethod::cash) {
        const CheckoutPtr checkout = pos.beginPayment();
        if (!checkout) return nullptr;
        pos.choosePaymentMethod(checkout, method);
        const qint64 balance = pos.balanceCents();
        return pos.approvePayment(
            checkout, balance, 1,
            method == PaymentMethod::cash ? std::optional<qint64>(balance) : std::nullopt);
    }

    PosController pos{"Ana"};
    int notes = 0;
};
