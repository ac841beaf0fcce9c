/*
 * Builds two settings pages over a RestaurantController: one for staff, channels and service
 * options, the other for preparation stations and printing. A build function reads the
 * configuration once and lays out rows from it, so a page shows the state at build time. Clicks go
 * through later(), which opens the form from the event loop with the window as its parent. Forms
 * whose values can be refused ask the configuration before they close, then save the same values
 * afterwards. After a form returns, its answer and the window's guard are both tested before
 * anything is written.
 */
#include "common/text_limits.h"
#include "pos/management.h"
#include "common/moment.h"
#include "common/json_util.h"
#include "ui/common/design.h"
#include "ui/common/material_icons.h"
#include "ui/common/page_heading.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/status_pill.h"
#include "ui/common/surface_panel.h"
#include "ui/common/documents.h"
#include "ui/common/format.h"
#include "ui/common/management_area_kit.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_dialog.h"
#include "ui/common/user_text_label.h"
#include "ui/restaurant/settings/restaurant_settings_areas.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int shownAttempts = 20;
// These two words are both the options on screen and the values that answers are compared with, so
// a toggle is read back by testing its answer against yes.
const QString yes = QStringLiteral("Sim");
const QString no = QStringLiteral("Não");
// These texts are labels and also the keys given to printerFor() and setPrinterFor(). Rewording
// one changes the key under which its printer is looked up.
const QString prebill = QStringLiteral("Pré-conta");
const QString receipt = QStringLiteral("Recibo");

// An on/off setting is a choice between two words, so its answer comes back as text like that of
// the other fields.
OperationField toggle(const QString& label, bool flag) {
    return {.label = label, .initial = flag ? yes : no, .options = {yes, no}, .required = true};
}

// The order here is the order of the choices in the staff form. Manager comes first, and
// editStaff() relies on that for its default.
const RestaurantRole allRoles[] = {RestaurantRole::manager, RestaurantRole::waiter, RestaurantRole::kitchen,
                                   RestaurantRole::cashier, RestaurantRole::host};
// Screen comes first and is therefore the initial choice for a new station.
const PrepOutput allOutputs[] = {PrepOutput::screen, PrepOutput::print, PrepOutput::both};

// The label is decoded as UTF-8 for display, while the key is plain ASCII and goes into the row's
// object name.
struct Channel {
    SaleMode mode;
    const char* label;
    const char* key;
};
// Row handlers keep pointers into this array, so it needs static storage. Its order is the order
// of the rows.
const Channel channels[] = {{SaleMode::table, "Mesa", "table"},
                            {SaleMode::counter, "Balcão", "counter"},
                            {SaleMode::pickup, "Retirada", "pickup"},
                            {SaleMode::delivery, "Entrega", "delivery"}};

// The areas act from the event loop: a form's nested loop may see the area rebuilt, and the
// widget whose handler opened it must not be on the stack then.
void later(QWidget* area, std::function<void(QWidget* context)> operation) {
    // The form's parent is the window and not the area, because the area may be replaced while the
    // form is open. The window is looked up at the click, when the page is already in place.
    QWidget* context = area->window();
    QPointer<QWidget> guard = context;
    // The timer returns control to the click handler first. With the window as context, the
    // pending call is dropped if the window is destroyed before it runs.
    QTimer::singleShot(0, context, [guard, operation = std::move(operation)] {
        if (guard) operation(guard);
    });
}

// A scrolling column that the area fills top to bottom.
QVBoxLayout* scrollingColumn(QWidget* area) {
    auto* outer = new QVBoxLayout(area);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(area);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width. With the horizontal bar off as well, long rows
    // have to wrap and the page scrolls vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The scroll area takes ownership of the inner widget here, and the returned column lives as
    // long as that widget.
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    return column;
}

QHBoxLayout* buttonRow(QVBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    column->addLayout(row);
    return row;
}

QString joinedParts(const QStringList& parts) {
    // Empty parts are dropped before joining, so no separator is left dangling: "Caixa", "" and
    // "Noite" give "Caixa · Noite".
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty()) kept << part;
    return kept.join(QStringLiteral(" · "));
}

// ---- team and operation ---------------------------------------------------------------------------

