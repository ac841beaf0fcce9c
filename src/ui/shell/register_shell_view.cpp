/*
 * Draws the register's frame: a header, a bar of areas and one page, with a failure panel in the
 * page's place when saving or restoring has failed. buildChrome lays out the empty bands first,
 * and rebuild fills them. Clicks go through select, which stores the wanted area in area_ and
 * calls rebuild; areaInView then turns the wish into an area that can be shown now. Header and bar
 * are thrown away and made again on each rebuild, while the page is kept as long as it still fits.
 * Since that can drop the focused control, enterArea hands the keyboard on to a new page.
 */
#include "pos/controller.h"
#include "pos/management.h"
#include "ui/common/user_text_label.h"
#include "ui/common/announce.h"
#include "ui/common/brand_mark.h"
#include "ui/common/design.h"
#include "ui/common/focus_spot.h"
#include "ui/common/material_icons.h"
#include "ui/common/pos_viewport.h"
#include "ui/common/status_pill.h"
#include "ui/management/management_areas.h"
#include "ui/shell/register_shell.h"
#include "ui/orders/orders_workspace.h"
#include "ui/restaurant/tables_workspace.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// In logical pixels. Header, bar and content share this limit, so their edges stay in line on a
// wide window.
constexpr int maxChromeWidth = 1520;

// Takes a replaced widget off the screen at once; it is deleted later, since its own click
// handler may be the one running.
void retire(QWidget* widget) {
    // Only a widget still held by its parent's own layout needs this; for one already taken out
    // with takeAt the removal finds nothing and does no harm.
    if (QWidget* parent = widget->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(widget);
    // Hiding a widget that has the focus makes Qt move the focus elsewhere, which is why rebuild
    // places it again after a page change.
    widget->hide();
    widget->deleteLater();
}

// Children added to a window already on screen show at once rather than on the next event.
void showAll(QLayout* layout) {
    // Stretches and spacers are layout items without a widget, hence the null check. Only the
    // layout's direct widgets are shown; their children follow unless they were hidden explicitly.
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* widget = layout->itemAt(i)->widget()) widget->show();
}

// Names the icon that AreaButton draws. The switch has no default, so a compiler that warns about
// unhandled enumerators points here when an Area is added; the empty string after it only serves a
// value outside the enum.
QString areaIcon(RegisterShell::Area area) {
    switch (area) {
        case RegisterShell::Area::tables:
            return QStringLiteral("table_restaurant");
        case RegisterShell::Area::operations:
            return QStringLiteral("assignment");
        case RegisterShell::Area::sale:
            return QStringLiteral("point_of_sale");
        case RegisterShell::Area::history:
            return QStringLiteral("receipt_long");
        case RegisterShell::Area::cash:
            return QStringLiteral("payments");
        case RegisterShell::Area::management:
            return QStringLiteral("insights");
    }
    return {};
}

// Fixed key for object names, such as "area-sale". It is kept apart from the labels because those
// are Portuguese and two of them change with the edition.
QString areaKey(RegisterShell::Area area) {
    switch (area) {
        case RegisterShell::Area::tables:
            return QStringLiteral("tables");
        case RegisterShell::Area::operations:
            return QStringLiteral("operations");
        case RegisterShell::Area::sale:
            return QStringLiteral("sale");
        case RegisterShell::Area::history:
            return QStringLiteral("history");
        case RegisterShell::Area::cash:
            return QStringLiteral("cash");
        case RegisterShell::Area::management:
            return QStringLiteral("management");
    }
    return {};
}

