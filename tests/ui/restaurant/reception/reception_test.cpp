/*
 * Drives the restaurant reception page, the numbered tabs page and the incoming-order dialogs
 * through real widgets, then checks the result both on screen and in the controller. The fixture
 * owns the controllers, a shown window and the last account a page handed back; a test prepares
 * data, mounts a page, clicks, and reads state again after settle(). Handlers for modal dialogs
 * are registered before the click or call that opens the dialog. Two plain tests cover the parsing
 * of party times without any window.
 */
#include "pos/controller.h"
#include "pos/restaurant/fixture.h"
#include "pos/management.h"
#include "ui/common/operation_form.h"
#include "ui/common/design.h"
#include "ui/common/empty_state.h"
#include "ui/common/money_text.h"
#include "ui/common/pos_field.h"
#include "ui/common/status_pill.h"
#include "ui/restaurant/numbered_tabs_page.h"
#include "ui/restaurant/restaurant_reception_page.h"
#include "ui/ui_test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <ctime>

namespace {

// The tests share one pattern: the page under test lives in a real window and reports a chosen
// account through a callback that writes to selected. Assertions can therefore compare what the
// user sees with what the controller stores.
class ReceptionScreenTest : public ::testing::Test {
  protected:
    ReceptionScreenTest() : pos("Ana"), management(pos, {seedMenu().at(0)->asProduct()}), r(pos, management) {
        // The clock is pinned to noon on 14 December 2026 so default times are predictable; the
        // new reservation dialog, for example, must propose 13:00 on that day.
        r.setClock([] { return Moment(QDate(2026, 12, 14), QTime(12, 0)); });
        window.resize(1280, 720);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.show();
    }

    // Works for any page whose constructor takes the controller, an account callback and a parent
    // widget. The window owns the page, so tests keep a raw pointer and never delete it. Data a
    // test wants in the first build of the page must be stored before this call.
    template <typename Page> Page* mount() {
        auto* page = new Page(r, [this](const RestaurantAccountPtr& account) { selected = account; }, &window);
        window.layout()->addWidget(page);
        settle();
        return page;
    }

    // Fields are found by position in the dialog through their object names, so inserting or
    // reordering a dialog field shifts the indices used throughout these tests. An index with no
    // field gives null, which the helpers below dereference unchecked by design of Qt's findChild.
    static PosField* field(QWidget* modal, int index) {
        return modal->findChild<PosField*>(QStringLiteral("operation-field-%1").arg(index));
    }
    static void setText(QWidget* modal, int index, const QString& text) { field(modal, index)->lineEdit()->setText(text); }
    // Returns the entries in display order, so comparisons also pin the order. The field's editor
    // must be a combo box, because the cast yields null for any other widget.
    static QStringList options(QWidget* modal, int index) {
        auto* combo = qobject_cast<QComboBox*>(field(modal, index)->editor());
        QStringList list;
        for (int i = 0; i < combo->count(); ++i) list << combo->itemText(i);
        return list;
    }
    // The text must match an entry exactly. findText returns -1 for an unknown option, and setting
    // index -1 clears the selection instead of reporting the mistake.
    static void choose(QWidget* modal, int index, const QString& option) {
        auto* combo = qobject_cast<QComboBox*>(field(modal, index)->editor());
        combo->setCurrentIndex(combo->findText(option));
    }

    QString message() { return PosMessageArea::of(&window)->currentText(); }

    // The visible button texts of one party panel.
    QStringList actions(QWidget* page, const ReceptionPartyPtr& party) {
        QStringList texts;
        auto* panel = page->findChild<QWidget*>(QStringLiteral("party-%1").arg(party->id));
        // The marker separates a party that has no panel at all from a panel without buttons,
        // which would give an empty list.
        if (!panel) return {QStringLiteral("<no panel>")};
        for (QPushButton* button : panel->findChildren<QPushButton*>()) texts << button->text();
        return texts;
    }