void editStaff(QWidget* context, RestaurantController& controller, std::optional<RestaurantStaff> profile) {
    RestaurantConfiguration& config = controller.configuration();
    QList<RestaurantRole> offered;
    // While no profile exists, manager is the sole role on offer, so the first one created through
    // this form is a manager.
    if (config.staff().isEmpty())
        offered << RestaurantRole::manager;
    else
        offered = QList<RestaurantRole>(std::begin(allRoles), std::end(allRoles));
    QStringList roleLabels;
    for (RestaurantRole role : offered) roleLabels << displayLabel(role);
    const QString startRole = profile ? displayLabel(profile->role) : roleLabels.first();
    // The form answers with the label, so the role is found by comparing labels, which must
    // therefore differ from one another. An unmatched label falls back to the first offered role,
    // which is manager in both lists.
    const auto roleOf = [&offered](const QString& label) {
        for (RestaurantRole each : offered)
            if (displayLabel(each) == label) return each;
        return offered.first();
    };
    // The id tells the check and the save which profile is being edited; an empty one stands for a
    // new profile.
    const std::optional<qint64> id = profile ? std::optional<qint64>(profile->id) : std::nullopt;
    const QString refused = QStringLiteral("Use um nome único e mantenha um perfil de gerente.");
    // The form runs a nested event loop, during which the window can be destroyed. The guard then
    // reads as null, and context must not be used.
    QPointer<QWidget> guard = context;
    const auto answer = showOperationForm(
        context, profile ? QStringLiteral("Editar perfil") : QStringLiteral("Novo perfil de teste"),
        {{.label = QStringLiteral("Nome"), .initial = profile ? profile->name : QString(), .required = true},
         {.label = QStringLiteral("Função"),
          .initial = roleLabels.contains(startRole) ? startRole : roleLabels.first(),
          .options = roleLabels},
         {.label = QStringLiteral("Praça ou ambiente"),
          .initial = profile ? profile->zone : QString(),
          .maxLength = TextLimit::shortText},
         {.label = QStringLiteral("Turno"),
          .initial = profile ? profile->shift : QString(),
          .maxLength = TextLimit::shortText}},
        QStringLiteral("Salvar"), [&](const QStringList& answer) -> std::optional<FormRefusal> {
            // The check takes the name, role and id. Zone and shift are not part of it, so they
            // cannot cause a refusal at this point.
            if (config.canSaveStaff(answer.at(0), roleOf(answer.at(1)), id)) return std::nullopt;
            return FormRefusal{.message = refused};
        });
    // A missing answer means the form was left without saving.
    if (!answer || !guard) return;
    // The save reports its own refusal, which is shown in a message because the form has already
    // closed.
    if (!config.saveStaff(answer->at(0), roleOf(answer->at(1)), answer->at(2), answer->at(3), id))
        posMessage(context, refused);
}

void selectStaff(QWidget* context, RestaurantController& controller) {
    // This copy of the list stays unchanged while the form is open, so positions in it still match
    // the options built from it.
    const QList<RestaurantStaff> staff = controller.configuration().staff();
    if (staff.isEmpty()) return;
    QStringList options;
    for (const RestaurantStaff& each : staff)
        options << each.name + QStringLiteral(" · ") + displayLabel(each.role);
    QPointer<QWidget> guard = context;
    const auto answer = showOperationForm(
        context, QStringLiteral("Trocar perfil de teste"),
        {{.label = QStringLiteral("Pessoa"), .initial = options.first(), .options = options}},
        QStringLiteral("Ativar perfil"));
    if (!answer || !guard) return;
    // Options and staff run in parallel: the position of the chosen text is the position of the
    // profile. A text that is not found gives -1 and changes nothing.
    const qsizetype index = options.indexOf(answer->at(0));
    if (index >= 0) controller.configuration().selectStaff(staff.at(index).id);
}

