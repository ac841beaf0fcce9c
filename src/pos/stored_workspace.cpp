/*
 * Reads a stored workspace from JSON text that may come in pieces, without first building one tree
 * of the whole. Parser events reach State, which keeps a stack of open containers and sends each
 * value either to the document tree or, inside one of the listed arrays, to a separate stack for
 * one row. A finished row is turned into its record and appended to the history, while its list
 * stays in the tree as an empty array. Callers write() every piece in order and then call finish()
 * once, which checks the envelope and raises what was wrong with any row.
 */
#include "pos/stored_workspace.h"

#include "pos/snapshot.h"

#include <boost/json/basic_parser_impl.hpp>

#include <QHash>

#include <array>
#include <exception>
#include <iterator>
#include <vector>

namespace {

// The value also indexes State::failures, which has one place per listKeys entry plus one for
// none. A new list therefore needs an entry in listKeys and a case in both take() and clear().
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
    audit
};

// What an open container means for the split. Anything nested where no rule applies is other, and
// its contents simply go to the tree.
enum class Role : unsigned char { other, envelope, data, pos, management, list };

struct ListKey {
    Role section;
    std::string_view key;
    List list;
};
// A list counts only directly under its own section: "sales" inside "management" matches nothing
// here and stays in the tree.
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

// Gives the key under which a bad row is reported; none is not in the table and gives an empty
// view.
std::string_view keyOf(List list) {
    for (const ListKey& entry : listKeys)
        if (entry.list == list) return entry.key;
    return {};
}

// One open object or array outside the rows. Containers inside a row get no frame; elementDepth
// counts them instead.
struct Frame {
    Role role = Role::other;
    List list = List::none;
    std::string key;  // the last key read, for the frames whose keys decide what follows
    // Set when the key is complete. The key is kept until the next one starts, because begin() and
    // seeEnvelopeValue() read it while its value arrives.
    bool keyDone = false;
};

FormatError notJson() {
    return FormatError(QStringLiteral("Arquivo inválido: o texto não é JSON."));
}
// For text that is valid JSON but whose envelope does not fit, unlike notJson().
FormatError wrongEnvelope() {
    return FormatError(QStringLiteral("Arquivo de outra edição ou versão."));
}

}  // namespace

struct WorkspaceReader::State {
    // The callbacks basic_parser requires. None of them returns false or sets the error code, so
    // an error seen by write() or finish() comes from the JSON syntax; a bad row is kept in
    // failures instead.
    struct Handler {
        // Points back at the State that owns the parser, so a State must stay at one address;
        // WorkspaceReader holds it through a unique_ptr.
        State* s;

        // basic_parser takes its size limits from the handler; the largest size_t means no length
        // is refused here.
        static constexpr std::size_t max_array_size = std::size_t(-1);
        static constexpr std::size_t max_object_size = std::size_t(-1);
        static constexpr std::size_t max_string_size = std::size_t(-1);
        static constexpr std::size_t max_key_size = std::size_t(-1);