    // Declaration order matters: management is built from pos, and r from both. Destruction runs
    // in reverse, so the window and the pages inside it go before the controller they refer to.
    PosController pos;
    ManagementController management;
    RestaurantController r;
    QWidget window;
    // Stays null until a page or dialog hands over an account. Tests reset it before a second
    // action so that an old value cannot satisfy the next check.
    RestaurantAccountPtr selected;
};

// The accepted form is exactly four-digit year, month, day, one space, then two-digit hour and
// minute. "2026-12-14 9:30" names a real time but would be written back as 09:30, so it is
// refused; 30 February does not exist, while 29 February 2028 falls in a leap year.
TEST(PartyTime, ReadsOnlyTextThatWritesBackTheSame) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"2026-12-14 19:30", true},  {"2026-12-14 19:30:00", false}, {"14/12/2026 19:30", false},
        {"2026-02-30 19:30", false}, {"2026-12-14T19:30", false},    {"2026-12-14 9:30", false},
        {"2028-02-29 00:00", true},  {"2026-12-14 19:30Z", false},
    };
    for (const Case& c : cases) EXPECT_EQ(parsePartyTime(c.text).has_value(), c.valid) << c.text;
    // Stops the test here if parsing fails, because the next line dereferences the optional.
    ASSERT_TRUE(parsePartyTime("2026-12-14 19:30"));
    EXPECT_EQ(*parsePartyTime("2026-12-14 19:30"), Moment(QDate(2026, 12, 14), QTime(19, 30)));
}

TEST(PartyTime, RefusesATimeSkippedByDaylightSaving) {
    // A null result means TZ was not set at all, which differs from being set to an empty value;
    // the restore step below relies on that difference.
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "America/Sao_Paulo");
    // Makes the C library read the changed TZ; setting the variable alone does not guarantee that
    // local time conversions notice it.
    tzset();
    // Clocks went from 00:00 to 01:00 on this night.
    EXPECT_FALSE(parsePartyTime("2018-11-04 00:30"));
    // 01:30 exists on the same night, which shows that the refusal above concerns the skipped hour
    // and not the whole date.
    EXPECT_TRUE(parsePartyTime("2018-11-04 01:30"));
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    // The zone is process-wide, so it has to be reloaded after the variable is restored or later
    // tests would run in the wrong one.
    tzset();
}

