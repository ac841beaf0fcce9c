/*
 * Shows a full-window page of stock counts, lets staff record new ones, and offers pending ones
 * for approval or discarding. The controller holds the data: refresh() rebuilds the list from it,
 * while count() and review() collect answers in forms and hand them to its reporting part. Neither
 * of those calls refresh(); the constructor draws once and registers for changes with listen().
 * The forms can outlast the page, so both methods check a guarded pointer to it before touching
 * members again.
 */
#include "ui/restaurant/settings/restaurant_inventory_page.h"

#include "common/text_limits.h"
#include "pos/management.h"
#include "ui/common/design.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_dialog.h"
#include "ui/restaurant/settings/report_kit.h"
#include "ui/common/empty_state.h"
#include "ui/common/material_icons.h"
#include "ui/common/money_text.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/surface_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

using namespace report_kit;

namespace {

QString quantityWithUnit(qint64 quantity, ProductUnit unit) {
    return quantityLabel(quantity, unit) + QLatin1Char(' ') + unitLabel(unit);
}

}  // namespace

RestaurantInventoryPage::RestaurantInventoryPage(RestaurantController& controller, QWidget* parent)
    : ScreenArea(parent), controller_(controller) {
    setObjectName(QStringLiteral("inventory-page"));
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#inventory-page { background: #f6f7f9; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("app-bar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 8, 16, 8);
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("back"));
    back->setText(materialIcon(u"arrow_back"));
    QFont icons(materialIconFamily());
    icons.setPixelSize(24);
    back->setFont(icons);
    back->setAutoRaise(true);
    back->setAccessibleName(QStringLiteral("Voltar"));
    // Hiding takes effect at once, while deleteLater() postpones destruction to the event loop.
    // Deleting the page directly here would destroy the button while its clicked signal is still
    // being delivered.
    connect(back, &QToolButton::clicked, this, [this] {
        hide();
        deleteLater();
    });
    barLayout->addWidget(back);
    auto* title = new PosHeadingLabel(QStringLiteral("Contagem de estoque"));
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 600;"));
    barLayout->addWidget(title, 1);
    layout->addWidget(bar);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(16, 16, 16, 16);
    list_ = new QWidget;
    list_->setMaximumWidth(860);
    new QVBoxLayout(list_);
    list_->layout()->setContentsMargins(0, 0, 0, 0);
    centre->addStretch();
    // The list has the only non-zero stretch, so it takes the available width first and the side
    // stretches share what is left once it reaches 860 pixels. With 1168 pixels inside the
    // margins, about 308 remain, roughly 154 on each side.
    centre->addWidget(list_, 100);
    centre->addStretch();
    scroll->setWidget(holder);
    layout->addWidget(scroll, 1);

    listen(controller_);
    // The counts show the back office's product names and units.
    listen(controller_.management(),
           [this] { return controller_.management().catalog().revision() != catalogueRead_; });
    refresh();
}

// The page becomes a child of the top-level window rather than of the given context, so it can
// cover everything in it. No layout manages it there, which is why its geometry is set by hand and
// the event filter is installed to follow later resizes.
RestaurantInventoryPage* RestaurantInventoryPage::push(QWidget* context, RestaurantController& controller) {
    QWidget* window = context->window();
    auto* page = new RestaurantInventoryPage(controller, window);
    page->setGeometry(window->rect());
    window->installEventFilter(page);
    page->show();
    page->raise();
    page->setFocus();
    return page;
}

