#include "storage/stored_workspace.h"

#include "pos/snapshot.h"

#include <boost/json/basic_parser_impl.hpp>

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <iterator>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

namespace {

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

// The restaurant's document ("tables") holds its long lists at its top and in two objects of its own.
enum class Role : unsigned char { other, envelope, data, pos, management, tables, reception, reporting, list };

struct ListKey {
    Role section;
    std::string_view key;
    List list;
};
constexpr ListKey listKeys[] = {
    {Role::pos, "sales", List::sales},
    {Role::pos, "receipts", List::receipts},
    {Role::pos, "closings", List::closings},
    {Role::pos, "movements", List::movements},
    {Role::pos, "returns", List::returns},
    {Role::management, "documents", List::documents},
    {Role::management, "titles", List::titles},
    {Role::management, "stock", List::stock},
    {Role::management, "contacts", List::contacts},
    {Role::management, "prints", List::prints},
    {Role::management, "audit", List::audit},
};

// The lists whose text, as the file keeps it in pieces, is handed to the saver.
struct TextKey {
    Role section;
    std::string_view key;
    List list;
    bool numbers;
};
constexpr TextKey textKeys[] = {
    {Role::pos, "sales", List::sales, false},
    {Role::pos, "receipts", List::receipts, false},
    {Role::pos, "closings", List::closings, false},
    {Role::pos, "movements", List::movements, false},
    {Role::pos, "returns", List::returns, false},
    {Role::management, "documents", List::documents, false},
    {Role::management, "titles", List::titles, false},
    {Role::management, "stock", List::stock, false},
    {Role::management, "contacts", List::contacts, false},
    {Role::management, "prints", List::prints, false},
    {Role::management, "audit", List::audit, false},
    {Role::management, "products", List::products, false},
    {Role::management, "registeredSales", List::registeredSales, true},
    {Role::management, "registeredReceipts", List::registeredReceipts, true},
    {Role::tables, "closed", List::closedVisits, false},
    {Role::tables, "kitchenIssues", List::kitchenIssues, false},
    {Role::reception, "parties", List::parties, false},
    {Role::reporting, "inventory", List::inventory, false},
};

std::string_view keyOf(List list) {
    for (const ListKey& entry : listKeys)
        if (entry.list == list) return entry.key;
    return {};
}

struct Frame {
    Role role = Role::other;
    List list = List::none;
    std::string key;  // the last key read, for the frames whose keys decide what follows
    bool keyDone = false;
    // An array whose text is kept for the saver: which, which time it was met, and its elements so far.
    const TextKey* text = nullptr;
    std::uint64_t instance = 0;
    qsizetype elements = 0;
};

FormatError notJson() {
    return FormatError(QStringLiteral("Arquivo inválido: o texto não é JSON."));
}
FormatError wrongEnvelope() {
    return FormatError(QStringLiteral("Arquivo de outra edição ou versão."));
}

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
    Restorer() {
        const int count = std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, 3);
        maxBatches_ = 2 * count + 1;
        for (int i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
    }
    ~Restorer() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }
    Restorer(const Restorer&) = delete;
    Restorer& operator=(const Restorer&) = delete;

    // Where the parser writes the rows' events.
    Tape& tape() { return batch().tape; }

    // Called between rows, so a batch is handed over whole.
    void rowDone() {
        if (batch().tape.size() >= batchBytes) handOver();
    }

    // Waits until every row is restored; the history, or the failure of the first list that failed.
    std::shared_ptr<WorkspaceHistory> finish() {
        if (current_ && current_->tape.size() > 0) handOver();
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) thread.join();
        threads_.clear();
        if (fatal_) std::rethrow_exception(fatal_);
        for (const std::exception_ptr& failed : failures_)
            if (failed) std::rethrow_exception(failed);
        return std::move(history_);
    }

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
    static bool heldAsRead(List list) {
        return list == List::stock || list == List::contacts || list == List::prints || list == List::audit;
    }

    Batch& batch() {
        if (!current_) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !spare_.empty() || made_ < maxBatches_; });
            if (!spare_.empty()) {
                current_ = std::move(spare_.back());
                spare_.pop_back();
            } else {
                current_ = std::make_unique<Batch>();
                ++made_;
            }
        }
        return *current_;
    }

    void handOver() {
        {
            const std::lock_guard lock(mutex_);
            current_->sequence = handedOver_++;
            full_.push_back(std::move(current_));
        }
        changed_.notify_all();
    }

    void run() {
        Builder builder;
        for (;;) {
            std::unique_ptr<Batch> next;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stopping_ || done_ || !full_.empty(); });
                if (stopping_ || full_.empty()) return;
                next = std::move(full_.front());
                full_.pop_front();
            }
            restore(*next, builder);
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || committed_ == next->sequence; });
                if (stopping_) return;
            }
            try {
                commit(*next);  // alone: the others wait for their turn
            } catch (...) {
                if (!fatal_) fatal_ = std::current_exception();
            }
            next->tape.reset();
            next->restored.clear();
            next->fatal = nullptr;
            {
                const std::lock_guard lock(mutex_);
                ++committed_;
                spare_.push_back(std::move(next));
            }
            changed_.notify_all();
        }
    }

    void restore(Batch& batch, Builder& builder) {
        try {
            List list = List::none;
            batch.tape.replay(builder.stack, [&](Tape::Tag tag, List of) {
                if (tag == Tape::Tag::clear) {
                    batch.restored.push_back(Restored{.list = of, .clear = true});
                } else if (tag == Tape::Tag::row) {
                    list = of;
                    builder.stack.reset(heldAsRead(list) ? json::storage_ptr()
                                                         : json::storage_ptr(&builder.arena));
                } else {
                    Restored& restored = batch.restored.emplace_back(Restored{.list = list});
                    {
                        json::value row = builder.stack.release();
                        try {
                            asObject(row, keyOf(list));
                            restored.record = record(list, row.get_object());
                        } catch (const FormatError&) {
                            restored.failed = std::current_exception();
                        }
                    }
                    builder.arena.release();
                }
            });
        } catch (...) {
            batch.fatal = std::current_exception();
        }
    }

    static Record record(List list, json::object& row) {
        switch (list) {
            case List::sales:
                return restoreRecord(row);
            case List::receipts:
                return restoreReceipt(row);
            case List::closings:
                return restoreClosing(row);
            case List::movements:
                return restoreMovement(row);
            case List::returns:
                return restoreReturn(row);
            case List::documents:
                return FiscalDocument::restore(row);
            case List::titles:
                return FinanceTitle::restore(row);
            case List::stock:
            case List::contacts:
            case List::prints:
            case List::audit:
                return std::move(row);
            case List::none:
            case List::products:
            case List::registeredSales:
            case List::registeredReceipts:
            case List::closedVisits:
            case List::kitchenIssues:
            case List::parties:
            case List::inventory:
                break;
        }
        return {};
    }

    // A row that cannot be read fails its list, but only once the text is read: a key given twice
    // counts with its last value, as in a tree, so a later list of the same name may replace it.
    void commit(Batch& batch) {
        if (batch.fatal && !fatal_) fatal_ = batch.fatal;
        if (fatal_) return;
        PosHistory& pos = history_->pos;
        ManagementHistory& management = history_->management;
        for (Restored& restored : batch.restored) {
            const List list = restored.list;
            if (restored.clear) {
                clearList(list);
                continue;
            }
            std::exception_ptr& failed = failures_[std::size_t(list)];
            if (failed) continue;
            if (restored.failed) {
                failed = restored.failed;
                continue;
            }
            Record& record = restored.record;
            switch (list) {
                case List::sales:
                    pos.sales.append(std::get<SaleRecordPtr>(std::move(record)));
                    saleAt_.insert(pos.sales.back()->sale.number, pos.sales.size() - 1);
                    break;
                case List::receipts:
                    pos.receipts.append(std::get<PaymentReceipt>(std::move(record)));
                    break;
                case List::closings:
                    pos.closings.append(std::get<CashClosing>(std::move(record)));
                    break;
                case List::movements:
                    pos.movements.append(std::get<CashMovement>(std::move(record)));
                    break;
                case List::returns:
                    pos.returns.append(std::get<SaleReturn>(std::move(record)));
                    break;
                case List::documents:
                    management.documents.append(
                        sharingLines(std::get<std::shared_ptr<FiscalDocument>>(std::move(record))));
                    break;
                case List::titles:
                    management.titles.append(std::get<FinanceTitlePtr>(std::move(record)));
                    break;
                case List::stock:
                    management.stock.append(std::get<json::object>(std::move(record)));
                    break;
                case List::contacts:
                    management.contacts.append(std::get<json::object>(std::move(record)));
                    break;
                case List::prints:
                    management.prints.append(std::get<json::object>(std::move(record)));
                    break;
                case List::audit:
                    management.audit.append(std::get<json::object>(std::move(record)));
                    break;
                case List::none:
                case List::products:
                case List::registeredSales:
                case List::registeredReceipts:
                case List::closedVisits:
                case List::kitchenIssues:
                case List::parties:
                case List::inventory:
                    break;
            }
        }
    }

    // A document usually holds the very lines of its sale; in memory they are one list again, as
    // they were before the workspace was stored.
    // Still its only holder, before it is held const.
    FiscalDocumentPtr sharingLines(std::shared_ptr<FiscalDocument> document) {
        const auto at = saleAt_.constFind(document->sale);
        if (at == saleAt_.cend() || *at >= history_->pos.sales.size()) return document;
        const QList<SaleLine>& lines = history_->pos.sales[*at]->sale.lines;
        if (lines == document->lines) document->lines = lines;
        return document;
    }

    void clearList(List list) {
        failures_[std::size_t(list)] = nullptr;
        if (list == List::sales) saleAt_.clear();
        PosHistory& pos = history_->pos;
        ManagementHistory& management = history_->management;
        switch (list) {
            case List::sales:
                pos.sales.clear();
                break;
            case List::receipts:
                pos.receipts.clear();
                break;
            case List::closings:
                pos.closings.clear();
                break;
            case List::movements:
                pos.movements.clear();
                break;
            case List::returns:
                pos.returns.clear();
                break;
            case List::documents:
                management.documents.clear();
                break;
            case List::titles:
                management.titles.clear();
                break;
            case List::stock:
                management.stock.clear();
                break;
            case List::contacts:
                management.contacts.clear();
                break;
            case List::prints:
                management.prints.clear();
                break;
            case List::audit:
                management.audit.clear();
                break;
            case List::none:
            case List::products:
            case List::registeredSales:
            case List::registeredReceipts:
            case List::closedVisits:
            case List::kitchenIssues:
            case List::parties:
            case List::inventory:
                break;
        }
    }

    // The committing thread's, one at a time.
    std::shared_ptr<WorkspaceHistory> history_ = std::make_shared<WorkspaceHistory>();
    QHash<qint64, qsizetype> saleAt_;  // sale number -> place among the sales read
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

}  // namespace

