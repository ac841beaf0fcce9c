/*
 * Runs the counter sale screen: a search field with a product list, a basket beside it or in its
 * place, and a panel shown instead while the register is closed. The widgets are built once; after
 * that refresh reads the controller and the viewport and sets what is visible, so state changes
 * lead back to it. Typed text is searched once per burst, through a queued flag that whoever
 * rebuilds the list first clears. Products come in from a submitted search or a list control and
 * mostly pass through add, which asks for a quantity where one is needed and hands the keyboard
 * back for the next scan.
 */
#include "ui/register/sale_page.h"

#include "common/text_limits.h"
#include "pos/catalog.h"
#include "pos/controller.h"
#include "ui/common/cash_opening.h"
#include "ui/common/design.h"
#include "ui/common/empty_state.h"
#include "ui/common/key_badge.h"
#include "ui/common/material_icons.h"
#include "ui/common/page_heading.h"
#include "ui/common/pos_field.h"
#include "ui/common/pos_viewport.h"
#include "ui/common/surface_panel.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/sale_widgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace sale_ui;

namespace {

// Accepts ASCII digits only. The pattern is anchored, so "12a" fails, and an empty text fails too
// because at least one digit is needed.
bool digitsOnly(const QString& text) {
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    return digits.match(text).hasMatch();
}

}  // namespace

// Builds the search index from a plain product list and leaves the rest to the constructor below.
SalePage::SalePage(PosController& pos, const QList<Product>& products, ManagementController& management,
                   std::function<bool()> counterAccepts, QWidget* parent)
    : SalePage(pos, CatalogIndex(products), management, std::move(counterAccepts), parent) {}