void editChannel(QWidget* context, RestaurantController& controller, const Channel& channel) {
    // The rule is read when the form opens and not when the page was built, so the fields start
    // from current values.
    const ChannelRule rule = controller.configuration().ruleFor(channel.mode);
    // Empty text passes, since it means no time is set. Other text must be readable by
    // settingsMinutes(): "8:30" passes and "8h30" is refused.
    const auto timeCheck = [](const QString& text) -> std::optional<QString> {
        if (!text.isEmpty() && !settingsMinutes(text))
            return QStringLiteral("Use um horário no formato HH:MM.");
        return std::nullopt;
    };
    // Answers are read by position, so the indexes must follow the order of the fields below. The
    // check and the save share this conversion and thus judge and store the same rule. An empty
    // time becomes nullopt.
    const auto ruleOf = [](const QStringList& answer) {
        return ChannelRule{.enabled = answer.at(0) == yes,
                           .paused = answer.at(1) == yes,
                           .opens = settingsMinutes(answer.at(2)),
                           .closes = settingsMinutes(answer.at(3)),
                           .service = answer.at(4).toLongLong()};
    };
    RestaurantConfiguration& config = controller.configuration();
    QPointer<QWidget> guard = context;
    const auto answer = showOperationForm(context, QString::fromUtf8(channel.label),
                                          {toggle(QStringLiteral("Canal habilitado"), rule.enabled),
                                           toggle(QStringLiteral("Pausar novas entradas"), rule.paused),
                                           {.label = QStringLiteral("Abre às (HH:MM)"),
                                            .initial = settingsClock(rule.opens),
                                            .validator = timeCheck,
                                            .maxLength = TextLimit::shortText},
                                           {.label = QStringLiteral("Fecha às (HH:MM)"),
                                            .initial = settingsClock(rule.closes),
                                            .validator = timeCheck,
                                            .maxLength = TextLimit::shortText},
                                           {.label = QStringLiteral("Taxa de serviço (%)"),
                                            .initial = QString::number(rule.service),
                                            .required = true,
                                            .numeric = true,
                                            .validator = [](const QString& text) -> std::optional<QString> {
                                                // The flag tells a real 0 from text that is not a
                                                // number, as toLongLong() returns 0 for both.
                                                bool ok = false;
                                                const qint64 value = text.toLongLong(&ok);
                                                if (!ok || !validServicePercent(value))
                                                    return QStringLiteral("Informe de 0 a %1%.")
                                                        .arg(kMaxServicePercent);
                                                return std::nullopt;
                                            },
                                            .maxLength = TextLimit::shortText}},
                                          QStringLiteral("Salvar"),
                                          [&](const QStringList& answer) -> std::optional<FormRefusal> {
                                              // The time fields are validated one at a time, so a
                                              // rule about the pair has to be tested here, where
                                              // the whole answer is known. Opening at "18:00" with
                                              // no closing time passes both field checks and
                                              // reaches this one.
                                              if (config.canSetChannel(channel.mode, ruleOf(answer)))
                                                  return std::nullopt;
                                              return FormRefusal{.message = QStringLiteral(
                                                                     "Preencha os dois horários ou deixe "
                                                                     "ambos vazios.")};
                                          });
    if (!answer || !guard) return;
    // The rule is rebuilt from the final answer and replaces the channel's rule as a whole.
    config.setChannel(channel.mode, ruleOf(*answer));
}

void editOptions(QWidget* context, RestaurantController& controller) {
    RestaurantConfiguration& config = controller.configuration();
    QPointer<QWidget> guard = context;
    const auto answer =
        showOperationForm(context, QStringLiteral("Opções de atendimento"),
                          {toggle(QStringLiteral("Pedir aprovação do gerente"), config.approvalOption()),
                           toggle(QStringLiteral("Reservas e fila de espera"), config.receptionOption()),
                           toggle(QStringLiteral("Pedidos digitais de teste"), config.externalOption()),
                           toggle(QStringLiteral("Comandas numeradas e buffet"), config.tabsOption())},
                          QStringLiteral("Salvar"));
    if (!answer || !guard) return;
    // The answers go in as 0, 2, 1, 3: the setter takes digital orders before reservations, while
    // the form lists reservations first. Moving a field means adjusting these indexes.
    config.setRestaurantOptions(answer->at(0) == yes, answer->at(2) == yes, answer->at(1) == yes,
                                answer->at(3) == yes);
}

// ---- preparation stations and printers ---------------------------------------------------------------

