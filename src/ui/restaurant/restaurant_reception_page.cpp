/*
 * Shows the restaurant's reservations and waiting queue, and takes decisions on incoming digital
 * orders through forms. The page keeps two view flags in its State; the chips change a flag and
 * invalidate the page, and build reads the flags to choose, sort and show the parties. Panel
 * buttons either set a status directly or open a form whose answers go to controller.reception(),
 * which may refuse them. Since things can change while a form is open, parties and orders are
 * looked up again by id or key before the answer is applied. When seating or accepting succeeds,
 * the resulting account goes to the select callback.
 */
#include "ui/common/format.h"
#include "ui/common/management_parts.h"
#include "ui/common/operation_form.h"
#include "ui/common/design.h"
#include "ui/common/empty_state.h"
#include "ui/common/material_icons.h"
#include "ui/common/money_text.h"
#include "ui/common/page_heading.h"
#include "ui/common/status_pill.h"
#include "ui/common/surface_panel.h"
#include "ui/common/paged_rows.h"
#include "ui/restaurant/reception_kit.h"
#include "ui/restaurant/restaurant_reception_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace reception_kit;

namespace {

// Keeps the first 16 characters and swaps the T for a space: 2030-03-08T19:30:00 becomes
// 2030-03-08 19:30. The form's starting value and the check in parsePartyTime both rely on this
// shape, so a change here changes what may be typed.
QString minuteText(const Moment& moment) {
    return moment.toText().left(16).replace(QLatin1Char('T'), QLatin1Char(' '));
}

}  // namespace

// Accepts only text that reads back exactly as minuteText would write it. 2030-03-08 19:30 passes,
// while the same time with seconds or with a T in the middle gives nullopt, even if Moment can
// parse it.
std::optional<Moment> parsePartyTime(const QString& text) {
    const std::optional<Moment> moment = Moment::parse(text);
    if (!moment || minuteText(*moment) != text) return std::nullopt;
    // A wall-clock time skipped by daylight saving comes back moved.
    const QDateTime local(moment->date(), moment->time());
    // Depending on the Qt version, a skipped time is either invalid or shifted, so both are
    // tested. If clocks jump from 02:00 to 03:00, 02:30 is refused instead of being booked at
    // another hour.
    if (!local.isValid() || local.date() != moment->date() || local.time() != moment->time())
        return std::nullopt;
    return moment;
}

// ---- reception ------------------------------------------------------------------------------------

struct RestaurantReceptionPage::State {
    // Parent of the forms and context of the button connections, so the handlers, which use this
    // state, are disconnected when the page goes.
    RestaurantReceptionPage* page;
    RestaurantController& controller;
    // May be empty, so it is tested before each call.
    SelectAccount select;
    // Picks the list shown and also the kind of form editParty opens: with date, duration and
    // table when true, name and guests only when false.
    bool reservations = true;
    // Adds parties that are no longer active to whichever list is shown.
    bool showEnded = false;

    QWidget* build();
    QWidget* partyPanel(const ReceptionPartyPtr& party, QWidget* parent);
    void setStatus(const ReceptionPartyPtr& party, PartyStatus status) {
        controller.reception().updateParty(party, status);  // a refusal leaves the list as it is
    }
    // A null party means a new one.
    void editParty(const ReceptionPartyPtr& party);
    // The party with the same id as it stands now (a change replaces it), else the one given.
    ReceptionPartyPtr partyNow(const ReceptionPartyPtr& party) const {
        // Called after a form closes, because the pointer held since before it opened may by then
        // be an outdated copy.
        const ReceptionPartyPtr current = controller.reception().party(party->id);
        return current ? current : party;
    }
    void seat(const ReceptionPartyPtr& party);
};

// State is filled by position, so page, controller and select must stay its first three fields in
// this order. The two flags keep their defaults.
RestaurantReceptionPage::RestaurantReceptionPage(RestaurantController& controller, SelectAccount select,
                                                 QWidget* parent)
    : BuiltPage(parent), state_(new State{this, controller, std::move(select)}) {
    setObjectName(QStringLiteral("reception-page"));
    // The build callback uses state_, which the initializer list has already set by now.
    buildInScroll(controller, [this] { return state_->build(); });
}

// Defaulted here because State is a complete type only in this file.
RestaurantReceptionPage::~RestaurantReceptionPage() = default;

