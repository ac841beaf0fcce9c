#pragma once

#include "common/json_util.h"
#include "common/text_limits.h"
#include "pos/models.h"

#include <iterator>
#include <string>
#include <string_view>

// Record codecs shared by every engine's snapshot. Writers answer a new object with the keys in
// their stored order; readers answer a new record or raise FormatError (missing required key,
// wrong JSON type, unknown enumeration name, unreadable date). For optional keys absence and null
// are the same.

json::object productSnapshot(const Product& product);
json::object lineSnapshot(const SaleLine& line);
json::object saleSnapshot(const Sale& sale);
json::object attemptSnapshot(const PaymentAttempt& attempt);
json::object receiptSnapshot(const PaymentReceipt& receipt);
json::object sessionSnapshot(const CashSession& session);
json::object movementSnapshot(const CashMovement& movement);
json::object closingSnapshot(const CashClosing& closing);
json::object returnSnapshot(const SaleReturn& saleReturn);
json::object tenderSnapshot(const Tender& tender);
json::object recordSnapshot(const SaleRecord& record);

Product restoreProduct(const json::object& object);
SaleLine restoreLine(const json::object& object);
Sale restoreSale(const json::object& object);
PaymentAttempt restoreAttempt(const json::object& object);
PaymentReceipt restoreReceipt(const json::object& object);
CashSession restoreSession(const json::object& object);
CashMovement restoreMovement(const json::object& object);
CashClosing restoreClosing(const json::object& object);
SaleReturn restoreReturn(const json::object& object);
Tender restoreTender(const json::object& object);
SaleRecordPtr restoreRecord(const json::object& object);

// ---- checks -------------------------------------------------------------------------------------
// A stored record that the engines could not have made: the message names the record (`place`, such as
// "venda #0003, item 2") and the field and what is wrong with it. A FormatError, so it is refused like
// any malformed document.
class RecordError : public FormatError {
  public:
    RecordError(QString place, QString detail);
    const QString& place() const { return place_; }
    const QString& detail() const { return detail_; }
    // The error raised again inside the record named `place`.
    static RecordError within(const QString& place, const FormatError& error);

  private:
    QString place_;
    QString detail_;
};

// Refuses the field under `key` for `problem` ("quantidade negativa").
[[noreturn]] void refuseField(std::string_view key, const QString& problem);
// The value, refused when below `least` (answering `problem`).
qint64 atLeast(std::string_view key, qint64 value, qint64 least, const char* problem);

// Runs `read`; a failure inside is raised again with `place()` in front of where it happened, so a
// message names every record from the list down to the field. `place` is only asked on failure.
template <class Read, class Place>
auto inRecord(Read read, Place place) -> decltype(read()) {
    try {
        return read();
    } catch (const FormatError& error) {
        throw RecordError::within(place(), error);
    }
}

// A text no longer than `limit` UTF-16 units; a longer one is refused before it is copied.
QString boundedText(const json::object& object, std::string_view key, qsizetype limit);
std::optional<QString> optionalBoundedText(const json::object& object, std::string_view key, qsizetype limit);
// The same for a text already found (an array element, an object's key).
QString boundedText(std::string_view key, std::string_view text, qsizetype limit);
// Every text in an entry held as read (and in the entries inside it) within the limit of its key:
// codes, names, reasons and addresses their own, anything else a composed text's.
void checkHeldTexts(const json::object& entry);

// A record's name in messages: the sale number as the screens show it ("venda #0003").
QString saleLabel(qint64 number);
// A stored number for a message, when the object holds one under the key; empty otherwise.
std::optional<qint64> storedNumber(const json::object& object, std::string_view key);

// The objects of the array under a key, viewed in place (the source object must outlive the view).
// Each element is checked when it is reached, so a list filled row by row keeps the rows read
// before a bad one.
class SnapshotRows {
  public:
    class iterator {
      public:
        using iterator_category = std::input_iterator_tag;
        using value_type = json::object;
        using difference_type = std::ptrdiff_t;
        using pointer = const json::object*;
        using reference = const json::object&;

        iterator() = default;
        iterator(json::array::const_iterator it, const std::string* key) : it_(it), key_(key) {}
        const json::object& operator*() const { return asObject(*it_, *key_); }
        const json::object* operator->() const { return &**this; }
        iterator& operator++() {
            ++it_;
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++it_;
            return old;
        }
        bool operator==(const iterator& other) const { return it_ == other.it_; }

      private:
        json::array::const_iterator it_{};
        const std::string* key_ = nullptr;
    };

    SnapshotRows() = default;
    SnapshotRows(const json::array* array, std::string_view key) : array_(array), key_(key) {}

    iterator begin() const { return array_ ? iterator(array_->begin(), &key_) : iterator(); }
    iterator end() const { return array_ ? iterator(array_->end(), &key_) : iterator(); }
    std::size_t size() const { return array_ ? array_->size() : 0; }
    bool empty() const { return size() == 0; }

  private:
    const json::array* array_ = nullptr;
    std::string key_;
};

// Absent or null give no rows; a value that is not an array raises FormatError.
SnapshotRows rows(const json::object& object, std::string_view key);

// Reads the ISO-8601 text under the key; anything else raises FormatError.
Moment snapshotDate(const json::object& object, std::string_view key = "at");

// Maps a list through a writer into a JSON array, in the list's order.
template <class T, class Writer>
json::array arrayOf(const QList<T>& items, Writer writer) {
    json::array out;
    out.reserve(std::size_t(items.size()));
    for (const T& item : items) out.push_back(writer(item));
    return out;
}
