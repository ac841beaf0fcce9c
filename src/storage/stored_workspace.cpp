/*
 * Parses a workspace document piece by piece and sends its values two ways. Elements of the lists
 * in listKeys become rows on the restorer's tape, while the rest builds an ordinary JSON tree.
 * Parser events pass through Handler to State, which decides by its stack of open containers.
 * Alongside, write() keeps the pieces that hold whole elements of the arrays in textKeys, still in
 * their stored form. Pieces must come in document order, and finish() comes once after the last;
 * it checks the envelope and hands over tree, rows and kept text.
 */
#include "storage/stored_workspace.h"

#include "pos/snapshot.h"
#include "storage/stored_workspace_rows.h"

#include <boost/json/basic_parser_impl.hpp>

#include <algorithm>
#include <cstdint>
#include <array>
#include <exception>
#include <iterator>
#include <vector>

using namespace stored_workspace_parts;

namespace {

// The restaurant's document ("tables") holds its long lists at its top and in two objects of its own.
enum class Role : unsigned char { other, envelope, data, pos, management, tables, reception, reporting, list };

// Names a list whose elements leave the tree for the tape, by the section that holds it and its
// key there. Both must match, so "documents" outside "management" stays in the tree.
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
    // True when the elements are plain numbers, not objects; write() then has to count them by
    // commas and check where the last one ends.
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

}  // namespace

// Looks only in listKeys, so a list known just to textKeys, such as products, gives an empty view.
std::string_view stored_workspace_parts::keyOf(List list) {
    for (const ListKey& entry : listKeys)
        if (entry.list == list) return entry.key;
    return {};
}

namespace {

// One open object or array outside a row. Containers inside a row get no frame; elementDepth
// counts them.
struct Frame {
    Role role = Role::other;
    List list = List::none;
    std::string key;  // the last key read, for the frames whose keys decide what follows
    // Set once the key is complete, so the next key replaces it instead of being appended.
    bool keyDone = false;
    // An array whose text is kept for the saver: which, which time it was met, and its elements so far.
    const TextKey* text = nullptr;
    // Tells apart two arrays under the same key when one piece closes the first and opens the
    // second.
    std::uint64_t instance = 0;
    qsizetype elements = 0;
};

// For text the parser refuses, that stops short, or that goes on after the document's end.
FormatError notJson() {
    return FormatError(QStringLiteral("Arquivo inválido: o texto não é JSON."));
}
// For valid JSON whose root, version, edition or data is not what this reader expects.
FormatError wrongEnvelope() {
    return FormatError(QStringLiteral("Arquivo de outra edição ou versão."));
}

}  // namespace

struct WorkspaceReader::State {
    struct Handler {
        State* s;