TEST_F(ReceptionScreenTest, EmptyViewsAndANewReservationWithItsLine) {
    auto* page = mount<RestaurantReceptionPage>();
    EXPECT_EQ(page->findChild<EmptyState*>()->title(), "Nenhuma reserva");
    clickButton(page, "Fila de espera");
    settle();
    EXPECT_EQ(page->findChild<EmptyState*>()->title(), "Nenhum grupo na fila");
    EXPECT_TRUE(buttonWithText(page, "Adicionar grupo"));
    clickButton(page, "Reservas");
    settle();

    // One handler covers both a refused and an accepted save, since the dialog stays open after
    // the errors and the same fields are then corrected.
    onNextModal([&](QWidget* modal) {
        EXPECT_EQ(modal->findChild<QLabel*>("dialog-title")->text(), "Nova reserva");
        EXPECT_EQ(field(modal, 1)->lineEdit()->text(), "2");
        EXPECT_EQ(field(modal, 2)->lineEdit()->text(), "2026-12-14 13:00");  // an hour from now
        EXPECT_EQ(field(modal, 3)->lineEdit()->text(), "90");
        const QStringList tables = options(modal, 4);
        EXPECT_EQ(tables.first(), "Definir na chegada");
        EXPECT_TRUE(tables.contains("Mesa 03 · nº 3"));
        setText(modal, 0, "Souza");
        setText(modal, 1, "0");
        // Zero people and a date that does not exist are entered together, so both errors must
        // appear after a single save instead of one at a time.
        setText(modal, 2, "2026-02-30 19:30");
        clickButton(modal, "Salvar");
        EXPECT_EQ(field(modal, 1)->errorText(), "Informe o número de pessoas.");
        EXPECT_EQ(field(modal, 2)->errorText(), "Confira a data e o horário.");
        setText(modal, 1, "4");
        setText(modal, 2, "2026-12-14 19:30");
        choose(modal, 4, "Mesa 03 · nº 3");
        clickButton(modal, "Salvar");
    });
    clickButton(page, "Nova reserva");
    settle();

    // Exactly one party shows that the refused first save stored nothing.
    ASSERT_EQ(r.reception().reception().size(), 1);
    const ReceptionPartyPtr party = r.reception().reception().first();
    EXPECT_EQ(party->table, 3);
    EXPECT_EQ(page->findChild<QLabel*>("party-line")->text(), "4 pessoas · 14/12/2026 · 14/12/2026 19:30 · Mesa 03");
    EXPECT_EQ(page->findChild<StatusPill*>()->tone(), StatusTone::caution);
    // List equality includes order, so this pins both which actions a new reservation offers and
    // the sequence of the buttons.
    EXPECT_EQ(actions(page, party), (QStringList{"Confirmar reserva", "Reagendar", "Ausência", "Cancelar reserva"}));

    // Rescheduling starts from the party and keeps its table.
    onNextModal([&](QWidget* modal) {
        EXPECT_EQ(modal->findChild<QLabel*>("dialog-title")->text(), "Reagendar reserva");
        EXPECT_EQ(field(modal, 2)->lineEdit()->text(), "2026-12-14 19:30");
        EXPECT_EQ(qobject_cast<QComboBox*>(field(modal, 4)->editor())->currentText(), "Mesa 03 · nº 3");
        setText(modal, 2, "2026-12-14 20:00");
        clickButton(modal, "Salvar");
    });
    clickButton(page, "Reagendar");
    settle();
    // The party is fetched again by id, so the check does not depend on whether saving changed the
    // held object or replaced it.
    EXPECT_EQ(r.reception().party(party->id)->at, Moment(QDate(2026, 12, 14), QTime(20, 0)));
    saveShot(&window, "reception-1280x720");
}

TEST_F(ReceptionScreenTest, StatusButtonsMovePartiesAndEndedOnesShowOnRequest) {
    // A party saved without a time belongs to the waiting queue, not to the reservations. An empty
    // optional as the result means the save succeeded; otherwise it carries a value.
    ASSERT_EQ(r.reception().saveParty(std::nullopt, nullptr, 2, 90, "Lima", std::nullopt), std::nullopt);
    ASSERT_EQ(r.reception().saveParty(std::nullopt, nullptr, 3, 90, "Rocha", std::nullopt), std::nullopt);
    const ReceptionPartyPtr lima = r.reception().reception().at(0);
    const ReceptionPartyPtr rocha = r.reception().reception().at(1);
    auto* page = mount<RestaurantReceptionPage>();
    clickButton(page, "Fila de espera");
    settle();
    EXPECT_EQ(actions(page, lima), (QStringList{"Chamar grupo", "Acomodar", "Ausência", "Desistência"}));

    // Clicks the first button of Lima's panel, which the check above has just shown to be "Chamar
    // grupo". The search starts at the panel because both parties' panels carry buttons with the
    // same texts.
    QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("party-%1").arg(lima->id))
                          ->findChildren<QPushButton*>()
                          .first(),
                      Qt::LeftButton);
    settle();
    EXPECT_EQ(r.reception().party(lima->id)->status, PartyStatus::called);
    // Calling a group removes only the call action; seating, absence and giving up remain open to
    // it.
    EXPECT_EQ(actions(page, lima), (QStringList{"Acomodar", "Ausência", "Desistência"}));

    for (QPushButton* button :
         page->findChild<QWidget*>(QStringLiteral("party-%1").arg(rocha->id))->findChildren<QPushButton*>())
        if (button->text() == "Desistência") QTest::mouseClick(button, Qt::LeftButton);
    settle();
    EXPECT_EQ(r.reception().party(rocha->id)->status, PartyStatus::canceled);
    // A canceled party leaves the default list even though the controller still has it, as the
    // status check above shows.
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("party-%1").arg(rocha->id)));

    clickButton(page, "Mostrar encerrados");
    settle();
    auto* ended = page->findChild<QWidget*>(QStringLiteral("party-%1").arg(rocha->id));
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->findChild<StatusPill*>()->tone(), StatusTone::neutral);
    // An ended party is shown for reference only, so its panel offers no further action.
    EXPECT_TRUE(ended->findChildren<QPushButton*>().isEmpty());
}

