#pragma once

#include "pos/models.h"

#include <QBitArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// The text as the search compares names: trimmed, lower-cased, the common Portuguese accents dropped.
QString searchableText(const QString& text);

// The products whose code or barcode contains the folded query, or whose folded name does.
// An empty query answers the given list itself.
QList<Product> searchCatalog(const QString& query, const QList<Product>& products);

// A scale label: "20", a four-character product code, six digits of grams and the EAN-13 check
// digit. Answers the first kilogram product with that code and the quantity, or nothing.
std::optional<std::pair<Product, qint64>> readWeightLabel(const QString& text,
                                                          const QList<Product>& products);

// The catalogue kept ready for searching: the products in order, each with its folded name, so a
// keystroke folds only the query. The back-office engine keeps one up to date with every product
// change; the sale screen searches a filtered copy, which shares everything but a mark per product.
class CatalogIndex {
  public:
    CatalogIndex() = default;
    explicit CatalogIndex(const QList<Product>& products);

    void assign(const QList<Product>& products);
    // Replaces the product with the same code in its place, or appends a new one.
    void put(const Product& product);

    // How many products the index offers.
    qsizetype size() const { return shown_; }
    bool isEmpty() const { return shown_ == 0; }
    // A filtered index keeps the positions of the index it came from.
    const Product& product(qsizetype position) const { return entries_[position].product; }
    QList<Product> products() const;
    std::optional<qsizetype> positionOf(const QString& code) const;

    // The positions of the products that searchCatalog answers, in the same order.
    QList<qsizetype> search(const QString& query) const;
    // The first product that search(text) finds whose code or barcode is the text, trimmed: what a
    // scan or a typed code stands for (nothing for a blank text). Found through the indexes, not by
    // searching every product.
    std::optional<qsizetype> exactMatch(const QString& text) const;
    // readWeightLabel over these products.
    std::optional<std::pair<Product, qint64>> readWeightLabel(const QString& text) const;
    // The products that keep passes, in order. The copy shares this index's products and lookups
    // (only a mark per product is its own), so making one costs a call of keep per product.
    CatalogIndex filtered(const std::function<bool(const Product&)>& keep) const;

    // Changes with every assign or put, never to a value any index had before: the saved text of
    // the catalogue is encoded again only when it moved.
    quint64 revision() const { return revision_; }

  private:
    struct Entry {
        Product product;
        QString folded;
    };
    void append(Entry entry);
    bool hidden(qsizetype position) const { return !hidden_.isEmpty() && hidden_.testBit(position); }
    // The first shown position from `from` on whose product's code is `code`.
    std::optional<qsizetype> shownWithCode(const QString& code, qsizetype from) const;

    QList<Entry> entries_;
    QHash<QString, qsizetype> byCode_;     // the first position of each code
    QHash<QString, qsizetype> byBarcode_;  // the first position of each barcode
    QBitArray hidden_;  // the positions a filtered index leaves out; empty when it shows all
    qsizetype shown_ = 0;
    quint64 revision_ = 0;
};