// Makes the whole content anew from the flags and the controller's current parties. Nothing in the
// widgets is kept from one build to the next, so anything that must last belongs in State.
QWidget* RestaurantReceptionPage::State::build() {
    QVBoxLayout* layout = nullptr;
    QWidget* content = pageContent(layout);
    layout->addWidget(new PageHeading(QStringLiteral("Recepção"), nullptr, content));

    // The first two chips are opposite sides of one flag, so exactly one of them is on. The third
    // is independent of them.
    QPushButton* reservationChip = officeChip(QStringLiteral("Reservas"), reservations, content);
    reservationChip->setObjectName(QStringLiteral("show-reservations"));
    QPushButton* queueChip = officeChip(QStringLiteral("Fila de espera"), !reservations, content);
    queueChip->setObjectName(QStringLiteral("show-queue"));
    QPushButton* endedChip = officeChip(QStringLiteral("Mostrar encerrados"), showEnded, content);
    endedChip->setObjectName(QStringLiteral("show-ended"));
    QObject::connect(reservationChip, &QPushButton::clicked, page, [this] {
        reservations = true;
        page->invalidate();
    });
    QObject::connect(queueChip, &QPushButton::clicked, page, [this] {
        reservations = false;
        page->invalidate();
    });
    QObject::connect(endedChip, &QPushButton::clicked, page, [this] {
        showEnded = !showEnded;
        page->invalidate();
    });
    layout->addWidget(officeButtonRow({reservationChip, queueChip, endedChip}, content));

    QPushButton* add =
        addButton(reservations ? QStringLiteral("Nova reserva") : QStringLiteral("Adicionar grupo"), content);
    add->setObjectName(QStringLiteral("new-party"));
    // The form follows the list on show: a booking in the reservations view, a walk-in group in
    // the queue view.
    QObject::connect(add, &QPushButton::clicked, page, [this] { editParty(nullptr); });
    layout->addWidget(officeButtonRow({add}, content));

    QList<ReceptionPartyPtr> parties;
    for (const ReceptionPartyPtr& party : controller.reception().reception()) {
        // What makes a party a reservation is having a time. With reservations true, parties
        // without one are skipped; with it false, parties with one are.
        if (party->at.has_value() != reservations) continue;
        if (!showEnded && !party->active()) continue;
        parties.append(party);
    }
    // Reservations sort by their booked time and queued groups by when they were created. The
    // filter above never mixes the two kinds, so the keys compare like with like. The sort is
    // stable: two bookings for 20:00 keep the order in which the controller listed them.
    std::stable_sort(parties.begin(), parties.end(),
                     [](const ReceptionPartyPtr& a, const ReceptionPartyPtr& b) {
                         return a->at.value_or(a->created) < b->at.value_or(b->created);
                     });

    if (parties.isEmpty()) {
        layout->addWidget(new EmptyState(QStringLiteral("groups"),
                                         reservations ? QStringLiteral("Nenhuma reserva")
                                                      : QStringLiteral("Nenhum grupo na fila"),
                                         {}, content),
                          1);
        // Leaves early, so the empty notice takes the spare height itself and no list or trailing
        // stretch is added.
        return content;
    }
    // Ended parties pile up over the months: their panels are built a page at a time.
    layout->addWidget(new PagedRows(listCursor<ReceptionPartyPtr>(parties, false, {},
                                                                  [this](const ReceptionPartyPtr& party) {
                                                                      return partyPanel(party, nullptr);
                                                                  }),
                                    content, layout->spacing()));
    layout->addStretch(1);
    return content;
}

