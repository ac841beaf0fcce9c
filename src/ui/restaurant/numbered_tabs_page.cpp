/*
 * Shows the numbered tabs, open ones before closed ones, and opens new ones. The page creates a
 * State and registers State::build() as the function that makes its content; build() has tabRow()
 * make the row of a tab, and the add button leads to newTab(). A click on a row and a newly opened
 * tab both end in select, the callback given to the constructor. State holds a plain pointer to
 * the page and a reference to the controller, so the controller must outlive the page.
 */
#include "ui/restaurant/numbered_tabs_page.h"

#include "ui/common/design.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/management_parts.h"
#include "ui/common/paged_rows.h"
#include "ui/restaurant/reception_kit.h"
#include "ui/common/empty_state.h"
#include "ui/common/material_icons.h"
#include "ui/common/money_text.h"
#include "ui/common/page_heading.h"
#include "ui/common/status_pill.h"
#include "ui/common/surface_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace reception_kit;

struct NumberedTabsPage::State {
    NumberedTabsPage* page;
    RestaurantController& controller;
    SelectAccount select;

    QWidget* build();
    QWidget* tabRow(const RestaurantAccountPtr& tab, QWidget* parent);
    void newTab();
};

NumberedTabsPage::NumberedTabsPage(RestaurantController& controller, SelectAccount select, QWidget* parent)
    : BuiltPage(parent), state_(new State{this, controller, std::move(select)}) {
    setObjectName(QStringLiteral("tabs-page"));
    buildInScroll(controller, [this] { return state_->build(); });
}

// Defined here, where State is complete; the unique_ptr could not delete it from the header.
NumberedTabsPage::~NumberedTabsPage() = default;

QWidget* NumberedTabsPage::State::build() {
    QVBoxLayout* layout = nullptr;
    QWidget* content = pageContent(layout);
    layout->addWidget(new PageHeading(QStringLiteral("Comandas numeradas"), nullptr, content));
    QPushButton* add = addButton(QStringLiteral("Nova comanda"), content);
    add->setObjectName(QStringLiteral("new-tab"));
    QObject::connect(add, &QPushButton::clicked, page, [this] { newTab(); });
    layout->addWidget(officeButtonRow({add}, content));

    // Open tabs newest first, then closed tabs newest first, as the engine lists them; the closed ones
    // grow with the history, so rows are built a page at a time.
    const auto isTab = [](const RestaurantAccountPtr& account) { return account->tabNumber.has_value(); };
    const auto row = [this](const RestaurantAccountPtr& tab) { return tabRow(tab, nullptr); };
    auto* rows = new PagedRows(
        chainCursors({listCursor<RestaurantAccountPtr>(controller.openOutbound(), true, isTab, row),
                      listCursor<RestaurantAccountPtr>(controller.closedAccounts(), true, isTab, row)}),
        nullptr, 2);
    // rows has no parent yet, so with no tab to show it has to be deleted by hand.
    if (rows->rowCount() == 0) {
        delete rows;
        layout->addWidget(
            new EmptyState(QStringLiteral("receipt_long"), QStringLiteral("Nenhuma comanda"), {}, content));
    } else {
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(8, 8, 8, 8);
        column->addWidget(rows);
        layout->addWidget(new SurfacePanel(list, content));
    }
    // The line appears only when some tab is blocked; numbers 4 and 9 are joined as "4, 9".
    const QList<qint64> blocked = controller.reception().blockedTabs();
    if (!blocked.isEmpty()) {
        QStringList numbers;
        for (qint64 number : blocked) numbers << QString::number(number);
        QLabel* line = officeLine(
            QStringLiteral("Cartões bloqueados · ") + numbers.join(QStringLiteral(", ")), content, true);
        line->setObjectName(QStringLiteral("blocked-tabs"));
        layout->addWidget(line);
    }
    layout->addStretch(1);
    return content;
}

QWidget* NumberedTabsPage::State::tabRow(const RestaurantAccountPtr& tab, QWidget* parent) {
    auto* row = new QPushButton(parent);
    row->setObjectName(QStringLiteral("tab-%1").arg(tab->tabNumber.value_or(0)));
    row->setProperty("variant", QStringLiteral("text"));
    row->setAutoDefault(false);
    row->setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(titleLabel(tab->label(), row));
    // A closed tab reads as closed whatever its status. Customer and table are added only when
    // they have text, so the line shows no stray separators.
    QStringList parts{tab->closed ? QStringLiteral("Encerrada") : displayLabel(tab->status)};
    if (!tab->customer.isEmpty()) parts << tab->customer;
    if (const QString table = tableLabel(controller, tab->linkedTable); !table.isEmpty()) parts << table;
    QLabel* line = officeLine(parts.join(QStringLiteral(" · ")), row, true);
    line->setObjectName(QStringLiteral("tab-line"));
    texts->addWidget(line);
    layout->addLayout(texts, 1);
    // Shows what is still owed: a tab of 5000 cents with 2000 paid gives 3000.
    auto* amount = new MoneyText(tab->tabCents() - tab->paidCents(), {}, row);
    amount->setObjectName(QStringLiteral("tab-open-amount"));
    // Lets a click on the amount reach the row button beneath it.
    amount->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(amount);
    // A push button takes its size from its text and icon, not from a layout inside it, so without
    // this minimum the two lines of text could be cut off.
    row->setMinimumHeight(layout->sizeHint().height());
    QObject::connect(row, &QPushButton::clicked, page, [this, tab] {
        if (select) select(tab);
    });
    return row;
}

void NumberedTabsPage::State::newTab() {
    // options and tableIds are filled in step, so an index into one fits the other. Entry 0 means
    // no table.
    QStringList options{QStringLiteral("Sem mesa")};
    QList<std::optional<qint64>> tableIds{std::nullopt};
    for (const RestaurantAccountPtr& account : controller.tables()) {
        // Only tables that are open and have an id can be linked. One without a floor definition
        // is listed with number 0.
        if (account->status != TableStatus::open || !account->tableId) continue;
        const std::optional<DiningTable> definition = controller.floor().definition(*account->tableId);
        options << account->label() + QStringLiteral(" · nº ") +
                       QString::number(definition ? definition->number : 0);
        tableIds << account->tableId;
    }
    const QList<OperationField> fields{
        {.label = QStringLiteral("Número da comanda"), .required = true, .numeric = true},
        {.label = QStringLiteral("Nome do cliente")},
        {.label = QStringLiteral("Vínculo"),
         .initial = options.first(),
         .options = options,
         .required = true},
    };
    std::optional<QStringList> answers;
    // The form fills answers from inside run(). Nothing is opened when run() returns false or the
    // form gives no answers.
    if (!page->run([&] {
            answers = showOperationForm(page, QStringLiteral("Nova comanda numerada"), fields,
                                        QStringLiteral("Abrir comanda"));
        }) ||
        !answers)
        return;
    // The form answers with the chosen text, so its position leads back to the table id: the
    // second table offered gives index 2 and tableIds.at(2). Index 0, and -1 for a text not found,
    // both open the tab without a table.
    const qsizetype index = options.indexOf(answers->at(2));
    const RestaurantAccountPtr tab =
        controller.reception().openNumberedTab(wholeNumber(answers->at(0)).value_or(0), answers->at(1),
                                               index > 0 ? tableIds.at(index) : std::nullopt);
    // A number that could not be read went in as 0, and a null tab ends here with the message,
    // before select is reached.
    if (!tab) {
        posMessage(page, QStringLiteral("Escolha um número disponível e confira o vínculo."));
        return;
    }
    if (select) select(tab);
}
