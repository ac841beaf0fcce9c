/*
 * Covers finance titles, both payable and receivable, from creation through settlement and
 * reconciliation to the realized and forecast totals. A settlement replaces the title object
 * instead of changing it, so the tests fetch the title again through titles() or findTitle()
 * before they act on it. Realized counts money that has moved, and forecast adds what is still
 * open, with payables negative. The last test compares these running figures with a recount after
 * each step.
 */
#include "fixture.h"

namespace {

// An amount of 0, a blank name and a blank category are each refused, and a refusal uses up no
// number: the first accepted title is M1 although three calls came before it. Accepted texts are
// stored trimmed.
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

// The limit is the open balance, the amount less what was reversed and paid: 10000 - 3000 = 7000.
// So 7001 is refused, while 2000 and then 5000 close the title, after which even 1 is too much.
TEST_F(ManagementTest, SettleStaysWithinTheOpenBalanceOfOwnTitles) {
    ASSERT_TRUE(m.createTitle("Cliente", 10000, false, Moment::now(), "Vendas"));
    // As a return would leave it; nothing has read the title yet.
    const_cast<FinanceTitle&>(*m.titles().first()).reversed = 3000;
    FinanceTitlePtr title = m.titles().first();
    notes = 0;

    // Equal in content but a different object. settle goes by identity, so the copy is refused,
    // and so is null.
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
    // Position 1 is right after the opening brace, so amount must be the first key and at the
    // second. The time itself is left out of the comparison.
    EXPECT_EQ(serializeJson(title->settlements[0]).find("\"amount\":2000,\"at\":"), 1u);
    EXPECT_EQ(text(m.audit().first(), "action"), "Baixa financeira");
    EXPECT_EQ(text(m.audit().first(), "detail"), "Cliente");
}

// Settling moves money from open to realized and leaves the forecast alone. At first 1200 - 5000 =
// -3800 is open. After settling 5000 and 200, realized is 200 - 5000 = -4800 and 1000 is still to
// come in, so the forecast stays at -3800.
TEST_F(ManagementTest, PayableMovesFromForecastToRealizedWhenSettled) {
    EXPECT_EQ(m.realizedCents(), 0);
    EXPECT_EQ(m.forecastCents(), 0);
    ASSERT_TRUE(m.createTitle("Fornecedor", 5000, true, Moment::now(), "Compras"));
    ASSERT_TRUE(m.createTitle("Encomenda", 1200, false, Moment::now(), "Vendas"));
    EXPECT_EQ(m.realizedCents(), 0);
    EXPECT_EQ(m.forecastCents(), -3800);
    // Index 1 is the older title, the payable. Settling it does not change its place, so index 0
    // is still the receivable on the next line.
    ASSERT_TRUE(m.settle(m.titles()[1], 5000));
    ASSERT_TRUE(m.settle(m.titles()[0], 200));
    EXPECT_EQ(m.realizedCents(), -4800);
    EXPECT_EQ(m.forecastCents(), -3800);
}

// The first line is well formed, but M1 was created by hand and has no source. The others are
// empty, one field short, without a first field, or one field too long, and the line ends mix LF,
// CRLF and a lone CR.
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

// The cash-flow figures follow every change of the titles and of the counter engine as it happens;
// after each step they must equal what an engine restored from the same state counts from scratch.
TEST_F(ManagementTest, CashFlowFiguresFollowEveryChangeAsARecountWould) {
    // Kept outside the steps because later ones refund these sales and need the receipt id of the
    // card payment.
    SaleRecordPtr card;
    SaleRecordPtr cash;
    // Looks the title up at the moment of use, since an earlier settlement may have replaced it.
    const auto titleOf = [&](const QString& id) { return m.findTitle(id); };
    // The steps run in order on one shared state and build on each other. M1 and M2 are the titles
    // made by hand and the purchase becomes M3, because card instalments take their ids from the
    // receipt and use up none of these numbers.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"payable created",
         [&] { ASSERT_TRUE(m.createTitle("Luz", 5000, true, Moment::now(), "Despesas")); }},
        {"receivable created",
         [&] { ASSERT_TRUE(m.createTitle("Evento", 1200, false, Moment::now(), "Vendas")); }},
        {"card sale booked in instalments",
         [&] {
             ASSERT_TRUE(card = sell(pos, {{piece("P1", 1000), 10}},
                                     {.method = PaymentMethod::card, .installments = 3}));
         }},
        {"cash and pix sales",
         [&] {
             ASSERT_TRUE(cash = sell(pos, {{piece("P1", 1000), 2}}));
             ASSERT_TRUE(sell(pos, {{piece("P1", 700), 1}}, {.method = PaymentMethod::pix}));
         }},
        {"payable settled in part", [&] { ASSERT_TRUE(m.settle(titleOf("M1"), 2000)); }},
        {"receivable settled", [&] { ASSERT_TRUE(m.settle(titleOf("M2"), 1200)); }},
        {"card instalment reconciled",
         [&] { EXPECT_EQ(m.reconcile(QStringLiteral("R1;C%1-1;1000\n").arg(card->receipts[0].id)), 1); }},
        {"card return reverses instalments", [&] { ASSERT_TRUE(pos.refund(card, 0, 2, "Desistiu", false)); }},
        {"cash return", [&] { ASSERT_TRUE(pos.refund(cash, 0, 1, "Troca", true)); }},
        {"purchase books a payable", [&] { ASSERT_TRUE(m.adjustStock("P1", 5, "Compra", 3000, true)); }},
        {"back office restored", [&] { m.restore(m.snapshot()); }},
        {"settled after the restore", [&] { ASSERT_TRUE(m.settle(titleOf("M3"), 3000)); }},
        {"counter engine restored", [&] { pos.restore(pos.snapshot()); }},
        {"card sale after both restores",
         [&] {
             ASSERT_TRUE(sell(pos, {{piece("P1", 500), 1}}, {.method = PaymentMethod::debit}));
         }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        // Summed in WideInt so that the check itself cannot wrap. Forecast less realized has to
        // equal the open balances, payables counted as negative.
        WideInt open = 0;
        for (const FinanceTitlePtr& title : m.titles())
            open += title->payable ? -WideInt(title->openBalance()) : WideInt(title->openBalance());
        EXPECT_EQ(WideInt(m.forecastCents()) - m.realizedCents(), open);

        // New engines at each step bring no running figures along, so they must count from the
        // snapshots. The counter is restored before the back office, which reads its receipts and
        // returns.
        PosController pos2("Zé");
        ManagementController m2(pos2, {});
        pos2.restore(pos.snapshot());
        m2.restore(m.snapshot());
        EXPECT_EQ(m.realizedCents(), m2.realizedCents());
        EXPECT_EQ(m.forecastCents(), m2.forecastCents());
    }
    // Guards against a run in which both sides agree only because every figure is 0.
    EXPECT_NE(m.realizedCents(), 0);
}

}  // namespace
