/*
 * Rows come from a callback by way of rowAt, which painting, measuring, tooltips and item roles
 * all go through. A reload or an insertion at the top changes the count, drops the cached row and
 * signals the view, which then fits its height to its rows. Around a reload the view also saves
 * and restores the scroll position and the current row. Clicks and Enter both end in rowActivated,
 * and only for a tappable row. The delegate casts the index's model to RowListModel, so behind a
 * proxy model it would paint nothing.
 */
#include "ui/common/row_list.h"

#include "ui/common/design.h"
#include "ui/common/material_icons.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

// ---- RowListModel -------------------------------------------------------------------------------

RowListModel::RowListModel(std::function<ListRow(int)> row, QObject* parent)
    : QAbstractListModel(parent), row_(std::move(row)) {}

void RowListModel::reload(int count) {
    beginResetModel();
    count_ = std::max(0, count);
    // The cached row must go before endResetModel, because the views read rows again while that
    // call runs. A negative count has become an empty list.
    last_.reset();
    endResetModel();
}

void RowListModel::insertTop(int added) {
    if (added <= 0) return;
    beginInsertRows({}, 0, added - 1);
    count_ += added;
    // The cache is keyed by position, and positions have moved: after two insertions the old row 0
    // is row 2, so a kept entry would show the wrong row.
    last_.reset();
    endInsertRows();
}

ListRow RowListModel::rowAt(int row) const {
    if (row < 0 || row >= count_) return {};
    // One row is cached, so reading several roles of it in turn calls the callback once. Changed
    // data behind an unchanged position stays unseen until reload or insertTop clears the entry.
    if (!last_ || last_->first != row) last_.emplace(row, row_(row));
    return last_->second;
}

// Builds rows from the top until a key matches, so a miss costs one callback for nearly every row.
// With duplicate keys the topmost row wins.
int RowListModel::find(const QString& key) const {
    for (int row = 0; row < count_; ++row)
        if (rowAt(row).key == key) return row;
    return -1;
}

int RowListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : count_;
}

QVariant RowListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count_) return {};
    const ListRow row = rowAt(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return row.first;
        case Qt::AccessibleTextRole: {
            QStringList parts{row.first};
            // The replacement works on a copy, as row is const. First "Ana", second "2 itens\nMesa
            // 4" and trailing "10,00" are read as "Ana, 2 itens, Mesa 4, 10,00".
            if (!row.second.isEmpty()) parts.append(QString(row.second).replace(QLatin1Char('\n'), QStringLiteral(", ")));
            if (!row.trailing.isEmpty()) parts.append(row.trailing);
            return parts.join(QStringLiteral(", "));
        }
        case KeyRole:
            return row.key;
        case SecondRole:
            return row.second;
        case TrailingRole:
            return row.trailing;
        case IconRole:
            return row.icon;
        case TappableRole:
            return row.tappable;
        default:
            return {};
    }
}

// ---- RowDelegate --------------------------------------------------------------------------------