bool RestaurantInventoryPage::eventFilter(QObject* watched, QEvent* event) {
    // Only a resize of the parent matters here. The event is still passed on to the base class, so
    // the window handles its own resize as usual.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

// Builds the labels under which a count's quantities are entered and stored: the depot first, then
// stations, then active areas. The suffix keeps a station and an area of the same name apart, for
// example "Bar · Produção" and "Bar · Salão".
QStringList RestaurantInventoryPage::places(const RestaurantController& controller) {
    QStringList labels{QStringLiteral("Depósito")};
    for (const PrepStation& station : controller.configuration().stations())
        labels.append(station.name + QStringLiteral(" · Produção"));
    for (const DiningArea& area : controller.floor().activeAreas())
        labels.append(area.name + QStringLiteral(" · Salão"));
    return labels;
}

void RestaurantInventoryPage::refresh() {
    // Stored before anything is drawn, because the listener's predicate in the constructor
    // measures later catalogue changes against it.
    catalogueRead_ = controller_.management().catalog().revision();
    auto* layout = static_cast<QVBoxLayout*>(list_->layout());
    // takeAt() hands over the layout item but not the widget inside it, so the two are disposed of
    // separately. The trailing stretch has no widget, hence the check.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) retire(widget);
        delete item;
    }
    auto* add = new QPushButton(QStringLiteral("Registrar contagem"));
    add->setObjectName(QStringLiteral("record-count"));
    add->setIcon(materialIconImage(u"add", Qt::white));
    add->setAutoDefault(false);
    setButtonStyle(add, PosDialog::ActionStyle::filled);
    connect(add, &QPushButton::clicked, this, [this] { guarded([this] { count(); }); });
    auto* addRow = new QWidget;
    auto* addLayout = new QHBoxLayout(addRow);
    addLayout->setContentsMargins(0, 0, 0, 8);
    addLayout->addWidget(add);
    addLayout->addStretch();
    layout->addWidget(addRow);

    const QList<RestaurantInventoryCountPtr> counts = controller_.reporting().inventoryCounts();
    if (counts.isEmpty()) {
        layout->addWidget(
            new EmptyState(QStringLiteral("inventory_2"), QStringLiteral("Nenhuma contagem registrada")), 1);
        // The record button is already in place by now, so a first count can still be entered from
        // the empty page.
        return;
    }
    const QList<Product> products = controller_.management().products();
    const bool canReview = managing(controller_);
    for (const RestaurantInventoryCountPtr& entry : counts) {
        const auto product = std::find_if(products.begin(), products.end(),
                                          [&](const Product& p) { return p.code == entry->code; });
        // A count stores just a product code, and name and unit come from the current product
        // list. A count whose code is no longer found there gets no row.
        if (product == products.end()) continue;
        const QString state = entry->approved    ? QStringLiteral("Aprovada")
                              : entry->discarded ? QStringLiteral("Descartada")
                                                 : QStringLiteral("Pendente de conferência");
        // Expandable panel: the header toggles the details.
        auto* panel = new QWidget;
        auto* panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        panelLayout->setSpacing(0);
        auto* details = new QWidget;
        details->setObjectName(QStringLiteral("count-details"));
        auto* detailLayout = new QVBoxLayout(details);
        detailLayout->setContentsMargins(0, 0, 0, 8);
        detailLayout->setSpacing(0);
        auto* expand = new QLabel(materialIcon(u"expand_more"));
        QFont icons(materialIconFamily());
        icons.setPixelSize(22);
        expand->setFont(icons);
        // The header's callback holds guarded pointers, which turn null if the details or the
        // arrow are destroyed before it runs.
        QPointer<QWidget> guarded(details);
        QPointer<QLabel> arrow(expand);
        auto* header = new ReportRow(product->name, state, expand, [guarded, arrow] {
            if (!guarded) return;
            // isHidden() reports the widget's own hidden flag, whereas isVisible() would also
            // depend on whether its ancestors are showing.
            const bool open = guarded->isHidden();
            guarded->setVisible(open);
            if (arrow) arrow->setText(materialIcon(open ? u"expand_less" : u"expand_more"));
        });
        header->setObjectName(QStringLiteral("count-%1").arg(entry->id));
        panelLayout->addWidget(header);
        for (const auto& [place, quantity] : entry->parts) {
            auto* value = new QLabel(quantityWithUnit(quantity, product->unit));
            detailLayout->addWidget(new ReportRow(place, {}, value));
        }
        detailLayout->addWidget(new ReportRow(QStringLiteral("Saldo no registro"), {},
                                              new QLabel(quantityWithUnit(entry->previous, product->unit))));
        // The button appears only on counts that are neither approved nor discarded, and only when
        // managing() accepts the current controller state.
        if (!entry->approved && !entry->discarded && canReview) {
            auto* check = toolbarButton(QStringLiteral("review-%1").arg(entry->id),
                                        QStringLiteral("Conferir"), PosDialog::ActionStyle::text);
            // The click handler captures this by value, so it owns a copy of the product. The list
            // that the iterator points into is local to refresh() and is gone by the time anyone
            // clicks.
            const Product& chosen = *product;
            // The explicit this-> is needed because the local pointer named guarded hides the
            // member function of the same name.
            connect(check, &QPushButton::clicked, this,
                    [this, entry, chosen] { this->guarded([&] { review(entry, chosen); }); });
            auto* checkRow = new QHBoxLayout;
            checkRow->setContentsMargins(16, 0, 16, 0);
            checkRow->addStretch();
            checkRow->addWidget(check);
            detailLayout->addLayout(checkRow);
        }
        // An explicit hide keeps the details collapsed when the panel is shown, and makes the
        // first header click open them.
        details->hide();
        panelLayout->addWidget(details);
        auto* surface = new SurfacePanel(panel);
        layout->addWidget(surface);
    }
    layout->addStretch();
}

