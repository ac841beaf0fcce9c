/*
 * Checks the keyboard focus across the register's screens. The first test runs a chain of operator
 * actions and compares the focused widget with the one where work goes on. The second walks the
 * Tab chain of the areas and dialogs, and at each stop checks that it is on screen and looks
 * different with the focus. Both start from a FocusWorld, which owns the shell and prepares tables
 * with orders in the kitchen. Steps act through press, which settles the screens before anything
 * is read, and dialog handlers are set up before the action that opens the dialog.
 */
#include "pos/controller.h"
#include "pos/management.h"
#include "pos/restaurant/restaurant.h"
#include "ui/common/focus_spot.h"
#include "ui/common/money_field.h"
#include "ui/common/pos_field.h"
#include "ui/common/row_list.h"
#include "ui/register/sale_page.h"
#include "ui/restaurant/restaurant_page.h"
#include "ui/restaurant/tables_workspace.h"
#include "ui/shell/padarias_edition.h"
#include "ui/shell/register_shell.h"
#include "ui/restaurant/actions/actions_fixture.h"  // onNextMenu
#include "ui/table_service_profile.h"
#include "ui/ui_test_support.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A register with tables on the example floor, the till open, stock for the dishes, and three tables
// whose orders wait in the kitchen.
class FocusWorld {
  public:
    // The window must be active before any test reads the focus, since QApplication::focusWidget()
    // answers only for an active window. The till and the stock come before the orders, and each
    // of tables 1 to 3 sends one dish, which gives the kitchen at least the three tickets that the
    // focus test needs.
    FocusWorld() {
        const StoreProfile profile = tableServiceProfile();
        shell = std::make_unique<RegisterShell>(
            padariasEdition(), profile, [](const StoreProfile&) { return QtFuture::makeReadyFuture(); },
            [] { return QtFuture::makeReadyFuture(); }, nullptr, std::nullopt);
        shell->resize(1280, 720);
        shell->show();
        shell->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(shell.get()));
        EXPECT_TRUE(shell->pos().openCash(20000));
        for (const char* code : {"pad-misto", "pad-cafe", "pad-bolo"})
            EXPECT_TRUE(shell->management().adjustStock(QLatin1String(code), 50, QStringLiteral("Compra")));
        RestaurantController& r = restaurant();
        for (qint64 table : {1, 2, 3}) {
            const RestaurantAccountPtr account = r.floor().tableAccount(table);
            r.open(account);
            r.adjust(account, r.menuItem(QStringLiteral("pad-misto")), 1);
            r.send(account);
        }
        settle();
    }

    RestaurantController& restaurant() { return shell->tables()->controller(); }
    QWidget* content() { return shell->content(); }
    // The shown widget of this name in the window (a rebuilt one, not the one it replaced).
    QWidget* named(const QString& name) {
        // A replaced widget can still be a child under the same name while it waits for deletion,
        // so visibility picks the current one. Null means none is shown; press turns that into a
        // fatal failure.
        for (QWidget* widget : shell->findChildren<QWidget*>(name))
            if (widget->isVisible()) return widget;
        return nullptr;
    }
    RestaurantPage* tablesPage() {
        // The content may be the tables page itself or a widget that holds it, so both are tried.
        // The answer is null when another area is open.
        if (auto* page = qobject_cast<RestaurantPage*>(content())) return page;
        return content() ? content()->findChild<RestaurantPage*>() : nullptr;
    }
    // The kitchen's step buttons in board order.
    QList<QWidget*> kitchenSteps() {
        // The anchors and digits let kitchen-12 through but keep out names such as
        // kitchen-status-queued, which belong to filter chips. The steps come in findChildren
        // order; nothing sorts them here.
        static const QRegularExpression step(QStringLiteral("^kitchen-\\d+$"));
        QList<QWidget*> steps;
        for (QWidget* widget : content()->findChildren<QWidget*>(step))
            if (widget->isVisible()) steps.append(widget);
        return steps;
    }

    std::unique_ptr<RegisterShell> shell;
};

// Presses key on widget with the keyboard there, as the operator would, and lets the screens follow.
void press(QWidget* widget, Qt::Key key = Qt::Key_Return) {
    // A failed ASSERT leaves only this function, so a caller goes on unless it checks for a fatal
    // failure itself.
    ASSERT_TRUE(widget);
    // The focus is put on the widget first, so that wherever it ends up afterwards is the result
    // of the action and not left over from the previous step.
    widget->setFocus(Qt::TabFocusReason);
    QTest::keyClick(widget, key);
    settle();
}