// Draws one party as it is at build time and offers only the steps that fit its status. The
// handlers hold the party pointer by value, as they run long after this call has returned.
QWidget* RestaurantReceptionPage::State::partyPanel(const ReceptionPartyPtr& party, QWidget* parent) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(titleLabel(party->name, body));
    // Decides both the tone of the pill and whether there are any buttons: an ended party shows
    // its details only.
    const bool active = party->active();
    top->addWidget(new StatusPill(displayLabel(party->status),
                                  active ? StatusTone::caution : StatusTone::neutral, body));
    top->addStretch(1);
    column->addLayout(top);

    QStringList parts{QString::number(party->guests) + QStringLiteral(" pessoas")};
    if (party->at) {
        parts << party->at->date().toString(QStringLiteral("dd/MM/yyyy"))
              << party->at->date().toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') +
                     party->at->time().toString(QStringLiteral("HH:mm"));
    }
    // An empty label, as for a party with no table, is left out so that no stray separator
    // appears.
    if (const QString table = tableLabel(controller, party->table); !table.isEmpty()) parts << table;
    QLabel* line = officeLine(parts.join(QStringLiteral(" · ")), body, true);
    line->setObjectName(QStringLiteral("party-line"));
    column->addWidget(line);

    if (active) {
        QList<QWidget*> buttons;
        // This helper captures locals by reference, which works because it is used only within
        // this call. The run handlers outlive the call and must capture by value.
        const auto action = [&](const QString& text, const char* variant, std::function<void()> run) {
            QPushButton* button = officeButton(text, variant, body);
            QObject::connect(button, &QPushButton::clicked, page, std::move(run));
            buttons.append(button);
        };
        const PartyStatus status = party->status;
        // A booking goes from requested to confirmed to arrived, a queued group from waiting to
        // called. Each status test offers just the next step.
        if (status == PartyStatus::requested)
            action(QStringLiteral("Confirmar reserva"), "tonal",
                   [this, party] { setStatus(party, PartyStatus::confirmed); });
        if (status == PartyStatus::confirmed)
            action(QStringLiteral("Registrar chegada"), "tonal",
                   [this, party] { setStatus(party, PartyStatus::arrived); });
        if (status == PartyStatus::waiting)
            action(QStringLiteral("Chamar grupo"), "tonal",
                   [this, party] { setStatus(party, PartyStatus::called); });
        // A waiting group can be seated without being called first, but a confirmed booking gets
        // this button only once its arrival is recorded.
        if (status == PartyStatus::arrived || status == PartyStatus::called || status == PartyStatus::waiting)
            action(QStringLiteral("Acomodar"), "tonal", [this, party] { seat(party); });
        // Only parties with a time are rescheduled. They appear only in the reservations view, so
        // editParty will open the form that has the time fields.
        if (party->at) action(QStringLiteral("Reagendar"), "text", [this, party] { editParty(party); });
        action(QStringLiteral("Ausência"), "text", [this, party] { setStatus(party, PartyStatus::absent); });
        // Both labels set the same canceled status; only the wording differs between a booking and
        // a queued group.
        action(party->at ? QStringLiteral("Cancelar reserva") : QStringLiteral("Desistência"), "text",
               [this, party] { setStatus(party, PartyStatus::canceled); });
        auto* row = new QWidget(body);
        auto* flow = new QHBoxLayout(row);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->setSpacing(6);
        for (QWidget* button : buttons) flow->addWidget(button);
        flow->addStretch(1);
        // Five buttons do not fit a phone's width on one line.
        auto* scroller = new QScrollArea(body);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidget(row);
        scroller->setWidgetResizable(true);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The vertical bar is off, so the fixed height has to hold the full row of buttons;
        // anything less would cut them with no way to scroll down.
        scroller->setFixedHeight(row->sizeHint().height() + 14);
        scroller->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        row->setStyleSheet(QStringLiteral("background: transparent;"));
        column->addWidget(scroller);
    }
    auto* panel = new SurfacePanel(body, parent);
    panel->setObjectName(QStringLiteral("party-%1").arg(party->id));
    return panel;
}