// Works in two steps: one form picks the product, a second asks for a quantity per place and a
// reason. Cancelling either form records nothing.
void RestaurantInventoryPage::count() {
    QPointer<RestaurantInventoryPage> self(this);
    QList<Product> candidates;
    for (const Product& product : controller_.management().products())
        if (product.unit != ProductUnit::service && product.tracksStock) candidates.append(product);
    if (candidates.isEmpty()) {
        posMessage(this, QStringLiteral("Cadastre um insumo em Gestão → Estoque."));
        return;
    }
    // Runs parallel to candidates, so a chosen text leads back to its product by index. Adding the
    // code distinguishes products that share a name.
    QStringList keys;
    for (const Product& product : candidates)
        keys.append(product.name + QStringLiteral(" · ") + product.code);
    const auto picked = showOperationForm(this, QStringLiteral("Registrar contagem"),
                                          {OperationField{.label = QStringLiteral("Produto ou insumo"),
                                                          .initial = keys.first(),
                                                          .options = keys,
                                                          .required = true}},
                                          QStringLiteral("Contar estoque"));
    if (!self || !picked) return;
    const qsizetype index = keys.indexOf(picked->first());
    if (index < 0) return;
    const Product product = candidates.at(index);

    // Read once and used for both the fields and the stored parts, so answer positions keep
    // matching their places even if stations or areas change while the form is open.
    const QStringList labels = places(controller_);
    QList<OperationField> fields;
    for (const QString& place : labels)
        fields.append(
            OperationField{.label = place + QStringLiteral(" (") + unitLabel(product.unit) + QLatin1Char(')'),
                           .initial = QStringLiteral("0"),
                           .required = true,
                           .numeric = true,
                           .validator = [unit = product.unit](const QString& text) -> std::optional<QString> {
                               if (parseQuantity(text, unit)) return std::nullopt;
                               return QStringLiteral("Confira a quantidade.");
                           }});
    // The reason must stay the last field, since it is read with answers.last() and partsOf()
    // relies on the places coming first.
    fields.append(OperationField{.label = QStringLiteral("Motivo"), .required = true, .maxLength = TextLimit::reason});
    // Pairs answers with places by position and stops before the reason: with three places there
    // are four answers, of which 0 to 2 become parts. Text that does not parse becomes -1, which
    // keeps it distinct from a counted zero.
    const auto partsOf = [&labels, unit = product.unit](const QStringList& answers) {
        OrderedMap<QString, qint64> parts;
        for (qsizetype i = 0; i < labels.size(); ++i) parts.insert(labels.at(i), parseQuantity(answers.at(i), unit).value_or(-1));
        return parts;
    };
    const QString refused = QStringLiteral("Confira ou descarte a contagem que já está pendente para este item.");
    RestaurantController& controller = controller_;  // this page may go while the form is open
    const auto answers = showOperationForm(
        this, product.name, fields, QStringLiteral("Enviar para conferência"),
        [&](const QStringList& answers) -> std::optional<FormRefusal> {
            // Runs while the form is still open, so it uses locals and the controller reference
            // instead of page members. A refusal carries the message for the form to show.
            if (controller.reporting().canRecordInventory(product.code, partsOf(answers), answers.last()))
                return std::nullopt;
            return FormRefusal{.message = refused};
        });
    if (!self || !answers) return;
    // The outcome is checked again here because the state may have changed since the form's own
    // check.
    if (!controller_.reporting().recordInventory(product.code, partsOf(*answers), answers->last()))
        posMessage(this, refused);
}

void RestaurantInventoryPage::review(const RestaurantInventoryCountPtr& count, const Product& product) {
    QPointer<RestaurantInventoryPage> self(this);
    // This text is both an option and the value the answer is compared with, so the two uses must
    // stay identical. Any other answer counts as discarding.
    const QString approve = QStringLiteral("Aprovar diferença");
    const auto answer =
        showOperationForm(this, product.name + QStringLiteral(" · Contagem #%1").arg(count->id),
                          {OperationField{.label = QStringLiteral("Diferença de ") +
                                                   quantityWithUnit(count->difference(), product.unit),
                                          .initial = approve,
                                          .options = {approve, QStringLiteral("Descartar contagem")},
                                          .required = true}},
                          QStringLiteral("Registrar conferência"));
    if (!self || !answer) return;
    // The count as it stands now: a review replaces it.
    if (!controller_.reporting().reviewInventory(controller_.reporting().inventoryCount(count->id),
                                                 answer->first() == approve))
        posMessage(this,
                   QStringLiteral("O saldo mudou. Descarte esta contagem e confira o estoque novamente."));
}