struct WorkspaceReader::State {
    struct Handler {
        State* s;

        static constexpr std::size_t max_array_size = std::size_t(-1);
        static constexpr std::size_t max_object_size = std::size_t(-1);
        static constexpr std::size_t max_string_size = std::size_t(-1);
        static constexpr std::size_t max_key_size = std::size_t(-1);

        bool on_document_begin(json::error_code&) { return true; }
        bool on_document_end(json::error_code&) { return true; }
        bool on_object_begin(json::error_code&) { return s->begin(true); }
        bool on_object_end(std::size_t n, json::error_code&) { return s->end(true, n); }
        bool on_array_begin(json::error_code&) { return s->begin(false); }
        bool on_array_end(std::size_t n, json::error_code&) { return s->end(false, n); }
        bool on_key_part(json::string_view part, std::size_t, json::error_code&) {
            s->keyPart(part, false);
            return true;
        }
        bool on_key(json::string_view part, std::size_t, json::error_code&) {
            s->keyPart(part, true);
            return true;
        }
        bool on_string_part(json::string_view part, std::size_t, json::error_code&) {
            s->stringPart(part);
            if (s->inElement)
                s->row->push_chars(part);
            else
                s->tree.push_chars(part);
            return true;
        }
        bool on_string(json::string_view part, std::size_t, json::error_code&) {
            s->stringPart(part);
            s->seeEnvelopeValue(nullptr);
            return s->scalar([part](auto& st) { st.push_string(part); });
        }
        bool on_number_part(json::string_view, json::error_code&) { return true; }
        bool on_int64(std::int64_t i, json::string_view, json::error_code&) {
            s->seeEnvelopeValue(&i);
            return s->scalar([i](auto& st) { st.push_int64(i); });
        }
        bool on_uint64(std::uint64_t u, json::string_view, json::error_code&) {
            s->seeEnvelopeValue(nullptr);
            return s->scalar([u](auto& st) { st.push_uint64(u); });
        }
        bool on_double(double d, json::string_view, json::error_code&) {
            s->seeEnvelopeValue(nullptr);
            return s->scalar([d](auto& st) { st.push_double(d); });
        }
        bool on_bool(bool b, json::error_code&) {
            s->seeEnvelopeValue(nullptr);
            return s->scalar([b](auto& st) { st.push_bool(b); });
        }
        bool on_null(json::error_code&) {
            s->seeEnvelopeValue(nullptr);
            return s->scalar([](auto& st) { st.push_null(); });
        }
        bool on_comment_part(json::string_view, json::error_code&) { return true; }
        bool on_comment(json::string_view, json::error_code&) { return true; }
    };