        bool on_document_begin(json::error_code&) { return true; }
        bool on_document_end(json::error_code&) { return true; }
        bool on_object_begin(json::error_code&) { return s->begin(true); }
        bool on_object_end(std::size_t n, json::error_code& ec) { return s->end(true, n, ec); }
        bool on_array_begin(json::error_code&) { return s->begin(false); }
        bool on_array_end(std::size_t n, json::error_code& ec) { return s->end(false, n, ec); }
        bool on_key_part(json::string_view part, std::size_t, json::error_code&) {
            s->keyPart(part, false);
            return true;
        }
        bool on_key(json::string_view part, std::size_t, json::error_code&) {
            s->keyPart(part, true);
            return true;
        }
        bool on_string_part(json::string_view part, std::size_t, json::error_code&) {
            // Must come before stack(): a string standing directly in a list opens a row here, and
            // its characters then belong to element, not tree.
            s->stringPart(part);
            s->stack().push_chars(part);
            return true;
        }
        bool on_string(json::string_view part, std::size_t, json::error_code& ec) {
            s->stringPart(part);
            s->seeEnvelopeValue(nullptr);
            return s->scalar([part](json::value_stack& st) { st.push_string(part); }, ec);
        }
        // The pieces of a number's text are not needed, as its value arrives whole in one of the
        // next three callbacks.
        bool on_number_part(json::string_view, json::error_code&) { return true; }
        bool on_int64(std::int64_t i, json::string_view, json::error_code& ec) {
            s->seeEnvelopeValue(&i);
            return s->scalar([i](json::value_stack& st) { st.push_int64(i); }, ec);
        }
        bool on_uint64(std::uint64_t u, json::string_view, json::error_code& ec) {
            s->seeEnvelopeValue(nullptr);
            return s->scalar([u](json::value_stack& st) { st.push_uint64(u); }, ec);
        }
        // A version written as 1.0 arrives here, not in on_int64, so it leaves versionSeen false
        // and nothing is split off.
        bool on_double(double d, json::string_view, json::error_code& ec) {
            s->seeEnvelopeValue(nullptr);
            return s->scalar([d](json::value_stack& st) { st.push_double(d); }, ec);
        }
        bool on_bool(bool b, json::error_code& ec) {
            s->seeEnvelopeValue(nullptr);
            return s->scalar([b](json::value_stack& st) { st.push_bool(b); }, ec);
        }
        bool on_null(json::error_code& ec) {
            s->seeEnvelopeValue(nullptr);
            return s->scalar([](json::value_stack& st) { st.push_null(); }, ec);
        }
        // Required by the parser's interface; the default parse_options do not accept comments.
        bool on_comment_part(json::string_view, json::error_code&) { return true; }
        bool on_comment(json::string_view, json::error_code&) { return true; }
    };

    explicit State(std::string name)
        : edition(std::move(name)),
          treeStorage(json::make_shared_resource<json::monotonic_resource>()),
          arena(arenaBuffer.data(), arenaBuffer.size()),
          parser(json::parse_options{}, Handler{this}) {
        tree.reset(treeStorage);
    }

    // ---- structure ----

    json::value_stack& stack() { return inElement ? element : tree; }
    // True only between the rows of a list. begin(), stringPart() and scalar() ask this first, so
    // whichever event comes first opens the row.
    bool atList() const { return !inElement && !frames.empty() && frames.back().role == Role::list; }

    // Rows kept as read are built where they will live; the others only pass through the arena.
    static bool heldAsRead(List list) {
        return list == List::stock || list == List::contacts || list == List::prints || list == List::audit;
    }

    void startElement() {
        // The storage is chosen per row: held must last as long as the history, while the arena is
        // emptied after each row.
        element.reset(heldAsRead(frames.back().list) ? held : json::storage_ptr(&arena));
        inElement = true;
        elementDepth = 0;
    }

