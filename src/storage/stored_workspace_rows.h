#pragma once

// The rows of the long lists, restored on threads of their own while the workspace's text is parsed.

#include "common/json_util.h"
#include "pos/snapshot.h"
#include "storage/stored_workspace.h"

#include <QHash>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace stored_workspace_parts {

enum class List : unsigned char {
    none,
    sales,
    receipts,
    closings,
    movements,
    returns,
    documents,
    titles,
    stock,
    contacts,
    prints,
    audit,
    // Read into the map, not row by row; their text is kept as the rows' is.
    products,
    registeredSales,
    registeredReceipts,
    closedVisits,
    kitchenIssues,
    parties,
    inventory
};
constexpr std::size_t listCount = std::size_t(List::inventory) + 1;

std::string_view keyOf(List list);

// The events of the rows as the parser gave them, kept in one buffer to be built into trees elsewhere:
// a tag, then its size and bytes or its number. The names are those of json::value_stack, so the
// parser's handler feeds either alike.
class Tape {
  public:
    enum class Tag : unsigned char {
        row,  // a row of a list begins; its list follows
        rowEnd,
        clear,  // a list given again starts over; its list follows
        key,
        chars,
        string,
        int64,
        uint64,
        real,
        boolean,
        null,
        object,  // an object ends; its size follows
        array,
    };

    void push_key(json::string_view text) { pushText(Tag::key, text); }
    void push_chars(json::string_view text) { pushText(Tag::chars, text); }
    void push_string(json::string_view text) { pushText(Tag::string, text); }
    void push_int64(std::int64_t n) { number(Tag::int64, n); }
    void push_uint64(std::uint64_t n) { number(Tag::uint64, n); }
    void push_double(double n) { number(Tag::real, n); }
    void push_bool(bool b) { number(Tag::boolean, b); }
    void push_null() { *room(1) = char(Tag::null); }
    void push_object(std::size_t n) { number(Tag::object, n); }
    void push_array(std::size_t n) { number(Tag::array, n); }
    void row(List list) { number(Tag::row, list); }
    void rowEnd() { *room(1) = char(Tag::rowEnd); }
    void clear(List list) { number(Tag::clear, list); }

    std::size_t size() const { return size_; }
    void reset() { size_ = 0; }

    // Calls `on(tag, text)` for the rows' markers and `stack`'s own for the rest, in order.
    template <class On>
    void replay(json::value_stack& stack, On on) const {
        const char* at = bytes_.get();
        const char* const end = at + size_;
        while (at < end) {
            const Tag tag = Tag(*at++);
            switch (tag) {
                case Tag::key:
                    stack.push_key(text(at));
                    break;
                case Tag::chars:
                    stack.push_chars(text(at));
                    break;
                case Tag::string:
                    stack.push_string(text(at));
                    break;
                case Tag::int64:
                    stack.push_int64(read<std::int64_t>(at));
                    break;
                case Tag::uint64:
                    stack.push_uint64(read<std::uint64_t>(at));
                    break;
                case Tag::real:
                    stack.push_double(read<double>(at));
                    break;
                case Tag::boolean:
                    stack.push_bool(read<bool>(at));
                    break;
                case Tag::null:
                    stack.push_null();
                    break;
                case Tag::object:
                    stack.push_object(read<std::size_t>(at));
                    break;
                case Tag::array:
                    stack.push_array(read<std::size_t>(at));
                    break;
                case Tag::row:
                case Tag::clear:
                    on(tag, read<List>(at));
                    break;
                case Tag::rowEnd:
                    on(tag, List::none);
                    break;
            }
        }
    }

