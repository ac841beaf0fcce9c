#pragma once

#include "common/json_util.h"
#include "common/record_list.h"
#include "pos/management_records.h"

#include <QFuture>
#include <QList>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <type_traits>
#include <unordered_map>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class PosController;
class ManagementController;

// The result of work run on a pooled thread. finished() is a future to attach continuations to; the
// result itself is kept aside, taken once on the owner's thread.
template <class T>
class AsideResult {
  public:
    template <class F>
    static AsideResult run(F work) {
        AsideResult out;
        auto state = std::make_shared<State>();
        auto promise = std::make_shared<QPromise<void>>();
        out.state_ = state;
        out.done_ = promise->future();
        promise->start();
        QThreadPool::globalInstance()->start([state, promise, work = std::move(work)]() mutable {
            try {
                state->value.emplace(work());
            } catch (...) {
                state->error = std::current_exception();
            }
            promise->finish();
        });
        return out;
    }

    bool isValid() const { return state_ != nullptr; }
    QFuture<void> finished() const { return done_; }
    void wait() const {
        if (!state_) return;
        QFuture<void> done = done_;
        done.waitForFinished();
    }
    // Waits, then hands the result over (or raises the work's exception); invalid after.
    T take() {
        wait();
        const std::shared_ptr<State> state = std::exchange(state_, nullptr);
        done_ = QFuture<void>();
        if (state->error) std::rethrow_exception(state->error);
        return std::move(*state->value);
    }

  private:
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
    };
    std::shared_ptr<State> state_;
    QFuture<void> done_;
};

// JSON text in pieces: text written on the calling thread, shared blocks of text encoded earlier, and
// trees still to be serialised. Joining the pieces gives exactly what json::serialize gives for the
// tree they stand for; the trees' serialising (and any joining) is left to the store's worker.
class EncodedText {
  public:
    using Block = std::shared_ptr<const std::string>;

    void append(std::string_view text);
    void appendBlock(Block block);
    // A block kept compressed (LZ4), `size` bytes once expanded.
    void appendPacked(Block block, std::size_t size);
    void appendTree(json::value tree);
    void appendAll(EncodedText&& other);

    std::size_t sizeHint() const { return size_; }  // text and blocks; trees not counted
    // Turns the trees into text, after which sizeHint() is the exact size and text next to text is
    // one run.
    void serializeTrees();

    // A piece as the store keeps it: a run of text written for this capture (no block), or a block
    // shared with the saver, whose text never changes; `bytes` are LZ4 when `packed`, `size` is the
    // length of the text.
    struct Piece {
        std::string_view bytes;
        const Block* block = nullptr;
        bool packed = false;
        std::size_t size = 0;
    };
    // After serializeTrees().
    template <class Visit>
    void forEachPiece(Visit visit) const;
    void writeTo(std::string& out) const;
    std::string text() const;

  private:
    struct Packed {
        Block bytes;
        std::size_t size = 0;
    };
    std::vector<std::variant<std::string, Block, Packed, json::value>> pieces_;
    std::size_t size_ = 0;
};

template <class Visit>
void EncodedText::forEachPiece(Visit visit) const {
    for (const auto& piece : pieces_) {
        if (const auto* text = std::get_if<std::string>(&piece))
            visit(Piece{.bytes = *text, .size = text->size()});
        else if (const auto* block = std::get_if<Block>(&piece))
            visit(Piece{.bytes = **block, .block = block, .size = (*block)->size()});
        else if (const auto* packed = std::get_if<Packed>(&piece))
            visit(Piece{
                .bytes = *packed->bytes, .block = &packed->bytes, .packed = true, .size = packed->size});
        else
            throw std::logic_error("EncodedText: trees not serialised");
    }
}

class ArrayText;

// json::serialize of a value, appended to `out` without a string of its own.
void appendJson(std::string& out, const json::value& value);
void appendJson(std::string& out, const json::object& object);
template <class Json>
std::string jsonText(const Json& value) {
    std::string out;
    appendJson(out, value);
    return out;
}

// Writes the members of one object in order, as json::serialize would; keys are plain ASCII names
// that need no escaping.
class MemberWriter {
  public:
    explicit MemberWriter(EncodedText& out) : out_(out) { out_.append("{"); }

