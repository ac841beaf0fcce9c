/*
 * Builds the saved JSON from pieces, so that long histories are neither encoded nor copied again
 * at each save. ArrayText gathers a list's elements into blocks and full blocks into compressed
 * volumes; EncodedText strings these together with plain text, sharing their bytes; MemberWriter
 * adds names and commas. For the "pos" and "management" objects, prepare() adopts stored text or
 * encodes copies aside, and capture() takes that result, starts over after a restore, catches up
 * with the engine and writes the object. Bytes already handed to a capture must stay unchanged, so
 * ArrayText puts new strings in their place.
 */
#include "storage/snapshot_text.h"

#include "pos/controller.h"
#include "pos/management.h"
#include "pos/snapshot.h"

#include <lz4.h>

#include <array>
#include <stdexcept>

namespace {

// A template, so that an object is serialized directly instead of being copied into a json::value
// first. The serializer hands out its text in parts of at most the buffer's size until it is done.
template <class Json>
void serializeInto(std::string& out, const Json& value) {
    json::serializer serializer;
    serializer.reset(&value);
    char buffer[4096];
    while (!serializer.done()) out.append(serializer.read(buffer, sizeof buffer));
}

}  // namespace

void appendJson(std::string& out, const json::value& value) {
    serializeInto(out, value);
}

void appendJson(std::string& out, const json::object& object) {
    serializeInto(out, object);
}

void MemberWriter::value(std::string_view key, const json::value& value) {
    // Name and value are put together in a local string, because appendJson() writes to a
    // std::string and not to the pieces of an EncodedText.
    std::string text = name(key);
    appendJson(text, value);
    out_.append(text);
}

void MemberWriter::array(std::string_view key, const ArrayText& array) {
    out_.append(name(key));
    array.appendTo(out_);
}

void MemberWriter::block(std::string_view key, const EncodedText::Block& block) {
    out_.append(name(key));
    out_.appendBlock(block);
}

MemberWriter MemberWriter::object(std::string_view key) {
    // The returned writer shares out_ but has its own first_ flag, so the commas of the two levels
    // don't mix. Finish it before writing to this one again.
    out_.append(name(key));
    return MemberWriter(out_);
}

std::string MemberWriter::name(std::string_view key) {
    // The comma goes before each member but the first, so no member has to know whether it is the
    // last: "a" and then "b" give "a": and ,"b":. The key is written without escaping and must not
    // hold quotes, backslashes or control characters.
    std::string text = first_ ? "\"" : ",\"";
    first_ = false;
    text += key;
    text += "\":";
    return text;
}

// ---- EncodedText -------------------------------------------------------------------------------------

void EncodedText::append(std::string_view text) {
    if (text.empty()) return;
    size_ += text.size();
    // Text goes onto the last piece when that is plain text, so the small members between two
    // arrays make up one piece. Shared blocks are never extended this way, as others may hold the
    // same string.
    if (!pieces_.empty())
        if (auto* last = std::get_if<std::string>(&pieces_.back())) {
            last->append(text);
            return;
        }
    pieces_.emplace_back(std::string(text));
}

void EncodedText::appendBlock(Block block) {
    // The block is shared, not copied, so whoever else holds it must leave its contents alone. A
    // null or empty block adds no piece.
    if (!block || block->empty()) return;
    size_ += block->size();
    pieces_.emplace_back(std::move(block));
}

void EncodedText::appendPacked(Block block, std::size_t size) {
    if (!block || size == 0) return;
    // size is the length after expansion, and size_ counts that, not the compressed bytes.
    // writeTo() needs it too, because a raw LZ4 block does not record how long its contents are.
    size_ += size;
    pieces_.emplace_back(Packed{.bytes = std::move(block), .size = size});
}

void EncodedText::appendTree(json::value tree) {
    // The length of a tree is unknown until it is encoded, so size_ leaves it out;
    // serializeTrees() adds it.
    pieces_.emplace_back(std::move(tree));
}

void EncodedText::appendAll(EncodedText&& other) {
    // Each piece goes through the append function of its kind, which counts its size here and
    // joins plain text where the two texts meet. The other text ends up empty.
    for (auto& piece : other.pieces_) {
        if (auto* text = std::get_if<std::string>(&piece))
            append(*text);
        else if (auto* block = std::get_if<Block>(&piece))
            appendBlock(std::move(*block));
        else if (auto* packed = std::get_if<Packed>(&piece))
            appendPacked(std::move(packed->bytes), packed->size);
        else
            appendTree(std::move(std::get<json::value>(piece)));
    }
    other = EncodedText();
}