void editStation(QWidget* context, RestaurantController& controller, std::optional<PrepStation> station) {
    QStringList outputs;
    for (PrepOutput each : allOutputs) outputs << displayLabel(each);
    const QStringList widths{QStringLiteral("58 mm"), QStringLiteral("80 mm")};
    // A stored width is turned into option text, so 58 becomes "58 mm". If that text is not among
    // the options, the form starts at the last one, "80 mm", which is also the start for a new
    // station.
    const QString width = station ? QStringLiteral("%1 mm").arg(station->width) : QStringLiteral("80 mm");
    // The number is the part before the space: "58 mm" gives 58. Option texts must keep that
    // shape.
    const auto paperOf = [](const QStringList& answer) {
        return answer.at(3).section(QLatin1Char(' '), 0, 0).toLongLong();
    };
    // This form does not edit categories. They are carried through to the check and the save, so
    // that renaming a station keeps its links; a new station starts with none.
    const OrderedSet<QString> categories = station ? station->categories : OrderedSet<QString>{};
    const std::optional<qint64> id = station ? std::optional<qint64>(station->id) : std::nullopt;
    const QString refused = QStringLiteral("Use um nome diferente para a praça.");
    QPointer<QWidget> guard = context;
    const auto answer =
        showOperationForm(context, station ? QStringLiteral("Editar praça") : QStringLiteral("Nova praça"),
                          {{.label = QStringLiteral("Nome da praça"),
                            .initial = station ? station->name : QString(),
                            .required = true},
                           {.label = QStringLiteral("Destino"),
                            .initial = station ? displayLabel(station->output) : outputs.first(),
                            .options = outputs},
                           {.label = QStringLiteral("Impressora do sistema"),
                            .initial = station ? station->printer : QString()},
                           {.label = QStringLiteral("Bobina"),
                            .initial = widths.contains(width) ? width : widths.last(),
                            .options = widths}},
                          QStringLiteral("Salvar"), [&](const QStringList& answer) -> std::optional<FormRefusal> {
                              // The check sees the same name, width, categories and id that are
                              // saved below. Output and printer are left out of it.
                              if (controller.configuration().canSaveStation(answer.at(0), paperOf(answer),
                                                                            categories, id))
                                  return std::nullopt;
                              // Field 0 is the station name, the one the message is about.
                              return FormRefusal{.message = refused, .field = 0};
                          });
    if (!answer || !guard) return;
    // The chosen label is matched back to its enum value. Screen remains if none matches.
    PrepOutput output = PrepOutput::screen;
    for (PrepOutput each : allOutputs)
        if (displayLabel(each) == answer->at(1)) {
            output = each;
            break;
        }
    if (!controller.configuration().saveStation(answer->at(0), output, answer->at(2), paperOf(*answer), categories,
                                                id))
        posMessage(context, refused);
}

void linkCategories(QWidget* context, RestaurantController& controller, const PrepStation& station) {
    // The links are edited on a copy; the station changes only when saved.
    auto working = std::make_shared<OrderedSet<QString>>(station.categories);
    PosDialog dialog(context, QStringLiteral("Categorias em ") + station.name);
    dialog.setObjectName(QStringLiteral("station-categories"));
    // The boxes come from the menu's sections. A linked category that is no longer a section gets
    // no box but stays in the working set, and so is saved again.
    for (const QString& name : controller.configuration().menuSections()) {
        auto* box = new QCheckBox(name, dialog.content());
        box->setObjectName(QStringLiteral("category-") + name);
        // The initial state is set before the handler is connected, so filling in the boxes does
        // not run it.
        box->setChecked(working->contains(name));
        QObject::connect(box, &QCheckBox::toggled, &dialog, [working, name](bool on) {
            if (on)
                working->insert(name);
            else
                working->remove(name);
        });
        dialog.contentLayout()->addWidget(box);
    }
    QPushButton* back = dialog.addAction(QStringLiteral("Voltar"), PosDialog::ActionStyle::text);
    QObject::connect(back, &QPushButton::clicked, &dialog, &QDialog::reject);
    const QString refused = QStringLiteral("Uma categoria já pertence a outra praça.");
    // The message label is created up front and kept hidden, so that a refused save just has to
    // fill it in and show it.
    auto* refusal = new UserTextLabel(QString(), UserTextLabel::Fit::wrap, dialog.content());
    refusal->setObjectName(QStringLiteral("station-categories-refusal"));
    QPalette palette = refusal->palette();
    palette.setColor(QPalette::WindowText, QColor(PosColors::error));
    refusal->setPalette(palette);
    refusal->hide();
    dialog.contentLayout()->addWidget(refusal);
    QPushButton* save = dialog.addAction(QStringLiteral("Salvar vínculos"), PosDialog::ActionStyle::filled);
    // Asked before closing, so that the choices stay on screen when a category is taken.
    QObject::connect(save, &QPushButton::clicked, &dialog, [&] {
        // The reference captures hold because exec() below blocks until the dialog closes, which
        // keeps these locals alive. The station's own id goes along with the working set, so the
        // check knows which station is being changed.
        if (controller.configuration().canSaveStation(station.name, station.width, *working, station.id)) {
            dialog.accept();
            return;
        }
        refusal->setText(refused);
        refusal->show();
        // The label was hidden until now, so the dialog is fitted again after it appears.
        dialog.fitContent();
    });
    QPointer<QWidget> guard = context;
    // Closing with the back button rejects the dialog, and the working set is then discarded.
    if (dialog.exec() != QDialog::Accepted || !guard) return;
    // Just the categories differ from what was passed in. Name, output, printer and width go back
    // as they were in the station this function received.
    if (!controller.configuration().saveStation(station.name, station.output, station.printer, station.width,
                                                *working, station.id))
        posMessage(context, refused);
}