TEST_F(ReceptionScreenTest, SeatingOpensTheChosenTableOrSaysToWait) {
    // Sixty people is meant to exceed what any table offers, which forces the waiting message; the
    // party of two can be seated.
    ASSERT_EQ(r.reception().saveParty(std::nullopt, nullptr, 60, 90, "Excursão", std::nullopt), std::nullopt);
    ASSERT_EQ(r.reception().saveParty(std::nullopt, nullptr, 2, 90, "Lima", std::nullopt), std::nullopt);
    const ReceptionPartyPtr lima = r.reception().reception().at(1);
    auto* page = mount<RestaurantReceptionPage>();
    clickButton(page, "Fila de espera");
    settle();

    // Presses "Acomodar" inside one party's panel, since a search over the whole page could hit
    // another party's button.
    const auto seat = [&](const ReceptionPartyPtr& party) {
        for (QPushButton* button :
             page->findChild<QWidget*>(QStringLiteral("party-%1").arg(party->id))->findChildren<QPushButton*>())
            if (button->text() == "Acomodar") QTest::mouseClick(button, Qt::LeftButton);
        settle();
    };
    // No dialog handler is registered here, because without a suitable table the page answers with
    // a message alone.
    seat(r.reception().reception().at(0));
    EXPECT_EQ(message(), "Aguarde uma mesa livre para 60 pessoas.");

    QString chosen;
    onNextModal([&](QWidget* modal) {
        EXPECT_EQ(modal->findChild<QLabel*>("dialog-title")->text(), "Acomodar Lima");
        const QStringList tables = options(modal, 0);
        // A failed ASSERT leaves only this lambda, not the test. It guards the access to the
        // second entry below.
        ASSERT_GE(tables.size(), 2);
        EXPECT_TRUE(tables.first().endsWith(" lugares")) << tables.first().toStdString();
        // The second table is taken instead of the first, so the test fails if the dialog ignores
        // the choice and uses its initial entry.
        chosen = tables.at(1);
        choose(modal, 0, chosen);
        clickButton(modal, "Acomodar grupo");
    });
    seat(lima);
    ASSERT_TRUE(selected);
    // Including the separator makes the label match in full: "Mesa 1 · " is not a prefix of an
    // option beginning "Mesa 10 · ".
    EXPECT_TRUE(chosen.startsWith(selected->label() + " · "));
    EXPECT_EQ(selected->status, TableStatus::open);
    EXPECT_EQ(r.reception().party(lima->id)->status, PartyStatus::seated);
    EXPECT_EQ(r.reception().party(lima->id)->table, selected->tableId);
}