// One button of the area bar: icon and text, a 2 px line along the outer edge when selected.
class AreaButton : public QPushButton {
  public:
    // selected, phone and stacked are fixed for the button's life: a new selection or window shape
    // gets new buttons from refreshAreaBar instead of a change to these.
    AreaButton(RegisterShell::Area area, const QString& text, bool selected, bool phone, bool stacked)
        : selected_(selected), phone_(phone) {
        setObjectName(QStringLiteral("area-") + areaKey(area));
        setCheckable(true);
        setChecked(selected);
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        // The button's own text stays empty, so assistive technology gets the name from here. The
        // tooltip also carries the full text, which the visible label may cut.
        setAccessibleName(text);
        setToolTip(text);
        const QColor colour = QColor::fromRgb(selected ? PosColors::primary : PosColors::muted);
        auto* layout = stacked ? static_cast<QBoxLayout*>(new QVBoxLayout(this))
                               : static_cast<QBoxLayout*>(new QHBoxLayout(this));
        layout->setContentsMargins(10, 6, 10, 6);
        layout->setSpacing(stacked ? 2 : 6);
        auto* icon = new QLabel;
        icon->setPixmap(materialIconPixmap(areaIcon(area), colour, phone ? 16 : 18, devicePixelRatioF()));
        icon->setAlignment(Qt::AlignCenter);
        auto* label = new QLabel;
        QFont font = label->font();
        if (stacked) font.setPixelSize(11);
        font.setWeight(selected ? QFont::Bold : QFont::Medium);
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color:%1;").arg(colour.name()));
        // Cut by pixels in the font just chosen: 90 px when the text sits under the icon, 180 px
        // beside it. The font's size and weight must be set before this, or the text would be
        // measured with the wrong widths.
        label->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, stacked ? 90 : 180));
        label->setAlignment(Qt::AlignCenter);
        // The labels cover most of the button; letting the mouse through makes a click on the icon
        // or the text a click on the button.
        for (QLabel* part : {icon, label}) part->setAttribute(Qt::WA_TransparentForMouseEvents);
        // With the matching stretch below, this keeps icon and text together in the middle when
        // they lie side by side. A stacked button has no need of it, being as narrow as its
        // column.
        if (!stacked) layout->addStretch();
        layout->addWidget(icon, 0, Qt::AlignCenter);
        layout->addWidget(label, 0, Qt::AlignCenter);
        if (!stacked) layout->addStretch();
        setMinimumHeight(stacked ? 52 : 44);
        // Side by side at their own width on wide windows; equal shares on phones.
        setSizePolicy(phone ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
        setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"
                                     "QPushButton:focus{border:2px solid %1;border-radius:10px;}")
                          .arg(QColor(PosColors::primary).name()));
    }

    // Sized by its icon and text, which live in its layout rather than in the button's own text.
    QSize sizeHint() const override { return layout()->sizeHint().expandedTo(QSize(0, minimumHeight())); }
    // The layout's minimum counts here too, as QPushButton would work it out from its empty text
    // and let the bar squeeze the icon and label.
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

  protected:
    // The base class paints first so that the line lies on top. The line runs along the side that
    // faces the page, like the bar's own border: at y = 0 on phones, where the bar is at the
    // bottom, and otherwise at the lower edge, y = 42 for a button 44 px high.
    void paintEvent(QPaintEvent* event) override {
        QPushButton::paintEvent(event);
        if (!selected_) return;
        QPainter painter(this);
        const QRect line = phone_ ? QRect(0, 0, width(), 2) : QRect(0, height() - 2, width(), 2);
        painter.fillRect(line, QColor::fromRgb(PosColors::primary));
    }

  private:
    bool selected_;
    bool phone_;
};

}  // namespace