// Joins class, object name, button text and accessible name, so a failure can be read without a
// debugger. A QPushButton named closing-back with the text Voltar gives: QPushButton closing-back
// "Voltar". The closing dialog's checks search this text for object names, so the name has to stay
// in it.
QString describe(const QWidget* widget) {
    if (!widget) return QStringLiteral("nothing");
    QString text = QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) text += QStringLiteral(" \"%1\"").arg(button->text());
    if (!widget->accessibleName().isEmpty()) text += QStringLiteral(" [%1]").arg(widget->accessibleName());
    return text;
}

// The text must match exactly. A missing entry is reported but not fatal, so the caller carries
// on.
void trigger(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text) {
            action->trigger();
            return;
        }
    ADD_FAILURE() << "no menu entry " << text.toStdString();
}

// After every action the keyboard is where the work goes on: one row per action, in the order an
// operator would take them, each with the control that must then have the focus.
TEST(FocusAfterActions, GoesWhereTheWorkContinues) {
    FocusWorld world;
    QStringList steps;  // the names of the kitchen's step buttons when the first kitchen row starts
    // expected is a function because an action may rebuild the screen: the widget has to be looked
    // up after act has run, not when the table is built.
    struct Row {
        const char* action;
        std::function<void()> act;
        std::function<QWidget*()> expected;
    };
    const std::vector<Row> rows{
        {"Caixa opens on its first control",
         [&] { press(world.named(QStringLiteral("area-cash"))); },
         [&] { return firstFocusable(world.content()); }},
        {"Gestão opens on its first area chip",
         [&] { press(world.named(QStringLiteral("area-management"))); },
         [&] { return world.named(QStringLiteral("office-area-finance")); }},
        {"Gestão → Estoque: saving a product keeps its row",
         [&] {
             press(world.named(QStringLiteral("office-area-stock")));
             auto* list = qobject_cast<RowListView*>(world.named(QStringLiteral("stock-product-list")));
             ASSERT_TRUE(list);
             list->setFocus(Qt::TabFocusReason);
             // Makes row 3 current before the save, so the check can tell a kept row from one that
             // was reset.
             list->setCurrentIndex(list->model()->index(3, 0));
             ManagementController& management = world.shell->management();
             // The price has to change for the save to have something to write; the edit is made
             // on a local Product and reaches the list through saveProduct.
             Product product = management.productAt(3);
             product.price += 10;
             ASSERT_TRUE(management.saveProduct(product, true));
             settle();
         },
         [&]() -> QWidget* {
             // The list is looked up again after the save. A lost row gives null, which fails the
             // loop's check on expected even if the list itself has the focus.
             auto* list = qobject_cast<RowListView*>(world.named(QStringLiteral("stock-product-list")));
             return list && list->currentIndex().row() == 3 ? list : nullptr;
         }},
        {"Mesas opens on the first table",
         [&] { press(world.named(QStringLiteral("area-tables"))); },
         [&] { return world.named(QStringLiteral("table-1")); }},
        {"the Pedidos chip keeps the keyboard",
         [&] { press(world.named(QStringLiteral("area-outbound"))); },
         [&] { return world.named(QStringLiteral("area-outbound")); }},
        {"the Cozinha chip keeps the keyboard",
         [&] { press(world.named(QStringLiteral("area-kitchen"))); },
         [&] { return world.named(QStringLiteral("area-kitchen")); }},
        {"Iniciar preparo goes on to the next ticket",
         [&] {
             // The names are kept instead of the pointers, because the board may replace its
             // buttons after each step. The next three rows use steps[0] as the ticket being
             // worked on and steps[1] as the one that must receive the focus.
             const QList<QWidget*> shown = world.kitchenSteps();
             ASSERT_GE(shown.size(), 3);
             for (QWidget* step : shown) steps.append(step->objectName());
             ASSERT_EQ(qobject_cast<QPushButton*>(shown[0])->text(), QStringLiteral("Iniciar preparo"));
             press(shown[0]);
         },
         [&] { return world.named(steps.value(1)); }},
        {"Marcar pronto goes on to the next ticket",
         [&] {
             // The same ticket is taken up again by name, and its new text proves that the
             // previous row's step went through.
             QWidget* first = world.named(steps.value(0));
             ASSERT_EQ(qobject_cast<QPushButton*>(first)->text(), QStringLiteral("Marcar pronto"));
             press(first);
         },
         [&] { return world.named(steps.value(1)); }},
        {"Marcar entregue goes on to the next ticket",
         [&] {
             QWidget* first = world.named(steps.value(0));
             ASSERT_EQ(qobject_cast<QPushButton*>(first)->text(), QStringLiteral("Marcar entregue"));
             press(first);
             // A served ticket has no button left to hold the focus, so here the focus has to move
             // to steps[1] rather than just prefer it.
             ASSERT_FALSE(world.named(steps.value(0))) << "served: off the board";
         },
         [&] { return world.named(steps.value(1)); }},
        {"a Cozinha filter chip keeps the keyboard",
         [&] { press(world.named(QStringLiteral("kitchen-status-queued"))); },
         [&] { return world.named(QStringLiteral("kitchen-status-queued")); }},
        {"Solicitar conta goes on to receiving the bill",
         [&] {
             ASSERT_TRUE(world.tablesPage());
             // Table 2 still has the order sent by FocusWorld. The two rows after this one go on
             // with the same bill, so they can't run without it.
             world.tablesPage()->select(world.restaurant().floor().tableAccount(2));
             settle();
             press(world.named(QStringLiteral("request-bill")));
         },
         [&] { return world.named(QStringLiteral("receive-bill")); }},
        {"Dividir igualmente stays with the bill",
         [&] {
             // Both handlers are set before the press, since the menu and then the dialog open
             // while it is being handled. The menu entry leads to the form, where 2 is entered as
             // the number of parts, hence two split balances below.
             onNextMenu([](QMenu* menu) { trigger(menu, QStringLiteral("Dividir igualmente")); });
             onNextModal([](QWidget* modal) {
                 modal->findChild<PosField*>(QStringLiteral("operation-field-0"))->lineEdit()->setText(
                     QStringLiteral("2"));
                 QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("operation-form-confirm")),
                                   Qt::LeftButton);
             });
             press(world.named(QStringLiteral("account-actions")));
             ASSERT_EQ(world.restaurant().floor().tableAccount(2)->splitBalances().size(), 2);
         },
         [&] { return world.named(QStringLiteral("receive-bill")); }},
        {"a part payment stays with the bill",
         [&] {
             // The amount goes in before the method and the confirmation. "5,00" must arrive as
             // 500 cents, a part of the bill, so receiving it remains the next step.
             onNextModal([](QWidget* modal) {
                 modal->findChild<MoneyField*>(QStringLiteral("service-amount"))->setText(QStringLiteral("5,00"));
                 QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("service-pay-pix")),
                                   Qt::LeftButton);
                 QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("confirm-service-payment")),
                                   Qt::LeftButton);
             });
             press(world.named(QStringLiteral("receive-bill")));
             settle(20);
             ASSERT_EQ(world.restaurant().floor().tableAccount(2)->paidCents(), 500);
         },
         [&] { return world.named(QStringLiteral("receive-bill")); }},
    };
    // The rows share one world and each starts from the state the previous one left, so their
    // order matters.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        row.act();
        // An ASSERT inside act returns only from that lambda. Without this check the later rows
        // would run on a state that was never reached.
        if (::testing::Test::HasFatalFailure()) return;
        // This platform does not always hand the window back its activation after a menu or a dialog.
        if (!world.shell->isActiveWindow()) {
            world.shell->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(world.shell.get()));
        }
        QWidget* expected = row.expected();
        ASSERT_TRUE(expected) << row.action;
        // The descriptions are compared first for a readable message; the pointers on the next
        // line catch a different widget that happens to be described the same.
        EXPECT_EQ(describe(QApplication::focusWidget()), describe(expected)) << row.action;
        EXPECT_EQ(QApplication::focusWidget(), expected) << row.action;
    }
}

