// Texts the store types are as long as their fields take: every screen and dialog must stay on a
// laptop's screen with them, and dialogs must not move or resize under the operator's hand.

#include "long_texts.h"

#include "ui/common/row_list.h"

#include <QHelpEvent>
#include <QToolTip>

namespace {

// Goes through the areas in one window, so each is laid out after the ones before it. Findings in
// one area do not keep the next from being measured.
TEST_F(LongTexts, EveryAreaStaysOnTheScreen) {
    using Area = RegisterShell::Area;
    // Management and tables are missing here because they have areas of their own, which are
    // walked one by one below.
    for (const Area area : {Area::sale, Area::history, Area::cash, Area::operations}) {
        shell.select(area);
        settle();
        expectOnScreen(&shell, RegisterShell::areaLabel(area), true);
    }
    shell.select(Area::management);
    settle();
    auto* office = shell.findChild<ManagementPage*>();
    ASSERT_TRUE(office);
    for (const OfficeArea area : officeAreas) {
        office->selectArea(area);
        settle();
        // The number in the name is the area's enum value, which keeps the pictures and the
        // failure messages apart.
        expectOnScreen(&shell, QStringLiteral("gestao-%1").arg(int(area)), true);
    }
    shell.select(Area::tables);
    settle();
    auto* restaurant = shell.findChild<RestaurantPage*>();
    ASSERT_TRUE(restaurant);
    for (const RestaurantArea area : {RestaurantArea::tables, RestaurantArea::kitchen, RestaurantArea::outbound,
                                      RestaurantArea::menu, RestaurantArea::summary}) {
        // The page itself says which areas it offers; those it does not are passed over, not
        // counted as failures.
        if (!restaurant->areaEnabled(area)) continue;
        restaurant->selectArea(area);
        settle();
        expectOnScreen(&shell, QStringLiteral("mesas-%1").arg(int(area)), true);
    }
    // The fixture opened this same first table and sent a line with a long note, so the account
    // view has long content to lay out.
    restaurant->select(shell.tables()->controller().tables().first());
    settle();
    expectOnScreen(&shell, QStringLiteral("mesa-aberta"), true);
}

TEST_F(LongTexts, CutNamesAreWholeInTheirTooltips) {
    shell.select(RegisterShell::Area::management);
    settle();
    auto* store = shell.findChild<UserTextLabel*>(QStringLiteral("header-store"));
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->isElided());
    // The label is cut, yet its tooltip must equal the full name. The profile function is called
    // again for the comparison and gives the same text.
    EXPECT_EQ(store->toolTip(), longProfile().name);

    // The finance area lists the title with its long name and category.
    RowListView* list = nullptr;
    // More than one list may exist in the window, so only a visible one with rows will do; if
    // several qualify, the last one found is used.
    for (RowListView* view : shell.findChildren<RowListView*>())
        if (view->isVisible() && view->model()->rowCount() > 0) list = view;
    ASSERT_TRUE(list);
    const QRect first = list->visualRect(list->model()->index(0, 0));
    // The tooltip is asked for directly instead of hovering and waiting. The event goes to the
    // viewport, because item views handle it there and visualRect() is in viewport coordinates;
    // the global point is where the tip appears.
    QHelpEvent help(QEvent::ToolTip, first.center(), list->viewport()->mapToGlobal(first.center()));
    QCoreApplication::sendEvent(list->viewport(), &help);
    EXPECT_TRUE(QToolTip::text().contains(longText(QStringLiteral("Conta")))) << QToolTip::text().toStdString();
    // The tooltip belongs to the application, not to this window, so it is put away before the
    // next test.
    QToolTip::hideText();
}

TEST_F(LongTexts, TheKitchenCardShowsTheWholeNote) {
    shell.select(RegisterShell::Area::tables);
    settle();
    auto* restaurant = shell.findChild<RestaurantPage*>();
    ASSERT_TRUE(restaurant);
    restaurant->selectArea(RestaurantArea::kitchen);
    settle();
    // The same arguments as in the fixture, so the text equals the note put on the table's line
    // and the label can be found by comparing whole texts.
    const QString note = longText(QStringLiteral("Sem manteiga, bem passado"), TextLimit::note);
    QLabel* shown = nullptr;
    for (QLabel* label : shell.findChildren<QLabel*>())
        if (label->isVisible() && label->text() == note) shown = label;
    ASSERT_TRUE(shown) << "the note is on a card";
    // heightForWidth() gives the height the wrapped note needs at the width it has now; any less
    // would cut its last lines.
    EXPECT_GE(shown->height(), shown->heightForWidth(shown->width())) << "every line of the note has room";
    QWidget* card = shown->parentWidget();
    while (card && !card->objectName().startsWith(QStringLiteral("kitchen-card-"))) card = card->parentWidget();
    ASSERT_TRUE(card);
    // The label may sit several levels below the card, so its place is translated into the card's
    // coordinates before the two are compared.
    const QRect inCard(shown->mapTo(card, QPoint()), shown->size());
    EXPECT_TRUE(card->rect().contains(inCard)) << "the card grows with the note";
}

