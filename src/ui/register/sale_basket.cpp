// The basket side of the sale screen: lines, total bar, discounts, held sales, cancelling and
// receiving.

#include "pos/controller.h"
#include "ui/common/announce.h"
#include "ui/common/design.h"
#include "ui/common/empty_state.h"
#include "ui/common/key_badge.h"
#include "ui/common/material_icons.h"
#include "ui/common/money_text.h"
#include "ui/common/pos_viewport.h"
#include "ui/common/quantity_stepper.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/register/payment_dialog.h"
#include "ui/register/sale_confirmation.h"
#include "ui/common/pos_dialog.h"
#include "ui/register/sale_page.h"
#include "ui/common/sale_widgets.h"

#include <QAction>
#include <QHash>
#include <QPointer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace sale_ui;

namespace {

// Only a count of exactly 1 takes the singular; zero is worded as a plural, so an empty sale reads
// "0 itens".
QString countText(qint64 count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" itens"));
}

}  // namespace

// Brings the basket pane in line with the current draft in three stages: the frame, then the
// header, then the lines. Each stage compares what is shown with what is wanted and leaves
// matching widgets alone, so calling this again without a change builds nothing new.
void SalePage::rebuildBasket() {
    const bool compact = PosViewport::of(this).compactChrome();
    const auto& draft = pos_.draft();
    const bool editable = pos_.canEditSale();
    // A draft always brings the header, so only three shapes occur: 0 for compact chrome without a
    // sale, 1 for full chrome without a sale, and 3 for any running sale. Going from one sale
    // straight to another therefore keeps the frame, and the header key and the line comparison
    // pick up the differences.
    const bool withHeader = !compact || draft;

    // The pane's frame is built again only when its shape changes; lines are kept while they show
    // the same thing, so a scan builds one line, not the whole basket.
    const int shape = (withHeader ? 1 : 0) | (draft ? 2 : 0);
    if (!basket_ || basketShape_ != shape) {
        auto* pane = new QWidget;
        pane->setObjectName(QStringLiteral("basket"));
        auto* layout = new QVBoxLayout(pane);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        basketHeaderSlot_ = new QVBoxLayout;
        basketHeaderSlot_->setContentsMargins(0, 0, 0, 0);
        layout->addLayout(basketHeaderSlot_);
        // The header, the lines and the scroll area all live inside the old pane. Their pointers
        // and the header key are reset before that pane is retired, so the stages below start
        // afresh instead of reusing widgets that are going away with it.
        basketHeader_ = nullptr;
        basketHeaderKey_.clear();
        if (withHeader) layout->addWidget(divider(pane));
        basketLines_.clear();
        basketScroll_ = nullptr;
        basketLinesLayout_ = nullptr;
        if (!draft) {
            layout->addWidget(new EmptyState(QStringLiteral("shopping_basket"), QStringLiteral("Carrinho vazio"),
                                             QStringLiteral("Adicione um produto pela busca."), pane),
                              1);
        } else {
            basketScroll_ = new QScrollArea(pane);
            basketScroll_->setObjectName(QStringLiteral("basket-lines"));
            basketScroll_->setFrameShape(QFrame::NoFrame);
            basketScroll_->setWidgetResizable(true);
            basketScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            auto* lines = new QWidget;
            basketLinesLayout_ = new QVBoxLayout(lines);
            basketLinesLayout_->setContentsMargins(0, 0, 0, 0);
            basketLinesLayout_->setSpacing(0);
            // The stretch takes up the spare height, so a short basket sits at the top.
            // updateBasketLines inserts from index 0, which keeps this stretch last.
            basketLinesLayout_->addStretch(1);
            basketScroll_->setWidget(lines);
            layout->addWidget(basketScroll_, 1);
            // Until the operator scrolls, the line just added or changed stays in view as the lines
            // settle; otherwise the basket stays where it was.
            QScrollArea* scroll = basketScroll_;
            QScrollBar* bar = scroll->verticalScrollBar();
            // The scroll area is the context object, so the connection ends with it even though
            // the page lives on. The range changes once the layout has given a new line its
            // height, and only then can the view reach it.
            connect(bar, &QScrollBar::rangeChanged, scroll, [this, scroll] {
                if (basketFollow_) scroll->ensureWidgetVisible(basketFollow_, 0, 0);
            });
            // Qt emits actionTriggered for the operator's own scrolling but not when code sets the
            // value, so ensureWidgetVisible does not end the following by itself.
            connect(bar, &QScrollBar::actionTriggered, scroll, [this] { basketFollow_ = nullptr; });
        }
        retire(basket_);
        basket_ = pane;
        basketShape_ = shape;
        basketSlot_->addWidget(pane);
        pane->show();
    }

    if (withHeader) {
        // The key holds everything the header depends on: its icon follows compact, its number
        // follows the draft, and its menu and cancel button follow editable. Anything new that
        // basketHeader reads must be added here, or the header will go stale. -1 stands for no
        // draft.
        const QString key = QStringLiteral("%1/%2/%3").arg(compact).arg(draft ? draft->number : -1).arg(editable);
        if (key != basketHeaderKey_) {
            QWidget* header = basketHeader(compact);
            if (basketHeader_) {
                // The layout hands back the old widget's item, no longer its own.
                delete basketHeaderSlot_->replaceWidget(basketHeader_, header);
                retire(basketHeader_);
            } else {
                basketHeaderSlot_->addWidget(header);
            }
            basketHeader_ = header;
            basketHeaderKey_ = key;
        }
    }
    // This runs after the frame stage because it needs basketLinesLayout_, which exists only in a
    // pane built with a draft.
    if (draft) updateBasketLines(draft->lines, editable);
}