    // Opens a container. In {"version":1,"edition":E,"data":{"pos":{"sales":[{...}]}}} the frames
    // become envelope, data, pos and list, and the next brace starts a row instead of a frame.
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
            // Decided once, as "data" opens, so version and edition must stand before it in the
            // text. If they come later, the lists remain in the tree.
            splitting = versionSeen && editionSeen;
            if (splitting) {
                history = std::make_shared<WorkspaceHistory>();
                held = json::make_shared_resource<json::monotonic_resource>();
            }
        } else if (object && parent->role == Role::data && splitting) {
            if (parent->key == "pos") frame.role = Role::pos;
            if (parent->key == "management") frame.role = Role::management;
            // A section given twice starts over, so rows from its first appearance do not mix with
            // the second. A role of other matches no entry.
            for (const ListKey& entry : listKeys)
                if (entry.section == frame.role) clear(entry.list);
        } else if (!object && (parent->role == Role::pos || parent->role == Role::management)) {
            for (const ListKey& entry : listKeys)
                if (entry.section == parent->role && entry.key == parent->key) {
                    frame.role = Role::list;
                    frame.list = entry.list;
                    clear(entry.list);  // a key given twice counts once, with its last value
                }
        }
        // Comes last because parent points into frames, and growing the vector could move what it
        // points at.
        frames.push_back(std::move(frame));
        return true;
    }

    // For a row {"a":[1]} the depth goes 1, 2, 1, 0, and the row is complete at 0. The value n is
    // the parser's count of members, which tells the stack how many to gather.
    bool end(bool object, std::size_t n, json::error_code& ec) {
        if (inElement) {
            if (object)
                element.push_object(n);
            else
                element.push_array(n);
            if (--elementDepth == 0) return endElement(ec);
            return true;
        }
        const Frame frame = std::move(frames.back());
        frames.pop_back();
        // The key of the list is already on the tree, so a value must still be pushed for it;
        // otherwise the enclosing object's count would not match.
        if (frame.role == Role::list)
            tree.push_array(0);  // the rows went to the history
        else if (object)
            tree.push_object(n);
        else
            tree.push_array(n);
        return true;
    }

    // A key may come in parts: "sa" and then "les" gives "sales" in the frame, and the next key
    // clears it first. Keys inside rows go straight to element, since nothing is decided by them.
    void keyPart(json::string_view part, bool last) {
        if (inElement) {
            if (last)
                element.push_key(part);
            else
                element.push_chars(part);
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
    bool scalar(Push push, json::error_code& ec) {
        if (atList()) startElement();
        if (inElement) {
            push(element);
            // A bare value in a list, such as 5, is a whole row at depth 0; it goes on to
            // endElement(), where it fails as not being an object.
            if (elementDepth == 0) return endElement(ec);
            return true;
        }
        push(tree);
        return true;
    }

    // Splitting rows off starts only once the envelope has shown this edition and version, so any
    // other document is read whole and judged as a whole.
    void seeEnvelopeValue(const std::int64_t* integer) {
        if (inElement || frames.size() != 1) return;
        const std::string& key = frames.back().key;
        if (key == "version") versionSeen = integer && *integer == 1;
        if (key == "edition") {
            editionSeen = editionText == edition;
            // Emptied so that a second "edition" is not joined to the first.
            editionText.clear();
        }
    }

    // ---- rows ----

    // A row that cannot be read fails its list, but only once the text is read: a key given twice
    // counts with its last value, as in a tree, so a later list of the same name may replace it.
    bool endElement(json::error_code&) {
        // Cleared first, so the next event is seen as standing in the list again and opens a new
        // row.
        inElement = false;
        const List list = frames.back().list;
        std::exception_ptr& failed = failures[std::size_t(list)];
        // After the first failure the list's later rows are parsed but not restored, and the first
        // error is the one kept.
        if (!failed) {
            try {
                json::value value = element.release();
                // Called only for its check; the row is then passed on as a mutable object so
                // take() can move it.
                asObject(value, keyOf(list));
                take(list, value.get_object());
            } catch (const FormatError&) {
                failed = std::current_exception();
            }
        }
        // The row's value has gone out of scope by now. Nothing kept in the history may still
        // point into the arena, since the next row reuses its memory.
        arena.release();
        return true;
    }

    // Turns one row into its record, or moves it in unchanged for the lists named in heldAsRead().
    // Both places must agree: a row moved from the arena would lose its memory.
    void take(List list, json::object& row) {
        PosHistory& pos = history->pos;
        ManagementHistory& management = history->management;
        switch (list) {
            case List::sales:
                pos.sales.append(restoreRecord(row));
                // If two sales share a number, the later one takes the place.
                saleAt.insert(pos.sales.back()->sale.number, pos.sales.size() - 1);
                break;
            case List::receipts:
                pos.receipts.append(restoreReceipt(row));
                break;
            case List::closings:
                pos.closings.append(restoreClosing(row));
                break;
            case List::movements:
                pos.movements.append(restoreMovement(row));
                break;
            case List::returns:
                pos.returns.append(restoreReturn(row));
                break;
            case List::documents:
                management.documents.append(sharingLines(FiscalDocument::restore(row, held)));
                break;
            case List::titles:
                management.titles.append(FinanceTitle::restore(row, held));
                break;
            case List::stock:
                management.stock.append(std::move(row));
                break;
            case List::contacts:
                management.contacts.append(std::move(row));
                break;
            case List::prints:
                management.prints.append(std::move(row));
                break;
            case List::audit:
                management.audit.append(std::move(row));
                break;
            case List::none:
                break;
        }
    }

    // A document usually holds the very lines of its sale; in memory they are one list again, as
    // they were before the workspace was stored.
    FiscalDocumentPtr sharingLines(FiscalDocumentPtr document) {
        // Works only for sales read before the document; otherwise the document keeps its own
        // equal list.
        const auto at = saleAt.constFind(document->sale);
        if (at == saleAt.cend() || *at >= history->pos.sales.size()) return document;
        const QList<SaleLine>& lines = history->pos.sales[*at]->sale.lines;
        // The contents are compared first, so the assignment changes no value. It only makes both
        // QLists share one buffer.
        if (lines == document->lines) document->lines = lines;
        return document;
    }

    // Empties one list and forgets its failure, so a bad list replaced by a later good one does
    // not fail the reading. Needs history to exist.
    void clear(List list) {
        failures[std::size_t(list)] = nullptr;
        if (list == List::sales) saleAt.clear();
        PosHistory& pos = history->pos;
        ManagementHistory& management = history->management;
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
                break;
        }
    }

    [[noreturn]] static void fail() { throw notJson(); }

    std::string edition;
    json::storage_ptr treeStorage;
    json::value_stack tree;
    json::value_stack element;
    // Must stay declared before arena, which hands out this memory first; a row whose values fit
    // in it takes no further block for them.
    std::array<unsigned char, 64 * 1024> arenaBuffer{};
    json::monotonic_resource arena;
    std::vector<Frame> frames;
    bool inElement = false;
    int elementDepth = 0;
    bool versionSeen = false, editionSeen = false, splitting = false;
    std::string editionText;
    // Null until "data" opens after a matching version and edition.
    std::shared_ptr<WorkspaceHistory> history;
    // The rows kept as read only ever grow in place (entries are appended, never rewritten), so one
    // arena for the whole history holds them without a heap block per key and text.
    json::storage_ptr held;
    QHash<qint64, qsizetype> saleAt;  // sale number -> place among the sales read
    std::array<std::exception_ptr, std::size(listKeys) + 1> failures;  // by List
    json::basic_parser<Handler> parser;
};