SalePage::SalePage(PosController& pos, CatalogIndex products, ManagementController& management,
                   std::function<bool()> counterAccepts, QWidget* parent)
    : ScreenArea(parent),
      pos_(pos),
      products_(std::move(products)),
      management_(management),
      counterAccepts_(std::move(counterAccepts)) {
    setObjectName(QStringLiteral("sale-page"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // Keeps the layout from imposing its contents' minimum size on the page, so the page can
    // become smaller than they ask for.
    root->setSizeConstraint(QLayout::SetNoConstraint);

    root->addWidget(buildClosedRegister());
    root->addWidget(buildSaleArea());
    buildShortcuts();

    // The basket and total follow the counter within its notice, as a scan's result is read at once.
    listen(pos_, {}, Follow::atOnce);
    // The first fill comes last: refresh uses the widgets and both shortcuts without null checks.
    refresh();
}

// Builds the panel for a closed register. It exists alongside the sale area for the page's whole
// life, and refresh shows one of the two.
QWidget* SalePage::buildClosedRegister() {
    closed_ = new QWidget(this);
    closed_->setObjectName(QStringLiteral("closed-register"));
    auto* outer = new QVBoxLayout(closed_);
    outer->addStretch(1);
    auto* column = new QWidget(closed_);
    column->setMaximumWidth(400);
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(12);
    auto* icon = iconLabel(QStringLiteral("point_of_sale"), PosColors::primary, 56, column);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title =
        textLabel(QStringLiteral("Caixa fechado"), 22, QFont::DemiBold, PosColors::onSurface, column);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* message = textLabel(QStringLiteral("Abra o caixa para começar a vender."), 14, QFont::Normal,
                              PosColors::muted, column);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    layout->addWidget(message);
    openCashButton_ = plainButton(QStringLiteral("Abrir caixa"), "filled", column);
    openCashButton_->setObjectName(QStringLiteral("open-cash"));
    connect(openCashButton_, &QPushButton::clicked, this, action([this] { openCash(); }));
    layout->addWidget(openCashButton_, 0, Qt::AlignHCenter);
    // Empty stretches at both sides keep the column in the middle, while its maximum width stops
    // it from growing on large screens.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column, 4);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    return closed_;
}

// Builds heading, held-sales button, back button, both panes and the place for the total. What is
// visible, and how wide the basket is, is left to refresh.
QWidget* SalePage::buildSaleArea() {
    saleArea_ = new QWidget(this);
    auto* area = new QVBoxLayout(saleArea_);
    area->setContentsMargins(16, 12, 16, 12);
    area->setSpacing(10);
    heading_ = new PageHeading(QStringLiteral("Venda de balcão"), nullptr, saleArea_);
    area->addWidget(heading_);
    // Created without text, because refresh writes the current number of held sales into it.
    heldButton_ = plainButton(QString(), "text", saleArea_);
    heldButton_->setObjectName(QStringLiteral("held-sales"));
    heldButton_->setIcon(materialIconImage(u"schedule", QColor(PosColors::primary), 20));
    connect(heldButton_, &QPushButton::clicked, this, action([this] { resumeHeld(); }));
    area->addWidget(heldButton_, 0, Qt::AlignLeft);
    backToProducts_ = plainButton(QStringLiteral("Voltar aos produtos"), "text", saleArea_);
    backToProducts_->setObjectName(QStringLiteral("back-to-products"));
    backToProducts_->setIcon(materialIconImage(u"arrow_back", QColor(PosColors::primary), 20));
    connect(backToProducts_, &QPushButton::clicked, this, action([this] { setShowingBasket(false); }));
    area->addWidget(backToProducts_, 0, Qt::AlignLeft);

    QWidget* catalog = buildCatalogPane();
    QWidget* column = buildBasketColumn();
    auto* panes = new QHBoxLayout;
    panes->setSpacing(12);
    catalogPanel_ = new SurfacePanel(catalog, saleArea_);
    basketPanel_ = new SurfacePanel(column, saleArea_);
    basketPanel_->setObjectName(QStringLiteral("basket-column"));
    // The catalog takes all spare width; the basket gets its width from refresh.
    panes->addWidget(catalogPanel_, 1);
    panes->addWidget(basketPanel_);
    area->addLayout(panes, 1);
    // This place spans the page below both panes and stays when the basket pane is hidden, unlike
    // wideTotalSlot_, which sits inside that pane.
    narrowTotalSlot_ = new QVBoxLayout;
    narrowTotalSlot_->setContentsMargins(0, 0, 0, 0);
    area->addLayout(narrowTotalSlot_);
    return saleArea_;
}

QWidget* SalePage::buildCatalogPane() {
    auto* catalog = new QWidget;
    auto* catalogLayout = new QVBoxLayout(catalog);
    catalogLayout->setContentsMargins(16, 14, 16, 8);
    catalogLayout->setSpacing(8);
    productsTitle_ =
        textLabel(QStringLiteral("Produtos"), 17, QFont::DemiBold, PosColors::onSurface, catalog);
    catalogLayout->addWidget(productsTitle_);
    catalogLayout->addWidget(buildSearchField(catalog));

    caption_ = new QWidget(catalog);
    {
        auto* row = new QHBoxLayout(caption_);
        row->setContentsMargins(4, 4, 4, 0);
        row->addWidget(textLabel(QStringLiteral("Produto"), 12, QFont::Medium, PosColors::muted), 1);
        auto* price = textLabel(QStringLiteral("Preço unitário"), 12, QFont::Medium, PosColors::muted);
        row->addWidget(price);
        row->addSpacing(132);
    }
    catalogLayout->addWidget(caption_);
    captionDivider_ = divider(catalog);
    catalogLayout->addWidget(captionDivider_);
    results_ = new CatalogListView(catalog);
    results_->setObjectName(QStringLiteral("product-list"));
    resultsModel_ = new CatalogListModel(products_, results_);
    results_->setModel(resultsModel_);
    // The wrapped step is run at once. Going through action gives list controls the same guard as
    // the buttons, and the row and control are captured by value.
    results_->onControl = [this](int row, CatalogControl control) {
        action([this, row, control] { runCatalogControl(row, control); })();
    };
    catalogLayout->addWidget(results_, 1);
    // Shares the list's place and stretch; rebuildResults shows one or the other, so the pane
    // keeps its shape when nothing matches.
    noResults_ = new EmptyState(QStringLiteral("search_off"), QStringLiteral("Nenhum produto encontrado"),
                                QStringLiteral("Confira o nome ou código."), catalog);
    catalogLayout->addWidget(noResults_, 1);
    return catalog;
}

PosField* SalePage::buildSearchField(QWidget* catalog) {
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("product-search"));
    search_->setMaxLength(int(TextLimit::name));
    searchBox_ = new PosField(QStringLiteral("Buscar por nome ou código"), search_, catalog);
    // The label is looked up by object name inside the field; if it is not found, the field simply
    // has no icon.
    if (auto* prefix = searchBox_->findChild<QLabel*>(QStringLiteral("field-prefix"))) {
        prefix->setFont(materialIconFont(20));
        prefix->setText(materialIcon(u"search"));
        prefix->show();
    }
    auto* trailing = new QWidget;
    auto* trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    // Clearing emits textChanged, which queues the new results; the focus then returns to the
    // field because the button took the click and hides itself once the text is empty.
    clearSearch_ = iconButton(QStringLiteral("close"), QStringLiteral("Limpar busca"), [this] {
        search_->clear();
        search_->setFocus(Qt::OtherFocusReason);
    });
    clearSearch_->setObjectName(QStringLiteral("clear-search"));
    clearSearch_->setFixedSize(32, 32);
    searchBadge_ = new KeyBadge(QStringLiteral("F2"));
    trailingLayout->addWidget(clearSearch_);
    trailingLayout->addWidget(searchBadge_);
    searchBox_->setTrailing(trailing);
    // A scanner types a whole code in one burst: list the results once it is in.
    connect(search_, &QLineEdit::textChanged, this, [this] {
        updateSearchChrome();
        // One timer serves a whole burst. Thirteen characters that arrive before the event loop
        // reaches the timer cause one search, not thirteen.
        if (resultsQueued_) return;
        resultsQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            // The flag is tested again because the list may have been rebuilt since, for example
            // by the Down key, and then there is nothing left to do.
            if (resultsQueued_) rebuildResults();
        });
    });
    // A submission that adds nothing leaves its text selected, so that the next scan replaces it.
    connect(search_, &QLineEdit::returnPressed, this, action([this] {
        if (!submitSearch(search_->text())) search_->selectAll();
    }));
    // Needed for the Down and Page Down handling in eventFilter.
    search_->installEventFilter(this);
    return searchBox_;
}