// Matches the draft's lines to the shown widgets by product code, then reuses, replaces, adds or
// retires each one. The matching counts on one line per code: two lines with the same code would
// both claim the same widget. The layout is put in order again only when the set or the sequence
// of lines has changed.
void SalePage::updateBasketLines(const QList<SaleLine>& lines, bool editable) {
    QHash<QString, qsizetype> before;
    for (qsizetype i = 0; i < qsizetype(basketLines_.size()); ++i) before.insert(basketLines_[i].line.product.code, i);
    std::vector<ShownLine> next;
    next.reserve(std::size_t(lines.size()));
    // One flag per old line; those still false after the loop belong to products that have left
    // the sale.
    std::vector<bool> kept(basketLines_.size(), false);
    bool reordered = false;
    qsizetype lastKept = -1;
    // The line just added or changed is the one the operator looks for.
    QWidget* changed = nullptr;
    for (const SaleLine& line : lines) {
        const auto known = before.constFind(line.product.code);
        if (known == before.cend()) {
            // Both widgets are made without a parent; the insertion pass below places them in the
            // layout, which gives them one. That is why a new line must set reordered.
            auto* rule = divider();
            QWidget* widget = basketLine(line, editable);
            next.push_back({line, editable, widget, rule});
            changed = widget;
            reordered = true;
            continue;
        }
        ShownLine& shown = basketLines_[std::size_t(*known)];
        kept[std::size_t(*known)] = true;
        // Kept lines must appear with rising old indexes. If A, B, C becomes C, A, then C sets
        // lastKept to 2 and A, with old index 0, falls below it, so the layout is rearranged.
        if (*known < lastKept) reordered = true;
        lastKept = *known;
        // The whole line is compared, not just its quantity, because the widget's callbacks hold a
        // copy of it. Editable counts too, since it decides which buttons work.
        if (shown.line == line && shown.editable == editable) {
            next.push_back(shown);
            continue;
        }
        QWidget* widget = basketLine(line, editable);
        // The new widget takes the old one's place in the layout, so a changed quantity or
        // discount alone needs no reordering, and the divider stays with its line. The returned
        // layout item belongs to the caller and has to be deleted.
        delete basketLinesLayout_->replaceWidget(shown.widget, widget);
        retire(shown.widget);
        next.push_back({line, editable, widget, shown.divider});
        changed = widget;
    }
    for (std::size_t i = 0; i < basketLines_.size(); ++i) {
        if (kept[i]) continue;
        retire(basketLines_[i].widget);
        retire(basketLines_[i].divider);
        reordered = true;
    }
    if (reordered) {
        // Everything is taken out first and then inserted from the top as pairs of divider and
        // line. Lines that were just created are not in the layout yet, and removing them has no
        // effect.
        for (const ShownLine& shown : next) {
            basketLinesLayout_->removeWidget(shown.divider);
            basketLinesLayout_->removeWidget(shown.widget);
        }
        int at = 0;
        for (const ShownLine& shown : next) {
            basketLinesLayout_->insertWidget(at++, shown.divider);
            basketLinesLayout_->insertWidget(at++, shown.widget);
        }
    }
    // Each line owns the divider above it, and the first line hides its own. This is worked out
    // again every time because a removal or a new order can put another line first.
    for (std::size_t i = 0; i < next.size(); ++i) next[i].divider->setVisible(i > 0);
    basketLines_ = std::move(next);

    // With several changes in one update, the last one in draft order is followed. When nothing
    // was added or changed, as after a plain removal, this is null and the view stays put.
    basketFollow_ = changed;
    if (changed) {
        // A change that leaves the lines' height alone does not move the scroll range.
        QTimer::singleShot(0, basketScroll_, [this, scroll = QPointer<QScrollArea>(basketScroll_)] {
            if (scroll && basketFollow_) scroll->ensureWidgetVisible(basketFollow_, 0, 0);
        });
    }
}

