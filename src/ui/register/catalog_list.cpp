/*
 * Draws a product list with basket controls painted into each row instead of child widgets, and
 * turns taps and keys into control actions. The model joins catalog positions with a hash of
 * basket quantities by product code, and the delegate reads both through roles. The delegate's
 * rectangles serve painting, tooltips and hit tests alike, so what is drawn and what reacts stay
 * in step. The view changes no quantity itself: it passes row and control to onControl, and new
 * numbers show once setBasket is called.
 */
#include "ui/register/catalog_list.h"

#include "ui/common/design.h"
#include "ui/common/material_icons.h"
#include "ui/common/format.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int controlSize = 44;
constexpr int holderWidth = 124;  // one width for the plus button and the stepper, so prices line up
constexpr int sideMargin = 4;
// Replaces the primary color on the plus and minus icons while the list is not editable; the icons
// keep their place.
constexpr QRgb disabledIcon = 0xFFA7B5AE;

QString categoryIcon(ProductCategory category) {
    switch (category) {
        case ProductCategory::drinks:
            return QStringLiteral("local_cafe");
        case ProductCategory::bakery:
            return QStringLiteral("bakery_dining");
        case ProductCategory::pantry:
            return QStringLiteral("inventory_2");
        case ProductCategory::home:
            return QStringLiteral("house");
    }
    // Reached for a value outside the four cases: paint casts a plain int from categoryRole back
    // to the enum, so the switch alone can't guarantee a match.
    return QStringLiteral("bakery_dining");
}

// Sizes are set in pixels, not points, because the row geometry is in fixed pixels too. The family
// and other traits come from the base font.
QFont textFont(const QFont& base, int pixelSize, QFont::Weight weight) {
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// Icons are text in an icon font, so this leaves the painter with that font and the icon's color
// as pen. Whatever draws text next must set its own font and pen, as paint does.
void drawIcon(QPainter* painter, const QRect& rect, QStringView name, QRgb color, int pixelSize) {
    painter->setFont(materialIconFont(pixelSize));
    painter->setPen(QColor(color));
    painter->drawText(rect, Qt::AlignCenter, materialIcon(name));
}

}  // namespace

// ---- model ------------------------------------------------------------------------------------

CatalogListModel::CatalogListModel(const CatalogIndex& catalog, QObject* parent)
    : QAbstractListModel(parent), catalog_(catalog) {}

// A flat list: a valid parent is a row, and rows have no children.
int CatalogListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

// Returns 0 both for a row without a catalog position and for a product that is not in the basket,
// so callers can't tell the two apart here.
qint64 CatalogListModel::quantityAt(int row) const {
    const qsizetype position = positionAt(row);
    return position < 0 ? 0 : inBasket_.value(catalog_.product(position).code, 0);
}

QVariant CatalogListModel::data(const QModelIndex& index, int role) const {
    // Rows past the end give an empty QVariant, which the delegate and view read as quantity 0,
    // not editable and empty text.
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Product& product = catalog_.product(rows_[index.row()]);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return product.name;
        case keyRole:
            return QStringLiteral("product-") + product.code;
        case codeRole:
            return product.code;
        case codeLineRole:
            // With a scale other than 1 the unit follows the code: code 123 reads "123 · /" and
            // then the unit's label. With scale 1 it is just "123".
            return product.scale() != 1 ? product.code + QStringLiteral(" · /") + unitLabel(product.unit)
                                        : product.code;
        case priceRole:
            return product.price;
        case categoryRole:
            return int(product.category);
        case quantityRole:
            // The raw number as kept in the basket hash, which the controls compare with 0;
            // quantityTextRole is the form meant for display.
            return inBasket_.value(product.code, 0);
        case quantityTextRole: {
            const qint64 quantity = inBasket_.value(product.code, 0);
            return product.scale() != 1 ? quantityLabel(quantity, product.unit) : QString::number(quantity);
        }
        case editableRole:
            return editable_;
        default:
            return {};
    }
}

// Row numbers mean other products after this, hence a full reset rather than dataChanged. The
// reset also makes the view drop its current row and selection.
void CatalogListModel::setResults(QList<qsizetype> positions) {
    beginResetModel();
    rows_ = std::move(positions);
    endResetModel();
}