// The basket's place takes all spare height, which holds the total's place at the bottom of the
// column.
QWidget* SalePage::buildBasketColumn() {
    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    basketSlot_ = new QVBoxLayout;
    basketSlot_->setContentsMargins(0, 0, 0, 0);
    columnLayout->addLayout(basketSlot_, 1);
    wideTotalSlot_ = new QVBoxLayout;
    wideTotalSlot_->setContentsMargins(0, 0, 0, 0);
    columnLayout->addLayout(wideTotalSlot_);
    return column;
}

void SalePage::buildShortcuts() {
    f2_ = new QShortcut(QKeySequence(Qt::Key_F2), this);
    // The shortcut works only while the focus is on the page or inside it, which is why retire
    // never lets the focus leave with a removed control.
    f2_->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f2_, &QShortcut::activated, this, action([this] { focusSearch(); }));
    f4_ = new QShortcut(QKeySequence(Qt::Key_F4), this);
    f4_->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f4_, &QShortcut::activated, this, action([this] { receive(); }));
}

// Wraps a step for use as a signal handler: nothing happens if the page is already destroyed,
// otherwise the step runs through guarded. The step is moved into the closure, so it outlives the
// caller.
std::function<void()> SalePage::action(std::function<void()> step) {
    QPointer<SalePage> self(this);
    return [self, step = std::move(step)] {
        if (self) self->guarded(step);
    };
}