QWidget* SalePage::basketHeader(bool compact) {
    // Reads the draft and the edit permission directly; rebuildBasket calls it again only when its
    // key changes.
    const auto& draft = pos_.draft();
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 8, 6, 8);
    row->setSpacing(8);
    if (!compact) row->addWidget(iconLabel(QStringLiteral("receipt_long"), PosColors::primary, 22, header));
    row->addWidget(textLabel(QStringLiteral("Carrinho"), 16, QFont::DemiBold, PosColors::onSurface, header));
    if (draft) {
        auto* number = textLabel(orderNumber(draft->number), 13, QFont::Normal, PosColors::muted, header);
        number->setObjectName(QStringLiteral("sale-number"));
        row->addWidget(number);
    }
    row->addStretch(1);
    if (draft && pos_.canEditSale()) {
        // The click callback is empty because InstantPopup makes the button open its menu on
        // press.
        auto* options = iconButton(
            QStringLiteral("more_vert"), QStringLiteral("Opções da venda"), [] {}, header);
        options->setObjectName(QStringLiteral("sale-options"));
        options->setPopupMode(QToolButton::InstantPopup);
        options->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;width:0;}"));
        auto* menu = new QMenu(options);
        QAction* discountAction = menu->addAction(QStringLiteral("Desconto na venda"));
        discountAction->setData(QStringLiteral("discount"));
        // An empty optional means the discount applies to the whole sale; a basket line passes
        // itself instead.
        connect(discountAction, &QAction::triggered, this, action([this] { discount(std::nullopt); }));
        QAction* hold = menu->addAction(QStringLiteral("Colocar em espera"));
        hold->setData(QStringLiteral("hold"));
        connect(hold, &QAction::triggered, this, action([this] { pos_.suspendSale(); }));
        options->setMenu(menu);
        row->addWidget(options);
        auto* cancel = iconButton(QStringLiteral("delete_outline"), QStringLiteral("Cancelar venda"),
                                  action([this] { cancelSale(); }), header);
        cancel->setObjectName(QStringLiteral("cancel-sale"));
        row->addWidget(cancel);
    }
    return header;
}

