#include "fixture.h"

namespace {

TEST_F(ManagementTest, CreateTitleRefusesBlankOrEmptyAndNumbersTheRest) {
    const Moment due = Moment::now().addDays(10);
    EXPECT_FALSE(m.createTitle("Luz", 0, true, due, "Despesas"));
    EXPECT_FALSE(m.createTitle("  ", 100, true, due, "Despesas"));
    EXPECT_FALSE(m.createTitle("Luz", 100, true, due, " "));
    EXPECT_EQ(notes, 0);
    EXPECT_TRUE(m.audit().isEmpty());

    ASSERT_TRUE(m.createTitle(" Luz ", 100, true, due, " Despesas "));
    ASSERT_TRUE(m.createTitle("Evento", 300, false, due, "Vendas"));
    EXPECT_EQ(notes, 2);
    const QList<FinanceTitlePtr> titles = m.titles();
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[0]->id, "M2");
    EXPECT_EQ(titles[1]->id, "M1");
    EXPECT_EQ(titles[1]->name, "Luz");
    EXPECT_EQ(titles[1]->category, "Despesas");
    EXPECT_EQ(titles[1]->due, due);
    EXPECT_EQ(text(m.audit()[1], "action"), "Conta a pagar criada");
    EXPECT_EQ(text(m.audit()[0], "action"), "Recebível criado");
    EXPECT_EQ(text(m.audit()[0], "detail"), "Evento");
}

TEST_F(ManagementTest, SettleStaysWithinTheOpenBalanceOfOwnTitles) {
    ASSERT_TRUE(m.createTitle("Cliente", 10000, false, Moment::now(), "Vendas"));
    // As a return would leave it; nothing has read the title yet.
    const_cast<FinanceTitle&>(*m.titles().first()).reversed = 3000;
    FinanceTitlePtr title = m.titles().first();
    notes = 0;

    const auto copy = std::make_shared<FinanceTitle>(*title);
    EXPECT_FALSE(m.settle(copy, 100));
    EXPECT_FALSE(m.settle(nullptr, 100));
    EXPECT_FALSE(m.settle(title, 0));
    EXPECT_FALSE(m.settle(title, 7001));
    EXPECT_EQ(notes, 0);
    EXPECT_TRUE(title->settlements.isEmpty());

    EXPECT_TRUE(m.settle(title, 2000));
    // A settlement replaces the title: the one read before is no longer the engine's, and unchanged.
    EXPECT_FALSE(m.settle(title, 1));
    EXPECT_EQ(title->paid(), 0);
    title = m.titles().first();
    EXPECT_TRUE(m.settle(title, 5000));
    title = m.titles().first();
    EXPECT_EQ(title->paid(), 7000);
    EXPECT_EQ(title->openBalance(), 0);
    EXPECT_FALSE(m.settle(title, 1));
    EXPECT_EQ(notes, 2);
    EXPECT_EQ(serializeJson(title->settlements[0]).find("\"amount\":2000,\"at\":"), 1u);
    EXPECT_EQ(text(m.audit().first(), "action"), "Baixa financeira");
    EXPECT_EQ(text(m.audit().first(), "detail"), "Cliente");
}

TEST_F(ManagementTest, PayableMovesFromForecastToRealizedWhenSettled) {
    EXPECT_EQ(m.realizedCents(), 0);
    EXPECT_EQ(m.forecastCents(), 0);
    ASSERT_TRUE(m.createTitle("Fornecedor", 5000, true, Moment::now(), "Compras"));
    ASSERT_TRUE(m.createTitle("Encomenda", 1200, false, Moment::now(), "Vendas"));
    EXPECT_EQ(m.realizedCents(), 0);
    EXPECT_EQ(m.forecastCents(), -3800);
    ASSERT_TRUE(m.settle(m.titles()[1], 5000));
    ASSERT_TRUE(m.settle(m.titles()[0], 200));
    EXPECT_EQ(m.realizedCents(), -4800);
    EXPECT_EQ(m.forecastCents(), -3800);
}

TEST_F(ManagementTest, ReconcileNeverTouchesTitlesWithoutSourceNorMalformedLines) {
    ASSERT_TRUE(m.createTitle("Cliente", 1000, false, Moment::now(), "Vendas"));
    notes = 0;
    const QString statement =
        "R1;M1;1000\n"
        "\n"
        "R2;M1\r\n"
        ";M1;10\r"
        "R3;M1;10;x\n";
    EXPECT_EQ(m.reconcile(statement), 0);
    EXPECT_EQ(m.reconcile(QString()), 0);
    EXPECT_EQ(m.titles().first()->paid(), 0);
    EXPECT_EQ(notes, 0);
    EXPECT_TRUE(m.audit().size() == 1);
}

}  // namespace