void EncodedText::writeTo(std::string& out) const {
    for (const auto& piece : pieces_) {
        if (const auto* text = std::get_if<std::string>(&piece)) {
            out += *text;
        } else if (const auto* block = std::get_if<Block>(&piece)) {
            out += **block;
        } else if (const auto* packed = std::get_if<Packed>(&piece)) {
            // Expanded straight into the end of out, with no string in between. Any result but the
            // expected length, including the negative one LZ4 gives for malformed input, raises an
            // error.
            const std::size_t at = out.size();
            out.resize(at + packed->size);
            const int expanded = LZ4_decompress_safe(packed->bytes->data(), out.data() + at,
                                                     int(packed->bytes->size()), int(packed->size));
            if (expanded != int(packed->size))
                throw std::runtime_error("compressed history block is damaged");
        } else {
            json::serializer serializer;
            serializer.reset(&std::get<json::value>(piece));
            char buffer[16 * 1024];
            while (!serializer.done()) out.append(serializer.read(buffer, sizeof buffer));
        }
    }
}

void EncodedText::serializeTrees() {
    // Pieces are moved into a new list in their order, each tree becoming text and neighbouring
    // texts joining. Text, tree and text thus end as a single piece, and size_ is then the full
    // length. A second call finds no trees and changes nothing.
    std::vector<std::variant<std::string, Block, Packed, json::value>> joined;
    joined.reserve(pieces_.size());
    for (auto& piece : pieces_) {
        if (const auto* tree = std::get_if<json::value>(&piece)) {
            std::string text;
            appendJson(text, *tree);
            size_ += text.size();
            piece = std::move(text);
        }
        // Looked up again for each piece, after a tree has become text, so that the new text can
        // join the one before it.
        std::string* previous = joined.empty() ? nullptr : std::get_if<std::string>(&joined.back());
        if (const auto* text = std::get_if<std::string>(&piece); text && previous)
            previous->append(*text);
        else
            joined.push_back(std::move(piece));
    }
    pieces_ = std::move(joined);
}

std::string EncodedText::text() const {
    std::string out;
    // With no trees left, size_ is the exact length and the string is allocated once; with trees
    // it is an underestimate and the string grows.
    out.reserve(size_);
    writeTo(out);
    return out;
}

// ---- ArrayText ---------------------------------------------------------------------------------------

void ArrayText::clear() {
    // fullSize_ is kept, so the blocks started after this are still reserved at the size of the
    // last full one.
    volumes_.clear();
    blocks_.clear();
    count_ = 0;
}

namespace {

std::shared_ptr<const std::string> compressed(std::string_view text) {
    auto packed = std::make_shared<std::string>();
    // Room for the worst case, as text that doesn't compress comes out slightly longer: 10,000
    // bytes may need 10,055. What isn't used is given back below.
    packed->resize(std::size_t(LZ4_compressBound(int(text.size()))));
    const int n = LZ4_compress_default(text.data(), packed->data(), int(text.size()), int(packed->size()));
    // Raised as an error because a volume has no uncompressed form to fall back on, whereas pack()
    // just leaves its block as text.
    if (n <= 0) throw std::runtime_error("a history block could not be compressed");
    packed->resize(std::size_t(n));
    packed->shrink_to_fit();
    return packed;
}

void expandInto(std::string& out, const std::string& packed, std::size_t size) {
    // Adds to what out already holds, so bind() can join several blocks in one string. size must
    // be the exact length before compression.
    const std::size_t at = out.size();
    out.resize(at + size);
    const int n = LZ4_decompress_safe(packed.data(), out.data() + at, int(packed.size()), int(size));
    if (n != int(size)) throw std::runtime_error("compressed history block is damaged");
}

// The sizes of the blocks of `elements` elements each in `text`, elements of JSON joined by commas.
std::vector<std::size_t> blockSizes(std::string_view text, qsizetype elements) {
    // Finds where the blocks end without parsing the JSON. For {"a":1},{"b":2},{"c":3} and 2
    // elements to a block, the second comma, at 15, closes the first block and the sizes are 15
    // and 7; the comma between blocks belongs to neither.
    std::vector<std::size_t> sizes;
    std::size_t start = 0;
    qsizetype seen = 0;
    int depth = 0;
    bool quoted = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // The character after a backslash is passed over, so \" does not end the string.
            // Commas and brackets inside strings are not counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 0 && ++seen % elements == 0) {
            // Only commas outside all brackets raise seen, because the test stops at depth before
            // reaching the increment.
            sizes.push_back(i - start);
            start = i + 1;
        }
    }
    sizes.push_back(text.size() - start);
    return sizes;
}

}  // namespace