// Builds the widget for one line as it stands now. It is never updated afterwards:
// updateBasketLines replaces it when the line or its editability changes, so the values captured
// below stay current for as long as it is shown.
QWidget* SalePage::basketLine(const SaleLine& line, bool editable) {
    const Product& product = line.product;
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("basket-line-") + product.code);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(14, 8, 8, 8);
    layout->setSpacing(2);

    auto* first = new QHBoxLayout;
    auto* name = nameLabel(product.name, 14, QFont::DemiBold, PosColors::onSurface, widget);
    first->addWidget(name, 1);
    auto* net = new MoneyText(line.subtotalCents(), {.weight = QFont::Bold}, widget);
    net->setObjectName(QStringLiteral("line-total"));
    first->addWidget(net);
    layout->addLayout(first);

    // The offer price is shown once the quantity reaches the offer's threshold. With offerQuantity
    // 3, a quantity of 2 shows price and 3 shows offerPrice. A threshold below 1 means no offer;
    // without that test, a threshold of 0 would match every quantity.
    const qint64 unitPrice = product.offerQuantity >= 1 && line.quantity >= product.offerQuantity
                                 ? product.offerPrice
                                 : product.price;
    auto* price = textLabel(money(unitPrice) + QStringLiteral(" / ") + unitLabel(product.unit), 12,
                            QFont::Normal, PosColors::muted, widget);
    price->setObjectName(QStringLiteral("line-price"));
    layout->addWidget(price);

    // Callbacks left empty mark actions that are not on offer. A line that can't be edited has
    // none of the four, and a fixed product can be removed or discounted but not stepped.
    std::function<void()> decrease, increase, remove, itemDiscount;
    if (editable) {
        // Removal goes through the controller as a quantity of 0. The code is captured by value,
        // since the line passed in need not outlive this call.
        remove = action([this, code = product.code] { pos_.changeQuantity(code, 0); });
        itemDiscount = action([this, line] { discount(line); });
        if (!product.fixed) {
            decrease = action([this, code = product.code] { pos_.decreaseQuantity(code); });
            increase = action([this, product] { add(product); });
        }
    }
    auto* second = new QHBoxLayout;
    second->setSpacing(2);
    // The stepper gets its own quantity text only for products whose scale is not 1; for the
    // others that text is empty.
    second->addWidget(new QuantityStepper(
        product.name, line.quantity, decrease, increase,
        product.scale() != 1 ? quantityLabel(line.quantity, product.unit) : QString(), widget));
    second->addStretch(1);
    auto* removeButton =
        iconButton(QStringLiteral("close"), QStringLiteral("Remover ") + product.name, remove, widget);
    removeButton->setObjectName(QStringLiteral("line-remove"));
    second->addWidget(removeButton);
    // The discount button is left out when it has no action, while the remove button keeps its
    // place in the row even with an empty callback.
    if (itemDiscount) {
        auto* discountButton =
            iconButton(QStringLiteral("percent"), QStringLiteral("Desconto no item"), itemDiscount, widget);
        discountButton->setObjectName(QStringLiteral("line-discount"));
        second->addWidget(discountButton);
    }
    layout->addLayout(second);
    return widget;
}

// Chooses which total bar belongs on the screen and describes it in a key: "wide" or "narrow" with
// its arrangement, followed by whether payment can start. An empty key means no bar, which happens
// on a narrow screen showing the products while no sale runs.
void SalePage::rebuildTotal() {
    const PosViewport viewport = PosViewport::of(this);
    const bool wide = isWide();
    const bool saleRuns = pos_.draft().has_value();
    const bool canReceive = pos_.session().has_value() && saleRuns;
    QString key;
    bool compact = true;
    bool offerBasket = false;
    if (wide) {
        compact = viewport.compactChrome();
        key = QStringLiteral("wide/%1").arg(compact);
    } else if (showingBasket_ || saleRuns) {
        // The button that opens the basket is offered only while a sale runs and the basket is out
        // of view.
        offerBasket = !showingBasket_ && saleRuns;
        key = QStringLiteral("narrow/%1").arg(offerBasket);
    }
    // Payment readiness is part of the key because totalBar fixes the receive button's state and
    // connection when it builds the bar.
    if (!key.isEmpty()) key += QStringLiteral("/%1").arg(canReceive);
    // The bar is built again only when its arrangement changes; otherwise its figures are updated.
    if (key == totalKey_ && total_) {
        showTotalFigures();
        return;
    }
    QWidget* bar = nullptr;
    if (!key.isEmpty()) {
        bar = totalBar(compact, offerBasket);
        (wide ? wideTotalSlot_ : narrowTotalSlot_)->addWidget(bar);
        bar->show();
    }
    // totalBar has already pointed the label members at the new bar, while total_ still holds the
    // old one, so it must be retired before the assignment below.
    retire(total_);
    total_ = bar;
    totalKey_ = key;
}