    void value(std::string_view key, const json::value& value);
    void array(std::string_view key, const ArrayText& array);
    void block(std::string_view key, const EncodedText::Block& block);
    // The members of a nested object follow until its finish().
    MemberWriter object(std::string_view key);
    void finish() { out_.append("}"); }

  private:
    std::string name(std::string_view key);
    EncodedText& out_;
    bool first_ = true;
};

// The text of a JSON array kept in blocks of a fixed number of elements, so appending encodes only the
// new elements and redoing one element re-encodes only its block. A block handed out in a capture is
// never written again: the next append copies it first. Full blocks are kept compressed: a year of
// history then costs a fraction of its text, and the store's worker expands it while joining.
// Every `volumeBlocks` full blocks are joined into one volume, compressed as one, so a capture (and
// the store's walk over it) holds a few dozen pieces per list whatever the history; redoing a block
// of a volume splices its text into the volume.
class ArrayText {
  public:
    static constexpr qsizetype volumeBlocks = 32;

    explicit ArrayText(qsizetype blockSize = 128) : blockSize_(blockSize) {}

    // A run of whole elements as the file keeps it, one piece: a volume, a block, or the last block.
    struct Stored {
        std::shared_ptr<std::string> bytes;  // LZ4 when `packed`
        bool packed = false;
        std::size_t size = 0;  // of the text
        qsizetype first = 0, count = 0;
        qint64 piece = 0;  // the piece's id in the file
    };
    // Takes the text read at the start as this array's own, without encoding it again: the runs must
    // hold the `count` elements in order and fall as the blocks and volumes of this array would.
    // False, and nothing taken, when they do not.
    bool adopt(const std::vector<Stored>& runs, qsizetype count);

    qsizetype count() const { return count_; }
    qsizetype blockSize() const { return blockSize_; }
    void clear();
    void append(std::string_view element);
    // Replaces the text of block `block` with the elements `text` (comma separated).
    void replaceBlock(qsizetype block, std::string text);
    void appendTo(EncodedText& out) const;  // "[...]"

  private:
    struct Block {
        std::shared_ptr<std::string> text;  // compressed once the block is full
        qsizetype count = 0;
        std::size_t size = 0;  // of the text, expanded
        bool packed = false;
    };
    struct Volume {
        std::shared_ptr<const std::string> text;  // compressed
        std::vector<std::size_t> sizes;           // of each block's text; joined by commas; empty
                                                  // for a volume read at the start, until needed
        std::size_t size = 0;                     // of the whole text, expanded
    };
    void pack(Block& block);
    void bind();
    qsizetype blockSize_;
    qsizetype count_ = 0;
    std::size_t fullSize_ = 0;  // of the last block filled
    std::vector<Volume> volumes_;
    std::vector<Block> blocks_;  // after the volumes'
};

// The long lists' text as the start read it from the file, by each list's key in its object ("pos" or
// "management"), bound to the pieces that hold it, for the saver to take instead of encoding it again.
// Serves the one restore made from the same read.
struct StoredHistoryText {
    using Lists = std::unordered_map<std::string, std::vector<ArrayText::Stored>>;
    Lists pos, management, tables;
};