TEST_F(LongTexts, DialogsWithLongNamesStayOnTheScreen) {
    // The record is dereferenced for the receipt below, so the test stops here if the fixture's
    // sale did not complete.
    ASSERT_TRUE(sale);
    shell.select(RegisterShell::Area::history);
    settle();
    // The handler is set up before the dialog opens, because the call that shows it does not
    // return until the dialog closes. The same order holds for every modal below.
    onNextModal([this](QWidget* preview) {
        settle();
        expectOnScreen(preview, QStringLiteral("recibo"), false);
        for (const char* name : {"document-close", "document-save", "document-print"}) {
            auto* button = preview->findChild<QPushButton*>(QLatin1String(name));
            ASSERT_TRUE(button);
            // Stricter than the general check, which looks at the right edge alone: each button
            // must lie wholly inside the preview, its bottom included.
            EXPECT_TRUE(preview->rect().contains(QRect(button->mapTo(preview, QPoint()), button->size())))
                << name;
        }
        // Ends the modal loop, so that the call which opened the dialog returns and the test goes
        // on.
        static_cast<QDialog*>(preview)->reject();
    });
    showDocument(&shell, PrintableDocument::receipt(*sale, shell.management().issuer()), shell.management());

    shell.select(RegisterShell::Area::management);
    settle();
    auto* office = shell.findChild<ManagementPage*>();
    ASSERT_TRUE(office);
    office->selectArea(OfficeArea::settings);
    settle();
    onNextModal([this](QWidget* form) {
        settle();
        expectOnScreen(form, QStringLiteral("editar-configuracao"), false);
        static_cast<QDialog*>(form)->reject();
    });
    clickButton(&shell, QStringLiteral("Editar configuração"));
    settle();
}

// The typing is done in the dialog and the lengths are compared after it has closed. If the dialog
// never appeared the list would be empty and the comparison would fail.
TEST_F(LongTexts, TypedTextsStopAtTheirFieldsLimits) {
    shell.select(RegisterShell::Area::management);
    settle();
    auto* office = shell.findChild<ManagementPage*>();
    ASSERT_TRUE(office);
    office->selectArea(OfficeArea::stock);
    settle();
    QList<qsizetype> typed;
    onNextModal([&](QWidget* form) {
        expectOnScreen(form, QStringLiteral("cadastrar-produto"), false);
        for (int field : {0, 1, 2}) {  // SKU, name, barcode
            QLineEdit* edit = formField(form, field);
            ASSERT_TRUE(edit);
            // Five characters more than a name takes, so a field that did not stop the typing
            // would show a length over its limit.
            typeText(edit, QString(TextLimit::name + 5, QLatin1Char('a')));
            typed << edit->text().size();
        }
        static_cast<QDialog*>(form)->reject();
    });
    clickButton(&shell, QStringLiteral("Cadastrar produto"));
    settle();
    EXPECT_EQ(typed, (QList<qsizetype>{TextLimit::code, TextLimit::name, TextLimit::code}));
}

// The dialog's place on the screen now; the tests compare it across changes of state.
QRect placeOf(QWidget* dialog) {
    // In a real window system the frame arrives a moment after the window shows.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // The offscreen platform has no window manager to add a frame, so the extra wait is spent only
    // on real ones.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) QTest::qWait(100);
    settle();
    // The frame geometry holds both position and size, so one comparison notices a move as well as
    // a resize.
    return dialog->frameGeometry();
}