// Writes the current count and balance into the labels of the bar built last. totalCompact_ and
// totalView_ tell which arrangement that was, so totalBar sets both before calling this.
void SalePage::showTotalFigures() {
    const auto& draft = pos_.draft();
    const qint64 count = draft ? draft->itemCount() : 0;
    const qint64 balance = pos_.balanceCents();
    if (totalCompact_) {
        const QString caption =
            (totalView_ ? QStringLiteral("Carrinho · ") : QStringLiteral("Total · ")) + countText(count);
        totalCount_->setText(caption);
        totalAmount_->setText(money(balance));
        if (totalView_) {
            // The button has no text of its own, only child labels, so assistive technology needs
            // the caption as its name.
            totalView_->setAccessibleName(caption);
            // The button holds the figures: it grows with them.
            const QSize needed = totalView_->layout()->sizeHint();
            totalView_->setMinimumSize(needed);
        }
        announceChange(this, totalCount_, caption);
        announceChange(this, totalAmount_, caption + QStringLiteral(": ") + money(balance));
        return;
    }
    totalCount_->setText(countText(count));
    totalAmount_->setText(money(balance));
    announceChange(this, totalCount_, countText(count));
    announceChange(this, totalAmount_, QStringLiteral("Total a receber: ") + money(balance));
}

QWidget* SalePage::totalBar(bool compact, bool offerBasket) {
    const bool canReceive = pos_.session().has_value() && pos_.draft().has_value();

    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("register-total"));
    bar->setStyleSheet(QStringLiteral("#register-total{background:#E7F3EC;border-radius:12px;}"));
    auto* receiveButton = plainButton(QStringLiteral("Receber"), "filled", bar);
    receiveButton->setObjectName(QStringLiteral("receive"));
    receiveButton->setIcon(materialIconImage(u"payments", QColor(Qt::white), 20));
    receiveButton->setEnabled(canReceive);
    // The click is connected only when payment can start. When that changes, the key in
    // rebuildTotal changes too and a new bar is built, so there is nothing to connect later.
    if (canReceive) connect(receiveButton, &QPushButton::clicked, this, action([this] { receive(); }));
    totalCompact_ = compact;
    totalView_ = nullptr;

    if (compact) {
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(10, 8, 10, 8);
        // These labels start without a parent because their block goes either into the view button
        // or straight into the bar; the layout that takes them assigns the parent.
        totalCount_ = textLabel(QString(), 12, QFont::Normal, PosColors::muted);
        totalCount_->setObjectName(QStringLiteral("basket-quantity"));
        totalAmount_ = textLabel(QString(), 20, QFont::Bold, PosColors::primary);
        totalAmount_->setObjectName(QStringLiteral("total-amount"));
        auto* block = new QVBoxLayout;
        block->setSpacing(0);
        block->addWidget(totalCount_);
        block->addWidget(totalAmount_);
        if (offerBasket) {
            auto* view = plainButton(QString(), "text", bar);
            view->setObjectName(QStringLiteral("view-basket"));
            view->setMinimumHeight(48);
            auto* inner = new QHBoxLayout(view);
            inner->setContentsMargins(6, 2, 6, 2);
            inner->addWidget(iconLabel(QStringLiteral("shopping_basket"), PosColors::primary, 20, view));
            inner->addLayout(block);
            inner->addWidget(iconLabel(QStringLiteral("chevron_right"), PosColors::primary, 20, view));
            connect(view, &QPushButton::clicked, this, action([this] {
                        search_->clearFocus();
                        setShowingBasket(true);
                    }));
            row->addWidget(view);
            totalView_ = view;
        } else {
            row->addLayout(block);
        }
        row->addStretch(1);
        receiveButton->setMinimumHeight(44);
        row->addWidget(receiveButton);
        // The figures are filled in last, once the view button has its complete layout, because
        // its minimum size is taken from that layout's size hint.
        showTotalFigures();
        return bar;
    }

    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    auto* top = new QHBoxLayout;
    auto* labels = new QVBoxLayout;
    labels->setSpacing(2);
    labels->addWidget(
        textLabel(QStringLiteral("Total a receber"), 14, QFont::DemiBold, PosColors::primary, bar));
    totalCount_ = textLabel(QString(), 12, QFont::Normal, PosColors::muted, bar);
    totalCount_->setObjectName(QStringLiteral("basket-quantity"));
    labels->addWidget(totalCount_);
    top->addLayout(labels, 1);
    totalAmount_ = textLabel(QString(), 28, QFont::Bold, PosColors::primary, bar);
    totalAmount_->setObjectName(QStringLiteral("total-amount"));
    totalAmount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(totalAmount_);
    layout->addLayout(top);
    receiveButton->setMinimumHeight(48);
    // A layout inside the button holds the key badge at the right edge; the button still draws its
    // own text and icon.
    auto* inner = new QHBoxLayout(receiveButton);
    inner->setContentsMargins(12, 0, 12, 0);
    inner->addStretch(1);
    inner->addWidget(new KeyBadge(QStringLiteral("F4"), true, receiveButton));
    layout->addWidget(receiveButton);
    showTotalFigures();
    return bar;
}