    explicit State(std::string name)
        : edition(std::move(name)),
          treeStorage(json::make_shared_resource<json::monotonic_resource>()),
          parser(json::parse_options{}, Handler{this}) {
        tree.reset(treeStorage);
    }

    // ---- structure ----

    bool atList() const { return !inElement && !frames.empty() && frames.back().role == Role::list; }

    void startElement() {
        row = &restorer->tape();
        row->row(frames.back().list);
        inElement = true;
        elementDepth = 0;
    }

    bool begin(bool object) {
        if (atList()) startElement();
        if (inElement) {
            ++elementDepth;
            return true;
        }
        Frame frame;
        const Frame* parent = frames.empty() ? nullptr : &frames.back();
        if (!parent) {
            if (object) frame.role = Role::envelope;
        } else if (object && parent->role == Role::envelope && parent->key == "data") {
            frame.role = Role::data;
            splitting = versionSeen && editionSeen;
            if (splitting) restorer = std::make_unique<Restorer>();
        } else if (object && parent->role == Role::data && splitting) {
            if (parent->key == "pos") frame.role = Role::pos;
            if (parent->key == "management") frame.role = Role::management;
            if (parent->key == "tables") frame.role = Role::tables;
            forgetSection(frame.role);
        } else if (object && parent->role == Role::tables && (parent->key == "reception" || parent->key == "reporting")) {
            frame.role = parent->key == "reception" ? Role::reception : Role::reporting;
            forgetSection(frame.role);
        } else if (!object && parent->role != Role::other && parent->role != Role::list) {
            if (const ListKey* entry = listUnder(*parent)) {
                frame.role = Role::list;
                frame.list = entry->list;
                restorer->tape().clear(entry->list);  // a key given twice counts once, with its last value
            }
            if (const TextKey* entry = textUnder(*parent)) {
                frame.text = entry;
                frame.instance = ++instances;
                runs[std::size_t(entry->list)].clear();
            }
        } else if (object) {
            notAList();
        }
        frames.push_back(std::move(frame));
        return true;
    }