  private:
    // Written for every value of a year of history: room is made by hand, not by a container's
    // checked appends.
    char* room(std::size_t n) {
        if (capacity_ - size_ < n) {
            const std::size_t capacity = std::max(2 * capacity_, size_ + n);
            auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
            if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
            bytes_ = std::move(bytes);
            capacity_ = capacity;
        }
        char* at = bytes_.get() + size_;
        size_ += n;
        return at;
    }
    template <class T>
    void number(Tag tag, T n) {
        char* at = room(1 + sizeof n);
        *at = char(tag);
        std::memcpy(at + 1, &n, sizeof n);
    }
    void pushText(Tag tag, json::string_view text) {
        const std::size_t size = text.size();
        char* at = room(1 + sizeof size + size);
        *at = char(tag);
        std::memcpy(at + 1, &size, sizeof size);
        if (size > 0) std::memcpy(at + 1 + sizeof size, text.data(), size);
    }
    template <class T>
    static T read(const char*& at) {
        T n;
        std::memcpy(&n, at, sizeof n);
        at += sizeof n;
        return n;
    }
    static json::string_view text(const char*& at) {
        const auto size = read<std::size_t>(at);
        const json::string_view out(at, size);
        at += size;
        return out;
    }

    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0, capacity_ = 0;
};

// Builds and restores the rows on threads of their own while the text goes on being parsed. The
// parser writes the rows' events to a tape; full tapes are handed over in turn, each restored by
// whichever thread is free, and the rows restored are added to the history strictly in the order
// of the text.
class Restorer {
  public:
    Restorer();
    ~Restorer();
    Restorer(const Restorer&) = delete;
    Restorer& operator=(const Restorer&) = delete;

    // Where the parser writes the rows' events.
    Tape& tape() { return batch().tape; }

    // Called between rows, so a batch is handed over whole.
    void rowDone() {
        if (batch().tape.size() >= batchBytes) handOver();
    }

    // Waits until every row is restored; the history, or the failure of the first list that failed.
    std::shared_ptr<WorkspaceHistory> finish();

  private:
    using Record = std::variant<std::monostate, SaleRecordPtr, PaymentReceipt, CashClosing, CashMovement,
                                SaleReturn, std::shared_ptr<FiscalDocument>, FinanceTitlePtr, json::object>;
    struct Restored {
        List list = List::none;
        bool clear = false;
        Record record;
        std::exception_ptr failed;
    };
    struct Batch {
        std::size_t sequence = 0;
        Tape tape;
        std::vector<Restored> restored;
        std::exception_ptr fatal;
    };
    // What one restoring thread builds with. Only rows that pass through are built in its arena:
    // what an engine keeps as read (and copies again on its own thread, while the saver copies it
    // on another) lives on the default heap, never on an allocator that is not thread-safe.
    struct Builder {
        std::array<unsigned char, std::size_t{64} * 1024> buffer{};
        json::monotonic_resource arena{buffer.data(), buffer.size()};
        json::value_stack stack;
    };
    static constexpr std::size_t batchBytes = std::size_t(256) << 10;

    // Rows kept as read are built where they will live; the others only pass through the arena.
    static bool heldAsRead(List list);

    Batch& batch();
    void handOver();
    void run();
    void restore(Batch& batch, Builder& builder);
    static Record record(List list, json::object& row);

    // A row that cannot be read fails its list, but only once the text is read: a key given twice
    // counts with its last value, as in a tree, so a later list of the same name may replace it.
    void commit(Batch& batch);

    // A document usually holds the very lines of its sale; in memory they are one list again, as
    // they were before the workspace was stored.
    // Still its only holder, before it is held const.
    FiscalDocumentPtr sharingLines(std::shared_ptr<FiscalDocument> document);
    void clearList(List list);

    // The committing thread's, one at a time.
    std::shared_ptr<WorkspaceHistory> history_ = std::make_shared<WorkspaceHistory>();
    QHash<qint64, qsizetype> saleAt_;                     // sale number -> place among the sales read
    std::array<std::exception_ptr, listCount> failures_;  // by List
    std::exception_ptr fatal_;

    // The parser's.
    std::unique_ptr<Batch> current_;
    std::size_t handedOver_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Batch>> full_;
    std::vector<std::unique_ptr<Batch>> spare_;
    int made_ = 0, maxBatches_ = 0;
    std::size_t committed_ = 0;
    bool done_ = false, stopping_ = false;
    std::vector<std::thread> threads_;  // last: they start once everything above is ready
};

}  // namespace stored_workspace_parts