void chooseDefaultStation(QWidget* context, RestaurantController& controller) {
    RestaurantConfiguration& config = controller.configuration();
    const QList<PrepStation> stations = config.stations();
    if (stations.isEmpty()) return;
    QStringList names;
    // The first station is preselected unless one matches the stored fallback id, so the form has
    // a valid start even if that id belongs to no listed station.
    QString start = stations.first().name;
    for (const PrepStation& each : stations) {
        names << each.name;
        if (each.id == config.fallbackStation()) start = each.name;
    }
    QPointer<QWidget> guard = context;
    const auto answer = showOperationForm(
        context, QStringLiteral("Praça padrão"),
        {{.label = QStringLiteral("Destino de itens sem vínculo"), .initial = start, .options = names}},
        QStringLiteral("Salvar"));
    if (!answer || !guard) return;
    // Names were collected in station order, so the position found here leads back to the
    // station's id.
    const qsizetype index = names.indexOf(answer->at(0));
    if (index >= 0) config.setFallbackStation(stations.at(index).id);
}

void namePrinters(QWidget* context, RestaurantController& controller) {
    RestaurantConfiguration& config = controller.configuration();
    // This prefix is for display. The printers are stored under the bare document names.
    const QString label = QStringLiteral("Impressora do sistema · ");
    QPointer<QWidget> guard = context;
    const auto answer = showOperationForm(context, QStringLiteral("Destinos de impressão"),
                                          {{.label = label + prebill, .initial = config.printerFor(prebill)},
                                           {.label = label + receipt, .initial = config.printerFor(receipt)}},
                                          QStringLiteral("Salvar"));
    if (!answer || !guard) return;
    // Both names are written even if unchanged. The fields are not required, so an empty name is
    // passed on as well.
    config.setPrinterFor(prebill, answer->at(0));
    config.setPrinterFor(receipt, answer->at(1));
}

void testDestination(QWidget* context, RestaurantController& controller) {
    // The list is kept for the whole function, which keeps the chosen position valid after the
    // form closes.
    const QList<MenuItemPtr> menu = controller.menu();
    if (menu.isEmpty()) {
        posMessage(context, QStringLiteral("Cadastre um item no cardápio para testar o destino."));
        return;
    }
    QStringList options;
    // The code is added so that two items with the same name can be told apart, both by the reader
    // and by the indexOf() lookup below.
    for (const MenuItemPtr& item : menu) options << item->name + QStringLiteral(" · ") + item->code;
    QPointer<QWidget> guard = context;
    const auto answer = showOperationForm(
        context, QStringLiteral("Testar destino de preparo"),
        {{.label = QStringLiteral("Item do cardápio"), .initial = options.first(), .options = options}},
        QStringLiteral("Ver destino"));
    if (!answer || !guard) return;
    const qsizetype index = options.indexOf(answer->at(0));
    if (index < 0) return;
    const MenuItemPtr& item = menu.at(index);
    RestaurantConfiguration& config = controller.configuration();
    // The item goes through the configuration's own routing, so the test shows the station that
    // destination() gives for it. If that id leads to no station, no ticket is shown.
    const std::optional<PrepStation> station = config.station(config.destination(*item));
    if (!station) return;
    PrintableDocument ticket;
    // The id keeps the file names of different stations apart: station 3 gives "teste-praca-3".
    ticket.fileName = QStringLiteral("teste-praca-%1").arg(station->id);
    ticket.title = QStringLiteral("Teste · ") + station->name;
    ticket.lines << item->name << displayLabel(station->output);
    // The printer name is only written on the ticket; printing goes through the system's dialog.
    if (!station->printer.isEmpty()) ticket.lines << station->printer;
    // The station's paper width, in millimetres, is passed along with the ticket.
    showDocument(context, ticket, controller.management(), int(station->width));
}

}  // namespace