// Moves the focus off a widget before the base class retires it. A null widget is accepted and
// ignored.
void SalePage::retire(QWidget* widget) {
    if (!widget) return;
    // A control that held the keyboard goes away: the keyboard stays in the screen, so that its
    // shortcuts and the scanner keep working.
    if (QWidget* focused = window()->focusWidget();
        focused && (focused == widget || widget->isAncestorOf(focused))) {
        // Visibility is asked relative to the page, so the answer also holds while the page itself
        // is hidden. On a phone, or with the field hidden, the page takes the focus instead.
        if (search_->isVisibleTo(this) && !PosViewport::of(this).isPhone())
            search_->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
    }
    ScreenArea::retire(widget);
}

// Decides whether catalog and basket stand side by side. A window below wideWidth still counts as
// wide if its chrome is compact and it is not a phone.
bool SalePage::isWide() const {
    const PosViewport viewport = PosViewport::of(this);
    return viewport.size().width() >= wideWidth || (viewport.compactChrome() && !viewport.isPhone());
}

// Takes 34 percent of the window, kept between 276 and 380: 1000 pixels give 340, 800 give 272 and
// so 276, and 1200 give 408 and so 380.
int SalePage::basketColumnWidth() const {
    const int width = PosViewport::of(this).size().width();
    return qBound(276, width * 34 / 100, 380);
}

// Joins the viewport values that the arrangement depends on into one text, so a single comparison
// tells whether a resize matters. A wide, non-compact window of 1000 pixels gives "1/0/0/340". A
// new viewport condition used in refresh belongs in here as well.
QString SalePage::arrangementKey() const {
    const PosViewport viewport = PosViewport::of(this);
    return QStringLiteral("%1/%2/%3/%4")
        .arg(isWide())
        .arg(viewport.compactChrome())
        .arg(viewport.isPhone())
        .arg(basketColumnWidth());
}

void SalePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Most of refresh would repeat the same work, so it runs only when the key differs from the
    // one it last stored.
    if (arrangementKey() != arrangement_) refresh();
}

void SalePage::showEvent(QShowEvent* event) {
    // The page is brought up to date at every show, once: by the base when it is stale.
    const bool stale = isStale();
    // Staleness has to be read before this call, because the base brings a stale page up to date
    // in it.
    ScreenArea::showEvent(event);
    // Installing again is harmless: a filter is kept once.
    if (window() != this) window()->installEventFilter(this);
    if (!stale) refreshNow();
}

// Watches two objects: the search field for keys and the window for its size.
bool SalePage::eventFilter(QObject* watched, QEvent* event) {
    // Down from the search goes into the results, as in any list with a search field above it.
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_PageDown) {
            if (resultsQueued_) rebuildResults();  // the text typed just before is in the list
            if (results_->isVisible() && results_->model()->rowCount() > 0) {
                results_->setFocus(Qt::TabFocusReason);
                // A row chosen earlier is kept; the first row is selected only if there is no
                // current one.
                if (!results_->currentIndex().isValid())
                    results_->setCurrentIndex(results_->model()->index(0, 0));
                // The key is consumed only when the focus really moved; with an empty list it goes
                // on to the field.
                return true;
            }
        }
    }
    // The arrangement follows the window, which may change size without this page doing so.
    if (watched == window() && event->type() == QEvent::Resize) {
        // Waits until the resize has been delivered and compares again then, since the page's own
        // resizeEvent may have refreshed in the meantime.
        QTimer::singleShot(0, this, [this] {
            if (arrangementKey() != arrangement_) refresh();
        });
    }
    return QWidget::eventFilter(watched, event);
}