// The header: brand, title and store name, the demonstration tag, the cash pill and the options.
class RegisterHeader : public QWidget {
  public:
    explicit RegisterHeader(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("register-header"));
        layout_ = new QHBoxLayout(this);
        layout_->setContentsMargins(16, 8, 16, 8);
        layout_->setSpacing(12);
    }

    // All that the header needs to draw itself once. update keeps no reference to it, so the
    // caller may pass a local.
    struct Data {
        QString storeName;
        QString device;
        bool cashOpen = false;
        bool compact = false;
        bool phone = false;
        bool showCashPill = true;
        bool optionsEnabled = true;
        bool offerTables = false;
        std::function<void()> openCash;
        std::function<void()> enableTables;
        std::function<void()> restart;
        std::function<void()> openManagement;
    };

    void update(const Data& data) {
        // Rebuilt whole: it holds a handful of widgets, and none of them runs a handler here.
        while (QLayoutItem* item = layout_->takeAt(0)) {
            if (QWidget* widget = item->widget()) retire(widget);
            delete item;
        }
        layout_->addWidget(new BrandMark(data.compact ? 32 : 42));
        auto* titles = new QWidget;
        auto* titleColumn = new QVBoxLayout(titles);
        titleColumn->setContentsMargins(0, 0, 0, 0);
        titleColumn->setSpacing(0);
        auto* title = new QLabel(QStringLiteral("Quamira PDV"));
        title->setObjectName(QStringLiteral("header-title"));
        QFont titleFont = title->font();
        titleFont.setPixelSize(data.compact ? 16 : 18);
        titleFont.setWeight(QFont::DemiBold);
        title->setFont(titleFont);
        auto* store = new UserTextLabel(data.storeName, UserTextLabel::Fit::elide);
        store->setObjectName(QStringLiteral("header-store"));
        QFont storeFont = store->font();
        if (data.compact) storeFont.setPixelSize(12);
        store->setFont(storeFont);
        store->setStyleSheet(QStringLiteral("color:#4D6258;"));
        for (QLabel* label : {title, static_cast<QLabel*>(store)}) {
            // Ignored drops the text's width from the layout's sums, so a long store name cannot
            // push the pill and the options out or widen the window. The 20 px minimum keeps a
            // trace of both lines when space runs out.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            label->setMinimumWidth(20);
        }
        titleColumn->addWidget(title);
        titleColumn->addWidget(store);
        layout_->addWidget(titles, 1);

        // A compact header has room for the pill or the tag but not both, and the pill wins. In
        // the tables area, where the pill is off, the tag comes back in its short form.
        if (!(data.compact && data.showCashPill)) {
            auto* tag = new QLabel(data.compact ? QStringLiteral("Exemplo") : QStringLiteral("Demonstração"));
            tag->setObjectName(QStringLiteral("header-tag"));
            tag->setStyleSheet(QStringLiteral("color:#4D6258;"));
            layout_->addWidget(tag);
        }
        if (data.showCashPill) {
            const QString state = data.cashOpen ? QStringLiteral("Aberto") : QStringLiteral("Fechado");
            auto* button = new QPushButton;
            button->setObjectName(QStringLiteral("cash-status"));
            button->setFlat(true);
            button->setCursor(Qt::PointingHandCursor);
            button->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;padding:0;}"
                                                 "QPushButton:focus{border:2px solid %1;border-radius:14px;}")
                                      .arg(QColor(PosColors::primary).name()));
            auto* pill = new StatusPill(data.compact ? state : data.device + QStringLiteral(" · ") + state,
                                        data.cashOpen ? StatusTone::good : StatusTone::neutral);
            // The pill fills the button, so the mouse has to pass through it for the button to
            // receive the click.
            pill->setAttribute(Qt::WA_TransparentForMouseEvents);
            if (data.compact) pill->setAccessibleName(data.device);
            auto* pillLayout = new QHBoxLayout(button);
            pillLayout->setContentsMargins(2, 2, 2, 2);  // room for the focus ring around the pill
            pillLayout->addWidget(pill);
            // The terminal's name is typed by the store: a long one is cut in the pill, whole in the tooltip.
            const int width = qMin(pill->sizeHint().width(),
                                   pill->fontMetrics().averageCharWidth() * UserTextLabel::preferredChars / 2);
            // The 4 extra pixels are the 2 px margins on both sides: a pill of 120 by 24 gives a
            // button of at least 124 by 28. The height is asked for at the width after cutting,
            // since a pill whose height depends on its width may need more of it there.
            button->setMinimumSize(width + 4, (pill->hasHeightForWidth() ? pill->heightForWidth(width)
                                                                         : pill->sizeHint().height()) +
                                                  4);
            if (width < pill->sizeHint().width()) button->setToolTip(pill->label());
            button->setAccessibleName(pill->label());
            // The callback is copied, because data belongs to the caller and is gone by the time
            // of a click. An empty std::function would throw when called, hence the check inside.
            QObject::connect(button, &QPushButton::clicked, button, [open = data.openCash] {
                if (open) open();
            });
            layout_->addWidget(button);
        }

        auto* options = new QToolButton;
        options->setObjectName(QStringLiteral("shell-options"));
        options->setToolTip(QStringLiteral("Opções da demonstração"));
        options->setAccessibleName(QStringLiteral("Opções da demonstração"));
        options->setIcon(materialIconImage(u"more_horiz", QColor::fromRgb(PosColors::onSurface), 22));
        options->setIconSize(QSize(22, 22));
        options->setAutoRaise(true);
        options->setPopupMode(QToolButton::InstantPopup);
        options->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;}"));
        options->setEnabled(data.optionsEnabled);
        // Owned by the options button, so it goes when the button is retired. An entry is added
        // only when its callback is set, which lets the handlers below call it without a check.
        auto* menu = new QMenu(options);
        // On phones the bar leaves management out, which makes this entry the way to reach it.
        if (data.phone && data.openManagement)
            QObject::connect(menu->addAction(QStringLiteral("Gestão")), &QAction::triggered, options,
                             [f = data.openManagement] { f(); });
        if (data.offerTables && data.enableTables)
            QObject::connect(menu->addAction(QStringLiteral("Ativar atendimento à mesa")),
                             &QAction::triggered, options, [f = data.enableTables] { f(); });
        if (data.restart)
            QObject::connect(menu->addAction(QStringLiteral("Reiniciar demonstração")), &QAction::triggered,
                             options, [f = data.restart] { f(); });
        options->setMenu(menu);
        layout_->addWidget(options);
        showAll(layout_);
    }

  private:
    QHBoxLayout* layout_;
};

