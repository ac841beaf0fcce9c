/*
 * Lists the delivery areas and lets the user add, edit and look them up. fillDelivery draws the
 * buttons and rows, and a click goes through SettingsColumn::run to a form over the window.
 * editArea turns the answer into a DeliveryArea, asks the configuration whether it can be saved
 * and then saves it; testCoverage only reads. Texts are parsed by small helpers that answer
 * nothing for unusable input.
 */
#include "ui/restaurant/settings/delivery_settings.h"

#include "common/text_limits.h"
#include "ui/common/design.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/management_area_kit.h"
#include "ui/restaurant/settings/settings_column.h"
#include "ui/common/empty_state.h"
#include "ui/common/page_heading.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/surface_panel.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace restaurant_settings_kit;

namespace {

// Forms stand over the route's window, not this page: the route rebuilds its areas on every notice
// of the engine, and an answer given meanwhile still belongs to the screen the user sees.

std::optional<QString> nonnegativeMoney(const QString& text) {
    if (!parseMoney(text)) return QStringLiteral("Informe um valor válido.");
    return std::nullopt;
}

// The text must be a whole number that fits 64 bits: "30" gives 30, while "3.5", an empty text or
// an overflow gives nothing. A minus sign is accepted, so callers check the range themselves.
std::optional<qint64> wholeNumber(const QString& text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Adds an area when area is empty, otherwise edits the one given.
void editArea(QWidget* context, RestaurantController& controller, const std::optional<DeliveryArea>& area) {
    // The form runs while the program goes on, so the window may be gone when it returns; the
    // guard turns null in that case.
    QPointer<QWidget> guard = context;
    // A new area opens with a term of 30 minutes, which already meets the minimum of 1 checked
    // below.
    const DeliveryArea shown = area.value_or(DeliveryArea{.minutes = 30});
    // Answers are read by position, so the indexes 0 to 5 must follow the order of the fields in
    // the form below. Hyphens are dropped from both ends of the postal range, so "01000-000" is
    // kept as "01000000". The same conversion serves the check and the save, which therefore judge
    // the same values.
    const auto areaOf = [](const QStringList& answer) {
        return DeliveryArea{.name = answer.at(0),
                            .first = QString(answer.at(1)).remove(QLatin1Char('-')),
                            .last = QString(answer.at(2)).remove(QLatin1Char('-')),
                            .fee = parseMoney(answer.at(3)).value_or(0),
                            .minutes = wholeNumber(answer.at(4)).value_or(0),
                            .driver = answer.at(5)};
    };
    // The name the area had before the form identifies the record being replaced, so a rename is
    // told apart from a new area. It stays empty for a new one.
    const std::optional<QString> previous = area ? std::optional(area->name) : std::nullopt;
    const QString refused = QStringLiteral("Confira o bairro, a faixa de CEP e áreas sobrepostas.");
    const auto answer = showOperationForm(
        context, area ? QStringLiteral("Editar área de entrega") : QStringLiteral("Nova área de entrega"),
        {{.label = QStringLiteral("Bairro"), .initial = shown.name, .required = true},
         {.label = QStringLiteral("Primeiro CEP"), .initial = shown.first, .maxLength = TextLimit::code},
         {.label = QStringLiteral("Último CEP"), .initial = shown.last, .maxLength = TextLimit::code},
         {.label = QStringLiteral("Taxa em reais"),
          .initial = moneyInput(shown.fee),
          .required = true,
          .numeric = true,
          .validator = nonnegativeMoney,
          .maxLength = TextLimit::shortText},
         {.label = QStringLiteral("Prazo em minutos"),
          .initial = QString::number(shown.minutes),
          .required = true,
          .numeric = true,
          .validator = [](const QString& text) -> std::optional<QString> {
              const auto minutes = wholeNumber(text);
              // wholeNumber lets zero and negative numbers through, so the lower bound is checked
              // here: "0" is refused, "1" passes.
              if (!minutes || *minutes < 1) return QStringLiteral("Informe um prazo em minutos.");
              return std::nullopt;
          },
          .maxLength = TextLimit::shortText},
         {.label = QStringLiteral("Entregador de teste"), .initial = shown.driver}},
        QStringLiteral("Salvar"), [&](const QStringList& answer) -> std::optional<FormRefusal> {
            // Name, range and overlap depend on the other areas, so this check takes the whole
            // answer and not a single field. An empty result means the form may close.
            if (controller.configuration().canSaveDeliveryArea(areaOf(answer), previous)) return std::nullopt;
            return FormRefusal{.message = refused};
        });
    // No answer means the form was dismissed; a null guard means there is no window left for a
    // message.
    if (!answer || !guard) return;
    // The areas may have changed since the form's own check, so the result of the save counts and
    // a refusal is still reported.
    if (!controller.configuration().saveDeliveryArea(areaOf(*answer), previous)) posMessage(context, refused);
}

// Looks up a neighbourhood or postal code as typed and shows the fee and term of the area found;
// nothing is saved.
void testCoverage(QWidget* context, RestaurantController& controller) {
    QPointer<QWidget> guard = context;
    const auto answer = showOperationForm(context, QStringLiteral("Consultar cobertura"),
                                          {{.label = QStringLiteral("Bairro ou CEP"), .required = true}},
                                          QStringLiteral("Consultar"));
    if (!answer || !guard) return;
    const auto area = controller.configuration().findDeliveryArea(answer->at(0));
    if (!area) {
        posMessage(context, QStringLiteral("Fora da área de entrega. Ofereça retirada."));
        return;
    }
    posMessage(context,
               QStringLiteral("%1 · %2 · %3 min").arg(area->name, money(area->fee)).arg(area->minutes));
}

QString areaLine(const DeliveryArea& area) {
    QStringList parts{money(area.fee), QString::number(area.minutes) + QStringLiteral(" min")};
    // One filled end is enough to show the range. An area defined by its name alone goes without
    // it.
    if (!area.first.isEmpty() || !area.last.isEmpty())
        parts.append(area.first + QStringLiteral(" a ") + area.last);
    if (!area.driver.isEmpty()) parts.append(area.driver);
    return parts.join(QStringLiteral(" · "));
}

void fillDelivery(SettingsColumn* page, QVBoxLayout* column) {
    RestaurantController& controller = page->controller();
    column->addWidget(new PageHeading(QStringLiteral("Áreas de entrega")));
    // The form's context is page->window(), which outlasts a rebuild of this column.
    auto* create = office::button(
        QStringLiteral("Nova área"), PosDialog::ActionStyle::filled, nullptr,
        [page] { page->run([&] { editArea(page->window(), page->controller(), std::nullopt); }); });
    create->setObjectName(QStringLiteral("new-delivery-area"));
    auto* test =
        office::button(QStringLiteral("Consultar cobertura"), PosDialog::ActionStyle::tonal, nullptr,
                       [page] { page->run([&] { testCoverage(page->window(), page->controller()); }); });
    test->setObjectName(QStringLiteral("test-coverage"));
    column->addWidget(buttonRow({create, test}));

    const QList<DeliveryArea> areas = controller.configuration().deliveryAreas();
    // With no areas the placeholder takes the place of the panel, and the buttons above stay
    // usable.
    if (areas.isEmpty()) {
        auto* empty =
            new EmptyState(QStringLiteral("delivery_dining"), QStringLiteral("Nenhuma área cadastrada"));
        empty->setMinimumHeight(240);
        column->addWidget(empty);
        return;
    }
    QWidget* holder = nullptr;
    QVBoxLayout* rows = panelRows(holder);
    for (const DeliveryArea& area : areas) {
        QAbstractButton* row = office::tapRow(area.name, areaLine(area), office::chevron(nullptr), holder);
        row->setObjectName(QStringLiteral("delivery-area-") + area.name);
        // The closure keeps its own copy of the area, since the loop variable refers to a list
        // that is gone by the time of the click.
        QObject::connect(row, &QAbstractButton::clicked, row, [page, area] {
            page->run([&] { editArea(page->window(), page->controller(), area); });
        });
        rows->addWidget(row);
    }
    column->addWidget(panelOf(holder));
}

}  // namespace

DeliverySettings::DeliverySettings(RestaurantController& controller, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("restaurant-delivery-settings"));
    // The column gets fillDelivery as the function that supplies its content, so this widget holds
    // no rows or state of its own.
    fillPage(this, new SettingsColumn(controller, this, fillDelivery));
}