// Brings every widget in line with the controller and the viewport. It can be called at any time
// after construction and as often as needed.
void SalePage::refresh() {
    const PosViewport viewport = PosViewport::of(this);
    const bool open = pos_.session().has_value();
    const bool compact = viewport.compactChrome();
    const bool phone = viewport.isPhone();
    const bool wide = isWide();
    // Stored before the early return for a closed register, so that state is not refreshed again
    // for the same arrangement.
    arrangement_ = arrangementKey();

    closed_->setVisible(!open);
    saleArea_->setVisible(open);
    f2_->setEnabled(open);
    f4_->setEnabled(open);
    if (!open) {
        // Re-arms the one-time focus further down, so the next opened register puts the keyboard
        // in the search again.
        searchFocusedOnce_ = false;
        if (!phone && isVisible() && !openCashButton_->hasFocus()) openCashButton_->setFocus();
        return;
    }

    heading_->setVisible(!compact);
    const QList<Sale> held = pos_.suspended();
    const bool saleRuns = pos_.draft().has_value();
    // Held sales are offered only while no sale is running.
    heldButton_->setVisible(!held.isEmpty() && !saleRuns);
    heldButton_->setText(QStringLiteral("Vendas em espera (%1)").arg(held.size()));

    if (wide) {
        catalogPanel_->setVisible(true);
        basketPanel_->setVisible(true);
        basketPanel_->setFixedWidth(basketColumnWidth());
    } else {
        // The field is about to be hidden with the catalog, so it gives up the keyboard first.
        if (showingBasket_ && search_->hasFocus()) search_->clearFocus();
        catalogPanel_->setVisible(!showingBasket_);
        basketPanel_->setVisible(showingBasket_);
        // Undoes setFixedWidth, which sets both minimum and maximum. Without both lines the basket
        // would keep its side-by-side width when it fills the page.
        basketPanel_->setMinimumWidth(0);
        basketPanel_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    backToProducts_->setVisible(!wide && showingBasket_);

    productsTitle_->setVisible(!compact);
    const QString searchLabel =
        compact ? QStringLiteral("Buscar produtos") : QStringLiteral("Buscar por nome ou código");
    if (auto* label = searchBox_->findChild<QLabel*>(QStringLiteral("field-label")))
        label->setText(searchLabel);
    // The accessible name follows the visible label, so a screen reader hears the same wording.
    search_->setAccessibleName(searchLabel);
    searchBox_->setDense(compact);
    updateSearchChrome();
    // Text typed just now is searched once its burst is in; until then only the basket's marks change.
    if (resultsQueued_)
        showBasketInResults();
    else
        rebuildResults();
    rebuildBasket();
    rebuildTotal();

    // Focuses the search once per opened register. Later refreshes leave the focus alone, or each
    // controller notice would pull the keyboard away from the basket.
    if (pos_.canEditSale() && !phone && !searchFocusedOnce_ && search_->isVisibleTo(this) && isVisible()) {
        searchFocusedOnce_ = true;
        search_->setFocus(Qt::OtherFocusReason);
    }
}

// Called for text changes and from refresh, since it depends on both text and viewport. The clear
// button and the F2 badge never show together: one needs text, the other an empty field.
void SalePage::updateSearchChrome() {
    const bool compact = PosViewport::of(this).compactChrome();
    const bool empty = search_->text().isEmpty();
    clearSearch_->setVisible(!empty);
    searchBadge_->setVisible(empty && !compact);
}

// Marks the listed products with their basket quantities, keyed by product code, without searching
// again. With no running sale the map is empty and the marks disappear.
void SalePage::showBasketInResults() {
    QHash<QString, qint64> inBasket;
    if (const auto& draft = pos_.draft())
        for (const SaleLine& line : draft->lines) inBasket.insert(line.product.code, line.quantity);
    resultsModel_->setBasket(std::move(inBasket), pos_.canEditSale());
}

void SalePage::rebuildResults() {
    // Cleared first, so a timer that is still pending finds nothing to do.
    resultsQueued_ = false;
    const bool compact = PosViewport::of(this).compactChrome();
    showBasketInResults();
    // The products are fixed for the page's life, so only a new text or arrangement searches again.
    const QString text = search_->text();
    // The search is skipped when neither text nor compactness changed, which keeps refreshes after
    // basket changes cheap.
    if (searched_ != text || searchedCompact_ != compact) {
        searched_ = text;
        searchedCompact_ = compact;
        results_->rowDelegate()->setCompact(compact);
        resultsModel_->setResults(products_.search(text));
    }
    const bool found = resultsModel_->rowCount() > 0;
    caption_->setVisible(found && !compact);
    captionDivider_->setVisible(found);
    results_->setVisible(found);
    noResults_->setVisible(!found);
}

// Turns a click or key in the list into a sale step. A row without a product behind it, or a sale
// that can't be edited now, is ignored.
void SalePage::runCatalogControl(int row, CatalogControl control) {
    const qsizetype position = resultsModel_->positionAt(row);
    if (position < 0 || !pos_.canEditSale()) return;
    // A copy, so the product stays valid by itself while add waits for a dialog, during which the
    // page may go away.
    const Product product = products_.product(position);
    const qint64 inBasket = resultsModel_->quantityAt(row);
    switch (control) {
        case CatalogControl::none:
            return;
        case CatalogControl::row:
            // With the product in the basket the row itself does nothing; its stepper acts.
            if (inBasket != 0) return;
            [[fallthrough]];
        case CatalogControl::add:
        case CatalogControl::increase:
            // A product already in the basket and counted in whole units goes straight to the
            // controller. Others go through add, which checks that the counter accepts sales and
            // asks for a quantity if the scale is above 1.
            if (inBasket != 0 && product.scale() == 1)
                pos_.addCounterProduct(product);
            else
                add(product);
            return;
        case CatalogControl::decrease:
            pos_.decreaseQuantity(product.code);
            return;
    }
}

// Switches between catalog and basket on a narrow screen. In a wide arrangement both panes stay
// visible, and the value only takes effect once the page becomes narrow.
void SalePage::setShowingBasket(bool showing) {
    if (showingBasket_ == showing) return;
    showingBasket_ = showing;
    refresh();
}

void SalePage::focusSearch() {
    // At once when the field is shown, so the keys right behind F2 land in it and replace its text.
    if (!showingBasket_ && isVisible() && search_->isVisible()) {
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
        return;
    }
    if (showingBasket_) setShowingBasket(false);
    // After the next frame, once the catalogue shows again.
    QTimer::singleShot(0, this, [this] {
        // Checked again because the page or the field may have been hidden since the call.
        if (!isVisible() || !search_->isVisible()) return;
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
    });
}

// Gives the keyboard back to the search after a dialog. It does nothing on a phone, with a closed
// register or on a hidden page.
void SalePage::returnToSearch() {
    if (!isVisible() || !pos_.session() || PosViewport::of(this).isPhone()) return;
    if (showingBasket_) setShowingBasket(false);
    if (!search_->isVisibleTo(this)) return;
    // At once, not after the next frame: a scan may follow right behind the closing dialog.
    search_->setFocus(Qt::OtherFocusReason);
    search_->selectAll();
}

// The page may be destroyed while the dialog is open, so it is checked before any member is used.
// The refresh comes before focusing because the sale area is hidden until then.
void SalePage::openCash() {
    QPointer<SalePage> self(this);
    const bool opened = showCashOpening(this, pos_);
    if (!self) return;
    refresh();
    if (opened && !PosViewport::of(this).isPhone()) focusSearch();
}

// Tries the readings from most to least certain: a weight label, an exact match, then a search
// with a single hit. Returns true only if a product was added, which tells the caller whether to
// select the text.
bool SalePage::submitSearch(const QString& text) {
    const QString query = text.trimmed();
    if (query.isEmpty() || !pos_.canEditSale()) return false;
    // The label supplies the quantity along with the product, so add asks nothing.
    if (auto label = products_.readWeightLabel(query)) return add(label->first, true, label->second);
    if (const auto exact = products_.exactMatch(text)) return add(Product(products_.product(*exact)), true);
    // A code nothing has is not taken for the one product whose name holds its digits.
    if (digitsOnly(query)) return false;
    const QList<qsizetype> found = products_.search(text);
    // Two or more hits are left for the operator to choose from, and none is taken on a guess.
    return found.size() == 1 && add(Product(products_.product(found.first())), true);
}

// Adds one product, asking for its quantity when needed. False means nothing was added, whether
// refused, cancelled or invalid.
bool SalePage::add(const Product& product, bool fromSearchSubmission, std::optional<qint64> scannedQuantity) {
    // Asked only when this product would start a new sale, so a sale already running can be
    // finished after the counter pauses. Without a callback, sales are accepted.
    if (!pos_.draft() && counterAccepts_ && !counterAccepts_()) {
        posMessage(this, QStringLiteral("Novas vendas de balcão estão pausadas ou fora do horário."));
        return false;
    }
    std::optional<qint64> quantity = scannedQuantity;
    // A scale above 1 means the quantity can be fractional, so it has to be entered unless the
    // scan brought it. With scale 1 the quantity stays empty and the controller is called without
    // one.
    if (!scannedQuantity && product.scale() > 1) {
        const ProductUnit unit = product.unit;
        QList<OperationField> fields{{
            .label = QStringLiteral("Quantidade (") + unitLabel(unit) + QLatin1Char(')'),
            .required = true,
            .numeric = true,
            .validator = [unit](const QString& answer) -> std::optional<QString> {
                const auto value = parseQuantity(answer, unit);
                // Quantities are integers in the unit's smallest step, so anything below 1 is
                // nothing to sell.
                if (!value || *value < 1) return QStringLiteral("Informe uma quantidade válida.");
                return std::nullopt;
            },
        }};
        const bool weighed = unit == ProductUnit::kilogram;
        if (weighed) {
            fields.append({
                .label = QStringLiteral("Tara (kg)"),
                .initial = QStringLiteral("0"),
                .required = true,
                .numeric = true,
                .validator = [](const QString& answer) -> std::optional<QString> {
                    // This check sees only its own answer; whether the tare is less than the
                    // weight is tested after the form closes.
                    if (!parseQuantity(answer, ProductUnit::kilogram))
                        return QStringLiteral("Informe uma tara válida.");
                    return std::nullopt;
                },
            });
        }
        QPointer<SalePage> self(this);
        const auto answers = showOperationForm(this, product.name, fields, QStringLiteral("Adicionar"));
        if (!self) return false;
        // Runs for a cancelled form too, so the next scan lands in the search either way.
        returnToSearch();
        if (!answers) return false;
        const auto gross = parseQuantity(answers->at(0), unit);
        if (!gross) return false;
        qint64 net = *gross;
        if (weighed) {
            const auto tare = parseQuantity(answers->at(1), ProductUnit::kilogram);
            if (!tare) return false;
            // In smallest steps, a gross of 1250 with a tare of 50 sells 1200. Equal values give
            // 0, which is refused below like a negative result.
            net = *gross - *tare;
            if (net < 1) {
                posMessage(this, QStringLiteral("A tara precisa ser menor que o peso."));
                return false;
            }
        }
        quantity = net;
    }
    if (!pos_.addCounterProduct(product, quantity)) return false;
    // Only a submitted text is used up by the add; after a click in the list the search text and
    // its results stay.
    if (fromSearchSubmission) search_->clear();
    if (PosViewport::of(this).isPhone()) {
        search_->clearFocus();
    } else {
        search_->selectAll();
        // Also leaves the basket view if it is showing, and selects any remaining text so the next
        // scan replaces it.
        focusSearch();
    }
    return true;
}