namespace {

constexpr int padding = 8;
constexpr int gap = 12;
constexpr int iconSize = 22;

QFont boldOf(QFont font) {
    font.setWeight(QFont::DemiBold);
    return font;
}

// The width the two lines have once the trailing text or icon took its place, as painted.
int linesWidth(const QStyleOptionViewItem& option, const ListRow& row) {
    // An option 300 wide leaves 284 inside the padding, and an icon takes 22 + 12 more, leaving
    // 250. The icon is tested first because paint draws it instead of the trailing text.
    int width = option.rect.width() - 2 * padding;
    if (!row.icon.isEmpty())
        width -= iconSize + gap;
    else if (!row.trailing.isEmpty())
        width -= QFontMetrics(boldOf(option.font)).horizontalAdvance(row.trailing) + gap;
    return width;
}

}  // namespace

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const RowListModel*>(index.model());
    if (!model) return;
    const ListRow row = model->rowAt(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect area = option.rect;
    if (row.tappable && (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus))) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(PosColors::neutralFill));
        painter->drawRoundedRect(area, 8, 8);
    }
    // The ring depends on focus alone, so keyboard users can see where they are on rows that
    // cannot be tapped, too.
    if (option.state & QStyle::State_HasFocus) paintFocusRing(*painter, area, 8);
    QRect text = area.adjusted(padding, padding, -padding, -padding);

    const QFont bold = boldOf(option.font);
    if (!row.icon.isEmpty()) {
        // QRect::right() is the last pixel inside the rectangle, hence the + 1: with text ending
        // at 291 the icon starts at 270 and also ends at 291.
        const QRect icon(text.right() + 1 - iconSize, text.center().y() - iconSize / 2, iconSize, iconSize);
        painter->setFont(materialIconFont(iconSize));
        painter->setPen(QColor(PosColors::muted));
        painter->drawText(icon, Qt::AlignCenter, materialIcon(row.icon));
        text.setRight(icon.left() - gap);
    } else if (!row.trailing.isEmpty()) {
        const QFontMetrics metrics(bold);
        const int width = metrics.horizontalAdvance(row.trailing);
        const QRect trailing(text.right() + 1 - width, text.top(), width, text.height());
        painter->setFont(bold);
        painter->setPen(QColor(PosColors::onSurface));
        painter->drawText(trailing, Qt::AlignRight | Qt::AlignVCenter, row.trailing);
        text.setRight(trailing.left() - gap);
    }

    const QFontMetrics boldMetrics(bold);
    const QFontMetrics metrics(option.font);
    int y = text.top();
    painter->setFont(bold);
    painter->setPen(QColor(PosColors::onSurface));
    painter->drawText(QRect(text.left(), y, text.width(), boldMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      boldMetrics.elidedText(row.first, Qt::ElideRight, text.width()));
    // The 2 pixels between the first and second lines are also counted in sizeHint; change both
    // together or the last line leaves its row.
    y += boldMetrics.height() + 2;
    if (!row.second.isEmpty()) {
        painter->setFont(option.font);
        painter->setPen(QColor(PosColors::muted));
        for (const QString& line : row.second.split(QLatin1Char('\n'))) {
            painter->drawText(QRect(text.left(), y, text.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(line, Qt::ElideRight, text.width()));
            y += metrics.height();
        }
    }
    painter->restore();
}

bool RowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
    const auto* model = qobject_cast<const RowListModel*>(index.model());
    if (!model || event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const ListRow row = model->rowAt(index.row());
    const int width = linesWidth(option, row);
    // Each text is measured in the font it is painted with, bold for the first line, since the
    // regular font would miss some cuts.
    bool cut = QFontMetrics(boldOf(option.font)).horizontalAdvance(row.first) > width;
    const QStringList second = row.second.isEmpty() ? QStringList() : row.second.split(QLatin1Char('\n'));
    for (const QString& line : second) cut = cut || QFontMetrics(option.font).horizontalAdvance(line) > width;
    if (!cut) {
        // Hides a tooltip left from another row, and returning true marks the event as handled.
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), (QStringList{row.first} + second).join(QLatin1Char('\n')), view,
                       option.rect);
    return true;
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const RowListModel*>(index.model());
    const ListRow row = model ? model->rowAt(index.row()) : ListRow{};
    // An empty second text still counts as one line, so rows with and without it are equally tall,
    // as uniform rows need. With font heights 18 and 16, "a\nb" gives 18 + 2 + 32, plus 16 of
    // padding: 68.
    const int lines = int(row.second.count(QLatin1Char('\n'))) + 1;
    const int height = QFontMetrics(boldOf(option.font)).height() + 2 + lines * QFontMetrics(option.font).height();
    return {option.rect.width(), std::max(height, iconSize) + 2 * padding};
}

// ---- RowListView --------------------------------------------------------------------------------

RowListView::RowListView(RowListModel* model, bool uniformRows, QWidget* parent)
    : QListView(parent), model_(model) {
    // The model is set before the connections below, so on a reset the base view's own handler
    // runs first and the one here restores what it cleared.
    setModel(model);
    setItemDelegate(new RowDelegate(this));
    setUniformItemSizes(uniformRows);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without mouse tracking and hover, the view would not follow a pointer moving with no button
    // pressed, and paint would miss State_MouseOver.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.data(RowListModel::TappableRole).toBool()) emit rowActivated(index.row());
    });
    // A refresh reads the rows again without moving the list under the operator's eyes.
    // The current row stays too, so that the keyboard goes on from the row it acted on.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Both values are read before the reset, which invalidates the current index. With no
        // current row, keptRow_ becomes -1 and nothing is selected as current later.
        keptScroll_ = verticalScrollBar()->value();
        keptRow_ = currentIndex().row();
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // The order matters: height and layout set the scroll range, making an index current may
        // scroll to it, and so the saved position goes in last. A row past the new end falls back
        // to the last one: kept row 5 of a list now 3 long becomes row 2.
        fitHeight();
        doItemsLayout();
        if (keptRow_ >= 0 && model_->count() > 0)
            selectionModel()->setCurrentIndex(model_->index(std::min(keptRow_, model_->count() - 1), 0),
                                              QItemSelectionModel::NoUpdate);
        verticalScrollBar()->setValue(keptScroll_);
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { fitHeight(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { fitHeight(); });
    fitHeight();
}

void RowListView::setMaxVisibleRows(int rows) {
    maxVisibleRows_ = std::max(1, rows);
    fitHeight();
}

QRect RowListView::rowRect(int row) {
    const QModelIndex index = model_->index(row, 0);
    // visualRect depends on the scroll position, so scrolling has to come first.
    scrollTo(index);
    return visualRect(index);
}

void RowListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && current.isValid()) {
        if (current.data(RowListModel::TappableRole).toBool()) emit rowActivated(current.row());
        // Enter is consumed on a row that is not tappable as well, so it goes no further. Without
        // a current row the base class gets the key.
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void RowListView::fitHeight() {
    const int shown = std::min(model_->count(), maxVisibleRows_);
    int height = 0;
    if (shown > 0) {
        // Uniform rows are measured once: 25 rows of 52 with a limit of 10 give 520. Otherwise
        // each shown row is built and measured, and the height is that of the first rows, not of
        // those scrolled to. An empty list gets no row height.
        if (uniformItemSizes()) {
            height = shown * sizeHintForRow(0);
        } else {
            for (int row = 0; row < shown; ++row) height += sizeHintForRow(row);
        }
    }
    setFixedHeight(height + 2 * frameWidth());
}