std::optional<qint64> settingsMinutes(const QString& text) {
    // The hour may have one or two digits, but the minutes need two: "9:05" matches, "9:5" and an
    // empty text do not. The expression is built once and reused.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    // The pattern still lets through values such as "24:00" or "12:75", which are rejected here.
    // Results run from 0 to 1439.
    if (hour >= 24 || minute >= 60) return std::nullopt;
    // Minutes are counted from midnight: "9:05" becomes 9 * 60 + 5 = 545.
    return hour * 60 + minute;
}

// The reverse of settingsMinutes(): 545 gives 9 and 5, each padded to two digits, hence "09:05".
// No time gives an empty text, which the channel form accepts as no time.
QString settingsClock(std::optional<qint64> minutes) {
    if (!minutes) return {};
    return QStringLiteral("%1:%2")
        .arg(*minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(*minutes % 60, 2, 10, QLatin1Char('0'));
}

QLabel* settingsSectionHeading(const QString& text) {
    auto* heading = new PosHeadingLabel(text);
    // Plain text keeps characters such as < from being read as markup.
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setPixelSize(18);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    return heading;
}

// Callers get the inner list to add rows to, while the key names the panel around it.
QVBoxLayout* settingsPanelRows(QVBoxLayout* column, const QString& key) {
    auto* rows = new QWidget;
    auto* list = new QVBoxLayout(rows);
    list->setContentsMargins(8, 6, 8, 6);
    list->setSpacing(0);
    auto* panel = new SurfacePanel(rows);
    panel->setObjectName(key);
    column->addWidget(panel);
    return list;
}

QWidget* padSettingsRow(QWidget* row) {
    // This replaces the margins the row came with; a row without a layout is left as it is. The
    // row is returned so that the call can sit inside addWidget().
    if (QLayout* layout = row->layout()) layout->setContentsMargins(8, 8, 4, 8);
    return row;
}

void highlightSettingsRow(QWidget* row) {
    // A plain widget may ignore a style sheet's background unless this attribute is set.
    row->setAttribute(Qt::WA_StyledBackground, true);
    // The selector uses the row's object name, which limits the tint to the row and spares its
    // children. The name must therefore be set before this call.
    row->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                           .arg(row->objectName(), QColor(PosColors::softTint).name()));
}