TEST_F(LongTexts, PaymentDialogsKeepTheirSizeAndPlace) {
    // The amounts add up to the bill: 1250 + 2040 + 1490 = 4780. The items differ in quantity, and
    // the last has no seat, so the chooser lays out unlike rows.
    const QList<RestaurantPaymentItem> items{
        {.id = 1, .label = longText(QStringLiteral("1 × Bolo")), .amount = 1250, .total = 1250, .seat = 1},
        {.id = 2, .label = QStringLiteral("3 × Café coado"), .quantity = 3, .amount = 2040, .total = 2040, .seat = 2},
        {.id = 3, .label = QStringLiteral("1 × Misto quente"), .amount = 1490, .total = 1490}};
    // The two shares make the same total, 2000 + 2780 = 4780.
    const RestaurantPaymentOptions table{.shares = {2000, 2780}, .allowUnknown = true, .items = items};
    // The place is read before anything is clicked, and every later state is compared with that
    // first one, so small shifts cannot add up unseen.
    const ModalStep payment = [this](QWidget* dialog) {
        const QRect opened = placeOf(dialog);
        expectOnScreen(dialog, QStringLiteral("receber"), false);
        for (const char* method : {"service-pay-cash", "service-pay-card", "service-pay-pix"}) {
            child<QPushButton>(dialog, QLatin1String(method))->click();
            EXPECT_EQ(placeOf(dialog), opened) << method;
        }
        child<QPushButton>(dialog, "service-pay-cash")->click();
        // 100,00 against a bill of 47,80 leaves 52,20 to give back, which brings up the change.
        retype(child(dialog, "service-tendered"), "100,00");
        EXPECT_EQ(placeOf(dialog), opened) << "with the change shown";
        child<QPushButton>(dialog, "service-pay-card")->click();
        clickButton(dialog, QStringLiteral("Simular recusa"));
        EXPECT_EQ(placeOf(dialog), opened) << "refused";
        // With items to choose from, the step goes on to the chooser, which the script handles
        // next. Without them it closes the dialog, and the script ends there.
        if (auto* choose = shownChild<QPushButton>(dialog, "service-choose-items"))
            choose->click();
        else
            static_cast<QDialog*>(dialog)->reject();
    };
    const ModalStep chooser = [this](QWidget* dialog) {
        const QRect opened = placeOf(dialog);
        expectOnScreen(dialog, QStringLiteral("itens-da-conta"), false);
        // The second item comes twice, so a further click on an item already touched is covered
        // too.
        for (const char* item : {"service-item-1", "service-item-2", "service-item-3", "service-item-2"}) {
            // A check box reacts over its indicator and text, not over its full width, so the
            // click goes near the corner instead of the default centre.
            QTest::mouseClick(child<QCheckBox>(dialog, QLatin1String(item)), Qt::LeftButton, Qt::NoModifier,
                              QPoint(8, 8));
            EXPECT_EQ(placeOf(dialog), opened) << item;
        }
        static_cast<QDialog*>(dialog)->reject();
    };
    const ModalStep close = [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); };
    // A table's bill, then a counter order's.
    runModalScript([&] { QTimer::singleShot(0, [&] { showRestaurantPayment(&shell, 4780, "Mesa 01", table); }); },
                   {payment, chooser, close});
    // No options are given, so there are no items and the payment step takes its closing branch.
    // The zero timer opens the dialog from the event loop, which lets the script's first action
    // return at once instead of staying inside the modal call.
    runModalScript([&] { QTimer::singleShot(0, [&] { showRestaurantPayment(&shell, 4780, "Pedido #1"); }); },
                   {payment});
}

// The fixture opened the cash with 0 and took one cash sale, so there is a shift to close.
TEST_F(LongTexts, TheClosingDialogKeepsItsSizeAndPlace) {
    shell.select(RegisterShell::Area::cash);
    settle();
    runModalScript([&] { QTimer::singleShot(0, [&] { clickButton(&shell, QStringLiteral("Fechar caixa")); }); },
                   {[&](QWidget* dialog) {
                       const QRect opened = placeOf(dialog);
                       expectOnScreen(dialog, QStringLiteral("fechar-caixa"), false);
                       auto* counted = child<MoneyField>(dialog, "counted-cash");
                       // A whole number, an unfinished decimal and an empty field: each may change
                       // what the dialog says about the count, and none may change its geometry.
                       for (const QString& count : {QStringLiteral("1"), QStringLiteral("12,5"), QString()}) {
                           retype(counted, count);
                           EXPECT_EQ(placeOf(dialog), opened) << count.toStdString();
                       }
                       static_cast<QDialog*>(dialog)->reject();
                   }});
}

}  // namespace