QString RegisterShell::areaLabel(Area area) {
    switch (area) {
        case Area::tables:
            return QStringLiteral("Restaurante");
        case Area::operations:
            return QStringLiteral("Operação");
        case Area::sale:
            return QStringLiteral("Venda");
        case Area::history:
            return QStringLiteral("Histórico");
        case Area::cash:
            return QStringLiteral("Caixa");
        case Area::management:
            return QStringLiteral("Gestão");
    }
    return {};
}

// Prefers the edition's wording for the orders and tables areas; the other areas have one name in
// all editions and fall through to areaLabel.
QString RegisterShell::navigationLabel(Area area) const {
    if (area == Area::operations) return edition_.ordersLabel;
    if (area == Area::tables) return edition_.tablesLabel;
    return areaLabel(area);
}

// Lists the areas in bar order for the present profile and window. Operations, history and cash
// are added without a condition, so the list is never empty, and areaInView relies on that. A
// phone without tables or counter sales gets exactly those three.
QList<RegisterShell::Area> RegisterShell::areasShown() const {
    QList<Area> areas;
    if (tablesEnabled_ && tables_) areas.append(Area::tables);
    areas.append(Area::operations);
    if (profile_.modes.contains(SaleMode::counter)) areas.append(Area::sale);
    areas.append(Area::history);
    areas.append(Area::cash);
    if (!PosViewport::of(this).isPhone()) areas.append(Area::management);
    return areas;
}

// Management counts as showable even when absent from the list, since phones open it from the
// options menu. Any other missing area falls back to the first one: with sale wanted but no
// counter mode, that is tables if enabled, else operations. area_ itself is left alone, so the
// wish holds again once the area returns.
RegisterShell::Area RegisterShell::areaInView() const {
    const QList<Area> areas = areasShown();
    if (areas.contains(area_) || area_ == Area::management) return area_;
    return areas.first();
}

// Choosing the area already in view is harmless: header and bar are made again, but the page and
// what was typed in it stay.
void RegisterShell::select(Area area) {
    area_ = area;
    rebuild();
}

void RegisterShell::enterArea() {
    // The failure panel is left out because rebuild gives the focus to its action itself.
    if (!content_ || contentIsFailure_) return;
    // A page just added to a visible window is still hidden, and a hidden widget cannot take the
    // focus yet.
    content_->show();
    QWidget* focus = QApplication::focusWidget();
    // Focus already inside the page is left where the user put it, and focus in another window,
    // such as an open dialog, is not stolen.
    if (focus && (content_->isAncestorOf(focus) || focus->window() != window())) return;
    if (QWidget* first = entryControl(content_)) first->setFocus(Qt::OtherFocusReason);
}

void RegisterShell::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown in place of the first-run form, whose button had the keyboard.
    QTimer::singleShot(0, this, [this] { enterArea(); });
}

// Filters the management catalogue afresh on each call, so edits there and a change of the tables
// setting count from the next call. A product is left out when it is not sellable, when its code
// is among the edition's extra products, or, with tables enabled, when tables_ reports it
// unavailable.
CatalogIndex RegisterShell::productsOffered() const {
    return management_->catalog().filtered([this](const Product& product) {
        if (!product.sellable) return false;
        for (const Product& hidden : edition_.extraProducts)
            if (hidden.code == product.code) return false;
        return !(tablesEnabled_ && tables_ && !tables_->isAvailable(product));
    });
}