    bool end(bool object, std::size_t n) {
        if (inElement) {
            if (object)
                row->push_object(n);
            else
                row->push_array(n);
            if (--elementDepth == 0) return endElement();
            return true;
        }
        const Frame frame = std::move(frames.back());
        frames.pop_back();
        if (!frames.empty() && frames.back().text) ++frames.back().elements;
        if (frame.role == Role::list)
            tree.push_array(0);  // the rows went to the history
        else if (object)
            tree.push_object(n);
        else
            tree.push_array(n);
        return true;
    }

    void keyPart(json::string_view part, bool last) {
        if (inElement) {
            if (last)
                row->push_key(part);
            else
                row->push_chars(part);
            return;
        }
        Frame& frame = frames.back();
        if (frame.keyDone) {
            frame.key.clear();
            frame.keyDone = false;
        }
        if (frame.role != Role::other) frame.key.append(part.data(), part.size());
        if (last) {
            tree.push_key(part);
            frame.keyDone = true;
        } else {
            tree.push_chars(part);
        }
    }

    void stringPart(json::string_view part) {
        if (atList()) startElement();
        // The edition is compared as it streams; only a string under "edition" is collected.
        if (!inElement && frames.size() == 1 && frames.back().key == "edition")
            editionText.append(part.data(), part.size());
    }