void ArrayText::append(std::string_view element) {
    if (blocks_.empty() || blocks_.back().count == blockSize_) {
        // Sized like the block before, so a block is allocated about once rather than grown step by
        // step: the steps would leave holes in the heap worth a good part of the history.
        auto text = std::make_shared<std::string>();
        // An eighth more than the last full block, for elements that run longer: after one of
        // 8,000 bytes, 9,000 are reserved. Before any block has filled up this is 0 and the string
        // simply grows.
        text->reserve(fullSize_ + fullSize_ / 8);
        blocks_.push_back(Block{.text = std::move(text)});
    } else if (blocks_.back().text.use_count() > 1) {
        // Still held by a capture on its way to the store.
        blocks_.back().text = std::make_shared<std::string>(*blocks_.back().text);
    }
    Block& last = blocks_.back();
    // Elements are parted by commas inside the block only. The comma between two blocks is added
    // by bind() or appendTo().
    if (last.count > 0) last.text->push_back(',');
    last.text->append(element);
    ++last.count;
    ++count_;
    // A full block is kept for good: without the slack of growing, the history costs its text.
    last.size = last.text->size();
    // The block that completes a volume goes straight to bind(), which would only have to expand
    // it again if it were packed first. bind() empties blocks_, so last must not be used after it.
    if (last.count == blockSize_) {
        fullSize_ = last.size;
        if (qsizetype(blocks_.size()) == volumeBlocks)
            bind();
        else
            pack(last);
    }
}

void ArrayText::pack(Block& block) {
    // Packs into a new string and leaves the old one alone, since a capture may still hold it.
    // block.size stays the length of the plain text, which is needed to expand it.
    const std::string& text = *block.text;
    auto packed = std::make_shared<std::string>();
    packed->resize(std::size_t(LZ4_compressBound(int(text.size()))));
    const int n = LZ4_compress_default(text.data(), packed->data(), int(text.size()), int(packed->size()));
    if (n <= 0) return;  // kept as it is
    packed->resize(std::size_t(n));
    packed->shrink_to_fit();
    block.text = std::move(packed);
    block.packed = true;
}

// Joins the loose blocks, all full, into a volume.
void ArrayText::bind() {
    Volume volume;
    // The commas between the blocks, one fewer than there are blocks: three blocks of 10 bytes
    // join to 32.
    std::size_t size = blocks_.size() - 1;
    for (const Block& block : blocks_) size += block.size;
    std::string text;
    text.reserve(size);
    for (const Block& block : blocks_) {
        if (!text.empty()) text += ',';
        if (block.packed)
            expandInto(text, *block.text, block.size);
        else
            text += *block.text;
        // The sizes are noted so that replaceBlock() can find a block in the joined text without
        // scanning it.
        volume.sizes.push_back(block.size);
    }
    volume.size = text.size();
    // Compression may throw, so it comes before volumes_ and blocks_ are touched; the loose blocks
    // are then still in place.
    volume.text = compressed(text);
    volumes_.push_back(std::move(volume));
    blocks_.clear();
}

