#include "ui/common/announce.h"
#include "ui/ui_test_support.h"

#include <QLabel>
#include <QPushButton>

TEST(Announce, KeepsTheAccessibleTextAndTheLastAnnouncement) {
    AnnouncementLog log;
    QLabel label;
    label.setObjectName("error");
    announce(&label, "Confira UF.", QAccessible::Alert);
    announce(&label, "Confira UF.", QAccessible::Alert);  // an alert is read each time it is shown
    EXPECT_EQ(label.accessibleName(), "Confira UF.");
    announce(&label, "Pendente", QAccessible::DescriptionChanged);
    EXPECT_EQ(label.accessibleDescription(), "Pendente");
    EXPECT_EQ(label.accessibleName(), "Confira UF.");
    announce(&label, "R$ 1,00", QAccessible::ValueChanged);
    EXPECT_EQ(label.accessibleName(), "R$ 1,00");
    EXPECT_EQ(lastAnnouncement(&label), "R$ 1,00");
    EXPECT_EQ(log.texts("error"), (QStringList{"Confira UF.", "Confira UF.", "Pendente", "R$ 1,00"}));
    EXPECT_EQ(lastAnnouncement(nullptr), QString());
}

TEST(Announce, RebuiltWidgetsSpeakOnlyWhenTheTextChanges) {
    AnnouncementLog log;
    QWidget screen;
    const auto build = [&](const QString& text) {
        auto* label = new QLabel(&screen);
        label->setObjectName("total");
        announceChange(&screen, label, text);
        return label;
    };
    build("R$ 0,00");
    build("R$ 0,00");
    QLabel* shown = build("R$ 5,00");
    EXPECT_EQ(shown->accessibleName(), "R$ 5,00");
    build("");         // hidden: nothing said
    build("R$ 5,00");  // shown again: said again
    EXPECT_EQ(log.texts("total"), (QStringList{"R$ 0,00", "R$ 5,00", "R$ 5,00"}));

    // Another screen keeps its own memory.
    QWidget other;
    auto* label = new QLabel(&other);
    label->setObjectName("total");
    announceChange(&other, label, "R$ 5,00");
    EXPECT_EQ(log.texts("total").size(), 4);
}

TEST(Announce, SelectionIsSaidWhenItMovesNotWhenFirstDrawn) {
    AnnouncementLog log;
    QWidget screen;
    const auto bar = [&](bool saleSelected) {
        QList<QPushButton*> buttons;
        for (const auto& [key, name, selected] :
             {std::tuple{"area-sale", "Venda", saleSelected}, std::tuple{"area-cash", "Caixa", !saleSelected}}) {
            auto* button = new QPushButton(&screen);
            button->setObjectName(key);
            button->setAccessibleName(name);
            announceSelected(&screen, button, selected);
            buttons.append(button);
        }
        return buttons;
    };
    const QList<QPushButton*> first = bar(true);
    EXPECT_TRUE(log.entries.isEmpty());
    EXPECT_EQ(first[0]->accessibleDescription(), "selecionado");
    EXPECT_EQ(first[1]->accessibleDescription(), "não selecionado");
    bar(true);
    EXPECT_TRUE(log.entries.isEmpty());
    const QList<QPushButton*> moved = bar(false);
    EXPECT_EQ(log.entries, (QList<AnnouncementLog::Entry>{{"area-sale", "Venda, não selecionado"},
                                                          {"area-cash", "Caixa, selecionado"}}));
    EXPECT_EQ(lastAnnouncement(moved[1]), "Caixa, selecionado");
}
