#pragma once

#include "pos/catalog.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>

// The sale screen's product list: a model over the search results of a CatalogIndex, a delegate
// that paints each product row with its quantity control, and a view that turns clicks and keys on
// the painted controls into the screen's actions. Only the rows on screen are painted, so the list
// costs the same with 20 products or 20 000.

// What a press on a product row reaches.
enum class CatalogControl { none, row, add, decrease, increase };

class CatalogListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    // Roles beside Qt::DisplayRole (the name) and Qt::AccessibleTextRole.
    enum Role {
        keyRole = Qt::UserRole + 1,  // "product-" + code, the row's name for tests
        codeRole,
        codeLineRole,      // the code, with " · /" and the unit for scaled units
        priceRole,         // centavos
        categoryRole,      // int of ProductCategory
        quantityRole,      // in the basket, in the unit's scale; 0 when absent
        quantityTextRole,  // as the stepper shows it
        editableRole,      // whether the controls act
    };

    explicit CatalogListModel(const CatalogIndex& catalog, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The rows shown: positions in the catalogue, in order.
    void setResults(QList<qsizetype> positions);
    // Basket quantities by code and whether the sale can be edited; repaints only what is shown.
    void setBasket(QHash<QString, qint64> quantities, bool editable);
    qsizetype positionAt(int row) const { return rows_.value(row, -1); }
    qint64 quantityAt(int row) const;
    bool editable() const { return editable_; }

  private:
    const CatalogIndex& catalog_;
    QList<qsizetype> rows_;
    QHash<QString, qint64> inBasket_;
    bool editable_ = false;
};

class ProductRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit ProductRowDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    void setCompact(bool compact) { compact_ = compact; }
    bool compact() const { return compact_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where a control of the row stands inside the row's rectangle; row is the whole rectangle.
    QRect controlRect(const QRect& row, const QModelIndex& index, CatalogControl control) const;
    CatalogControl controlAt(const QRect& row, const QModelIndex& index, QPoint point) const;

  private:
    bool compact_ = false;
};

class CatalogListView : public QListView {
    Q_OBJECT
  public:
    explicit CatalogListView(QWidget* parent = nullptr);

    ProductRowDelegate* rowDelegate() const { return delegate_; }
    // The row and control a press at the point reaches, in viewport coordinates.
    CatalogControl controlAt(const QModelIndex& index, QPoint point) const;
    QRect controlRect(const QModelIndex& index, CatalogControl control) const;

    // Runs the action of a control of a row.
    std::function<void(int row, CatalogControl control)> onControl;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    ProductRowDelegate* delegate_;
    QPersistentModelIndex pressed_;
    CatalogControl pressedControl_ = CatalogControl::none;
};