WorkspaceReader::WorkspaceReader(std::string edition) : state_(std::make_unique<State>(std::move(edition))) {}

// Defined here because destroying the unique_ptr needs the complete State.
WorkspaceReader::~WorkspaceReader() = default;

// A piece may end anywhere, even within a key or a number, since the parser keeps its place
// between calls. Text after the end of the document leaves used short of the piece and is refused.
void WorkspaceReader::write(std::string_view piece) {
    json::error_code ec;
    const std::size_t used = state_->parser.write_some(true, piece.data(), piece.size(), ec);
    if (ec || used < piece.size()) state_->fail();
}

// Call once, after the last piece: it moves the tree and the history out of the state.
StoredWorkspace WorkspaceReader::finish() {
    json::error_code ec;
    // Tells the parser that no more text comes; a document cut short fails here.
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
    // Without splitting, the lists are still inside the data and no history is handed over.
    if (state_->splitting) {
        // Goes in the order of List, not of the text: with a bad title and a bad sale, the sale's
        // error is raised.
        for (const std::exception_ptr& failed : state_->failures)
            if (failed) std::rethrow_exception(failed);
        out.history = std::move(state_->history);
    }
    return out;
}

// For text already whole in memory; it is the same path with a single piece.
StoredWorkspace WorkspaceReader::read(const std::string& edition, std::string_view text) {
    WorkspaceReader reader(edition);
    reader.write(text);
    return reader.finish();
}