// Must run once, before the first rebuild. The bands are added as header, bar, content, and
// rebuild counts on that order when it moves the bar; it also casts layout() back to the
// QVBoxLayout made here.
void RegisterShell::buildChrome() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    header_ = new RegisterHeader(this);
    header_->setMaximumWidth(maxChromeWidth);
    areaBar_ = new QFrame(this);
    areaBar_->setObjectName(QStringLiteral("area-bar"));
    areaBar_->setMaximumWidth(maxChromeWidth);
    areaBarLayout_ = new QHBoxLayout(areaBar_);
    areaBarLayout_->setContentsMargins(12, 0, 12, 0);
    areaBarLayout_->setSpacing(4);
    auto* contentHolder = new QWidget(this);
    contentHolder->setMaximumWidth(maxChromeWidth);
    contentLayout_ = new QVBoxLayout(contentHolder);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    // Each band takes the whole width up to its maximum, centred beyond it.
    const auto band = [this](QWidget* widget) {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(0);
        layout->addWidget(widget, 1);
        layout->addStretch(0);
        return row;
    };
    headerBand_ = band(header_);
    barBand_ = band(areaBar_);
    outer->addWidget(headerBand_);
    outer->addWidget(barBand_);
    outer->addWidget(band(contentHolder), 1);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    areaBar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    contentHolder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void RegisterShell::rebuild() {
    // A resize or a change can arrive before the chrome exists; there is nothing to draw into
    // then.
    if (!header_) return;
    const PosViewport viewport = PosViewport::of(this);
    const bool phone = viewport.isPhone();
    // Stored before the layout work, so that a resize set off by it compares with the new value
    // and does not rebuild a second time.
    lastPhone_ = phone;
    // The bar sits under the header on wide windows and at the bottom on phones.
    auto* outer = static_cast<QVBoxLayout*>(layout());
    // Once the bar is out, the header is at index 0 and the content at 1. Inserting at 1 puts the
    // bar between them, and at 2 after both.
    outer->removeWidget(barBand_);
    outer->insertWidget(phone ? 2 : 1, barBand_);
    areaBar_->setStyleSheet(phone ? QStringLiteral("#area-bar{border-top:1px solid #DCE4E0;}")
                                  : QStringLiteral("#area-bar{border-bottom:1px solid #DCE4E0;}"));
    refreshHeader();
    refreshAreaBar();

    // A failed restore or save takes the whole page, whatever area is wanted; the area is still
    // worked out, for the margins and the return.
    const bool failure = restoreFailed_ || saveFailed_;
    const Area area = areaInView();
    bool entered = false;
    if (failure) {
        if (content_) retire(content_);
        content_ = buildFailurePanel();
        // An empty contentArea_ together with contentIsFailure_ makes the next rebuild without a
        // failure build a real page again.
        contentArea_.reset();
        contentIsFailure_ = true;
    } else if (contentIsFailure_ || contentStale_ || contentArea_ != area || !content_) {
        contentStale_ = false;
        if (content_) retire(content_);
        content_ = buildArea(area);
        contentArea_ = area;
        contentIsFailure_ = false;
        entered = true;
    }
    // Adding to the layout makes the holder the parent, so a page that was kept is recognised by
    // its parent and not added twice.
    if (content_->parentWidget() != contentLayout_->parentWidget()) {
        contentLayout_->addWidget(content_);
    }
    // The panel's one action takes the keyboard, so Enter answers it rather than the header; under
    // a dialog it is the window's focus once the dialog closes.
    if (failure) {
        content_->show();
        // The panel has no action when a restore failed and there is no store, so the lookup may
        // find nothing.
        if (auto* action = content_->findChild<QPushButton*>(QStringLiteral("shell-failure-action")))
            action->setFocus(Qt::OtherFocusReason);
    }
    // The sale area on a phone runs to the window's edges; everything else gets 8 px with compact
    // chrome or 16 px without.
    const bool fullWidth = phone && area == Area::sale && !failure;
    const int margin = fullWidth ? 0 : (viewport.compactChrome() ? 8 : 16);
    contentLayout_->setContentsMargins(margin, margin, margin, margin);
    // The bar and the header were rebuilt under the keyboard; it goes on into the area opened, to
    // its first control, never to the header's pill or options.
    if (entered) enterArea();
}