TEST_F(ReceptionScreenTest, ALongTabHistoryIsBuiltAsItIsScrolledAndWaitsWhileHidden) {
    // The closed tabs go straight into the controller's list through the test access, avoiding 150
    // rounds of opening and closing. Account id and tab number are the same here.
    for (qint64 number = 1; number <= 150; ++number) {
        auto tab = RestaurantAccount::create(number, SaleMode::table);
        tab->tabNumber = number;
        tab->closed = true;
        RestaurantTestAccess::closed(r).append(tab);
    }
    auto* page = mount<NumberedTabsPage>();
    auto row = [&](qint64 number) { return page->findChild<QPushButton*>(QStringLiteral("tab-%1").arg(number)); };
    ASSERT_TRUE(row(150));
    EXPECT_FALSE(row(1));  // not scrolled to yet

    // Only a direct child is accepted, so a scroll area nested deeper in the page cannot be picked
    // by accident.
    auto* scroll = page->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(scroll);
    // Each jump to the bottom lets the page add more rows, which moves the maximum further down.
    // The limit of 20 passes makes a list that stops growing fail at the assertion below instead
    // of looping forever.
    for (int pass = 0; pass < 20 && !row(1); ++pass) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        settle();
    }
    ASSERT_TRUE(row(1));
    // Newest first, as the engine lists them, across the pages.
    for (qint64 number = 150; number > 1; --number)
        ASSERT_LT(row(number)->y(), row(number - 1)->y()) << number;

    // A hidden list waits for the screen to come back.
    r.configuration().setRestaurantOptions(false, false, false, true);
    settle();
    // The tab is opened while the page is hidden, and events are settled before the check, so a
    // missing row means the refresh was held back and not merely still pending.
    page->hide();
    ASSERT_TRUE(r.reception().openNumberedTab(500, "Bia"));
    settle();
    EXPECT_FALSE(row(500));
    page->show();
    settle();
    EXPECT_TRUE(row(500));
}

TEST_F(ReceptionScreenTest, NumberedTabsOpenListAndShowBlockedCards) {
    auto* page = mount<NumberedTabsPage>();
    EXPECT_EQ(page->findChild<EmptyState*>()->title(), "Nenhuma comanda");

    // With the option off every attempt is refused; so is a number that is not one.
    onNextModal([&](QWidget* modal) {
        setText(modal, 0, "12");
        clickButton(modal, "Abrir comanda");
    });
    clickButton(page, "Nova comanda");
    settle();
    EXPECT_EQ(message(), "Escolha um número disponível e confira o vínculo.");
    EXPECT_FALSE(selected);

    // The fourth flag is the one that permits numbered tabs; the same attempt to open number 12
    // succeeds further down once it is on.
    r.configuration().setRestaurantOptions(false, false, false, true);
    // The next refusal uses the same text, so a message left over from the first attempt would
    // make the check pass without a new one.
    PosMessageArea::of(&window)->dismiss();
    onNextModal([&](QWidget* modal) {
        setText(modal, 0, "12a");
        clickButton(modal, "Abrir comanda");
    });
    clickButton(page, "Nova comanda");
    settle();
    EXPECT_EQ(message(), "Escolha um número disponível e confira o vínculo.");

    // Opening table 3 is what makes it available as a link; the dialog then lists it next to "Sem
    // mesa" and no other table.
    r.open(r.floor().tableAccount(3));
    onNextModal([&](QWidget* modal) {
        EXPECT_EQ(options(modal, 2), (QStringList{"Sem mesa", "Mesa 03 · nº 3"}));
        setText(modal, 0, "12");
        field(modal, 1)->lineEdit()->setText("Marta");
        choose(modal, 2, "Mesa 03 · nº 3");
        clickButton(modal, "Abrir comanda");
    });
    clickButton(page, "Nova comanda");
    settle();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->tabNumber, 12);
    EXPECT_EQ(selected->linkedTable, 3);

    // Moves the open account from card 12 to card 40. The account keeps its customer and linked
    // table, while 12 turns up among the blocked cards.
    ASSERT_TRUE(r.reception().replaceTab(selected, 40));
    settle();
    auto* row = page->findChild<QPushButton*>("tab-40");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->findChild<QLabel*>("title")->text(), "Comanda #40");
    EXPECT_EQ(row->findChild<QLabel*>("tab-line")->text(), "Em atendimento · Marta · Mesa 03");
    EXPECT_EQ(row->findChild<MoneyText*>()->cents(), 0);
    EXPECT_EQ(page->findChild<QLabel*>("blocked-tabs")->text(), "Cartões bloqueados · 12");

    // Cleared so that the check after the click can only be met by the row handing the account
    // back.
    selected.reset();
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(selected->tabNumber, 40);
    saveShot(&window, "tabs-1280x720");
    window.resize(600, 800);
    settle();
    saveShot(&window, "tabs-600x800");
}