// Adds or changes a party with one form. Answers are read by position: 0 name, 1 guests, then with
// a time 2 date, 3 duration and 4 table. A field inserted or moved here needs the same change
// where the answers are read.
void RestaurantReceptionPage::State::editParty(const ReceptionPartyPtr& party) {
    const bool withTime = reservations;
    const QString title = !withTime ? QStringLiteral("Adicionar grupo")
                          : party   ? QStringLiteral("Reagendar reserva")
                                    : QStringLiteral("Nova reserva");
    // Makes a validator that returns the error for text that is not a whole number or is below 1,
    // and nullopt when the value is fine: 0 is refused, 1 passes. The error is copied in, since
    // the validator runs after this helper has returned.
    const auto positive = [](const QString& error) {
        return [error](const QString& text) -> std::optional<QString> {
            const std::optional<qint64> value = wholeNumber(text);
            if (!value || *value < 1) return error;
            return std::nullopt;
        };
    };
    QList<OperationField> fields{
        {.label = QStringLiteral("Nome do grupo"),
         .initial = party ? party->name : QString(),
         .required = true},
        {.label = QStringLiteral("Pessoas"),
         .initial = QString::number(party ? party->guests : 2),
         .required = true,
         .numeric = true,
         .validator = positive(QStringLiteral("Informe o número de pessoas."))},
    };
    // Runs parallel to the table options below: entry 0 is the choice to decide on arrival, with
    // no table. Each table must be appended to both lists or to neither, or a later pick would
    // book the wrong one.
    QList<std::optional<qint64>> tableIds{std::nullopt};
    if (withTime) {
        // A booking with a time starts from that time; otherwise the form proposes one hour ahead,
        // so at 18:20 it shows 19:20.
        const Moment start = party && party->at ? *party->at : controller.now().addSecs(3600);
        fields.append({.label = QStringLiteral("Data e hora (AAAA-MM-DD HH:MM)"),
                       .initial = minuteText(start),
                       .required = true,
                       .validator = [](const QString& text) -> std::optional<QString> {
                           // The same parser reads the answer after the form, so what passes here
                           // is read the same way there.
                           if (!parsePartyTime(text)) return QStringLiteral("Confira a data e o horário.");
                           return std::nullopt;
                       }});
        fields.append({.label = QStringLiteral("Duração em minutos"),
                       .initial = QString::number(party ? party->minutes : 90),
                       .required = true,
                       .numeric = true,
                       .validator = positive(QStringLiteral("Informe a duração."))});
        QStringList options{QStringLiteral("Definir na chegada")};
        QString initial = options.first();
        for (const RestaurantAccountPtr& account : controller.tables()) {
            if (!account->tableId) continue;
            const std::optional<DiningTable> definition = controller.floor().definition(*account->tableId);
            // Only active tables of the floor plan are offered. If the party's own table is
            // skipped, the form starts at the first choice, with no table.
            if (!definition || definition->state != DiningTableState::active) continue;
            options << account->label() + QStringLiteral(" · nº ") + QString::number(definition->number);
            tableIds << account->tableId;
            if (party && party->table == account->tableId) initial = options.last();
        }
        fields.append(
            {.label = QStringLiteral("Mesa"), .initial = initial, .options = options, .required = true});
    }

    std::optional<QStringList> answers;
    // Nothing is saved unless run succeeds and the form returns answers; a cancelled form leaves
    // the optional empty.
    if (!page->run([&] { answers = showOperationForm(page, title, fields); }) || !answers) return;
    std::optional<Moment> at;
    // A queued group has no duration field and is saved with this value.
    qint64 minutes = 90;
    std::optional<qint64> table;
    if (withTime) {
        at = parsePartyTime(answers->at(2));
        minutes = wholeNumber(answers->at(3)).value_or(90);
        // Index 0 is the choice without a table and -1 means no match; both leave table empty.
        // Picking the third option gives index 2 and so tableIds[2].
        const qsizetype index = fields.at(4).options.indexOf(answers->at(4));
        if (index > 0) table = tableIds.at(index);
    }
    // A party that is gone is passed as held, for the engine to refuse.
    const ReceptionPartyPtr current = party ? partyNow(party) : nullptr;
    // A guest count that cannot be read is passed as 0. The engine answers with a message when it
    // has something to report, and with nothing otherwise.
    const std::optional<QString> message = controller.reception().saveParty(
        at, current, wholeNumber(answers->at(1)).value_or(0), minutes, answers->at(0), table);
    if (message) posMessage(page, *message);
}

