/*
 * Checks the date and money validators directly, then how the management page switches between its
 * areas. The validator tests need no window and compare return values only. The page tests click
 * the area chips in a shown window and follow the area widget, the checked chip and the shared
 * scroll bar, which returns to the top on a change while the finance filter is kept.
 */
#include "fixture.h"
#include "ui/management/management_finance.h"
#include "ui/management/management_inventory.h"

#include <QPushButton>
#include <QScrollBar>

TEST(OfficeValidators, DatesAreTakenOnlyInTheirExactShape) {
    struct Case {
        QString text;
        std::optional<QDate> date;
    } cases[] = {
        {"2025-03-01", QDate(2025, 3, 1)},
        {"2024-02-29", QDate(2024, 2, 29)},
        {"2023-02-29", std::nullopt},  // no rollover into March
        {"2025-02-30", std::nullopt},
        {"2025-13-01", std::nullopt},
        {"2025-00-10", std::nullopt},
        {"2025-3-1", std::nullopt},
        {"20250301", std::nullopt},
        {"2025-03-01T10:00", std::nullopt},
        {"+12025-03-01", std::nullopt},
        {"12025-03-01", std::nullopt},
        {" 2024-02-29", std::nullopt},  // the form trims before the check
        {"2024-02-29\n", std::nullopt},
        {"２０２４-02-29", std::nullopt},  // other scripts' digits
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Moment> parsed = parseDate(c.text);
        // Must be an assertion that stops the test: the comparison below dereferences parsed,
        // which is valid only when both sides hold a value.
        ASSERT_EQ(parsed.has_value(), c.date.has_value()) << c.text.toStdString();
        if (c.date) {
            // An accepted date stands for midnight at the start of that day.
            EXPECT_EQ(*parsed, Moment(*c.date, QTime(0, 0)));
        }
    }
}

TEST(OfficeValidators, MoneyChecks) {
    const QString positive = "Informe um valor maior que zero.";
    const QString valid = "Informe um valor válido.";
    // The validators return the message to show, and nullopt means the text is accepted.
    // Unreadable text such as "abc" gets the same message as zero, one cent is the smallest amount
    // that passes, and a dot works as decimal separator.
    EXPECT_EQ(positiveMoney("0"), positive);
    EXPECT_EQ(positiveMoney("0,00"), positive);
    EXPECT_EQ(positiveMoney("abc"), positive);
    EXPECT_EQ(positiveMoney("0,01"), std::nullopt);
    EXPECT_EQ(positiveMoney("12.5"), std::nullopt);
    // Here zero is allowed, but a third decimal or a negative amount is not.
    EXPECT_EQ(validMoney("0"), std::nullopt);
    EXPECT_EQ(validMoney("1,234"), valid);
    EXPECT_EQ(validMoney("-1"), valid);
}

class OfficePage : public OfficeFixture {};

TEST_F(OfficePage, HeadingAndAreaChipsInOrder) {
    open();
    EXPECT_TRUE(panelShows("management-page", "Gestão"));
    QStringList labels;
    QList<bool> checked;
    for (OfficeArea area : officeAreas) {
        // The key is picked by the enum's number, so this list must stay in the order of the
        // OfficeArea values.
        auto* chip = find<QPushButton>(
            QStringLiteral("office-area-") +
            QStringList{"finance", "stock", "fiscal", "reports", "settings"}.at(static_cast<int>(area)));
        ASSERT_NE(chip, nullptr);
        labels.append(chip->text());
        checked.append(chip->isChecked());
    }
    EXPECT_EQ(labels, (QStringList{"Financeiro", "Estoque", "Fiscal", "Relatórios", "Configurações"}));
    EXPECT_EQ(checked, (QList<bool>{true, false, false, false, false}));
    // The cast gives null for any other type, so this proves that the page opens on finance.
    EXPECT_NE(qobject_cast<FinanceArea*>(page->areaWidget()), nullptr);
}

TEST_F(OfficePage, ChangingAreaStartsAtTheTopAndKeepsSelections) {
    for (int i = 0; i < 40; ++i)
        management.createTitle("Conta " + QString::number(i), 100, i % 2 == 0, Moment::now(), "Outros");
    // Together with the 40 titles above, this fills both areas with many rows, so there is
    // something to scroll.
    for (int i = 0; i < 40; ++i) management.adjustStock("P1", 1, "Entrada " + QString::number(i));
    open();
    click(find("finance-filter-payable"));
    ASSERT_EQ(qobject_cast<FinanceArea*>(page->areaWidget())->filter(), FinanceArea::Filter::payable);

    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    // Lets the pending layout run first; the bar's maximum would otherwise not yet match the
    // filtered list.
    QCoreApplication::processEvents();
    bar->setValue(bar->maximum());
    // Without a real scroll offset, the check for 0 after the change would prove nothing.
    ASSERT_GT(bar->value(), 0);

    click(find("office-area-stock"));
    EXPECT_NE(qobject_cast<InventoryArea*>(page->areaWidget()), nullptr);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(find<QPushButton>("office-area-stock")->isChecked());
    EXPECT_FALSE(find<QPushButton>("office-area-finance")->isChecked());

    // Choosing the selected chip again changes nothing, the chip stays selected.
    QWidget* stock = page->areaWidget();
    click(find("office-area-stock"));
    // The same pointer shows that the area was not rebuilt.
    EXPECT_EQ(page->areaWidget(), stock);
    EXPECT_TRUE(find<QPushButton>("office-area-stock")->isChecked());

    // Back in finance the filter chosen before still holds.
    click(find("office-area-finance"));
    // Fetched again because the page has shown another area since the filter was set.
    auto* finance = qobject_cast<FinanceArea*>(page->areaWidget());
    ASSERT_NE(finance, nullptr);
    EXPECT_EQ(finance->filter(), FinanceArea::Filter::payable);
    EXPECT_EQ(bar->value(), 0);

    // The other areas live inside the same scrolling list.
    for (const char* key : {"office-area-fiscal", "office-area-reports", "office-area-settings"}) {
        click(find(key));
        EXPECT_NE(page->areaWidget(), nullptr) << key;
        EXPECT_TRUE(find<QPushButton>(key)->isChecked()) << key;
    }
}