// Asks for a discount on one line, or on the whole sale when line is empty, and hands the
// controller an amount in cents. Percentages are converted here, against the base read before the
// form opens.
void SalePage::discount(const std::optional<SaleLine>& line) {
    const auto& draft = pos_.draft();
    if (!draft) return;
    const qint64 base = line ? line->grossCents() : draft->lineTotalCents();
    const qint64 current = line ? line->discount : draft->discountCents;
    // The answers come back in the order of these fields: 0 is the type, 1 the figure. The form
    // starts as an amount in reais because the current discount is stored in cents, whichever way
    // it was entered.
    const QList<OperationField> fields{
        {.label = QStringLiteral("Tipo"),
         .initial = QStringLiteral("Valor em reais"),
         .options = {QStringLiteral("Valor em reais"), QStringLiteral("Percentual")},
         .required = true},
        {.label = QStringLiteral("Desconto"),
         .initial = moneyInput(current),
         .required = true,
         .numeric = true,
         .validator = [](const QString& answer) -> std::optional<QString> {
             // This checks only that the figure can be read. Whether it is too large depends on
             // the type chosen, so that waits until the form has closed.
             if (!parseMoney(answer)) return QStringLiteral("Informe um desconto válido.");
             return std::nullopt;
         }},
    };
    QPointer<SalePage> self(this);
    const auto answers = showOperationForm(
        this, line ? QStringLiteral("Desconto no item") : QStringLiteral("Desconto na venda"), fields);
    // The form runs its own event loop, during which the page can be destroyed; no member may be
    // touched before this check.
    if (!self) return;
    returnToSearch();
    if (!answers) return;
    const auto value = parseMoney(answers->at(1));
    if (!value) return;
    const QString refused = QStringLiteral("O desconto ultrapassa o valor disponível.");
    qint64 amount = *value;
    // The choice is recognised by its label, so this text must match the option above exactly.
    // Otherwise a percentage would be taken as an amount of money.
    if (answers->at(0) == QLatin1String("Percentual")) {
        // The percentage is read with two decimals, like money, so 10000 is 100% and 1250 is
        // 12.5%.
        if (*value > 10000) {
            posMessage(this, refused);
            return;
        }
        // Half a centavo rounds up; the product needs more than 64 bits for large bases.
        amount = qint64((WideInt(base) * *value + 5000) / 10000);
    }
    const std::optional<QString> code = line ? std::optional<QString>(line->product.code) : std::nullopt;
    // The controller has the last word on the limit, for amounts and percentages alike; a refusal
    // gives the same message as a percentage above 100.
    if (!pos_.setDiscount(amount, code)) posMessage(this, refused);
}