        // The parser asks its handler for these limits; the largest size_t leaves arrays, objects,
        // strings and keys in effect unbounded.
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
            // Tested after stringPart(), which may just have opened a row for a string standing
            // directly in a list.
            if (s->inElement)
                s->row->push_chars(part);
            else
                s->tree.push_chars(part);
            return true;
        }
        bool on_string(json::string_view part, std::size_t, json::error_code&) {
            // The last part has to be collected before seeEnvelopeValue() compares the edition.
            s->stringPart(part);
            s->seeEnvelopeValue(nullptr);
            return s->scalar([part](auto& st) { st.push_string(part); });
        }
        // Nothing to do: the parsed value arrives whole in on_int64, on_uint64 or on_double.
        bool on_number_part(json::string_view, json::error_code&) { return true; }
        bool on_int64(std::int64_t i, json::string_view, json::error_code&) {
            s->seeEnvelopeValue(&i);
            return s->scalar([i](auto& st) { st.push_int64(i); });
        }
        bool on_uint64(std::uint64_t u, json::string_view, json::error_code&) {
            // Only integers beyond the int64 range arrive here, so the value cannot be version 1.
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

    // A list frame exists only below a section recognised while splitting, so the restorer is set
    // by now.
    void startElement() {
        row = &restorer->tape();
        row->row(frames.back().list);
        inElement = true;
        elementDepth = 0;
    }

    bool begin(bool object) {
        if (atList()) startElement();
        if (inElement) {
            // Goes to 1 for a row that is itself an object or array; a scalar row stays at 0.
            ++elementDepth;
            return true;
        }
        Frame frame;
        // Points into frames, so it holds only until the push_back below.
        const Frame* parent = frames.empty() ? nullptr : &frames.back();
        if (!parent) {
            if (object) frame.role = Role::envelope;
        } else if (object && parent->role == Role::envelope && parent->key == "data") {
            frame.role = Role::data;
            // Depends on the order of the keys: with "data" ahead of "version" or "edition",
            // nothing is split and everything goes to the tree.
            splitting = versionSeen && editionSeen;
            if (splitting) restorer = std::make_unique<Restorer>();
        } else if (object && parent->role == Role::data && splitting) {
            if (parent->key == "pos") frame.role = Role::pos;
            if (parent->key == "management") frame.role = Role::management;
            if (parent->key == "tables") frame.role = Role::tables;
            // For a key other than these three the role stays other, which no table entry has, so
            // nothing is cleared.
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
            // A list can match both tables: the sales rows go to the tape and their pieces are
            // kept too. Products match only here and stay in the tree.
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
        // Frames without a role never have their keys looked at, so the copy is skipped.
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
            // At depth 0 the scalar is the whole row; deeper, it is a part of one.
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
        // The last run ended in a digit. If this piece starts with neither a comma nor the closing
        // bracket, the number may go on and the run is dropped: "10,20" followed by "5]" really
        // ends in 205, so the kept text would be wrong.
        if (pendingNumbers) {
            if (piece.front() != ',' && piece.front() != ']') runs[pendingNumbers - 1].pop_back();
            pendingNumbers = 0;
        }
        // A stored piece can be a run only if it starts where an element does, right after the
        // opening bracket or a comma.
        const Frame* before = stored && (lastChar == '[' || lastChar == ',') ? textFrame() : nullptr;
        // Copied out now, since parsing pushes and pops frames and may leave `before` dangling.
        const std::uint64_t instance = before ? before->instance : 0;
        const qsizetype first = before ? before->elements : 0;
        const TextKey* key = before ? before->text : nullptr;

        json::error_code ec;
        const std::size_t used = parser.write_some(true, piece.data(), piece.size(), ec);
        // Characters left over after the end of the document are refused like a syntax error.
        if (ec || used < piece.size()) fail();
        lastChar = piece.back();

        const Frame* after = key ? textFrame() : nullptr;
        // The piece must end directly in the array it began in, not inside a nested object; a
        // changed instance means that array was closed and another opened on the way.
        if (!after || after->instance != instance) return;
        qsizetype count = 0;
        if (key->numbers) {
            if (piece.back() == ',' ||
                piece.find_first_not_of("0123456789-,") != std::string_view::npos)
                return;
            // The parser has not yet reported a last number that nothing has ended, so `elements`
            // falls short: after "10,20" it has grown by one, but one comma makes two.
            count = qsizetype(std::count(piece.begin(), piece.end(), ',')) + 1;
            pendingNumbers = std::size_t(key->list) + 1;
        } else {
            if (piece.front() != '{' || piece.back() != '}') return;
            // With 128 elements before the piece and 130 after it, `first` is 128 and the count is
            // 2.
            count = after->elements - first;
        }
        // Keeps a copy of the bytes as stored, packed or not, while `size` is the length of the
        // text just parsed.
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
            // Reception and reporting share the tables map; their keys differ from those at the
            // top of "tables", so none collides.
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
            // Emptied so that an edition given again is compared by itself.
            editionText.clear();
        }
    }

    // ---- rows ----

    bool endElement() {
        inElement = false;
        // A row has no frame whose end would count it, so it is counted here; write() reads a
        // piece's first place from this.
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
    // Runs stand in element order; a piece not kept leaves a gap, which shows in `first` and
    // `count`.
    std::array<std::vector<ArrayText::Stored>, listCount> runs;  // by List
    std::uint64_t instances = 0;
    std::size_t pendingNumbers = 0;  // 1 + the list whose last run ends in a number
    // The last character of the previous piece; 0 before the first, which matches neither bracket
    // nor comma.
    char lastChar = 0;
    // Its handler points back at this State, which must therefore stay at one address;
    // WorkspaceReader holds it by pointer.
    json::basic_parser<Handler> parser;
};

WorkspaceReader::WorkspaceReader(std::string edition) : state_(std::make_unique<State>(std::move(edition))) {}

// Defined here because destroying the unique_ptr needs the complete State.
WorkspaceReader::~WorkspaceReader() = default;

void WorkspaceReader::write(std::string_view piece, const StoredPiece* stored) {
    state_->write(piece, stored);
}

StoredWorkspace WorkspaceReader::finish() {
    json::error_code ec;
    // Passing false says no more text is coming, so a document cut short is reported here instead
    // of left waiting.
    state_->parser.write_some(false, nullptr, 0, ec);
    if (ec || !state_->parser.done()) state_->fail();

    json::value root = state_->tree.release();
    if (!root.is_object()) throw wrongEnvelope();
    json::object& envelope = root.get_object();
    const json::value* version = envelope.if_contains("version");
    const json::value* name = envelope.if_contains("edition");
    json::value* data = envelope.if_contains("data");
    // Judged on the finished tree, since the flags only say what had been seen when "data" opened;
    // a document with its keys in another order can pass here too.
    if (!version || intValue(*version) != 1) throw wrongEnvelope();
    if (!name || !name->is_string() || name->get_string() != state_->edition) throw wrongEnvelope();
    if (!data || !data->is_object()) throw wrongEnvelope();

    StoredWorkspace out(std::move(data->get_object()));
    // Without splitting, the lists are still in the data tree, and no history or text is set.
    if (state_->splitting) {
        out.history = state_->restorer->finish();
        out.text = state_->storedText();
    }
    return out;
}

// Gives the whole text as one piece with no stored form, so rows can still be split off but no
// runs are kept.
StoredWorkspace WorkspaceReader::read(const std::string& edition, std::string_view text) {
    WorkspaceReader reader(edition);
    reader.write(text);
    return reader.finish();
}
