#include "ui/common/format.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const QString minus = QString(QChar(0x2212));

TEST(Format, MoneyAndItsEditableForm) {
    struct Case {
        qint64 cents;
        QString money;
        QString input;
    };
    const Case cases[] = {
        {0, "R$ 0,00", "0,00"},
        {5, "R$ 0,05", "0,05"},
        {1200, "R$ 12,00", "12,00"},
        {123456, "R$ 1.234,56", "1234,56"},
        {100000000, "R$ 1.000.000,00", "1000000,00"},
        {99999999999, "R$ 999.999.999,99", "999999999,99"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(money(c.cents), c.money) << c.cents;
        EXPECT_EQ(moneyInput(c.cents), c.input) << c.cents;
    }
    EXPECT_EQ(money(-250), minus + "R$ 2,50");
    EXPECT_EQ(money(-1), minus + "R$ 0,01");
    EXPECT_FALSE(money(-1).contains(QLatin1Char('-')));
    // The extremes of the type have a magnitude too.
    EXPECT_EQ(money(std::numeric_limits<qint64>::min()), minus + "R$ 92.233.720.368.547.758,08");
    EXPECT_EQ(money(std::numeric_limits<qint64>::max()), "R$ 92.233.720.368.547.758,07");
}

TEST(Format, ParseMoneyReadsEitherSeparatorAsDecimal) {
    const std::pair<QString, std::optional<qint64>> cases[] = {
        {"12", 1200},
        {"12,5", 1250},
        {"12,05", 1205},
        {"12.", 1200},
        {"12.5", 1250},
        {" 7,30 ", 730},
        {"0", 0},
        {"0,00", 0},
        {"999999999,99", 99999999999},
        {"", std::nullopt},
        {"1.234,56", std::nullopt},
        {"12,345", std::nullopt},
        {"1.500", std::nullopt},
        {",50", std::nullopt},
        {"-5", std::nullopt},
        {"R$ 5", std::nullopt},
        {"1234567890", std::nullopt},
        {"12\n", 1200},  // trimmed, not a match before a final newline
        {"1\n2", std::nullopt},
        {QString::fromUtf8("\u0661\u0662"), std::nullopt},  // Arabic-Indic digits
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseMoney(text), expected) << text.toStdString();
}

TEST(Format, MoneyInputAndParseMoneyAreInverse) {
    for (qint64 cents :
         {qint64(0), qint64(1), qint64(99), qint64(100), qint64(123456), qint64(99999999999)}) {
        EXPECT_EQ(parseMoney(moneyInput(cents)), cents);
    }
    for (qint64 cents = 0; cents < 100000; cents += 7) ASSERT_EQ(parseMoney(moneyInput(cents)), cents);
}

TEST(Format, QuantityLabels) {
    const std::tuple<qint64, ProductUnit, QString> cases[] = {
        {3, ProductUnit::piece, "3"},
        {1500, ProductUnit::piece, "1500"},
        {1250, ProductUnit::kilogram, "1,25"},
        {1000, ProductUnit::kilogram, "1"},
        {500, ProductUnit::kilogram, "0,5"},
        {5, ProductUnit::kilogram, "0,005"},
        {1234567, ProductUnit::kilogram, "1234,567"},
        {0, ProductUnit::kilogram, "0"},
        {2750, ProductUnit::liter, "2,75"},
        {-1250, ProductUnit::kilogram, "-1,25"},
    };
    for (const auto& [quantity, unit, expected] : cases) EXPECT_EQ(quantityLabel(quantity, unit), expected);
}

TEST(Format, ParseQuantityReadsThousandthsOnlyForMeasuredUnits) {
    const std::tuple<QString, ProductUnit, std::optional<qint64>> cases[] = {
        {"1,25", ProductUnit::kilogram, 1250},
        {"1.5", ProductUnit::kilogram, 1500},
        {"1,5", ProductUnit::kilogram, 1500},
        {" 2 ", ProductUnit::kilogram, 2000},
        {"0,005", ProductUnit::kilogram, 5},
        {"0", ProductUnit::kilogram, 0},
        {"9999999,999", ProductUnit::kilogram, 9999999999},
        {"0,0005", ProductUnit::kilogram, std::nullopt},
        {"1,", ProductUnit::kilogram, std::nullopt},
        {",5", ProductUnit::kilogram, std::nullopt},
        {"1,2,3", ProductUnit::kilogram, std::nullopt},
        {"12345678", ProductUnit::kilogram, std::nullopt},
        {"1 kg", ProductUnit::kilogram, std::nullopt},
        {"", ProductUnit::kilogram, std::nullopt},
        {"-1", ProductUnit::kilogram, std::nullopt},
        {"3", ProductUnit::piece, 3},
        {"3,0", ProductUnit::piece, std::nullopt},
        {"3,5", ProductUnit::piece, std::nullopt},
        {"2", ProductUnit::service, 2},
    };
    for (const auto& [text, unit, expected] : cases) {
        EXPECT_EQ(parseQuantity(text, unit), expected) << text.toStdString();
    }
}

TEST(Format, OrderNumbersDatesAndCashDifferences) {
    EXPECT_EQ(orderNumber(7), "#0007");
    EXPECT_EQ(orderNumber(123), "#0123");
    EXPECT_EQ(orderNumber(12345), "#12345");

    const Moment moment(QDate(2024, 3, 5), QTime(14, 7, 59));
    EXPECT_EQ(timeLabel(moment), "05/03/2024 14:07");
    EXPECT_EQ(dateLabel(moment), "05/03/2024");
    EXPECT_EQ(timeLabel(QDateTime(QDate(2024, 3, 5), QTime(9, 0))), "05/03/2024 09:00");
    // A wall-clock time skipped by a daylight-saving change is still written as held.
    EXPECT_EQ(timeLabel(Moment(QDate(2018, 11, 4), QTime(0, 30))), "04/11/2018 00:30");

    EXPECT_EQ(cashDifference(0), "Sem diferença");
    EXPECT_EQ(cashDifference(-250), "R$ 2,50 a menos");
    EXPECT_EQ(cashDifference(1000), "R$ 10,00 a mais");
    EXPECT_EQ(cashDifference(std::numeric_limits<qint64>::min()), "R$ 92.233.720.368.547.758,08 a menos");
}

}  // namespace