// Adds the setup for orders arriving from outside: the second option flag is on, and a single
// delivery area, "Centro", exists. A delivery order for any other area therefore counts as out of
// range.
class DigitalOrderTest : public ReceptionScreenTest {
  protected:
    DigitalOrderTest() {
        r.configuration().setRestaurantOptions(false, true, false, false);
        r.configuration().saveDeliveryArea({.name = "Centro", .fee = 500, .minutes = 30, .driver = "Rui"},
                                           std::nullopt);
    }
    // Callers vary only what decides the available choices: reference, origin and coverage. The
    // product is the first of the seeded menu, the same one given to management. The result should
    // be tested for null before use.
    IncomingRestaurantOrderPtr add(const QString& reference, SaleMode origin, const QString& coverage = {}) {
        return r.reception().addIncoming(std::make_shared<IncomingRestaurantOrder>(
            IncomingRestaurantOrder{.provider = "Marketplace de teste",
                                    .reference = reference,
                                    .origin = origin,
                                    .customer = "Cliente",
                                    .address = "Rua A, 10",
                                    .coverage = coverage,
                                    .sku = seedMenu().at(0)->code,
                                    .quantity = 1}));
    }
};

TEST_F(DigitalOrderTest, ReviewOffersTheDecisionsTheOrderAllows) {
    const IncomingRestaurantOrderPtr far = add("far", SaleMode::delivery, "Bairro Longe");
    const IncomingRestaurantOrderPtr pickup = add("p1", SaleMode::pickup);
    ASSERT_TRUE(far && pickup);

    // An address outside "Centro" rules out plain acceptance, so the choices shrink to pickup or
    // refusal and the field label states the reason.
    onNextModal([&](QWidget* modal) {
        EXPECT_EQ(modal->findChild<QLabel*>("dialog-title")->text(), "Marketplace de teste · far");
        EXPECT_EQ(field(modal, 0)->label(), "Fora da área de entrega");
        EXPECT_EQ(options(modal, 0), (QStringList{"Aceitar como retirada", "Recusar"}));
        choose(modal, 0, "Recusar");
        clickButton(modal, "Registrar decisão");
    });
    // An empty callback is enough here, because declining an order opens no account.
    reviewIncomingOrder(&window, r, far, {});
    EXPECT_EQ(message(), "Informe o motivo da recusa.");
    // Compares pointers: a refusal without a reason must leave the very same order in place, still
    // open to a decision.
    EXPECT_EQ(r.reception().incomingOrder(far->key()), far);

    onNextModal([&](QWidget* modal) {
        choose(modal, 0, "Recusar");
        setText(modal, 1, "Fora da rota");
        clickButton(modal, "Registrar decisão");
    });
    reviewIncomingOrder(&window, r, far, {});
    EXPECT_EQ(r.reception().incomingOrder(far->key())->status, IncomingStatus::declined);
    PosMessageArea::of(&window)->dismiss();
    reviewIncomingOrder(&window, r, far, {});  // held from before the decision
    EXPECT_EQ(message(), displayLabel(IncomingStatus::declined) + " · Fora da rota");

    const SelectAccount select = [this](const RestaurantAccountPtr& account) { selected = account; };
    onNextModal([&](QWidget* modal) {
        EXPECT_EQ(field(modal, 0)->label(), "Decisão");
        EXPECT_EQ(options(modal, 0), (QStringList{"Aceitar", "Recusar"}));
        // Nothing is chosen first, so this also shows that "Aceitar" is the initial entry.
        clickButton(modal, "Registrar decisão");
    });
    reviewIncomingOrder(&window, r, pickup, select);
    ASSERT_TRUE(selected);
    // The order's single item arrives as a draft on the new account.
    EXPECT_EQ(selected->draftCount(), 1);

    // An accepted order opens its account without asking again.
    const RestaurantAccountPtr account = selected;
    selected.reset();
    reviewIncomingOrder(&window, r, pickup, select);
    // Pointer equality proves that the existing account is returned and no second one is created
    // for the order.
    EXPECT_EQ(selected, account);
}