void ArrayText::replaceBlock(qsizetype block, std::string text) {
    // Blocks are numbered through the whole list, those in volumes first. If a volume held 16,
    // block 20 would be the one at index 4 of the second volume. The new text must hold as many
    // elements as the old one, because no count is changed here.
    const qsizetype bound = qsizetype(volumes_.size()) * volumeBlocks;
    if (block < bound) {
        // The volume is shared with captures on their way to the store: a new one takes its place.
        Volume& volume = volumes_[std::size_t(block / volumeBlocks)];
        const auto index = std::size_t(block % volumeBlocks);
        std::string whole;
        whole.reserve(volume.size + text.size());
        expandInto(whole, *volume.text, volume.size);
        // An adopted volume comes without its block sizes. They are worked out when one of its
        // blocks is first replaced, which spares the scan for volumes that never change.
        if (volume.sizes.empty()) volume.sizes = blockSizes(whole, blockSize_);
        if (volume.sizes.size() != std::size_t(volumeBlocks))
            throw std::logic_error("a stored volume does not hold its blocks");
        // Each block before this one is followed by one comma. For index 2 after blocks of 10 and
        // 12 bytes, the text starts at 2 + 10 + 12 = 24.
        std::size_t at = index;  // the commas before it
        for (std::size_t i = 0; i < index; ++i) at += volume.sizes[i];
        whole.replace(at, volume.sizes[index], text);
        volume.sizes[index] = text.size();
        volume.size = whole.size();
        // The whole volume is compressed again, which makes a change in old history dearer than
        // one in a loose block.
        volume.text = compressed(whole);
        return;
    }
    Block& target = blocks_[std::size_t(block - bound)];
    target.size = text.size();
    target.packed = false;
    target.text = std::make_shared<std::string>(std::move(text));
    // A block still growing stays plain text, so that append() can add to it; a full one is packed
    // again.
    if (target.count == blockSize_) pack(target);
}


bool ArrayText::adopt(const std::vector<Stored>& runs, qsizetype count) {
    // Everything is built in locals and moved in at the end, so a refusal, or an error from a
    // damaged block, leaves the array as it was.
    std::vector<Volume> volumes;
    std::vector<Block> blocks;
    std::size_t fullSize = 0;
    qsizetype at = 0;
    for (const Stored& run : runs) {
        // The runs must follow each other from element 0 without gap or overlap and stay within
        // count. For 172 elements, a run of 128 at 0 and one of 44 at 128 fit; a second run
        // starting at 120 or 130 is refused.
        if (!run.bytes || run.first != at || run.count <= 0 || run.count > count - at) return false;
        at += run.count;
        if (run.count == volumeBlocks * blockSize_) {
            // The layout must be one that append() could have left: volumes first and compressed,
            // then the loose blocks.
            if (!blocks.empty() || !run.packed) return false;
            volumes.push_back(Volume{.text = run.bytes, .sizes = {}, .size = run.size});
            // The average length of its blocks, a good enough guess for reserving the next one; a
            // full loose block further on gives the exact figure.
            fullSize = run.size / std::size_t(volumeBlocks);
            continue;
        }
        if (!blocks.empty() && blocks.back().count < blockSize_) return false;  // a short block ends
        if (run.count > blockSize_) return false;
        Block block{.text = run.bytes, .count = run.count, .size = run.size, .packed = run.packed};
        if (run.count == blockSize_) {
            if (qsizetype(blocks.size()) == volumeBlocks - 1) return false;  // would have been bound
            fullSize = run.size;
        } else if (run.packed) {
            // The block still growing is kept as text.
            auto text = std::make_shared<std::string>();
            expandInto(*text, *run.bytes, run.size);
            block.text = std::move(text);
            block.packed = false;
        }
        blocks.push_back(std::move(block));
    }
    // Runs that end early would leave the last records out of the text.
    if (at != count) return false;
    volumes_ = std::move(volumes);
    blocks_ = std::move(blocks);
    count_ = count;
    fullSize_ = fullSize;
    return true;
}

void ArrayText::appendTo(EncodedText& out) const {
    // The volumes and blocks are shared with out, not copied or expanded, so this takes little
    // time even for a long history. An append() while out still holds the growing block makes its
    // own copy of that block first. With no elements the result is [].
    out.append("[");
    bool first = true;
    for (const Volume& volume : volumes_) {
        if (!first) out.append(",");
        out.appendPacked(volume.text, volume.size);
        first = false;
    }
    for (const Block& block : blocks_) {
        if (block.count == 0) continue;
        if (!first) out.append(",");
        if (block.packed)
            out.appendPacked(block.text, block.size);
        else
            out.appendBlock(block.text);
        first = false;
    }
    out.append("]");
}

// ---- writing helpers ---------------------------------------------------------------------------------