void CatalogListModel::setBasket(QHash<QString, qint64> quantities, bool editable) {
    // An unchanged basket emits nothing, so repeated calls cost no repaint.
    if (quantities == inBasket_ && editable == editable_) return;
    inBasket_ = std::move(quantities);
    editable_ = editable;
    // Quantities may have changed in any row, so the whole range is announced. The rows themselves
    // stay, which keeps selection and scroll position. With no rows, index(0) would be invalid, so
    // the signal is skipped.
    if (!rows_.isEmpty()) emit dataChanged(index(0), index(int(rows_.size()) - 1));
}

// ---- delegate ---------------------------------------------------------------------------------

QSize ProductRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The control sets the height; one pixel more for the divider above the row.
    return {200, (compact_ ? controlSize + 4 : controlSize + 16) + 1};
}

// Quantity decides which controls exist: at 0 there is the add button, otherwise the decrease and
// increase pair. A control that is absent gets an empty rectangle, which contains no point. The
// editable flag plays no part here.
QRect ProductRowDelegate::controlRect(const QRect& row, const QModelIndex& index, CatalogControl control) const {
    const QRect body = row.adjusted(sideMargin, 1, -sideMargin, 0);
    // Centers the control in the body below the divider. In a row 61 high starting at 0, the body
    // spans 1 to 60 and its center is 30, so top is 30 - 22 + 1 = 9, leaving 8 pixels above and
    // below.
    const int top = body.center().y() - controlSize / 2 + 1;
    const qint64 quantity = index.data(CatalogListModel::quantityRole).toLongLong();
    switch (control) {
        case CatalogControl::none:
            return {};
        case CatalogControl::row:
            return row;
        case CatalogControl::add:
            if (quantity != 0) return {};
            // QRect::right() is the last pixel inside, so the edge is right() + 1. For a row 400
            // wide at 0, body.right() is 395 and the button starts at 396 - 44 = 352.
            return {body.right() + 1 - controlSize, top, controlSize, controlSize};
        case CatalogControl::decrease:
        case CatalogControl::increase: {
            if (quantity == 0) return {};
            const QFontMetrics metrics(textFont(QFont(), 14, QFont::DemiBold));
            // The label gets at least 24 pixels, so short quantities share one stepper width: 2 +
            // 44 + 2 + 24 + 2 + 44 + 2 = 120, inside the 124 of the holder. In a 400 wide row,
            // decrease then starts at 278 and increase at 350.
            const int label =
                qMax(24, metrics.horizontalAdvance(index.data(CatalogListModel::quantityTextRole).toString()));
            const int width = 2 + controlSize + 2 + label + 2 + controlSize + 2;
            const int left = body.right() + 1 - width;
            return control == CatalogControl::decrease ? QRect(left + 2, top, controlSize, controlSize)
                                                       : QRect(left + width - 2 - controlSize, top, controlSize,
                                                               controlSize);
        }
    }
    return {};
}

// The button rectangles are tried before falling back to the row, since the row's rectangle covers
// them too. A point outside the row gives none.
CatalogControl ProductRowDelegate::controlAt(const QRect& row, const QModelIndex& index, QPoint point) const {
    if (!row.contains(point)) return CatalogControl::none;
    for (CatalogControl control : {CatalogControl::add, CatalogControl::decrease, CatalogControl::increase}) {
        if (controlRect(row, index, control).contains(point)) return control;
    }
    return CatalogControl::row;
}

void ProductRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // Pen, brush, font and render hint all change below; the painter is shared with the other
    // rows, so restore at the end must stay paired with this.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    // The divider belongs to the lower row's top pixel, so the first row has none. The focus fill
    // starts one pixel down to keep it visible.
    if (index.row() > 0) painter->fillRect(QRect(row.left(), row.top(), row.width(), 1), QColor(PosColors::border));
    const bool current = (option.state & QStyle::State_HasFocus) || (option.state & QStyle::State_Selected);
    // The highlight needs real keyboard focus. A tap selects a row without giving the list focus,
    // so it leaves no fill behind.
    if (current && option.widget && option.widget->hasFocus())
        painter->fillRect(row.adjusted(0, 1, 0, 0), QColor(PosColors::neutralFill));

    const QRect body = row.adjusted(sideMargin, 1, -sideMargin, 0);
    const bool editable = index.data(CatalogListModel::editableRole).toBool();
    const qint64 quantity = index.data(CatalogListModel::quantityRole).toLongLong();
    int left = body.left();
    if (!compact_) {
        // The tile is centered like the controls: in a 61 high row it covers 11 to 50. The text
        // then begins 12 pixels after it, while compact rows start the text at the body's edge.
        const QRect tile(left, body.center().y() - 20 + 1, 40, 40);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(PosColors::softTint));
        painter->drawRoundedRect(tile, 10, 10);
        drawIcon(painter, tile, categoryIcon(ProductCategory(index.data(CatalogListModel::categoryRole).toInt())),
                 PosColors::primary, 22);
        left = tile.right() + 1 + 12;
    }

    // The control, right-aligned in its fixed holder.
    const QRect holder(body.right() + 1 - holderWidth, body.top(), holderWidth, body.height());
    // The same zero test as in controlRect, so the rectangles asked for in each branch are not
    // empty.
    if (quantity == 0) {
        drawIcon(painter, controlRect(row, index, CatalogControl::add), u"add_circle_outline",
                 editable ? PosColors::primary : disabledIcon, 22);
    } else {
        const QRect decrease = controlRect(row, index, CatalogControl::decrease);
        const QRect increase = controlRect(row, index, CatalogControl::increase);
        const QRect stepper(decrease.left() - 2, decrease.top(), increase.right() + 3 - decrease.left(), controlSize);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(PosColors::softTint));
        painter->drawRoundedRect(stepper, 22, 22);
        const QRgb icon = editable ? PosColors::primary : disabledIcon;
        drawIcon(painter, decrease, u"remove", icon, 22);
        drawIcon(painter, increase, u"add", icon, 22);
        painter->setFont(textFont(option.font, 14, QFont::DemiBold));
        painter->setPen(QColor(PosColors::onSurface));
        painter->drawText(QRect(decrease.right() + 1, stepper.top(), increase.left() - decrease.right() - 1,
                                controlSize),
                          Qt::AlignCenter, index.data(CatalogListModel::quantityTextRole).toString());
    }

    // The price, then the name over the code line in what is left.
    const QFont priceFont = textFont(option.font, 14, QFont::DemiBold);
    const QString price = money(index.data(CatalogListModel::priceRole).toLongLong());
    const int priceWidth = QFontMetrics(priceFont).horizontalAdvance(price);
    // Placed from the fixed holder and not from the control actually drawn, so prices end at the
    // same x whether a row shows the plus or the stepper. In a 400 wide row the holder starts at
    // 272 and the price ends before 264.
    const QRect priceRect(holder.left() - 8 - priceWidth, body.top(), priceWidth, body.height());
    painter->setFont(priceFont);
    painter->setPen(QColor(PosColors::onSurface));
    painter->drawText(priceRect, Qt::AlignRight | Qt::AlignVCenter, price);

    // Name and code get what lies between the tile and the price, less a gap of 12. With a 60 wide
    // price in that 400 wide row: 204 - 12 - 56 = 136. Clamped at 0 for rows too narrow to hold
    // any text.
    const int textWidth = qMax(0, priceRect.left() - 12 - left);
    const QFont nameFont = textFont(option.font, compact_ ? 14 : 15, QFont::DemiBold);
    const QFont codeFont = textFont(option.font, 12, QFont::Normal);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics codeMetrics(codeFont);
    const int textHeight = nameMetrics.height() + 1 + codeMetrics.height();
    // Name, one pixel and code line are centered as one block. With line heights of 20 and 16 the
    // block is 37, so top is 30 - 18 + 1 = 13 in a 61 high row.
    const int top = body.center().y() - textHeight / 2 + 1;
    painter->setFont(nameFont);
    // Uses the pen set for the price, so a color change between the two would also recolor the
    // name.
    painter->drawText(QRect(left, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
    painter->setFont(codeFont);
    painter->setPen(QColor(PosColors::muted));
    painter->drawText(QRect(left, top + nameMetrics.height() + 1, textWidth, codeMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      codeMetrics.elidedText(index.data(CatalogListModel::codeLineRole).toString(),
                                             Qt::ElideRight, textWidth));
    painter->restore();
}

// One row holds several controls, so the tip depends on the point within it. Other kinds of help
// event go to the base class.
bool ProductRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString name = index.data(Qt::DisplayRole).toString();
    QString tip;
    switch (controlAt(option.rect, index, event->pos())) {
        case CatalogControl::add:
            tip = QStringLiteral("Adicionar ") + name;
            break;
        case CatalogControl::decrease:
            tip = (index.data(CatalogListModel::quantityRole).toLongLong() == 1
                       ? QStringLiteral("Remover uma unidade de ")
                       : QStringLiteral("Diminuir quantidade de ")) +
                  name;
            break;
        case CatalogControl::increase:
            tip = QStringLiteral("Aumentar quantidade de ") + name;
            break;
        default:
            break;
    }
    // Over the name or price there is no tip; one left from a neighboring button is hidden.
    // Returning true marks the event as handled.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

// ---- view -------------------------------------------------------------------------------------

CatalogListView::CatalogListView(QWidget* parent) : QListView(parent), delegate_(new ProductRowDelegate(this)) {
    setItemDelegate(delegate_);
    // The view may measure one row and reuse the size for all. This holds because sizeHint ignores
    // the index; a height that depends on the product would break the layout.
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A tap must leave the focus in the search field; the keyboard reaches the list with Tab.
    setFocusPolicy(Qt::TabFocus);
    // Move events must arrive with no button held, so that mouseMoveEvent can set the cursor while
    // hovering.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
}

// Works in viewport coordinates, as visualRect and the mouse positions do, so scrolling needs no
// correction.
CatalogControl CatalogListView::controlAt(const QModelIndex& index, QPoint point) const {
    if (!index.isValid()) return CatalogControl::none;
    return delegate_->controlAt(visualRect(index), index, point);
}

QRect CatalogListView::controlRect(const QModelIndex& index, CatalogControl control) const {
    if (!index.isValid()) return {};
    return delegate_->controlRect(visualRect(index), index, control);
}

// Only remembers what was pressed; the action waits for the release. The base class is left out
// for the left button, so its own press and drag handling doesn't start.
void CatalogListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QListView::mousePressEvent(event);
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    pressed_ = index;
    pressedControl_ = controlAt(index, point);
    if (index.isValid()) setCurrentIndex(index);
    event->accept();
}

// Qt delivers the second press as a double click. Without this, the second release would find
// pressed_ already cleared, and two quick taps on plus would count once.
void CatalogListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A quick second click is one more press, as on a button.
    mousePressEvent(event);
}

void CatalogListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QListView::mouseReleaseEvent(event);
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    const CatalogControl control = controlAt(index, point);
    // Row and control must both match the press, so sliding off a button cancels it. If the
    // quantity goes from 0 to 1 while the button is held, add has become increase and the release
    // does nothing.
    const bool same = index.isValid() && index == pressed_ && control == pressedControl_;
    // Cleared before onControl runs, since the handler may change the model or the basket and
    // should find no press pending.
    pressed_ = QPersistentModelIndex();
    pressedControl_ = CatalogControl::none;
    event->accept();
    if (same && onControl) onControl(index.row(), control);
}

void CatalogListView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    const CatalogControl control = controlAt(index, point);
    // A hand is shown on an editable list over any button, and over the rest of the row just while
    // the product is not in the basket.
    const bool acts = index.isValid() && index.data(CatalogListModel::editableRole).toBool() &&
                      control != CatalogControl::none &&
                      (control != CatalogControl::row || index.data(CatalogListModel::quantityRole).toLongLong() == 0);
    viewport()->setCursor(acts ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Drags with the left button stay away from the base class, matching the press it never saw.
    if (!(event->buttons() & Qt::LeftButton)) QListView::mouseMoveEvent(event);
}

// Keys act on the current row, and the quantity picks the control: Enter, Space or plus adds at 0
// and increases above it. Arrows and other keys go to the base class for navigation.
void CatalogListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex index = currentIndex();
    const bool inBasket = index.isValid() && index.data(CatalogListModel::quantityRole).toLongLong() != 0;
    CatalogControl control = CatalogControl::none;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Plus:
            control = inBasket ? CatalogControl::increase : CatalogControl::add;
            break;
        case Qt::Key_Minus:
            if (inBasket) control = CatalogControl::decrease;
            break;
        default:
            break;
    }
    if (control == CatalogControl::none || !index.isValid()) {
        // Minus with nothing to decrease is swallowed, so the base class doesn't take it as typed
        // text for its keyboard search.
        if (event->key() == Qt::Key_Minus) return event->accept();
        return QListView::keyPressEvent(event);
    }
    event->accept();
    if (onControl) onControl(index.row(), control);
}