    template <class Push>
    bool scalar(Push push) {
        if (atList()) startElement();
        if (inElement) {
            push(*row);
            if (elementDepth == 0) return endElement();
            return true;
        }
        notAList();
        if (!frames.empty() && frames.back().text) ++frames.back().elements;
        push(tree);
        return true;
    }

    // The list named by the key just read in a section, if it is one.
    static const ListKey* listUnder(const Frame& section) {
        if (section.role != Role::pos && section.role != Role::management) return nullptr;
        for (const ListKey& entry : listKeys)
            if (entry.section == section.role && entry.key == section.key) return &entry;
        return nullptr;
    }

    // A section given again: what an earlier one held no longer counts.
    void forgetSection(Role role) {
        for (const ListKey& entry : listKeys)
            if (entry.section == role) restorer->tape().clear(entry.list);
        for (const TextKey& entry : textKeys)
            if (entry.section == role) runs[std::size_t(entry.list)].clear();
    }

    static const TextKey* textUnder(const Frame& section) {
        for (const TextKey& entry : textKeys)
            if (entry.section == section.role && entry.key == section.key) return &entry;
        return nullptr;
    }

    // A list's key given something else than a list: the rows of an earlier list under the same key
    // no longer count, as in a tree, and the engines judge the value that stands in the map.
    void notAList() {
        if (frames.empty()) return;
        if (const ListKey* entry = listUnder(frames.back())) restorer->tape().clear(entry->list);
        if (const TextKey* entry = textUnder(frames.back())) runs[std::size_t(entry->list)].clear();
    }

    // ---- the text kept for the saver ----

    // The array whose text is kept, when the next character would begin one of its elements.
    Frame* textFrame() {
        if (inElement || frames.empty() || !frames.back().text) return nullptr;
        return &frames.back();
    }

    // A piece that holds whole elements of such an array, and nothing else, is kept as it is stored,
    // with where its elements fall in the array. Numbers end only where the next piece begins.
    void write(std::string_view piece, const StoredPiece* stored) {
        if (piece.empty()) return;
        if (pendingNumbers) {
            if (piece.front() != ',' && piece.front() != ']') runs[pendingNumbers - 1].pop_back();
            pendingNumbers = 0;
        }
        const Frame* before = stored && (lastChar == '[' || lastChar == ',') ? textFrame() : nullptr;
        const std::uint64_t instance = before ? before->instance : 0;
        const qsizetype first = before ? before->elements : 0;
        const TextKey* key = before ? before->text : nullptr;

        json::error_code ec;
        const std::size_t used = parser.write_some(true, piece.data(), piece.size(), ec);
        if (ec || used < piece.size()) fail();
        lastChar = piece.back();

        const Frame* after = key ? textFrame() : nullptr;
        if (!after || after->instance != instance) return;
        qsizetype count = 0;
        if (key->numbers) {
            if (piece.back() == ',' ||
                piece.find_first_not_of("0123456789-,") != std::string_view::npos)
                return;
            count = qsizetype(std::count(piece.begin(), piece.end(), ',')) + 1;
            pendingNumbers = std::size_t(key->list) + 1;
        } else {
            if (piece.front() != '{' || piece.back() != '}') return;
            count = after->elements - first;
        }
        runs[std::size_t(key->list)].push_back(
            ArrayText::Stored{.bytes = std::make_shared<std::string>(stored->bytes),
                              .packed = stored->packed,
                              .size = piece.size(),
                              .first = first,
                              .count = count,
                              .piece = stored->id});
    }