namespace {

using array_text::extend;
using array_text::follow;

// An absent value is written as null, so its member is still there in the saved object.
json::value valueOr(const auto& optional, auto writer) {
    return optional ? json::value(writer(*optional)) : json::value(nullptr);
}

}  // namespace

// ---- the "pos" object --------------------------------------------------------------------------------

namespace {
const auto recordWriter = [](const SaleRecordPtr& record) { return recordSnapshot(*record); };
// Returns a reference, so stored objects are encoded without a copy.
const auto heldObject = [](const json::object& o) -> const json::object& { return o; };
const auto documentWriter = [](const FiscalDocumentPtr& d) { return d->snapshot(); };
const auto titleWriter = [](const FinanceTitlePtr& t) { return t->snapshot(); };
const auto numberWriter = [](qint64 n) { return json::value(n); };
}  // namespace

bool array_text::adoptStored(ArrayText& text, const StoredHistoryText::Lists* lists, const char* key,
                             qsizetype count) {
    // An empty list counts as taken even without stored text, as there is nothing to encode.
    // Otherwise false means that the caller has to encode the list itself.
    if (count == 0) return true;
    if (!lists) return false;
    const auto found = lists->find(key);
    return found != lists->end() && text.adopt(found->second, count);
}

namespace {

using array_text::adoptStored;

// What the start did not read as text is encoded on a pooled thread.
template <class List, class Writer>
std::optional<ArrayText> encodedAside(bool taken, const List& list, Writer writer, qsizetype blockSize = 128) {
    // No value tells takeEncoded() to leave the adopted text alone, whereas an empty ArrayText
    // would overwrite it.
    if (taken) return std::nullopt;
    ArrayText text(blockSize);
    extend(text, list, writer);
    return text;
}

void takeEncoded(ArrayText& text, std::optional<ArrayText>& done) {
    if (done) text = std::move(*done);
}

}  // namespace

void PosSnapshotText::prepare(const StoredHistoryText* stored) {
    const PosController::SavedState pos = pos_.savedState();
    // Emptied before the stored text is tried, so a list whose text is refused starts from nothing
    // and not from an earlier encoding.
    for (ArrayText* text : {&sales_, &receipts_, &closings_, &movements_, &returns_}) text->clear();
    generation_ = pos.restores;
    started_ = true;
    // The text the start read is the history's encoding already: bound to the records restored from
    // it, it is taken as it is.
    const auto* lists = stored ? &stored->pos : nullptr;
    // The order of these flags is the one the encoding below reads them by, taken[0] for the sales
    // through taken[4] for the returns.
    const std::array<bool, 5> taken{adoptStored(sales_, lists, "sales", pos.sales.size()),
                                    adoptStored(receipts_, lists, "receipts", pos.receipts.size()),
                                    adoptStored(closings_, lists, "closings", pos.closings.size()),
                                    adoptStored(movements_, lists, "movements", pos.movements.size()),
                                    adoptStored(returns_, lists, "returns", pos.returns.size())};
    if (std::all_of(taken.begin(), taken.end(), [](bool t) { return t; })) return;
    // Copies of the lists share their records, which are never changed once recorded.
    prepared_ =
        AsideResult<History>::run([taken, sales = pos.sales, receipts = pos.receipts, closings = pos.closings,
                                   movements = pos.movements, returns = pos.returns] {
            return History{.sales = encodedAside(taken[0], sales, recordWriter),
                           .receipts = encodedAside(taken[1], receipts, receiptSnapshot),
                           .closings = encodedAside(taken[2], closings, closingSnapshot),
                           .movements = encodedAside(taken[3], movements, movementSnapshot),
                           .returns = encodedAside(taken[4], returns, returnSnapshot)};
        });
}