// Offers the tables that suit the party, seats it at the chosen one and then opens that account.
void RestaurantReceptionPage::State::seat(const ReceptionPartyPtr& party) {
    // The options are built from this list in the same order, so the index of the chosen text is
    // also the index of its account. The list is fixed while the form is open.
    const QList<RestaurantAccountPtr> tables = controller.reception().suitableTables(party);
    if (tables.isEmpty()) {
        posMessage(page, QStringLiteral("Aguarde uma mesa livre para %1 pessoas.").arg(party->guests));
        return;
    }
    QStringList options;
    QString initial;
    for (const RestaurantAccountPtr& account : tables) {
        // A table without a floor definition is still listed, with 0 seats.
        const std::optional<DiningTable> definition =
            account->tableId ? controller.floor().definition(*account->tableId) : std::nullopt;
        options << account->label() + QStringLiteral(" · ") +
                       QString::number(definition ? definition->seats : 0) + QStringLiteral(" lugares");
        // Preselects the table booked for the party, if it is among the suitable ones; otherwise
        // initial stays empty.
        if (party->table && account->tableId == party->table) initial = options.last();
    }
    std::optional<QStringList> answers;
    const QList<OperationField> fields{
        {.label = QStringLiteral("Mesa"), .initial = initial, .options = options, .required = true}};
    if (!page->run([&] {
            answers = showOperationForm(page, QStringLiteral("Acomodar ") + party->name, fields,
                                        QStringLiteral("Acomodar grupo"));
        }) ||
        !answers)
        return;
    const qsizetype index = options.indexOf(answers->first());
    if (index < 0) return;
    const RestaurantAccountPtr& account = tables.at(index);
    // The table may have been taken while the form was open, so the list above is no promise. The
    // engine decides now, on the party as it currently stands, and a refusal leads to a message
    // instead of opening an account.
    if (!controller.reception().seatParty(partyNow(party), account)) {
        posMessage(page, QStringLiteral("A mesa deixou de estar disponível. Escolha outra."));
        return;
    }
    if (select) select(account);
}

// ---- digital orders -------------------------------------------------------------------------------

void reviewIncomingOrder(QWidget* context, RestaurantController& controller,
                         const IncomingRestaurantOrderPtr& held, const SelectAccount& select) {
    if (!held) return;
    // The order as it stands now: a change replaces it.
    IncomingRestaurantOrderPtr order = controller.reception().incomingOrder(held->key());
    // If the controller no longer finds the order, the one held by the caller is still used to
    // show its state.
    if (!order) order = held;
    // An order that already has a visit is not decided twice: its account is opened instead.
    if (const RestaurantAccountPtr account = controller.reception().findVisit(order->visit)) {
        if (select) select(account);
        return;
    }
    // Only waiting orders can be decided. For others the status and the recorded reason are shown.
    if (order->status != IncomingStatus::waiting) {
        posMessage(context, displayLabel(order->status) + QStringLiteral(" · ") + order->reason);
        return;
    }
    const bool delivery = order->origin == SaleMode::delivery;
    // With no delivery areas configured, no address counts as outside. Once there are some, a
    // delivery whose coverage matches none of them can only be taken as pickup or declined.
    const bool outOfArea = delivery && !controller.configuration().deliveryAreas().isEmpty() &&
                           !controller.configuration().findDeliveryArea(order->coverage);
    const QString accept = QStringLiteral("Aceitar");
    const QString asPickup = QStringLiteral("Aceitar como retirada");
    const QString decline = QStringLiteral("Recusar");
    QStringList options;
    // A pickup order gets accept and decline, a delivery inside the area gets all three, and one
    // outside loses the plain accept. Decline is always added, so options.first() below has an
    // entry to return.
    if (!outOfArea) options << accept;
    if (delivery) options << asPickup;
    options << decline;
    const QList<OperationField> fields{
        {.label = outOfArea ? QStringLiteral("Fora da área de entrega") : QStringLiteral("Decisão"),
         .initial = options.first(),
         .options = options,
         .required = true},
        {.label = QStringLiteral("Motivo da recusa")},
    };
    // The context widget can be destroyed while the form is open, so it is watched and tested
    // before any further use.
    QPointer<QWidget> guard = context;
    const std::optional<QStringList> answers =
        showOperationForm(context, order->provider + QStringLiteral(" · ") + order->reference, fields,
                          QStringLiteral("Registrar decisão"));
    if (!guard || !answers) return;
    // The order as it stands now: a change replaces it.
    const IncomingRestaurantOrderPtr current = controller.reception().incomingOrder(order->key());
    if (answers->at(0) == decline) {
        // The reason is an optional field because it matters only here; a refused decline brings
        // up the request to fill it in.
        if (!controller.reception().declineIncoming(current, answers->at(1)))
            posMessage(context, QStringLiteral("Informe o motivo da recusa."));
        return;
    }
    // The flag is true only for the pickup choice, which takes a delivery order as a pickup.
    const RestaurantAccountPtr account =
        controller.reception().acceptIncoming(current, answers->at(0) == asPickup);
    // No account means the order was not accepted, so there is nothing to open.
    if (!account) {
        posMessage(context, QStringLiteral("Confira o horário, a disponibilidade do item ou o endereço."));
        return;
    }
    if (select) select(account);
}