void SalePage::resumeHeld() {
    // The list is a copy taken before the dialog opens, so the buttons show the held sales as they
    // were at that moment.
    const QList<Sale> held = pos_.suspended();
    if (held.isEmpty()) return;
    PosDialog dialog(this, QStringLiteral("Vendas em espera"));
    dialog.setObjectName(QStringLiteral("held-sales-dialog"));
    std::optional<qint64> chosen;
    for (const Sale& sale : held) {
        auto* button = plainButton(QStringLiteral("Venda ") + orderNumber(sale.number) +
                                       QStringLiteral(" · ") + money(sale.totalCents()),
                                   "outlined", dialog.content());
        button->setObjectName(QStringLiteral("held-") + QString::number(sale.number));
        // The number is captured by value because the loop variable changes; chosen can be
        // captured by reference because exec() returns before it goes out of scope.
        connect(button, &QPushButton::clicked, &dialog, [&dialog, &chosen, number = sale.number] {
            chosen = number;
            dialog.accept();
        });
        dialog.contentLayout()->addWidget(button);
    }
    QPushButton* back = dialog.addAction(QStringLiteral("Voltar"), PosDialog::ActionStyle::text);
    connect(back, &QPushButton::clicked, &dialog, &QDialog::reject);
    QPointer<SalePage> self(this);
    dialog.exec();
    if (!self) return;
    // Going back or dismissing the dialog leaves chosen empty, and the current sale is then
    // untouched.
    if (chosen) pos_.resumeSuspended(*chosen);
    returnToSearch();
}

void SalePage::cancelSale() {
    QPointer<SalePage> self(this);
    const bool confirmed =
        confirmPosAction(this, QStringLiteral("Cancelar venda"),
                         QStringLiteral("A venda será registrada como cancelada no histórico."),
                         QStringLiteral("Cancelar venda?"), true);
    if (!self) return;
    // The order of the tests matters: the controller is asked to cancel only after confirmation,
    // and a phone leaves the basket view only if the cancellation succeeded.
    if (confirmed && pos_.cancelSale() && PosViewport::of(this).isPhone()) setShowingBasket(false);
    returnToSearch();
}

// Can be null, so callers must test it, as receive() does before dismissing an earlier
// confirmation.
SaleConfirmation* SalePage::confirmation() const {
    return confirmation_.data();
}

// Runs a payment from start to finish: takes a checkout from the controller, shows the payment
// dialog, hands the checkout back, and then confirms the sale if a record came back. Without a
// record the basket stays as it is and only the search is returned to.
void SalePage::receive() {
    const CheckoutPtr checkout = pos_.beginPayment();
    if (!checkout) {
        // With no session or no draft there is nothing to explain, so the refusal is silent.
        // Otherwise the controller's own reason is shown, or a general one when it gives none.
        if (pos_.session() && pos_.draft())
            posMessage(this,
                       pos_.checkoutIssue().value_or(QStringLiteral("Confira o caixa antes de receber.")));
        return;
    }
    QPointer<SalePage> self(this);
    QPointer<QWidget> window = this->window();
    // These references are taken before the dialog opens because the page may be gone when it
    // closes, and reading pos_ or management_ through it would then be invalid. The objects behind
    // them must outlive the page.
    PosController& pos = pos_;
    ManagementController& management = management_;
    bool saved = true;
    const SaleRecordPtr record = showPaymentDialog(this, checkout, management, pos, &saved);
    // The checkout goes back whether the sale was paid or abandoned, and before the check on self,
    // so that losing the page can't leave it outstanding.
    pos.resumeSale(checkout);
    if (!self) {
        // A failed save put the shell's panel in this page's place; the change is still due.
        if (record && window) showSaleConfirmation(window, record, management, nullptr, saved);
        return;
    }
    if (record) {
        search_->clear();
        setShowingBasket(false);
        // A confirmation from the previous sale may still be showing; it is dismissed first so
        // that the two don't overlap.
        if (confirmation_) confirmation_->dismiss();
        // Over the screen, not in a window of its own: the search keeps the keyboard meanwhile.
        // A screen that a failed save has hidden leaves it to the window, so the change still shows.
        const bool shown = isVisible();
        confirmation_ = showSaleConfirmation(shown ? static_cast<QWidget*>(this) : this->window(), record,
                                             management_, shown ? search_ : nullptr, saved);
    }
    returnToSearch();
}
