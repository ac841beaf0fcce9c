#pragma once

#include "pos/models.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The products whose code or barcode contains the folded query, or whose folded name does.
// Folding trims, lower-cases and drops the common Portuguese accents. An empty query answers the
// given list itself.
QList<Product> searchCatalog(const QString& query, const QList<Product>& products);

// A scale label: "20", a four-character product code, six digits of grams and the EAN-13 check
// digit. Answers the first kilogram product with that code and the quantity, or nothing.
std::optional<std::pair<Product, qint64>> readWeightLabel(const QString& text,
                                                          const QList<Product>& products);