void keepClickable(QWidget* trailing) {
    // While this attribute is on, clicks pass through to the widget behind. Turning it off lets a
    // button inside a tappable row receive its own clicks.
    trailing->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

QWidget* buildTeamSettings(RestaurantController& controller, QWidget* parent) {
    auto* area = new QWidget(parent);
    RestaurantConfiguration& config = controller.configuration();
    // Permission is read once, at build time, and decides which buttons, rows and sections exist
    // on this page.
    const bool manager = config.canManage();
    const QList<RestaurantStaff> staff = config.staff();
    QVBoxLayout* column = scrollingColumn(area);
    column->addWidget(new PageHeading(QStringLiteral("Equipe e operação")));
    QHBoxLayout* buttons = buttonRow(column);
    if (manager) {
        // The handlers hold the controller by reference, so it must outlive the page.
        auto* add = office::button(
            QStringLiteral("Novo perfil"), PosDialog::ActionStyle::filled, area, [&controller, area] {
                later(area,
                      [&controller](QWidget* context) { editStaff(context, controller, std::nullopt); });
            });
        add->setObjectName(QStringLiteral("new-staff"));
        buttons->addWidget(add);
    }
    // Switching profiles does not depend on the manager flag: anyone can do it as soon as a
    // profile exists.
    if (!staff.isEmpty()) {
        auto* swap = office::button(
            QStringLiteral("Trocar perfil de teste"), PosDialog::ActionStyle::outlined, area,
            [&controller, area] {
                later(area, [&controller](QWidget* context) { selectStaff(context, controller); });
            });
        swap->setObjectName(QStringLiteral("select-staff"));
        buttons->addWidget(swap);
    }
    buttons->addStretch(1);

    if (!staff.isEmpty()) {
        QVBoxLayout* rows = settingsPanelRows(column, QStringLiteral("staff-list"));
        const std::optional<RestaurantStaff> onDuty = config.staffOnDuty();
        for (const RestaurantStaff& profile : staff) {
            // With nobody on duty, no row is marked.
            const bool duty = onDuty && onDuty->id == profile.id;
            // The pill has no parent yet and is handed to the row; other rows get a null trailing
            // widget.
            QWidget* pill = duty ? new StatusPill(QStringLiteral("Em uso"), StatusTone::good) : nullptr;
            const QString subtitle = joinedParts({displayLabel(profile.role), profile.zone, profile.shift});
            QWidget* row = nullptr;
            if (manager) {
                // Managers get a row that opens the form; for others the same content is not
                // tappable.
                QAbstractButton* tap = office::tapRow(profile.name, subtitle, pill, nullptr);
                // The profile is captured by value because the local list is gone by the time of a
                // click. The form thus starts from the values this row displays.
                QObject::connect(tap, &QAbstractButton::clicked, area, [&controller, area, profile] {
                    later(area, [&controller, profile](QWidget* context) {
                        editStaff(context, controller, profile);
                    });
                });
                row = tap;
            } else {
                row = office::row(profile.name, subtitle, pill, nullptr);
            }
            // The name comes before the highlight, whose style selector is built from it.
            row->setObjectName(QStringLiteral("staff-%1").arg(profile.id));
            // The state is also kept as a property, so it can be read without looking at the pill
            // or the colours.
            row->setProperty("onDuty", duty);
            if (duty) highlightSettingsRow(row);
            rows->addWidget(padSettingsRow(row));
        }
    }

    // Without manager rights neither the channels nor the service options appear.
    if (manager) {
        column->addWidget(settingsSectionHeading(QStringLiteral("Canais de atendimento")));
        QVBoxLayout* rows = settingsPanelRows(column, QStringLiteral("channel-list"));
        for (const Channel& channel : channels) {
            // The text reflects whether the channel accepts orders at build time, as answered by
            // the configuration.
            const QString state = config.channelAccepts(channel.mode)
                                      ? QStringLiteral("Aceitando novos atendimentos")
                                      : QStringLiteral("Novos atendimentos suspensos");
            QAbstractButton* row =
                office::tapRow(QString::fromUtf8(channel.label), state, office::chevron(nullptr), nullptr);
            row->setObjectName(QStringLiteral("channel-") + QLatin1String(channel.key));
            // A pointer is enough here, since the channel table outlives the page.
            const Channel* chosen = &channel;
            QObject::connect(row, &QAbstractButton::clicked, area, [&controller, area, chosen] {
                later(area,
                      [&controller, chosen](QWidget* context) { editChannel(context, controller, *chosen); });
            });
            rows->addWidget(padSettingsRow(row));
        }
        QAbstractButton* options =
            office::tapRow(QStringLiteral("Opções de atendimento"), {}, office::chevron(nullptr), nullptr);
        options->setObjectName(QStringLiteral("service-options"));
        QObject::connect(options, &QAbstractButton::clicked, area, [&controller, area] {
            later(area, [&controller](QWidget* context) { editOptions(context, controller); });
        });
        // The options row closes the same panel, below the channels.
        rows->addWidget(padSettingsRow(options));
    }
    // The stretch takes up the spare height and keeps the rows at the top.
    column->addStretch(1);
    return area;
}

QWidget* buildPrepSettings(RestaurantController& controller, QWidget* parent) {
    auto* area = new QWidget(parent);
    RestaurantConfiguration& config = controller.configuration();
    QVBoxLayout* column = scrollingColumn(area);
    column->addWidget(new PageHeading(QStringLiteral("Praças de preparo")));
    QHBoxLayout* buttons = buttonRow(column);
    // Label, object name and action of a button stay together, so adding a button means adding one
    // entry. Their order is the order on screen.
    struct Entry {
        const char* label;
        const char* key;
        std::function<void(QWidget*)> run;
    };
    const Entry entries[] = {
        {"Nova praça", "new-station",
         [&controller](QWidget* c) { editStation(c, controller, std::nullopt); }},
        {"Testar destino", "test-station", [&controller](QWidget* c) { testDestination(c, controller); }},
        {"Praça padrão", "default-station",
         [&controller](QWidget* c) { chooseDefaultStation(c, controller); }},
        {"Destinos de impressão", "receipt-printers",
         [&controller](QWidget* c) { namePrinters(c, controller); }}};
    bool first = true;
    for (const Entry& entry : entries) {
        // The action is copied out because the table is local to this function, while the button
        // keeps its handler.
        auto run = entry.run;
        auto* button =
            office::button(QString::fromUtf8(entry.label),
                           first ? PosDialog::ActionStyle::filled : PosDialog::ActionStyle::outlined, area,
                           [area, run] { later(area, run); });
        button->setObjectName(QLatin1String(entry.key));
        buttons->addWidget(button);
        first = false;
    }
    buttons->addStretch(1);

    QVBoxLayout* rows = settingsPanelRows(column, QStringLiteral("station-list"));
    const qint64 fallback = config.fallbackStation();
    for (const PrepStation& station : config.stations()) {
        // The subtitle lists the output, the default mark, the printer and then the linked
        // categories. The printer is tested for being empty here, so a plain join is enough.
        QStringList parts{displayLabel(station.output)};
        if (station.id == fallback) parts << QStringLiteral("Padrão");
        if (!station.printer.isEmpty()) parts << station.printer;
        for (const QString& category : station.categories) parts << category;
        auto* link = new QToolButton;
        const QString tip = QStringLiteral("Vincular categorias a ") + station.name;
        link->setObjectName(QStringLiteral("station-categories-%1").arg(station.id));
        link->setToolTip(tip);
        // The button shows just an icon, so screen readers need the text as well.
        link->setAccessibleName(tip);
        link->setAutoRaise(true);
        link->setIcon(materialIconImage(u"link", QColor(PosColors::primary)));
        // The icon opens the category links, while the rest of the row opens the station form.
        // Both handlers keep their own copy of the station, as the loop variable does not last.
        QObject::connect(link, &QToolButton::clicked, area, [&controller, area, station] {
            later(area, [&controller, station](QWidget* c) { linkCategories(c, controller, station); });
        });
        QAbstractButton* row = office::tapRow(station.name, parts.join(QStringLiteral(" · ")), link, nullptr);
        row->setObjectName(QStringLiteral("station-%1").arg(station.id));
        // This comes after tapRow() has taken the button in, so that nothing done to the trailing
        // widget there can undo it. The icon's clicks then stay separate from the row's.
        keepClickable(link);
        QObject::connect(row, &QAbstractButton::clicked, area, [&controller, area, station] {
            later(area, [&controller, station](QWidget* c) { editStation(c, controller, station); });
        });
        rows->addWidget(padSettingsRow(row));
    }

    const QList<json::object> attempts = controller.management().printAttempts();
    // With no attempts recorded, the heading and panel are left out.
    if (!attempts.isEmpty()) {
        column->addWidget(settingsSectionHeading(QStringLiteral("Tentativas de impressão")));
        QVBoxLayout* list = settingsPanelRows(column, QStringLiteral("print-attempts"));
        // The list is cut off from the front: of 35 attempts, those at positions 0 to 19 are
        // shown, in the order they were returned.
        for (int i = 0; i < attempts.size() && i < shownAttempts; ++i) {
            const json::object& attempt = attempts.at(i);
            const QString at = looseString(attempt, "at");
            const std::optional<Moment> moment = Moment::parse(at);
            // A time that cannot be parsed is shown as it was stored, so the row still says
            // something about when.
            const QString when = moment ? timeLabel(*moment) : at;
            QWidget* row =
                office::row(looseString(attempt, "document"),
                            looseString(attempt, "status") + QStringLiteral(" · ") + when, nullptr, nullptr);
            // The number is the position in this list and not an id of the attempt, so it can
            // refer to another attempt after a rebuild.
            row->setObjectName(QStringLiteral("print-attempt-%1").arg(i));
            list->addWidget(padSettingsRow(row));
        }
    }
    column->addStretch(1);
    return area;
}
