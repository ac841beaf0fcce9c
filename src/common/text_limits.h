#pragma once

// The longest text each kind of field takes, in UTF-16 units (QString::size()). Forms stop at these
// limits and a restore refuses a longer text, so no screen ever has to lay out an unbounded text.
// A limit may grow but must never shrink: a workspace the program wrote must always restore.

#include <QString>

namespace TextLimit {

// Names: products, customers, contacts, suppliers, the store, operators, tables, stations.
inline constexpr qsizetype name = 160;
// Codes and identifiers: product codes, barcodes, record ids, document numbers and keys.
inline constexpr qsizetype code = 64;
// Short free texts: units, categories, phones, tax ids, payment methods, cities, states.
inline constexpr qsizetype shortText = 80;
// Addresses and reasons (a return's, a withdrawal's, a cancellation's, a difference's).
inline constexpr qsizetype address = 300;
inline constexpr qsizetype reason = 300;
// Labels composed from a name and a number (a sale's source: "Pedido #12 · Maria").
inline constexpr qsizetype label = 300;
// Notes and descriptions.
inline constexpr qsizetype note = 1000;
// Composed texts the program writes itself (a receipt's lines, an audit entry's detail).
inline constexpr qsizetype composed = 20000;

inline bool fits(const QString& text, qsizetype limit) {
    return text.size() <= limit;
}

}  // namespace TextLimit
