/*
 * Drives the fiscal area through its filter chips, rows and details dialog, and checks that the
 * list follows both the filter and the engine. Sales made through the counter engine give rise to
 * the documents, and the area is then read from the screen by object names. The area rebuilds
 * itself after a change, so the helpers let pending refreshes and deletions finish before they
 * look, and find their widgets again on every call.
 */
#include "fixture.h"
#include "ui/common/format.h"
#include "ui/common/design.h"
#include "ui/common/status_pill.h"

namespace {

// Row keys in the order shown, so comparing the whole list checks the sorting as well as the
// content.
QStringList documentRows(QWidget* area) {
    flushDeletes();
    return rowKeys(area, "fiscal-document-");
}

// A missing chip fails the test but leaves only this function; the caller goes on. The second
// flush lets the list rebuild under the new filter before anyone reads it.
void choose(QWidget* area, const QString& chip) {
    flushDeletes();
    auto* button = area->findChild<QPushButton*>(chip);
    ASSERT_NE(button, nullptr) << chip.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    flushDeletes();
}

// A chip that is not there counts as not selected.
bool chipSelected(QWidget* area, const QString& chip) {
    flushDeletes();
    auto* button = area->findChild<QPushButton*>(chip);
    return button && button->isChecked();
}

}  // namespace

class FiscalAreaTest : public OfficeFixture {};

TEST_F(FiscalAreaTest, ListsDocumentsNewestFirstAndFiltersByStatus) {
    sell(pos, {{piece("P1"), 1}});
    sell(pos, {{piece("P2"), 2}});
    // The scroll area takes ownership of the widget, so the test does not delete it.
    auto* area = show(new FiscalArea(management));

    QStringList texts = panelTexts(area, "fiscal-documents");
    ASSERT_GE(texts.size(), 4);
    EXPECT_EQ(texts[0], "Documentos fiscais");
    EXPECT_EQ(texts[1], "Emitente de demonstração · Fortaleza/CE");
    auto* pill = area->findChild<StatusPill*>();
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->label(), "Demonstração · sem valor fiscal");
    EXPECT_EQ(pill->tone(), StatusTone::neutral);
    // The second sale comes first. The documents are still pending at this point, which is why the
    // authorized filter below shows an empty list.
    EXPECT_EQ(documentRows(area), (QStringList{"fiscal-document-2", "fiscal-document-1"}));
    EXPECT_TRUE(texts.contains("NFC-e · Venda #0002"));
    EXPECT_TRUE(texts.contains("DEMO-65-00002 · Pendente"));
    // Two pieces at 500, the helper's default price, and not the 1000 the fixture's own P2 has.
    EXPECT_TRUE(texts.contains(money(1000)));
    QStringList chips;
    for (QPushButton* chip : area->findChildren<QPushButton*>())
        if (chip->objectName().startsWith("fiscal-filter-")) chips.append(chip->text());
    EXPECT_EQ(chips, (QStringList{"Todos", "Pendente", "Rejeitada", "Aguardando consulta", "Em contingência",
                                  "Autorizada · teste", "Cancelada"}));
    EXPECT_TRUE(chipSelected(area, "fiscal-filter-all"));

    choose(area, "fiscal-filter-authorized");
    EXPECT_EQ(area->statusFilter(), FiscalStatus::authorized);
    EXPECT_TRUE(chipSelected(area, "fiscal-filter-authorized"));
    EXPECT_FALSE(chipSelected(area, "fiscal-filter-all"));
    EXPECT_TRUE(documentRows(area).isEmpty());
    EXPECT_TRUE(panelTexts(area, "fiscal-documents").contains("Nenhum documento neste filtro."));

    // Choosing the selected chip keeps it; an engine change rebuilds under the kept filter.
    choose(area, "fiscal-filter-authorized");
    EXPECT_TRUE(chipSelected(area, "fiscal-filter-authorized"));
    // The engine also lists the newest first, so the last entry is the first sale's document. It
    // becomes authorized and is then the one row that passes the filter.
    management.fiscalEvent(management.documents().last(), FiscalStatus::authorized);
    EXPECT_EQ(documentRows(area), QStringList{"fiscal-document-1"});

    choose(area, "fiscal-filter-all");
    // No filter is an empty optional, not a status of its own.
    EXPECT_FALSE(area->statusFilter().has_value());
    EXPECT_EQ(documentRows(area), (QStringList{"fiscal-document-2", "fiscal-document-1"}));
}

TEST_F(FiscalAreaTest, RowOpensTheDocumentAndAChangeInItLeavesTheFilteredList) {
    sell(pos, {{piece("P1"), 1}});
    auto* area = show(new FiscalArea(management));
    choose(area, "fiscal-filter-queued");
    ASSERT_EQ(documentRows(area), QStringList{"fiscal-document-1"});

    // Set from inside the handler, so it stays false if the click opens no dialog or a different
    // one.
    bool opened = false;
    onNextModal([&](QWidget* dialog) {
        opened = dialog->objectName() == "fiscal-details";
        // Authorising rebuilds the area under the dialog while the row's handler still runs.
        QTest::mouseClick(dialog->findChild<QPushButton*>("fiscal-primary"), Qt::LeftButton);
        clickButton(dialog, "Fechar");
    });
    // Returns only after the dialog has closed, while the row that was clicked may already have
    // been replaced.
    ASSERT_TRUE(clickRow(area, "fiscal-document-1"));
    EXPECT_TRUE(opened);
    EXPECT_EQ(management.documents().first()->status, FiscalStatus::authorized);
    // The list is still filtered by the queued status, and its one document has left that status.
    EXPECT_TRUE(documentRows(area).isEmpty());
    EXPECT_TRUE(panelTexts(area, "fiscal-documents").contains("Nenhum documento neste filtro."));
}
