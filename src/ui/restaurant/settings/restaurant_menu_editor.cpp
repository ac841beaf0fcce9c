/*
 * Builds two settings pages, one for the menu and one for delivery areas, on a shared scrolling
 * column. The column is given a fill function, runs it once at construction and again when the
 * controller sends a notice, so the rows are always thrown away and made anew rather than updated.
 * A click goes through the column's run(), which opens a form over the window and hands the answer
 * to the controller's configuration. The save functions report a refusal but do not touch the
 * rows; new values appear with the column's next rebuild.
 */
#include "ui/common/format.h"
#include "ui/management/management_area_kit.h"
#include "ui/management/management_parts.h"
#include "ui/common/operation_form.h"
#include "ui/common/empty_state.h"
#include "ui/common/page_heading.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/surface_panel.h"
#include "ui/restaurant/settings/delivery_settings.h"
#include "ui/restaurant/settings/menu_settings.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The scrolling column both pages rebuild on every notice of the engine; work started from one
// of its rows defers the rebuild until its forms return.
class SettingsColumn : public QWidget {
  public:
    // The order in the body matters: rebuild() reads scroll_, so the scroll area has to exist
    // first, and the listener is added last, once the first content stands. The notice asks
    // rebuild_ for a rebuild instead of calling rebuild() itself, which is what lets run() hold it
    // back while a form is open.
    SettingsColumn(RestaurantController& controller, QWidget* parent,
                   std::function<void(SettingsColumn*, QVBoxLayout*)> fill)
        : QWidget(parent), controller_(controller), fill_(std::move(fill)), rebuild_([this] { rebuild(); }) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        scroll_ = new QScrollArea(this);
        scroll_->setWidgetResizable(true);
        scroll_->setFrameShape(QFrame::NoFrame);
        layout->addWidget(scroll_);
        rebuild();
        listener_ = controller_.addListener([this] { rebuild_.request(); });
    }
    // The listener captures this, so it has to be gone from the controller before the column is; a
    // notice arriving later would call into a destroyed widget.
    ~SettingsColumn() override { controller_.removeListener(listener_); }

    RestaurantController& controller() { return controller_; }
    void run(const std::function<void()>& work) { rebuild_.nested(this, work); }

  private:
    // Makes a complete new body through fill_ and swaps it in, keeping the scroll position.
    // Widgets of the previous body are invalid after this, so nothing outside the fill function
    // may hold on to a row.
    void rebuild() {
        // Read before the swap, because replacing the widget changes the scroll bar's range and
        // value.
        const int position = scroll_->verticalScrollBar()->value();
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        // The settings route gives the margins; the pages line up with its other areas.
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        fill_(this, column);
        column->addStretch(1);
        // setWidget() deletes the widget it replaces at once. Taking the old one out first and
        // using deleteLater() leaves it alive until control is back in the event loop, in case one
        // of its own signals is still being handled. On the first build there is no old widget and
        // takeWidget() gives null.
        if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
        scroll_->setWidget(body);
        // The scroll bar clamps the value to its range, so a body that became shorter ends at its
        // last position.
        scroll_->verticalScrollBar()->setValue(position);
    }

    RestaurantController& controller_;
    // Must not depend on earlier calls: it gets a fresh, empty column on each rebuild and adds the
    // whole content again.
    std::function<void(SettingsColumn*, QVBoxLayout*)> fill_;
    OfficeRebuild rebuild_;
    QScrollArea* scroll_;
    Observable::Handle listener_ = 0;
};

QVBoxLayout* fillPage(QWidget* page, SettingsColumn* column) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(column);
    return layout;
}

QWidget* buttonRow(const QList<QWidget*>& buttons) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* button : buttons) layout->addWidget(button);
    layout->addStretch(1);
    return row;
}

QWidget* panelOf(QWidget* rows) {
    return new SurfacePanel(rows);
}

// Hands back two things: the layout to add rows to, and through holder the widget that owns this
// layout. The caller fills the layout and then passes holder to panelOf(), so whatever holder
// pointed to before is overwritten.
QVBoxLayout* panelRows(QWidget*& holder) {
    holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(0);
    return layout;
}

// ---- menu ---------------------------------------------------------------------------------------