// Builds a test order from a form and registers it through addIncoming. It neither accepts the
// order nor opens an account; that is left to reviewIncomingOrder.
void simulateIncomingOrder(QWidget* context, RestaurantController& controller) {
    const QStringList providers{QStringLiteral("Marketplace de teste"),
                                QStringLiteral("Cardápio QR de teste"), QStringLiteral("Totem de teste")};
    const QStringList channels{QStringLiteral("Retirada"), QStringLiteral("Entrega"),
                               QStringLiteral("Totem / Balcão")};
    // Runs parallel to channels, so the delivery label at index 1 gives SaleMode::delivery.
    // Reorder both lists together.
    const QList<SaleMode> modes{SaleMode::pickup, SaleMode::delivery, SaleMode::counter};
    // Kept in a local while the form is open, so an index into items still points at the same menu
    // entry afterwards.
    const QList<MenuItemPtr> menu = controller.menu();
    QStringList items;
    // The answer is found again by its text, and the code tells apart items that share a name.
    for (const MenuItemPtr& item : menu) items << item->name + QStringLiteral(" · ") + item->code;
    // The answers are read below by position, 0 to 8, in the order of these fields.
    const QList<OperationField> fields{
        {.label = QStringLiteral("Origem"),
         .initial = providers.first(),
         .options = providers,
         .required = true},
        {.label = QStringLiteral("Referência do pedido"), .required = true},
        {.label = QStringLiteral("Cliente de teste"), .required = true},
        {.label = QStringLiteral("Canal"),
         .initial = channels.first(),
         .options = channels,
         .required = true},
        {.label = QStringLiteral("Item"), .initial = items.value(0), .options = items, .required = true},
        {.label = QStringLiteral("Quantidade"),
         .initial = QStringLiteral("1"),
         .required = true,
         .numeric = true},
        {.label = QStringLiteral("Endereço para entrega")},
        {.label = QStringLiteral("Bairro ou CEP para entrega")},
        {.label = QStringLiteral("Taxa da plataforma (%)"),
         .initial = QStringLiteral("0"),
         .required = true,
         .numeric = true},
    };
    QPointer<QWidget> guard = context;
    const std::optional<QStringList> answers = showOperationForm(
        context, QStringLiteral("Simular entrada digital"), fields, QStringLiteral("Simular chegada"));
    if (!guard || !answers) return;
    const std::optional<qint64> fee = wholeNumber(answers->at(8));
    // Both ends are allowed: 0 and 100 pass, while 101 or text that is not a whole number stops
    // before an order is made.
    if (!fee || *fee < 0 || *fee > 100) {
        posMessage(context, QStringLiteral("Informe uma taxa de 0 a 100%."));
        return;
    }
    const qsizetype item = items.indexOf(answers->at(4));
    auto order = std::make_shared<IncomingRestaurantOrder>();
    order->provider = answers->at(0);
    order->reference = answers->at(1);
    // An unknown label gives index -1, for which value() returns the pickup default.
    order->origin = modes.value(channels.indexOf(answers->at(3)), SaleMode::pickup);
    order->customer = answers->at(2);
    order->address = answers->at(6);
    order->coverage = answers->at(7);
    // With an empty menu or no match the code stays empty, and menu is not indexed with -1.
    order->sku = item >= 0 ? menu.at(item)->code : QString();
    order->quantity = wholeNumber(answers->at(5)).value_or(0);
    order->feePercent = *fee;
    // Three results are possible: null when the order is refused, the same pointer when it is
    // stored, and another pointer when it was already registered.
    const IncomingRestaurantOrderPtr stored = controller.reception().addIncoming(order);
    if (!stored) {
        posMessage(context, QStringLiteral("Confira os dados e a quantidade."));
        return;
    }
    // Compares the pointers, not the contents. A different one is the earlier order, so the
    // message gives that order's reference and status.
    if (stored != order)
        posMessage(context, QStringLiteral("Pedido ") + stored->reference +
                                QStringLiteral(" já registrado · ") + displayLabel(stored->status) +
                                QLatin1Char('.'));
}