EncodedText PosSnapshotText::capture() {
    const PosController::SavedState pos = pos_.savedState();
    if (prepared_.isValid()) {
        // Taken even if the engine was restored in the meantime: the result is then dropped and
        // the texts are started over below.
        History done = prepared_.take();
        if (started_ && generation_ == pos.restores) {
            takeEncoded(sales_, done.sales);
            takeEncoded(receipts_, done.receipts);
            takeEncoded(closings_, done.closings);
            takeEncoded(movements_, done.movements);
            takeEncoded(returns_, done.returns);
        }
    }
    if (!started_ || generation_ != pos.restores) {
        for (ArrayText* text : {&sales_, &receipts_, &closings_, &movements_, &returns_}) text->clear();
        generation_ = pos.restores;
        started_ = true;
    }
    // Also needed right after a prepared result is taken in, as records may have been added since
    // its copies were made. These lists are only extended, so they carry no marks.
    extend(sales_, pos.sales, recordWriter);
    extend(receipts_, pos.receipts, receiptSnapshot);
    extend(closings_, pos.closings, closingSnapshot);
    extend(movements_, pos.movements, movementSnapshot);
    extend(returns_, pos.returns, returnSnapshot);

    EncodedText out;
    MemberWriter object(out);
    // Counters, session, draft and the other short values are encoded anew each time; only the
    // five histories come from kept text.
    object.value("nextSale", pos.nextSale);
    object.value("nextSession", pos.nextSession);
    object.value("nextReceipt", pos.nextReceipt);
    object.value("session", valueOr(pos.session, sessionSnapshot));
    object.value("draft", valueOr(pos.draft, saleSnapshot));
    object.value("payment", valueOr(pos.payment, attemptSnapshot));
    object.value("pending", pos.pending ? json::value(*pos.pending) : json::value(nullptr));
    object.value("pendingInstallments", pos.pendingInstallments);
    object.array("sales", sales_);
    object.array("receipts", receipts_);
    object.value("draftReceipts", arrayOf(pos.draftReceipts, receiptSnapshot));
    object.array("closings", closings_);
    object.array("movements", movements_);
    object.array("returns", returns_);
    object.value("suspended", arrayOf(pos.suspended, saleSnapshot));
    object.finish();
    return out;
}

// ---- the "management" object -------------------------------------------------------------------------

void ManagementSnapshotText::startOver() {
    const ManagementController& m = management_;
    const ManagementController::SavedState s = m.savedState();
    for (ArrayText* text : {&products_, &stock_, &contacts_, &documents_, &titles_, &prints_, &audit_,
                            &registeredSales_, &registeredReceipts_})
        text->clear();
    // Products, documents and titles can be replaced in place, so each has a mark from which later
    // changes are found. The marks are set while the texts are empty, before any encoding starts.
    productsMark_ = m.productChanges().mark();
    documentsMark_ = s.documents.mark();
    titlesMark_ = s.titles.mark();
    generation_ = s.restores;
    started_ = true;
}

void ManagementSnapshotText::prepare(const StoredHistoryText* stored) {
    const ManagementController& m = management_;
    const ManagementController::SavedState s = m.savedState();
    startOver();
    const auto* lists = stored ? &stored->management : nullptr;
    // The products come first here but last in the encoding below, so there the flags go by index
    // and not by position.
    const std::array<bool, 9> taken{
        adoptStored(products_, lists, "products", m.productCount()),
        adoptStored(stock_, lists, "stock", s.stock.size()),
        adoptStored(contacts_, lists, "contacts", s.contacts.size()),
        adoptStored(documents_, lists, "documents", s.documents.size()),
        adoptStored(titles_, lists, "titles", s.titles.size()),
        adoptStored(prints_, lists, "prints", s.prints.size()),
        adoptStored(audit_, lists, "audit", s.audit.size()),
        adoptStored(registeredSales_, lists, "registeredSales", qsizetype(s.registeredSales.size())),
        adoptStored(registeredReceipts_, lists, "registeredReceipts", qsizetype(s.registeredReceipts.size()))};
    if (std::all_of(taken.begin(), taken.end(), [](bool t) { return t; })) return;
    // Copies of the lists share their records, which are never changed once recorded. What is
    // replaced after this point is redone by the first capture. The catalogue goes too: at tens of
    // thousands of products its encoding would hold the first save's capture.
    std::vector<Product> products;
    // The products are copied here, on the calling thread, so the encoding doesn't have to read
    // them from the engine while it may be changing. If their text was adopted, the list stays
    // empty and is not looked at.
    if (!taken[0]) {
        products.reserve(std::size_t(m.productCount()));
        for (qsizetype i = 0; i < m.productCount(); ++i) products.push_back(m.productAt(i));
    }
    prepared_ = AsideResult<History>::run(
        [taken, stock = s.stock, contacts = s.contacts, documents = s.documents.items(),
         titles = s.titles.items(), prints = s.prints, audit = s.audit,
         sales = s.registeredSales.values(), receipts = s.registeredReceipts.values(),
         products = std::move(products)] {
            // The two lists of plain numbers get 4096 elements to a block instead of 128, since
            // each element is only a few digits long.
            return History{
                .stock = encodedAside(taken[1], stock, heldObject),
                .contacts = encodedAside(taken[2], contacts, heldObject),
                .documents = encodedAside(taken[3], documents, documentWriter),
                .titles = encodedAside(taken[4], titles, titleWriter),
                .prints = encodedAside(taken[5], prints, heldObject),
                .audit = encodedAside(taken[6], audit, heldObject),
                .registeredSales = encodedAside(taken[7], sales, numberWriter, 4096),
                .registeredReceipts = encodedAside(taken[8], receipts, numberWriter, 4096),
                .products = encodedAside(taken[0], products, productSnapshot)};
        });
}