    std::shared_ptr<const StoredHistoryText> storedText() {
        if (pendingNumbers) runs[pendingNumbers - 1].pop_back();  // the text ended inside the array
        pendingNumbers = 0;
        auto out = std::make_shared<StoredHistoryText>();
        for (const TextKey& entry : textKeys) {
            std::vector<ArrayText::Stored>& list = runs[std::size_t(entry.list)];
            if (list.empty()) continue;
            auto& section = entry.section == Role::pos          ? out->pos
                            : entry.section == Role::management ? out->management
                                                                : out->tables;
            section[std::string(entry.key)] = std::move(list);
        }
        return out;
    }

    // Splitting rows off starts only once the envelope has shown this edition and version, so any
    // other document is read whole and judged as a whole.
    void seeEnvelopeValue(const std::int64_t* integer) {
        if (inElement || frames.size() != 1) return;
        const std::string& key = frames.back().key;
        if (key == "version") versionSeen = integer && *integer == 1;
        if (key == "edition") {
            editionSeen = editionText == edition;
            editionText.clear();
        }
    }

    // ---- rows ----

    bool endElement() {
        inElement = false;
        ++frames.back().elements;
        row->rowEnd();
        row = nullptr;
        restorer->rowDone();
        return true;
    }

    [[noreturn]] static void fail() { throw notJson(); }

    std::string edition;
    json::storage_ptr treeStorage;
    json::value_stack tree;
    std::unique_ptr<Restorer> restorer;  // once rows are split off
    Tape* row = nullptr;                 // the restorer's, while a row is read
    std::vector<Frame> frames;
    bool inElement = false;
    int elementDepth = 0;
    bool versionSeen = false, editionSeen = false, splitting = false;
    std::string editionText;
    std::array<std::vector<ArrayText::Stored>, listCount> runs;  // by List
    std::uint64_t instances = 0;
    std::size_t pendingNumbers = 0;  // 1 + the list whose last run ends in a number
    char lastChar = 0;
    json::basic_parser<Handler> parser;
};

WorkspaceReader::WorkspaceReader(std::string edition) : state_(std::make_unique<State>(std::move(edition))) {}

WorkspaceReader::~WorkspaceReader() = default;

void WorkspaceReader::write(std::string_view piece, const StoredPiece* stored) {
    state_->write(piece, stored);
}

StoredWorkspace WorkspaceReader::finish() {
    json::error_code ec;
    state_->parser.write_some(false, nullptr, 0, ec);
    if (ec || !state_->parser.done()) state_->fail();

    json::value root = state_->tree.release();
    if (!root.is_object()) throw wrongEnvelope();
    json::object& envelope = root.get_object();
    const json::value* version = envelope.if_contains("version");
    const json::value* name = envelope.if_contains("edition");
    json::value* data = envelope.if_contains("data");
    if (!version || intValue(*version) != 1) throw wrongEnvelope();
    if (!name || !name->is_string() || name->get_string() != state_->edition) throw wrongEnvelope();
    if (!data || !data->is_object()) throw wrongEnvelope();

    StoredWorkspace out(std::move(data->get_object()));
    if (state_->splitting) {
        out.history = state_->restorer->finish();
        out.text = state_->storedText();
    }
    return out;
}

StoredWorkspace WorkspaceReader::read(const std::string& edition, std::string_view text) {
    WorkspaceReader reader(edition);
    reader.write(text);
    return reader.finish();
}