// Forms stand over the route's window, not this page: the route rebuilds its areas on every notice
// of the engine, and an answer given meanwhile still belongs to the screen the user sees.

void newSection(QWidget* context, RestaurantController& controller) {
    // The form is answered while the program keeps running, so context may be destroyed before the
    // call returns. The guard turns null in that case, and the check below stops before context is
    // used again.
    QPointer<QWidget> guard = context;
    const auto answer = showOperationForm(context, QStringLiteral("Nova categoria"),
                                          {{.label = QStringLiteral("Nome"), .required = true}});
    if (!answer || !guard) return;
    if (!controller.configuration().saveSection(answer->at(0)))
        posMessage(context, QStringLiteral("Use um nome de categoria disponível."));
}

// Joins price, station and availability with a dot. A part that does not apply is left out along
// with its separator, so an available item without a known station shows its price alone.
QString itemLine(RestaurantController& controller, const MenuItem& item) {
    QStringList parts{money(item.price)};
    const qint64 station = controller.configuration().destination(item);
    if (const auto found = controller.configuration().station(station)) parts.append(found->name);
    if (!controller.isAvailable(item.code)) parts.append(QStringLiteral("Indisponível"));
    return parts.join(QStringLiteral(" · "));
}

// Lists the sections in the order the configuration gives and walks the whole menu for each, so
// items keep the menu's order within their section. An item appears under the section whose name
// equals its sectionName() exactly.
void fillMenu(SettingsColumn* page, QVBoxLayout* column) {
    RestaurantController& controller = page->controller();
    column->addWidget(new PageHeading(QStringLiteral("Cardápio")));
    auto* create = office::button(
        QStringLiteral("Cadastrar item"), PosDialog::ActionStyle::filled, nullptr,
        [page] { page->run([&] { editMenuItem(page->window(), page->controller(), nullptr); }); });
    create->setObjectName(QStringLiteral("new-menu-item"));
    auto* section =
        office::button(QStringLiteral("Nova categoria"), PosDialog::ActionStyle::tonal, nullptr,
                       [page] { page->run([&] { newSection(page->window(), page->controller()); }); });
    section->setObjectName(QStringLiteral("new-menu-section"));
    column->addWidget(buttonRow({create, section}));

    const QList<MenuItemPtr> menu = controller.menu();
    for (const QString& name : controller.configuration().menuSections()) {
        auto* heading = new PosHeadingLabel(name);
        // The name was typed by a user; plain text keeps a label from reading characters such as <
        // as markup.
        heading->setTextFormat(Qt::PlainText);
        QFont font = heading->font();
        font.setPixelSize(18);
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        column->addWidget(heading);
        QWidget* holder = nullptr;
        QVBoxLayout* rows = panelRows(holder);
        int listed = 0;
        for (const MenuItemPtr& item : menu) {
            if (item->sectionName() != name) continue;
            ++listed;
            QAbstractButton* row =
                office::tapRow(item->name, itemLine(controller, *item), office::chevron(nullptr), holder);
            row->setObjectName(QStringLiteral("menu-item-") + item->code);
            // Both page and item are captured by value, as the local menu list no longer exists
            // when the click comes. The row lives inside page, so page is still there whenever the
            // row can be clicked.
            QObject::connect(row, &QAbstractButton::clicked, row, [page, item] {
                page->run([&] { editMenuItem(page->window(), page->controller(), item); });
            });
            rows->addWidget(row);
        }
        // A section without items still gets its panel, with one plain row that cannot be tapped,
        // so a newly made category is visible.
        if (listed == 0)
            rows->addWidget(office::row(QStringLiteral("Nenhum item nesta categoria"), {}, nullptr, holder));
        column->addWidget(panelOf(holder));
    }
}

// ---- delivery areas ----------------------------------------------------------------------------

std::optional<QString> nonnegativeMoney(const QString& text) {
    // Form validators answer with the message to show, or nullopt when the text is accepted.
    if (!parseMoney(text)) return QStringLiteral("Informe um valor válido.");
    return std::nullopt;
}