void ManagementSnapshotText::adopt() {
    // Taking the result comes first, so one that a restore has made stale is used up as well. The
    // marks are left as startOver() set them before the copies were made, and capture() goes on
    // from there.
    History done = prepared_.take();
    if (!started_ || generation_ != management_.savedState().restores) return;
    takeEncoded(stock_, done.stock);
    takeEncoded(contacts_, done.contacts);
    takeEncoded(documents_, done.documents);
    takeEncoded(titles_, done.titles);
    takeEncoded(prints_, done.prints);
    takeEncoded(audit_, done.audit);
    takeEncoded(registeredSales_, done.registeredSales);
    takeEncoded(registeredReceipts_, done.registeredReceipts);
    takeEncoded(products_, done.products);
}

EncodedText ManagementSnapshotText::capture() {
    const ManagementController& m = management_;
    const ManagementController::SavedState s = m.savedState();
    const auto& document = documentWriter;
    const auto& title = titleWriter;
    const auto& number = numberWriter;
    // The prepared texts must be in place before the lists are brought up to date, or those would
    // be encoded here a second time and then overwritten.
    if (prepared_.isValid()) adopt();
    if (!started_ || generation_ != s.restores) startOver();

    extend(stock_, s.stock, heldObject);
    extend(contacts_, s.contacts, heldObject);
    follow(documents_, documentsMark_, s.documents, document);
    follow(titles_, titlesMark_, s.titles, title);
    extend(prints_, s.prints, heldObject);
    extend(audit_, s.audit, heldObject);
    extend(registeredSales_, s.registeredSales.values(), number);
    extend(registeredReceipts_, s.registeredReceipts.values(), number);

    // A product saved is encoded again alone, with the block around it.
    array_text::followAt(
        products_, productsMark_, m.productChanges(), m.productCount(),
        [&m](qsizetype i) -> const Product& { return m.productAt(i); }, productSnapshot);

    // Rebuilt for each capture, with each receipt as a member name, and moved into the document
    // below.
    json::object reversed;
    for (const auto& [receipt, cents] : s.reversedReceipts)
        reversed[std::string_view(toJson(receipt))] = cents;

    EncodedText out;
    MemberWriter object(out);
    object.array("products", products_);
    object.array("stock", stock_);
    object.array("contacts", contacts_);
    object.array("documents", documents_);
    object.array("titles", titles_);
    object.array("prints", prints_);
    object.array("audit", audit_);
    // Vouchers are written out in full each time, unlike the lists above, which come from kept
    // blocks.
    object.value("vouchers", arrayOf(s.vouchers, [](const json::object& o) { return json::value(o); }));
    object.array("registeredSales", registeredSales_);
    object.array("registeredReceipts", registeredReceipts_);
    object.value("reversedReceipts", std::move(reversed));
    object.value("processedReturns", s.processedReturns);
    object.value("postedReversals", s.postedReversals);
    object.value("nextTitle", s.nextTitle);
    object.value("nextDocument", s.nextDocument);
    object.value("manager", s.manager);
    object.value("issuer", toJson(s.issuer));
    object.value("state", toJson(s.state));
    object.value("city", toJson(s.city));
    object.value("device", toJson(s.device));
    object.value("operator", toJson(s.operatorName));
    object.value("printWidth", s.printWidth);
    object.finish();
    return out;
}
