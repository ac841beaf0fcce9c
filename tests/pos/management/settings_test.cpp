/*
 * Exercises the back office's settings, operator choice, activity and print logs, and voucher use
 * against a live counter engine. The fixture's engines `m` and `pos` are shared by all steps of a
 * test, and `notes` counts the change notifications. Each test calls `m`, then checks three
 * effects together: the stored value, the newest audit entry and the number of notifications. An
 * operator change must also reach `pos`.
 */
#include "fixture.h"

namespace {

TEST_F(ManagementTest, UpdateSettingsTrimsStoresAndMovesTheOperatorToTheCounter) {
    m.updateSettings(" Padaria Aurora ", " sp ", " Campinas ", " Caixa 2 ", " Bruno ", true, 58);
    EXPECT_EQ(m.issuer(), "Padaria Aurora");
    // The state is upper-cased as well as trimmed, so " sp " becomes "SP".
    EXPECT_EQ(m.state(), "SP");
    EXPECT_EQ(m.city(), "Campinas");
    EXPECT_EQ(m.device(), "Caixa 2");
    EXPECT_EQ(m.operatorName(), "Bruno");
    EXPECT_TRUE(m.manager());
    EXPECT_EQ(m.printWidth(), 58);
    EXPECT_EQ(pos.operatorName(), "Bruno");
    EXPECT_EQ(notes, 1);
    const json::object entry = m.audit().first();
    EXPECT_EQ(text(entry, "action"), "Configuração atualizada");
    EXPECT_EQ(text(entry, "detail"), "Caixa 2");
    // The entry carries the operator given in this same call, not the one before it.
    EXPECT_EQ(text(entry, "operator"), "Bruno");
}

TEST_F(ManagementTest, SelectOperatorKeepsTheNameAsPassed) {
    m.selectOperator("  Gil ", true);
    EXPECT_EQ(m.operatorName(), "  Gil ");
    EXPECT_EQ(pos.operatorName(), "  Gil ");
    EXPECT_TRUE(m.manager());
    EXPECT_EQ(notes, 1);
    ASSERT_EQ(m.audit().size(), 1);
    EXPECT_EQ(text(m.audit().first(), "action"), "Perfil selecionado");
    EXPECT_EQ(text(m.audit().first(), "detail"), "  Gil ");

    // The plain setters store the value without an audit entry or a notification, so both counts
    // stay at 1. The operator name still reaches the counter.
    m.setOperatorName("Rita");
    EXPECT_EQ(pos.operatorName(), "Rita");
    m.setIssuer("Loja");
    EXPECT_EQ(m.issuer(), "Loja");
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(m.audit().size(), 1);
}

TEST_F(ManagementTest, LogsListNewestFirstAndNotifyOncePerEntry) {
    m.recordActivity("Mesa aberta", "Mesa 1");
    m.recordActivity("Mesa fechada", "Mesa 1");
    EXPECT_EQ(notes, 2);
    const QList<json::object> audit = m.audit();
    ASSERT_EQ(audit.size(), 2);
    EXPECT_EQ(text(audit[0], "action"), "Mesa fechada");
    // Collected in the entry's own order, so the comparison fixes the order of the keys as well as
    // their names.
    QStringList keys;
    for (const auto& kv : audit[0]) keys << fromJson(kv.key());
    EXPECT_EQ(keys, QStringList({"action", "detail", "operator", "at"}));
    EXPECT_TRUE(Moment::parse(text(audit[0], "at")).has_value());

    m.printResult("venda-1", "Enviado para impressão");
    m.printResult("venda-2", "Impressão cancelada");
    EXPECT_EQ(notes, 4);
    EXPECT_EQ(m.audit().size(), 2);  // print outcomes are not audited
    const QList<json::object> prints = m.printAttempts();
    ASSERT_EQ(prints.size(), 2);
    EXPECT_EQ(text(prints[0], "document"), "venda-2");
    EXPECT_EQ(text(prints[1], "status"), "Enviado para impressão");
}

TEST_F(ManagementTest, UnknownVoucherIsWorthNothingAndUsingItChangesNothing) {
    EXPECT_EQ(m.voucherBalance("VALE1"), 0);
    m.useVoucher("VALE1", 100);
    EXPECT_TRUE(m.audit().isEmpty());
    EXPECT_EQ(notes, 0);
}

}  // namespace