// ---- the focus chain -----------------------------------------------------------------------------

bool sameLook(const QImage& a, const QImage& b) {
    // Both images are brought to one pixel format, so that only size and pixels can make them
    // differ.
    return a.size() == b.size() && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// The stop has a place on screen: shown, with a size, its middle inside the window and inside the
// shown part of every scroll area around it; and its look with the keyboard differs from without.
void checkStop(QWidget* stop, const QString& where) {
    const std::string at = (where + QStringLiteral(": ") + describe(stop)).toStdString();
    EXPECT_TRUE(stop->isVisible()) << at;
    EXPECT_FALSE(stop->rect().isEmpty()) << at;
    QWidget* window = stop->window();
    // Where the keyboard is: a list's current row, the top of a control taller than a screenful.
    QPoint spot = stop->rect().center();
    // A long list's centre says nothing about its current row, so the row's own centre is used,
    // mapped from the viewport to the list. Without a current row, a control 600 high is checked
    // at y = 20 instead of 300, because its middle may well be below the visible part.
    if (auto* view = qobject_cast<QAbstractItemView*>(stop); view && view->currentIndex().isValid())
        spot = view->viewport()->mapTo(stop, view->visualRect(view->currentIndex()).center());
    else if (stop->height() > 200)
        spot.setY(20);
    const QPoint middle = stop->mapTo(window, spot);
    EXPECT_TRUE(window->rect().contains(middle)) << at << " lies outside its window";
    for (QWidget* above = stop->parentWidget(); above && above != window; above = above->parentWidget())
        if (auto* scroll = qobject_cast<QAbstractScrollArea*>(above)) {
            // Each enclosing scroll area is checked, not just the nearest, since an inner one can
            // itself be scrolled out of an outer one. All points are in window coordinates to be
            // comparable.
            const QRect shown(scroll->viewport()->mapTo(window, QPoint(0, 0)), scroll->viewport()->size());
            EXPECT_TRUE(shown.contains(middle)) << at << " is scrolled out of sight";
        }
    // A field's mark is drawn by the box around it, which hands the keyboard to the field.
    QWidget* look = stop;
    while (look->parentWidget() && look->parentWidget() != window && look->parentWidget()->focusProxy() == stop)
        look = look->parentWidget();
    // The focused picture must be taken before clearFocus, and the events processed before the
    // second one, so that the change has reached the widget.
    const QImage focused = look->grab().toImage();
    stop->clearFocus();
    QCoreApplication::processEvents();
    const QImage plain = look->grab().toImage();
    EXPECT_FALSE(sameLook(focused, plain)) << at << " looks the same with and without the keyboard";
    // Gives the keyboard back, because walkChain sends its next Tab from this stop.
    stop->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
}

// Walks the window's Tab chain from its first stop until it comes round, checking every stop; answers
// the stops' descriptions in order.
QStringList walkChain(QWidget* window, const QString& where, QWidget* from = nullptr) {
    // This platform does not always hand a window back its activation after a dialog over it.
    if (!window->isActiveWindow()) {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    QWidget* start = from ? from : firstFocusable(window);
    if (!start) {
        ADD_FAILURE() << where.toStdString() << ": no stop at all";
        return {};
    }
    start->setFocus(Qt::TabFocusReason);
    settle();
    QStringList walked;
    QList<QWidget*> seen;
    QList<int> bands;  // the register's header, its area bar, then the area
    // The walk normally ends at the first stop seen before. The limit of 150 ends it if the chain
    // never repeats.
    for (int step = 0; step < 150; ++step) {
        QWidget* stop = QApplication::focusWidget();
        if (!stop) {
            // On an empty list value(-1) gives an empty string, so a failure at the very first
            // stop can be reported too.
            ADD_FAILURE() << where.toStdString() << ": Tab after " << walked.value(walked.size() - 1).toStdString()
                          << " focuses nothing";
            break;
        }
        if (seen.contains(stop)) break;
        seen.append(stop);
        walked.append(describe(stop));
        // Anything outside the header and the bar counts as the area. In a dialog without those
        // two names each stop gets band 2, so the order check below finds no step back.
        int band = 2;
        for (QWidget* above = stop; above && above != window; above = above->parentWidget())
            if (above->objectName() == QLatin1String("register-header"))
                band = 0;
            else if (above->objectName() == QLatin1String("area-bar"))
                band = 1;
        bands.append(band);
        checkStop(stop, where);
        QTest::keyClick(stop, Qt::Key_Tab);
        settle();
    }
    // Tab reads the register as it is laid out, header, bar, area, round and round: one step back.
    int backwards = 0;
    // Each band is compared with the next, and the last with the first. Bands 0 0 1 2 2 step back
    // once, at the wrap from 2 to 0. Bands 0 2 1 2 step back twice, from 2 to 1 and at the wrap,
    // and fail.
    for (qsizetype i = 0; i < bands.size(); ++i) backwards += bands[(i + 1) % bands.size()] < bands[i];
    EXPECT_LE(backwards, 1) << where.toStdString() << ": " << walked.join(QStringLiteral(" → ")).toStdString();
    return walked;
}

// Every stop of every area and of the main dialogs can be seen, and shows when it has the keyboard.
TEST(FocusChain, EveryStopIsSeenAndShowsTheFocus) {
    FocusWorld world;
    RegisterShell& shell = *world.shell;
    using Area = RegisterShell::Area;

    // The counter with a sale under way, and its cancelling question.
    shell.select(Area::sale);
    settle();
    auto* sale = qobject_cast<SalePage*>(world.content());
    ASSERT_TRUE(sale);
    // Puts a product into the sale through the search field, so that the walk covers a sale under
    // way and cancelling it brings up the question.
    sale->searchField()->setText(QStringLiteral("pad-cafe"));
    QTest::keyClick(sale->searchField(), Qt::Key_Return);
    settle();
    walkChain(&shell, QStringLiteral("Venda"));
    onNextModal([](QWidget* modal) {
        // The dialog is walked from inside its handler, while it is open. The click afterwards
        // closes it, so that the press below can return.
        const QStringList walked = walkChain(modal, QStringLiteral("Cancelar venda?"));
        EXPECT_GE(walked.size(), 2);
        clickButton(modal, QStringLiteral("Cancelar venda"));
    });
    press(world.named(QStringLiteral("cancel-sale")));

    for (const auto& [area, name] : {std::pair(Area::operations, "Encomendas"), std::pair(Area::history, "Histórico"),
                                     std::pair(Area::cash, "Caixa")}) {
        shell.select(area);
        settle();
        walkChain(&shell, QString::fromUtf8(name));
    }
    // "Fechar caixa": the count, the reason, then the buttons as they read.
    onNextModal([](QWidget* modal) {
        auto* counted = modal->findChild<QWidget*>(QStringLiteral("counted-cash"));
        ASSERT_TRUE(counted) << modal->objectName().toStdString() << " " << shownTexts(modal).join(" | ").toStdString();
        // counted-cash may be the line edit itself or a box around one, so both are handled.
        auto* edit = qobject_cast<QLineEdit*>(counted) ? qobject_cast<QLineEdit*>(counted) : counted->findChild<QLineEdit*>();
        edit->setText(QStringLiteral("1,00"));
        const QStringList walked = walkChain(modal, QStringLiteral("Fechar caixa"));
        // Guards the indexing below, which reads the last two stops.
        ASSERT_GE(walked.size(), 4);
        EXPECT_TRUE(walked[walked.size() - 2].contains(QStringLiteral("closing-back"))) << walked.join(" → ").toStdString();
        EXPECT_TRUE(walked.last().contains(QStringLiteral("closing-confirm"))) << walked.join(" → ").toStdString();
        // With a count typed in, Voltar asks whether to drop it, so the answer has to be ready
        // before the click.
        onNextModal([](QWidget* ask) { clickButton(ask, QStringLiteral("Descartar contagem")); });
        clickButton(modal, QStringLiteral("Voltar"));
    });
    clickButton(world.content(), QStringLiteral("Fechar caixa"));
    settle();

    shell.select(Area::management);
    settle();
    for (const char* office : {"office-area-finance", "office-area-stock", "office-area-fiscal", "office-area-reports",
                               "office-area-settings"}) {
        // Each office area is opened through its chip, then the whole window is walked again,
        // since the chain changes with the content.
        press(world.named(QLatin1String(office)));
        walkChain(&shell, QStringLiteral("Gestão ") + QLatin1String(office));
    }

    shell.select(Area::tables);
    settle();
    for (const char* chip : {"area-tables", "area-kitchen", "area-outbound", "area-menu", "area-summary"}) {
        press(world.named(QLatin1String(chip)));
        walkChain(&shell, QStringLiteral("Mesas ") + QLatin1String(chip));
    }
    // An account under payment, and its payment dialog.
    RestaurantController& r = world.restaurant();
    const RestaurantAccountPtr account = r.floor().tableAccount(1);
    // The bill is requested through the controller, not the screen, and before select, so the page
    // opens on an account that is ready to be paid.
    r.requestBill(account);
    ASSERT_TRUE(world.tablesPage());
    world.tablesPage()->select(account);
    settle();
    walkChain(&shell, QStringLiteral("Mesa 1"));
    onNextModal([](QWidget* modal) {
        walkChain(modal, QStringLiteral("Receber"));
        // Leaves without paying; the dialog is opened here only for its Tab chain.
        clickButton(modal, QStringLiteral("Voltar"));
    });
    press(world.named(QStringLiteral("receive-bill")));
}

}  // namespace