void RegisterShell::refreshHeader() {
    const PosViewport viewport = PosViewport::of(this);
    RegisterHeader::Data data;
    data.storeName = profile_.name;
    data.device = management_->device();
    // The till counts as open exactly while the engine holds a session.
    data.cashOpen = pos_->session().has_value();
    data.compact = viewport.compactChrome();
    data.phone = viewport.isPhone();
    data.showCashPill = areaInView() != Area::tables;
    data.optionsEnabled = !restarting_ && !enablingTables_;
    // Offered only when a tables engine exists, is not yet enabled and is not being enabled, so
    // the entry cannot start the same work twice.
    data.offerTables = !tablesEnabled_ && !enablingTables_ && tables_;
    data.openCash = [this] { select(Area::cash); };
    data.enableTables = [this] { enableTables(); };
    data.restart = [this] { restart(); };
    data.openManagement = [this] { select(Area::management); };
    header_->update(data);
    // The header's new controls join the end of the Tab chain; the bar goes after them again, so
    // that Tab reads the window as it is laid out: header, bar, area.
    QWidget* previous = nullptr;
    // Keeps the last match. The options button is added last, so the bar is chained after it.
    for (QWidget* control : header_->findChildren<QWidget*>())
        if (control->focusPolicy() & Qt::TabFocus) previous = control;
    for (int i = 0; previous && i < areaBarLayout_->count(); ++i)
        if (QWidget* button = areaBarLayout_->itemAt(i)->widget()) {
            // Each button goes right behind the one before it, starting from the header's last
            // control. The bar's trailing stretch has no widget and is skipped.
            setTabOrder(previous, button);
            previous = button;
        }
}

void RegisterShell::refreshAreaBar() {
    while (QLayoutItem* item = areaBarLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) retire(widget);
        delete item;
    }
    const bool phone = PosViewport::of(this).isPhone();
    const QList<Area> areas = areasShown();
    const Area inView = areaInView();
    // Three areas fit side by side on a phone. Counter sales or tables make it four or five, and
    // the text then moves under the icon.
    const bool stacked = phone && areas.size() > 3;
    for (Area area : areas) {
        auto* button = new AreaButton(area, navigationLabel(area), area == inView, phone, stacked);
        connect(button, &QPushButton::clicked, this, [this, area] { select(area); });
        announceSelected(this, button, area == inView);
        // Equal stretch shares the phone's width among the buttons. On wide windows they keep
        // their own width, and the stretch added after the loop pushes them to the left.
        areaBarLayout_->addWidget(button, phone ? 1 : 0);
    }
    if (!phone) areaBarLayout_->addStretch();
    showAll(areaBarLayout_);
}

// A failed restore takes precedence over a failed save in both the text and the action, so
// retrying the save is not offered while the stored data could not be read. Without a store, a
// failed restore shows the text alone.
QWidget* RegisterShell::buildFailurePanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("shell-failure"));
    auto* layout = new QVBoxLayout(panel);
    layout->addStretch();
    auto* text =
        new QLabel(restoreFailed_ ? QStringLiteral("Não foi possível recuperar os dados locais.")
                                  : QStringLiteral("Alterações ainda não salvas. Confira o armazenamento."));
    text->setObjectName(QStringLiteral("shell-failure-text"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addSpacing(12);
    QPushButton* action = nullptr;
    if (saveFailed_ && !restoreFailed_) {
        action = new QPushButton(QStringLiteral("Tentar salvar novamente"));
        connect(action, &QPushButton::clicked, this, [this] { retrySave(); });
    } else if (restoreFailed_ && store_) {
        action = new QPushButton(QStringLiteral("Restaurar backup"));
        connect(action, &QPushButton::clicked, this, [this] { restoreFailedBackup(); });
    }
    if (action) {
        action->setObjectName(QStringLiteral("shell-failure-action"));
        action->setProperty("variant", QStringLiteral("filled"));
        layout->addWidget(action, 0, Qt::AlignHCenter);
    }
    layout->addStretch();
    return panel;
}

// The chosen text goes to importBackup, and its future is returned to the chooser, which can thus
// follow the import to its end.
void RegisterShell::restoreFailedBackup() {
    choosePosBackup(this, [this](const QString& text) { return importBackup(text); });
}

void RegisterShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only crossing the phone limit moves the bar and changes the list of areas, so other resizes
    // leave the widgets to their layouts rather than rebuild on every step of a drag.
    if (PosViewport::of(this).isPhone() != lastPhone_) rebuild();
}