TEST_F(DigitalOrderTest, SimulationChecksTheFeeAndRepeatedReferences) {
    // Fills the dialog with the same reference, A-1, on each call and leaves origin, product and
    // quantity alone. Only the fee varies, so a second successful entry is necessarily a repeat.
    const auto simulate = [&](const QString& fee) {
        onNextModal([&](QWidget* modal) {
            EXPECT_EQ(modal->findChild<QLabel*>("dialog-title")->text(), "Simular entrada digital");
            EXPECT_EQ(options(modal, 3), (QStringList{"Retirada", "Entrega", "Totem / Balcão"}));
            setText(modal, 1, "A-1");
            setText(modal, 2, "Beatriz");
            setText(modal, 8, fee);
            clickButton(modal, "Simular chegada");
        });
        simulateIncomingOrder(&window, r);
        settle();
    };
    // One value above the range, one below it and one that is not a whole number; all three must
    // give the same message.
    for (const QString fee : {"101", "-1", "1,5"}) {
        PosMessageArea::of(&window)->dismiss();
        simulate(fee);
        EXPECT_EQ(message(), "Informe uma taxa de 0 a 100%.") << fee.toStdString();
    }
    // None of the refused fees may leave an order behind, otherwise the later count of one would
    // be wrong.
    EXPECT_TRUE(r.reception().incomingOrders().isEmpty());

    PosMessageArea::of(&window)->dismiss();
    simulate("12");
    ASSERT_EQ(r.reception().incomingOrders().size(), 1);
    const IncomingRestaurantOrderPtr order = r.reception().incomingOrders().first();
    EXPECT_EQ(order->provider, "Marketplace de teste");
    // Pickup, the first menu item and a quantity of one come from the dialog's initial values,
    // since the helper never touches those fields.
    EXPECT_EQ(order->origin, SaleMode::pickup);
    EXPECT_EQ(order->sku, r.menu().first()->code);
    EXPECT_EQ(order->quantity, 1);
    EXPECT_EQ(order->feePercent, 12);
    EXPECT_EQ(message(), "");

    // Repeating the reference reports the status of the order already held and leaves the count at
    // one.
    simulate("12");
    EXPECT_EQ(message(), "Pedido A-1 já registrado · " + displayLabel(IncomingStatus::waiting) + ".");
    EXPECT_EQ(r.reception().incomingOrders().size(), 1);
}

TEST_F(ReceptionScreenTest, ScreensAtBothSizes) {
    // Gives the list two different rows: one reservation with table 3 assigned, and one without a
    // table that is confirmed below.
    ASSERT_EQ(r.reception().saveParty(Moment(QDate(2026, 12, 14), QTime(19, 30)), nullptr, 4, 90,
                                      "Família Souza", 3),
              std::nullopt);
    ASSERT_EQ(r.reception().saveParty(Moment(QDate(2026, 12, 14), QTime(20, 0)), nullptr, 2, 90, "Lima",
                                      std::nullopt),
              std::nullopt);
    // Lima is second both by order of saving and by time, 20:00 after 19:30.
    ASSERT_TRUE(r.reception().updateParty(r.reception().reception().at(1), PartyStatus::confirmed));
    auto* page = mount<RestaurantReceptionPage>();
    saveShot(&window, "reception-list-1280x720");
    window.resize(600, 800);
    settle();
    saveShot(&window, "reception-list-600x800");
    // The pictures are for viewing; the only condition checked after the resize is that the page
    // is still visible.
    EXPECT_TRUE(page->isVisible());
}

}  // namespace