// toLongLong() gives 0 on failure, so only the ok flag tells "0" from "abc". Text with a fraction
// or a number too large for 64 bits also yields nullopt.
std::optional<qint64> wholeNumber(const QString& text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Serves both cases: without an area the form starts blank with 30 minutes, with one it starts
// from the stored values. The answers come back by position, so the indexes read below have to
// follow the order of the fields listed here.
void editArea(QWidget* context, RestaurantController& controller, const std::optional<DeliveryArea>& area) {
    QPointer<QWidget> guard = context;
    const DeliveryArea shown = area.value_or(DeliveryArea{.minutes = 30});
    const auto answer = showOperationForm(
        context, area ? QStringLiteral("Editar área de entrega") : QStringLiteral("Nova área de entrega"),
        {{.label = QStringLiteral("Bairro"), .initial = shown.name, .required = true},
         {.label = QStringLiteral("Primeiro CEP"), .initial = shown.first},
         {.label = QStringLiteral("Último CEP"), .initial = shown.last},
         {.label = QStringLiteral("Taxa em reais"),
          .initial = moneyInput(shown.fee),
          .required = true,
          .numeric = true,
          .validator = nonnegativeMoney},
         {.label = QStringLiteral("Prazo em minutos"),
          .initial = QString::number(shown.minutes),
          .required = true,
          .numeric = true,
          .validator = [](const QString& text) -> std::optional<QString> {
              const auto minutes = wholeNumber(text);
              // Zero parses as a whole number but is refused, so the shortest time accepted is 1
              // minute.
              if (!minutes || *minutes < 1) return QStringLiteral("Informe um prazo em minutos.");
              return std::nullopt;
          }},
         {.label = QStringLiteral("Entregador de teste"), .initial = shown.driver}});
    if (!answer || !guard) return;
    // Hyphens are dropped from both ends of the postal range, so 01310-100 is saved as 01310100.
    // The fee and minutes were already checked by their validators; value_or(0) merely unwraps the
    // parse results.
    const DeliveryArea saved{.name = answer->at(0),
                             .first = QString(answer->at(1)).remove(QLatin1Char('-')),
                             .last = QString(answer->at(2)).remove(QLatin1Char('-')),
                             .fee = parseMoney(answer->at(3)).value_or(0),
                             .minutes = wholeNumber(answer->at(4)).value_or(0),
                             .driver = answer->at(5)};
    // The form can change the name, so the name before the edit goes along to tell which entry is
    // meant. A new area has none.
    const std::optional<QString> previous = area ? std::optional(area->name) : std::nullopt;
    if (!controller.configuration().saveDeliveryArea(saved, previous))
        posMessage(context, QStringLiteral("Confira o bairro, a faixa de CEP e áreas sobrepostas."));
}

// Looks up an address the way a user would ask for it, by district or postal code, and changes
// nothing. No match is an ordinary answer here, with the advice to offer pickup.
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
    // One filled end is enough to show the range; an area with neither is described by fee and
    // minutes, plus the driver if there is one.
    if (!area.first.isEmpty() || !area.last.isEmpty())
        parts.append(area.first + QStringLiteral(" a ") + area.last);
    if (!area.driver.isEmpty()) parts.append(area.driver);
    return parts.join(QStringLiteral(" · "));
}

void fillDelivery(SettingsColumn* page, QVBoxLayout* column) {
    RestaurantController& controller = page->controller();
    column->addWidget(new PageHeading(QStringLiteral("Áreas de entrega")));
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
    // Returns before a panel is made, so the empty state does not stand above an empty frame. The
    // buttons are already in place, which keeps the first area reachable.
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
        // The area is copied into the click handler, so the form opens with the values this row
        // was built from, and its name serves as the previous name when saving.
        QObject::connect(row, &QAbstractButton::clicked, row, [page, area] {
            page->run([&] { editArea(page->window(), page->controller(), area); });
        });
        rows->addWidget(row);
    }
    column->addWidget(panelOf(holder));
}

}  // namespace

// The page itself holds no state: the column listens, rebuilds and scrolls, and fillMenu decides
// the content.
MenuSettings::MenuSettings(RestaurantController& controller, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("restaurant-menu-settings"));
    fillPage(this, new SettingsColumn(controller, this, fillMenu));
}

DeliverySettings::DeliverySettings(RestaurantController& controller, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("restaurant-delivery-settings"));
    fillPage(this, new SettingsColumn(controller, this, fillDelivery));
}
