#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

// A long list drawn from an item model: the model builds a row from the engines only when the row
// is drawn or read, and the view draws only the rows on screen, so a list of 100 000 entries costs
// what a screenful costs.

// One row: a bold first line, a muted second line (it may hold several lines), and at the end a
// bold text (an amount, a stock figure) or an icon.
struct ListRow {
    QString key;       // names the row for tests, as an objectName names a widget
    QString first;
    QString second;
    QString trailing;  // with an icon, what a screen reader says for it
    QString icon;      // a Material icon name, drawn in place of the trailing text
    bool tappable = false;
};

class RowListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { KeyRole = Qt::UserRole + 1, SecondRole, TrailingRole, IconRole, TappableRole };

    // row(i) builds row i, 0 being the top of the list; it is called only for rows below count.
    explicit RowListModel(std::function<ListRow(int)> row, QObject* parent = nullptr);

    // Takes the new number of rows and reads every row again.
    void reload(int count);
    // Rows were added at the top (newest first lists) and nothing else changed.
    void insertTop(int added);
    int count() const { return count_; }
    ListRow rowAt(int row) const;
    // The row with this key, or -1.
    int find(const QString& key) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    std::function<ListRow(int)> row_;
    int count_ = 0;
    // The delegate and the accessibility layer read several roles of one row in a row.
    mutable std::optional<std::pair<int, ListRow>> last_;
};

// Paints a ListRow: the two lines, the trailing text or icon, and the hover and focus highlight
// of a tappable row.
class RowDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A row whose texts are cut shows them whole as its tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

// The view of a RowListModel inside a section panel. It is as tall as its rows up to
// maxVisibleRows, then scrolls by itself; a tap or Enter on a tappable row emits rowActivated.
class RowListView : public QListView {
    Q_OBJECT
  public:
    // Uniform rows have one line of second text; the view then never measures rows off screen.
    RowListView(RowListModel* model, bool uniformRows, QWidget* parent = nullptr);

    RowListModel* rows() const { return model_; }
    void setMaxVisibleRows(int rows);
    // The area of row on the viewport, scrolled into view first; for clicks in tests.
    QRect rowRect(int row);

  signals:
    void rowActivated(int row);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void fitHeight();

    RowListModel* model_;
    int maxVisibleRows_ = 10;
    int keptScroll_ = 0;
    int keptRow_ = -1;
};