// Bringing an array's text up to its list, for the histories of every engine.
namespace array_text {

// Takes the text of `key` among `lists` as the start read it, when it holds the `count` records the
// engine holds (or there are none to encode).
bool adoptStored(ArrayText& text, const StoredHistoryText::Lists* lists, const char* key, qsizetype count);

// Brings `text` up to the end of `list`, encoding only the elements it lacks.
template <class List, class Writer>
void extend(ArrayText& text, const List& list, Writer writer) {
    const auto size = qsizetype(list.size());
    if (size < text.count()) text.clear();  // only a restore shortens a history
    for (qsizetype i = text.count(); i < size; ++i) text.append(jsonText(writer(list[i])));
}

// Redoes the block holding `index`, for a record changed in place; `at(i)` is the i-th record.
template <class At, class Writer>
void redoBlockAt(ArrayText& text, At at, qsizetype index, Writer writer) {
    const qsizetype block = index / text.blockSize();
    const qsizetype first = block * text.blockSize();
    const qsizetype end = std::min(text.count(), first + text.blockSize());
    std::string out;
    for (qsizetype i = first; i < end; ++i) {
        if (i > first) out += ',';
        appendJson(out, writer(at(i)));
    }
    text.replaceBlock(block, std::move(out));
}

// Brings `text` up to a list of `size` records read by `at(i)` from `mark`, where it was when `text`
// was last brought up to it: the blocks holding the places `changes` noted since are redone, then the
// new records are encoded. Costs what changed.
template <class At, class Writer>
void followAt(ArrayText& text, PlaceLog::Mark& mark, const PlaceLog& changes, qsizetype size, At at,
              Writer writer) {
    std::vector<qsizetype> blocks;
    const bool followed = changes.since(mark, [&](qsizetype place) {
        if (place < text.count()) blocks.push_back(place / text.blockSize());
    });
    if (!followed || size < text.count()) {
        text.clear();  // the list was assigned anew since
        blocks.clear();
    }
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    for (const qsizetype block : blocks) redoBlockAt(text, at, block * text.blockSize(), writer);
    for (qsizetype i = text.count(); i < size; ++i) text.append(jsonText(writer(at(i))));
    mark = changes.mark();
}

template <class Ptr, class Writer>
void follow(ArrayText& text, typename RecordList<Ptr>::Mark& mark, const RecordList<Ptr>& list,
            Writer writer) {
    followAt(text, mark, list.replacements(), list.size(),
             [&list](qsizetype i) -> const Ptr& { return list[i]; }, writer);
}

}  // namespace array_text

// The "pos" object of one counter engine, with the history encoded once. Lives on the engine's thread;
// a restore of the engine starts the history over.
class PosSnapshotText {
  public:
    explicit PosSnapshotText(const PosController& pos) : pos_(pos) {}
    // Starts from the history held now: the lists that `stored` (the text the start read, which the
    // engine was just restored from) holds whole are taken as they are; the others are encoded on a
    // pooled thread (their records never change), so the first capture after a start finds them
    // done; a capture made before that ends waits for it, so the saver captures only once prepared()
    // has finished.
    void prepare(const StoredHistoryText* stored = nullptr);
    QFuture<void> prepared() const { return prepared_.finished(); }
    EncodedText capture();

  private:
    struct History {
        std::optional<ArrayText> sales, receipts, closings, movements, returns;  // those encoded
    };
    const PosController& pos_;
    quint64 generation_ = 0;
    bool started_ = false;
    ArrayText sales_, receipts_, closings_, movements_, returns_;
    AsideResult<History> prepared_;
};

// The "management" object of one back office, with the history encoded once. Titles and documents are
// replaced where they stand when they change (a settlement, a fiscal event); their lists note the
// places, and the blocks holding them are redone.
class ManagementSnapshotText {
  public:
    explicit ManagementSnapshotText(const ManagementController& management) : management_(management) {}

    // As for the counter engine.
    void prepare(const StoredHistoryText* stored = nullptr);
    QFuture<void> prepared() const { return prepared_.finished(); }
    EncodedText capture();

  private:
    struct History {  // the lists encoded aside
        std::optional<ArrayText> stock, contacts, documents, titles, prints, audit;
        std::optional<ArrayText> registeredSales, registeredReceipts;
        std::optional<ArrayText> products;
    };
    void adopt();
    void startOver();

    const ManagementController& management_;
    quint64 generation_ = 0;
    bool started_ = false;
    // The catalogue, whose products are edited where they stand: the engine notes the places.
    ArrayText products_;
    PlaceLog::Mark productsMark_;
    ArrayText stock_, contacts_, documents_, titles_, prints_, audit_;
    ArrayText registeredSales_{4096}, registeredReceipts_{4096};
    // Where documents_ and titles_ stand in the engine's lists, whose records are replaced on change.
    RecordList<FiscalDocumentPtr>::Mark documentsMark_;
    RecordList<FinanceTitlePtr>::Mark titlesMark_;
    AsideResult<History> prepared_;
};
