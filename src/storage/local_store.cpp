#include "storage/local_store.h"

#include "common/future_util.h"
#include "storage/content_hash.h"

#include <lz4.h>
#include <sqlite3.h>

#include <QFileInfo>
#include <QtGlobal>

#include <cctype>
#include <unordered_map>
#include <unordered_set>
#include <limits>

namespace {

// The envelope's own version, written into the text; the file's layout has a version of its own.
constexpr int envelopeVersion = 1;
constexpr int databaseVersion = 4;

// The envelope is kept as an ordered list of pieces: `piece` holds the text of each, LZ4 when `size`
// (the text's length) is set, with the hash of its stored bytes, and `layout` the ids in order
// (LEB128), in runs whose row ids give their order, so that a save rewrites only the runs around the
// pieces it changed. `summary` records what the layout must add up to, written by the same
// transaction as the pieces: their number, and a digest chained over their hashes in order and seeded
// with the file's own random identity, so that a lost, repeated or moved run, a changed piece, or the
// pieces of another file are told from the stored text. The piece table keeps the name and columns
// that the one-row layout had, so moving a file from it rewrites no data; the single layout row of
// version 2 becomes the first run.
void summarize(SqlConnection& connection, qint64 from);

const std::vector<std::string> summaryTable = {
    "CREATE TABLE summary (id INTEGER PRIMARY KEY CHECK (id = 1), identity BLOB NOT NULL, "
    "pieces INTEGER NOT NULL, digest INTEGER NOT NULL)",
    "INSERT INTO summary (id, identity, pieces, digest) VALUES (1, randomblob(16), 0, 0)"};

std::vector<std::string> withSummary(std::vector<std::string> statements) {
    statements.insert(statements.end(), summaryTable.begin(), summaryTable.end());
    return statements;
}

const DatabaseSchema schema{
    .version = databaseVersion,
    .creation = withSummary(
        {"CREATE TABLE piece (id INTEGER PRIMARY KEY, data TEXT NOT NULL, size INTEGER, hash INTEGER)",
         "CREATE TABLE layout (id INTEGER PRIMARY KEY, pieces BLOB NOT NULL)"}),
    .upgrades = {{1,
                  {"ALTER TABLE workspace RENAME TO piece", "ALTER TABLE piece ADD COLUMN size INTEGER",
                   "ALTER TABLE piece ADD COLUMN hash INTEGER",
                   "CREATE TABLE layout (id INTEGER PRIMARY KEY CHECK (id = 1), pieces BLOB NOT NULL)",
                   "INSERT INTO layout (id, pieces) SELECT 1, X'01' FROM piece WHERE id = 1"}},
                 {2,
                  {"CREATE TABLE runs (id INTEGER PRIMARY KEY, pieces BLOB NOT NULL)",
                   "INSERT INTO runs (id, pieces) SELECT id, pieces FROM layout", "DROP TABLE layout",
                   "ALTER TABLE runs RENAME TO layout"}},
                 {3, summaryTable}},
    .afterUpgrade = summarize,
};
constexpr const char* layoutStatement = "SELECT id, pieces FROM layout ORDER BY id";
constexpr const char* pieceStatement = "SELECT data, size FROM piece WHERE id = ?";
constexpr const char* summaryStatement = "SELECT identity, pieces, digest FROM summary WHERE id = 1";

// Pieces shorter than this are stored as they are: compressing them saves nothing.
constexpr std::size_t packFrom = 256;
// A raw piece longer than this is streamed from the file rather than read whole (a layout moved from
// the one-row file holds the whole envelope in one piece).
constexpr qint64 streamFrom = 4 << 20;

StorageError damaged(const char* what = "peça ausente ou ilegível") {
    return StorageError(
        StorageError::Kind::damaged,
        QStringLiteral("O banco de dados local está danificado (%1).").arg(QString::fromUtf8(what)));
}

// ---- what the file must add up to --------------------------------------------------------------

// The hash of a piece as stored: its bytes, and whether and to what length they expand.
quint64 pieceHash(std::string_view bytes, std::optional<qint64> size) {
    return ContentHash::of(bytes, size ? quint64(*size) + 1 : 0);
}

// The hash that earlier versions wrote; it depends on the build, so it is only checked before such a
// file is moved to this version, by the build that wrote it.
quint64 earlierHash(std::string_view bytes, std::optional<qint64> size) {
    const quint64 h = std::hash<std::string_view>{}(bytes);
    return h ^ (quint64(size.value_or(-1)) * 0x9e3779b97f4a7c15ULL);
}

// The digest of the whole layout, one piece's hash at a time.
class LayoutDigest {
  public:
    explicit LayoutDigest(std::string_view identity) : state_(ContentHash::of(identity)) {}
    void add(quint64 pieceHash) {
        char bytes[16];
        for (int i = 0; i < 8; ++i) {
            bytes[i] = char(state_ >> (8 * i));
            bytes[8 + i] = char(pieceHash >> (8 * i));
        }
        state_ = ContentHash::of(std::string_view(bytes, sizeof bytes));
        ++count_;
    }
    qint64 count() const { return count_; }
    qint64 value() const { return qint64(ContentHash::of({}, state_ ^ quint64(count_))); }

  private:
    quint64 state_;
    qint64 count_ = 0;
};

struct Summary {
    std::string identity;
    qint64 pieces = 0;
    qint64 digest = 0;
};

Summary readSummary(SqlConnection& connection) {
    const auto row = connection.prepare(summaryStatement);
    if (!row->step()) throw damaged("resumo ausente");
    return Summary{
        .identity = std::string(row->blob(0)), .pieces = row->integer(1), .digest = row->integer(2)};
}

std::string envelopeHead(const std::string& edition) {
    return "{\"version\":" + std::to_string(envelopeVersion) +
           ",\"edition\":" + json::serialize(json::string_view(edition)) + ",\"data\":";
}

EncodedText envelopeOf(const std::string& edition, EncodedText workspace) {
    EncodedText out;
    out.append(envelopeHead(edition));
    out.appendAll(std::move(workspace));
    out.append("}");
    out.serializeTrees();
    return out;
}

// Streams the envelope without copying the snapshot into a new tree; the text is what serialising
// {"version": 1, "edition": ..., "data": snapshot} gives. The size of the previous text is reserved
// up front, since growing a string of many megabytes step by step costs more than the writing.
std::string encodeEnvelope(const std::string& edition, const json::object& snapshot,
                           std::atomic<std::size_t>& sizeHint) {
    std::string out;
    const std::size_t hint = sizeHint.load(std::memory_order_relaxed);
    out.reserve(hint + hint / 8 + 64 + edition.size());
    out += envelopeHead(edition);
    json::serializer serializer;
    serializer.reset(&snapshot);
    char buffer[64 * 1024];
    while (!serializer.done()) out.append(serializer.read(buffer, sizeof buffer));
    out += '}';
    sizeHint.store(out.size(), std::memory_order_relaxed);
    return out;
}

// The size is known exactly once the small trees are text, so the envelope is allocated once and
// without slack: at a year of history it is the largest block the process holds.
std::string encodeEnvelope(const std::string& edition, EncodedText workspace) {
    workspace.serializeTrees();
    std::string out;
    out.reserve(workspace.sizeHint() + 64 + 2 * edition.size());
    out += envelopeHead(edition);
    workspace.writeTo(out);
    out += '}';
    return out;
}

// One large document is parsed into one arena sized from its text: no allocation per value, and
// freeing it is one step.
json::value parseDocument(std::string_view text) {
    boost::system::error_code ec;
    json::value value =
        json::parse(text, ec, json::make_shared_resource<json::monotonic_resource>(text.size() + 1024));
    if (ec) throw FormatError(QStringLiteral("Arquivo inválido: o texto não é JSON."));
    return value;
}

json::object decodeEnvelope(const std::string& edition, std::string_view text) {
    json::value value = parseDocument(text);
    const auto wrong = [] { return FormatError(QStringLiteral("Arquivo de outra edição ou versão.")); };
    if (!value.is_object()) throw wrong();
    json::object& envelope = value.get_object();
    const json::value* version = envelope.if_contains("version");
    const json::value* name = envelope.if_contains("edition");
    json::value* data = envelope.if_contains("data");
    if (!version || intValue(*version) != envelopeVersion) throw wrong();
    if (!name || !name->is_string() || name->get_string() != edition) throw wrong();
    if (!data || !data->is_object()) throw wrong();
    return std::move(data->get_object());
}

// ---- the layout ------------------------------------------------------------------------------------

std::string encodeLayout(const std::vector<qint64>& ids) {
    std::string out;
    out.reserve(ids.size() * 2);
    for (qint64 id : ids) {
        auto n = quint64(id);
        do {
            const auto low = char(n & 0x7f);
            n >>= 7;
            out.push_back(n ? char(low | 0x80) : low);
        } while (n);
    }
    return out;
}

std::vector<qint64> decodeLayout(std::string_view bytes) {
    std::vector<qint64> ids;
    quint64 n = 0;
    int shift = 0;
    for (const char c : bytes) {
        if (shift > 56) throw damaged();
        n |= quint64(c & 0x7f) << shift;
        if (c & 0x80) {
            shift += 7;
            continue;
        }
        ids.push_back(qint64(n));
        n = 0;
        shift = 0;
    }
    if (shift != 0) throw damaged();
    return ids;
}

// ---- reading ---------------------------------------------------------------------------------------

// How a read checks what it reads: a file of this version against its summary and the hash of every
// piece; an earlier file, before it is moved, against what it has (the hashes it wrote, the layout).
enum class Check { current, earlier };

// Hands the stored envelope to `write(text, piece)` a piece at a time, in order, with the piece as
// stored when the text is one whole piece (else null). False when nothing is stored.
// Every piece is checked against its hash and the whole against the summary; a mismatch raises, so a
// caller that kept what it was handed lets it go. Without `expand` the compressed pieces are checked
// but not expanded, and nothing is written.
template <class Write>
bool readPieces(SqlConnection& connection, Write write, Check check = Check::current, bool expand = true) {
    std::optional<Summary> summary;
    std::optional<LayoutDigest> digest;
    if (check == Check::current) {
        summary = readSummary(connection);
        digest.emplace(summary->identity);
    }
    std::vector<qint64> ids;
    {
        const auto layout = connection.prepare(layoutStatement);
        bool any = false;
        while (layout->step()) {
            any = true;
            const std::vector<qint64> run = decodeLayout(layout->blob(1));
            ids.insert(ids.end(), run.begin(), run.end());
        }
        if (summary && qint64(ids.size()) != summary->pieces) throw damaged("disposição incompleta");
        if (!any) return false;
    }
    const auto piece = connection.prepare("SELECT data, size, hash FROM piece WHERE id = ?");
    const auto length =
        connection.prepare("SELECT length(CAST(data AS BLOB)), size IS NULL, hash FROM piece WHERE id = ?");
    // Separators and such, met again and again: checked once.
    std::unordered_map<qint64, std::pair<std::string, quint64>> repeated;
    std::string expanded;
    // What the reader refuses is kept until the whole is checked: text out of order is damage first.
    std::exception_ptr refused;
    const auto hand = [&](std::string_view text, const StoredPiece* stored = nullptr) {
        if (refused) return;
        try {
            write(text, stored);
        } catch (const StorageError&) {
            throw;
        } catch (const FormatError&) {
            refused = std::current_exception();
        }
    };
    const auto expected = [check](bool isNull, qint64 hash) -> std::optional<quint64> {
        if (isNull) {
            if (check == Check::current) throw damaged("peça sem conferência");
            return std::nullopt;
        }
        return quint64(hash);
    };
    for (const qint64 id : ids) {
        if (const auto known = repeated.find(id); known != repeated.end()) {
            if (digest) digest->add(known->second.second);
            if (expand) hand(std::string_view(known->second.first));
            continue;
        }
        length->reset();
        length->bind(1, id);
        if (!length->step()) throw damaged();
        // Only a raw piece is streamed; a compressed one, however long, is expanded whole.
        if (length->integer(0) > streamFrom && length->integer(1) != 0) {
            const std::optional<quint64> hash = expected(length->isNull(2), length->integer(2));
            // Checked whole before any of it is handed on.
            ContentHash streamed(0);
            std::string whole;  // only for an earlier file's hash, which is not made in parts
            if (!connection.readCell("piece", "data", id, [&](std::string_view part) {
                    if (check == Check::current)
                        streamed.add(part);
                    else if (hash)
                        whole.append(part);
                }))
                throw damaged();
            if (hash) {
                const quint64 found =
                    check == Check::current ? streamed.value() : earlierHash(whole, std::nullopt);
                if (found != *hash) throw damaged("peça alterada");
            }
            std::string().swap(whole);
            if (digest) digest->add(*hash);
            if (expand && !connection.readCell("piece", "data", id, [&](std::string_view part) { hand(part); }))
                throw damaged();
            continue;
        }
        piece->reset();
        piece->bind(1, id);
        if (!piece->step()) throw damaged();
        std::string_view text = piece->blob(0);
        const StoredPiece stored{.id = id, .bytes = text, .packed = !piece->isNull(1)};
        const std::optional<qint64> size =
            piece->isNull(1) ? std::nullopt : std::optional<qint64>(piece->integer(1));
        const std::optional<quint64> hash = expected(piece->isNull(2), piece->integer(2));
        if (hash) {
            const quint64 found = check == Check::current ? pieceHash(text, size) : earlierHash(text, size);
            if (found != *hash) throw damaged("peça alterada");
        }
        if (digest) digest->add(*hash);
        if (size) {
            if (*size < 0 || *size > std::numeric_limits<int>::max()) throw damaged();
            if (!expand && check == Check::current) continue;
            expanded.resize(std::size_t(*size));
            const int n = LZ4_decompress_safe(text.data(), expanded.data(), int(text.size()), int(*size));
            if (n != *size) throw damaged();
            text = expanded;
        }
        if (text.size() <= 64) repeated.emplace(id, std::make_pair(std::string(text), hash.value_or(0)));
        if (expand) hand(text, &stored);
    }
    if (digest && digest->value() != summary->digest) throw damaged("disposição alterada");
    if (refused) std::rethrow_exception(refused);
    return true;
}

// ---- judging a file before anything is written to it -----------------------------------------------

void quickCheck(SqlConnection& connection) {
    const std::vector<SqlRow> rows = connection.select("PRAGMA quick_check");
    const auto* verdict = rows.size() == 1 ? std::get_if<std::string>(&rows.front().front()) : nullptr;
    if (!verdict || *verdict != "ok") throw damaged("estrutura");
}

// Reads the whole stored text without keeping it: it must be what the file records.
void judgeStored(SqlConnection& connection, Check check) {
    readPieces(
        connection, [](std::string_view, const StoredPiece*) {}, check, check == Check::earlier);
}

// The main file read alone, its log left out: its identity, when it records one.
std::optional<std::string> identityWithoutLog(const std::string& path, qint64& version) {
    // A URI, so that SQLite reads the file as it is: no lock, no log, nothing written beside it.
    std::string uri = "file:";
    QString native = QString::fromUtf8(path.data(), qsizetype(path.size()));
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (native.size() > 1 && native.at(1) == QLatin1Char(':')) uri += '/';
    for (const char c : native.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '_' || c == '.' || c == ':' || c == '~') {
            uri += c;
        } else {
            static const char digits[] = "0123456789ABCDEF";
            uri += '%';
            uri += digits[byte >> 4];
            uri += digits[byte & 15];
        }
    }
    uri += "?immutable=1";
    sqlite3* db = nullptr;
    std::optional<std::string> identity;
    version = 0;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            version = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT identity FROM summary WHERE id = 1", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, 0));
            identity.emplace(bytes ? bytes : "", std::size_t(sqlite3_column_bytes(statement, 0)));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return identity;
}

// A log beside the file is played by SQLite whatever file wrote it, as long as its frames agree with
// its own header. The file's identity is read twice, from the main file alone and through the log:
// a log that carries another identity, or any log over a file of this version without one, belongs
// elsewhere. A log of this very file laid over an older copy of it keeps the identity; that is
// caught by the summary and the pieces' hashes, which must hold for the text read through it.
void checkLogBelongs(SqlConnection& connection) {
    const QString log = QString::fromStdString(connection.path()) + QStringLiteral("-wal");
    if (QFileInfo(log).size() <= 0) return;
    qint64 mainVersion = 0;
    const std::optional<std::string> main = identityWithoutLog(connection.path(), mainVersion);
    const std::string seen = readSummary(connection).identity;
    if (main ? *main != seen : mainVersion >= databaseVersion) throw damaged("registro de outro arquivo");
    quickCheck(connection);
}

std::optional<std::string> readEnvelope(SqlConnection& connection) {
    std::string text;
    if (!readPieces(connection, [&text](std::string_view piece, const StoredPiece*) { text.append(piece); }))
        return std::nullopt;
    return text;
}

}  // namespace

// ---- writing ---------------------------------------------------------------------------------------

// What the worker knows of the stored pieces, so that a save writes only those it does not find
// there. Lives on the worker; changed only once a save has committed.
struct StoredPieces {
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    struct Stored {
        std::optional<quint64> hash;  // of the stored bytes; none for a piece moved from one row
        quint64 seen = 0;             // the last save that used it
    };
    struct Known {
        EncodedText::Block
            block;  // held, so the address stays its own and the saver copies it before a change
        qint64 id = 0;
        quint64 seen = 0;
    };
    struct KnownText {
        qint64 id = 0;
        quint64 seen = 0;
    };

    struct Run {
        qint64 key = 0;   // the row's id, which orders the runs
        std::string ids;  // LEB128
    };

    // The pieces and layout runs of the file, read at the first save.
    bool read = false;
    std::string identity;
    // Set once a read found the whole stored text as the file records it.
    bool judged = false;
    std::unordered_map<qint64, Stored> stored;
    std::unordered_multimap<quint64, qint64> byHash;
    std::vector<Run> runs;
    // The pieces of the last save: blocks by identity, runs of text by content. Entries a save did not
    // use are dropped once it has committed, so a save costs a look-up per piece and no more.
    std::unordered_map<const std::string*, Known> blocks;
    std::unordered_map<std::string, KnownText, TextHash, std::equal_to<>> texts;
    quint64 saves = 0;

    void forget() {
        read = false;
        stored.clear();
        byHash.clear();
        blocks.clear();
        texts.clear();
        runs.clear();
    }
};

namespace {

struct StoredForm {
    std::string_view bytes;
    std::optional<qint64> size;  // set when `bytes` are LZ4
    std::string owned;
};

StoredForm storedForm(const EncodedText::Piece& piece) {
    StoredForm form;
    if (piece.packed) {
        form.bytes = piece.bytes;
        form.size = qint64(piece.size);
        return form;
    }
    form.bytes = piece.bytes;
    if (piece.bytes.size() < packFrom || piece.bytes.size() > std::size_t(LZ4_MAX_INPUT_SIZE)) return form;
    form.owned.resize(std::size_t(LZ4_compressBound(int(piece.bytes.size()))));
    const int n = LZ4_compress_default(piece.bytes.data(), form.owned.data(), int(piece.bytes.size()),
                                       int(form.owned.size()));
    if (n <= 0 || std::size_t(n) >= piece.bytes.size()) return form;
    form.owned.resize(std::size_t(n));
    form.bytes = form.owned;
    form.size = qint64(piece.bytes.size());
    return form;
}

// A run of the layout ends after an id picked by its value alone (one in 32 on average, and at most
// 256 ids per run), so the runs around unchanged pieces come out the same from save to save wherever
// the changed pieces fall.
std::vector<std::string> layoutRuns(const std::vector<qint64>& order) {
    constexpr std::size_t longest = 256;
    std::vector<std::string> runs;
    std::vector<qint64> run;
    for (std::size_t i = 0; i < order.size(); ++i) {
        run.push_back(order[i]);
        const bool cut = (quint64(order[i]) * 0x9e3779b97f4a7c15ULL) >> 59 == 0;
        if (cut || run.size() == longest || i + 1 == order.size()) {
            runs.push_back(encodeLayout(run));
            run.clear();
        }
    }
    return runs;
}

// What a save changes in the layout: the runs it keeps keep their rows, the others are replaced by
// rows whose ids fall between those of their kept neighbours. Runs are spaced this far apart when
// numbered afresh, which happens only when no id is left between two kept runs.
struct LayoutChange {
    std::vector<qint64> removed;
    std::vector<std::size_t> added;  // indexes into `runs`
    std::vector<StoredPieces::Run> runs;
};

LayoutChange changeLayout(const std::vector<StoredPieces::Run>& old, std::vector<std::string> runs) {
    constexpr qint64 spacing = qint64(1) << 20;
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    std::unordered_multimap<std::string_view, std::size_t> byIds;
    for (std::size_t i = 0; i < old.size(); ++i) byIds.emplace(old[i].ids, i);

    // A run already stored keeps its row if it still comes after the last one kept.
    std::vector<std::size_t> kept(runs.size(), none);
    std::vector<bool> used(old.size(), false);
    std::size_t after = 0;  // old rows before this index can no longer be kept
    for (std::size_t j = 0; j < runs.size(); ++j) {
        std::size_t best = none;
        const auto [from, to] = byIds.equal_range(runs[j]);
        for (auto it = from; it != to; ++it)
            if (it->second >= after && it->second < best) best = it->second;
        if (best == none) continue;
        kept[j] = best;
        used[best] = true;
        after = best + 1;
    }

    LayoutChange change;
    change.runs.resize(runs.size());
    bool renumber = false;
    for (std::size_t j = 0; j < runs.size() && !renumber;) {
        if (kept[j] != none) {
            change.runs[j].key = old[kept[j]].key;
            ++j;
            continue;
        }
        std::size_t end = j;
        while (end < runs.size() && kept[end] == none) ++end;
        const qint64 low = j == 0 ? 0 : change.runs[j - 1].key;
        const auto count = qint64(end - j);
        const qint64 high = end < runs.size() ? old[kept[end]].key : low + (count + 1) * spacing;
        if (high - low <= count) {
            renumber = true;
            break;
        }
        const qint64 step = (high - low) / (count + 1);
        for (std::size_t t = j; t < end; ++t) {
            change.runs[t].key = low + step * qint64(t - j + 1);
            change.added.push_back(t);
        }
        j = end;
    }
    if (renumber) {
        change.added.clear();
        for (std::size_t j = 0; j < runs.size(); ++j) {
            change.runs[j].key = qint64(j + 1) * spacing;
            change.added.push_back(j);
        }
        used.assign(old.size(), false);
    }
    for (std::size_t i = 0; i < old.size(); ++i)
        if (!used[i]) change.removed.push_back(old[i].key);
    for (std::size_t j = 0; j < runs.size(); ++j) change.runs[j].ids = std::move(runs[j]);
    return change;
}

quint64 hashOf(const StoredForm& form) {
    return pieceHash(form.bytes, form.size);
}

// Writes the envelope's pieces that the file does not hold, drops those it no longer uses and records
// the order, in one transaction. What `pieces` learns is kept only once that has committed.
void storePieces(SqlConnection& connection, StoredPieces& pieces, const EncodedText& envelope) {
    // Numbered before it starts, so marks left by a save that failed never count for a later one.
    const quint64 save = ++pieces.saves;
    std::unordered_map<const std::string*, std::pair<const EncodedText::Block*, qint64>> newBlocks;
    std::unordered_map<std::string_view, qint64> newTexts;
    std::vector<std::pair<qint64, quint64>> added;
    std::vector<qint64> removed;
    std::vector<qint64> order;
    LayoutChange layout;

    connection.transaction([&] {
        if (!pieces.read) {
            pieces.stored.clear();
            pieces.byHash.clear();
            for (const SqlRow& row : connection.select("SELECT id, hash FROM piece")) {
                const qint64 id = std::get<qint64>(row.at(0));
                const auto* hash = std::get_if<qint64>(&row.at(1));
                pieces.stored[id].hash = hash ? std::optional<quint64>(quint64(*hash)) : std::nullopt;
                if (hash) pieces.byHash.emplace(quint64(*hash), id);
            }
            pieces.identity = readSummary(connection).identity;
            pieces.runs.clear();
            const auto layout = connection.prepare(layoutStatement);
            while (layout->step())
                pieces.runs.push_back(
                    StoredPieces::Run{.key = layout->integer(0), .ids = std::string(layout->blob(1))});
            pieces.read = true;
        }
        const auto insert = connection.prepare("INSERT INTO piece (data, size, hash) VALUES (?, ?, ?)");
        const auto stored = connection.prepare(pieceStatement);
        std::unordered_multimap<quint64, qint64> addedByHash;

        const auto holds = [&](qint64 id, const StoredForm& form) {
            stored->reset();
            stored->bind(1, id);
            if (!stored->step()) return false;
            const std::optional<qint64> size =
                stored->isNull(1) ? std::optional<qint64>() : stored->integer(1);
            return size == form.size && stored->blob(0) == form.bytes;
        };
        // The id of a piece of the file with these very bytes, or of a new one.
        const auto place = [&](const EncodedText::Piece& piece) -> qint64 {
            const StoredForm form = storedForm(piece);
            const quint64 hash = hashOf(form);
            for (const auto* index : {&addedByHash, &pieces.byHash}) {
                const auto [from, to] = index->equal_range(hash);
                for (auto candidate = from; candidate != to; ++candidate)
                    if (holds(candidate->second, form)) return candidate->second;
            }
            insert->reset();
            insert->bindBlob(1, form.bytes);
            if (form.size)
                insert->bind(2, *form.size);
            else
                insert->bindNull(2);
            insert->bind(3, qint64(hash));
            insert->step();
            const qint64 id = connection.lastInsertId();
            added.emplace_back(id, hash);
            addedByHash.emplace(hash, id);
            return id;
        };

        envelope.forEachPiece([&](const EncodedText::Piece& piece) {
            qint64 id = 0;
            if (piece.block) {
                const auto known = pieces.blocks.find(piece.block->get());
                if (known != pieces.blocks.end()) {
                    known->second.seen = save;
                    id = known->second.id;
                } else if (const auto fresh = newBlocks.find(piece.block->get()); fresh != newBlocks.end()) {
                    id = fresh->second.second;
                } else {
                    id = place(piece);
                    newBlocks.emplace(piece.block->get(), std::make_pair(piece.block, id));
                }
            } else {
                const auto known = pieces.texts.find(piece.bytes);
                if (known != pieces.texts.end()) {
                    known->second.seen = save;
                    id = known->second.id;
                } else if (const auto fresh = newTexts.find(piece.bytes); fresh != newTexts.end()) {
                    id = fresh->second;
                } else {
                    id = place(piece);
                    newTexts.emplace(piece.bytes, id);
                }
            }
            order.push_back(id);
        });

        // What the file holds and this save does not use goes.
        for (const auto& [id, hash] : added) pieces.stored[id];  // created here, removed on failure
        for (const qint64 id : order) pieces.stored[id].seen = save;
        const auto remove = connection.prepare("DELETE FROM piece WHERE id = ?");
        for (const auto& [id, entry] : pieces.stored) {
            if (entry.seen == save) continue;
            remove->reset();
            remove->bind(1, id);
            remove->step();
            removed.push_back(id);
        }
        layout = changeLayout(pieces.runs, layoutRuns(order));
        const auto drop = connection.prepare("DELETE FROM layout WHERE id = ?");
        for (const qint64 key : layout.removed) {
            drop->reset();
            drop->bind(1, key);
            drop->step();
        }
        const auto write = connection.prepare("INSERT INTO layout (id, pieces) VALUES (?, ?)");
        for (const std::size_t j : layout.added) {
            write->reset();
            write->bind(1, layout.runs[j].key);
            write->bindBlob(2, layout.runs[j].ids);
            write->step();
        }
        std::unordered_map<qint64, quint64> addedHashes(added.begin(), added.end());
        LayoutDigest digest(pieces.identity);
        for (const qint64 id : order) {
            if (const auto fresh = addedHashes.find(id); fresh != addedHashes.end()) {
                digest.add(fresh->second);
                continue;
            }
            const auto entry = pieces.stored.find(id);
            if (entry == pieces.stored.end() || !entry->second.hash) throw damaged("peça sem conferência");
            digest.add(*entry->second.hash);
        }
        connection.execute("UPDATE summary SET pieces = ?, digest = ? WHERE id = 1",
                           {digest.count(), digest.value()});
    });
    pieces.runs = std::move(layout.runs);

    // Committed: the file holds exactly the pieces of this save.
    for (const auto& [id, hash] : added) {
        pieces.stored[id].hash = hash;
        pieces.byHash.emplace(hash, id);
    }
    for (const qint64 id : removed) {
        const auto entry = pieces.stored.find(id);
        if (entry == pieces.stored.end()) continue;
        if (entry->second.hash) {
            const auto [from, to] = pieces.byHash.equal_range(*entry->second.hash);
            for (auto it = from; it != to; ++it)
                if (it->second == id) {
                    pieces.byHash.erase(it);
                    break;
                }
        }
        pieces.stored.erase(entry);
    }
    for (const auto& [address, entry] : newBlocks)
        pieces.blocks[address] = StoredPieces::Known{.block = *entry.first, .id = entry.second, .seen = save};
    for (const auto& [text, id] : newTexts)
        pieces.texts[std::string(text)] = StoredPieces::KnownText{.id = id, .seen = save};
    std::erase_if(pieces.blocks, [save](const auto& entry) { return entry.second.seen != save; });
    std::erase_if(pieces.texts, [save](const auto& entry) { return entry.second.seen != save; });
}

// An earlier file moved to this version: every piece gets the hash that is checked from now on, and
// the summary what the layout holds now. Runs in the moving transaction, after what could be checked
// (the structure, the earlier hashes, the layout's pieces) was.
void summarize(SqlConnection& connection, qint64) {
    std::vector<qint64> all;
    for (const SqlRow& row : connection.select("SELECT id FROM piece"))
        all.push_back(std::get<qint64>(row.at(0)));
    std::unordered_map<qint64, quint64> hashes;
    const auto read = connection.prepare(pieceStatement);
    const auto update = connection.prepare("UPDATE piece SET hash = ? WHERE id = ?");
    for (const qint64 id : all) {
        read->reset();
        read->bind(1, id);
        if (!read->step()) throw damaged();
        const quint64 hash = pieceHash(
            read->blob(0), read->isNull(1) ? std::nullopt : std::optional<qint64>(read->integer(1)));
        read->reset();
        update->reset();
        update->bind(1, qint64(hash));
        update->bind(2, id);
        update->step();
        hashes.emplace(id, hash);
    }
    LayoutDigest digest(readSummary(connection).identity);
    const auto layout = connection.prepare(layoutStatement);
    while (layout->step())
        for (const qint64 id : decodeLayout(layout->blob(1))) {
            const auto found = hashes.find(id);
            if (found == hashes.end()) throw damaged();
            digest.add(found->second);
        }
    connection.execute("UPDATE summary SET pieces = ?, digest = ? WHERE id = 1",
                       {digest.count(), digest.value()});
}

// The first write to a file that was there waits until the file is judged good: its text read whole
// as it records it (by the start, or here), and its structure sound, since a save allocates pages
// from lists that no read of the text walks.
void makeWritable(SqlConnection& connection, StoredPieces& pieces) {
    if (connection.isPrepared()) return;
    if (!pieces.judged) judgeStored(connection, Check::current);
    pieces.judged = true;
    quickCheck(connection);
    connection.prepare();
}

// What a file holds when the store opens it: nothing is written before it is judged.
void judgeAtOpen(SqlConnection& connection, StoredPieces& pieces) {
    const qint64 version = connection.foundVersion();  // a missing file is built, whole, here
    if (connection.createdFile() || version == 0) {
        connection.prepare();
        pieces.judged = true;
        return;
    }
    if (version < databaseVersion) {
        quickCheck(connection);
        if (version > 1) judgeStored(connection, Check::earlier);
        connection.prepare();
        pieces.judged = true;
        return;
    }
    checkLogBelongs(connection);
}

#ifdef PDV_CHECK_SAVES
// Test builds: what is about to be stored must be what the start and load() accept, and what is
// stored must read back as the same text.
void checkBeforeStoring(const std::string& edition, const std::string& text) {
    try {
        (void)decodeEnvelope(edition, text);
        (void)WorkspaceReader::read(edition, text);
    } catch (const FormatError& error) {
        qFatal("a save would store text that the start refuses: %s", qPrintable(error.message()));
    }
}
void checkStored(SqlConnection& connection, const std::string& text) {
    if (readEnvelope(connection) != text) qFatal("the stored pieces do not join into the saved text");
}
#endif

void saveEnvelope(SqlConnection& connection, StoredPieces& pieces, const std::string& edition,
                  EncodedText workspace, [[maybe_unused]] bool checkReader) {
    const EncodedText envelope = envelopeOf(edition, std::move(workspace));
#ifdef PDV_CHECK_SAVES
    const std::string text = envelope.text();
    if (checkReader) checkBeforeStoring(edition, text);
#endif
    makeWritable(connection, pieces);
    storePieces(connection, pieces, envelope);
#ifdef PDV_CHECK_SAVES
    checkStored(connection, text);
#endif
}

}  // namespace

LocalStore::LocalStore(QString storageId, LockFile lock, std::unique_ptr<Database> database)
    : storageId_(std::move(storageId)),
      edition_(storageId_.toStdString()),
      lock_(std::move(lock)),
      database_(std::move(database)),
      sizeHint_(std::make_shared<std::atomic<std::size_t>>(0)),
      pieces_(std::make_shared<StoredPieces>()) {}

LocalStore::~LocalStore() = default;

QFuture<LocalStorePtr> LocalStore::open(const StoreLocation& location) {
    try {
        PlatformStore platform = openPlatformStore(location);
        auto database = std::make_unique<Database>(platform.databasePath, schema);
        LocalStorePtr store(
            new LocalStore(location.storageId, std::move(platform.lock), std::move(database)));
        // The first request: it opens the file and judges what can be judged before reading it.
        return store->database_->run([store](SqlConnection& connection) mutable -> LocalStorePtr {
            try {
                judgeAtOpen(connection, *store->pieces_);
            } catch (...) {
                connection.closeQuietly();
                store->lock_.release();
                throw;
            }
            return std::exchange(store, nullptr);
        });
    } catch (...) {
        return failedFuture<LocalStorePtr>(std::current_exception());
    }
}

QFuture<std::optional<json::object>> LocalStore::load() {
    return database_->run(
        [edition = edition_, pieces = pieces_](SqlConnection& connection) -> std::optional<json::object> {
            const std::optional<std::string> text = readEnvelope(connection);
            pieces->judged = true;
            if (!text) return std::nullopt;
            return decodeEnvelope(edition, *text);
        });
}

QFuture<std::optional<StoredWorkspace>> LocalStore::loadWorkspace() {
    return database_->run(
        [edition = edition_, pieces = pieces_](SqlConnection& connection) -> std::optional<StoredWorkspace> {
            WorkspaceReader reader(edition);
            bool any = false;
            try {
                any = readPieces(connection, [&reader](std::string_view piece, const StoredPiece* stored) {
                    reader.write(piece, stored);
                });
            } catch (const StorageError&) {
                throw;
            } catch (const FormatError&) {
                pieces->judged = true;  // the text is as stored; it is the reader that refuses it
                throw;
            }
            pieces->judged = true;
            if (!any) return std::nullopt;
            StoredWorkspace read = reader.finish();
            // The history's text is bound to the pieces it came from: the first save finds them by
            // the blocks it hands over and writes none of them again.
            if (read.text)
                for (const auto* section : {&read.text->pos, &read.text->management, &read.text->tables})
                    for (const auto& [key, runs] : *section)
                        for (const ArrayText::Stored& run : runs)
                            pieces->blocks[run.bytes.get()] =
                                StoredPieces::Known{.block = run.bytes, .id = run.piece, .seen = pieces->saves};
            return read;
        });
}

QFuture<void> LocalStore::save(json::object snapshot) {
    EncodedText workspace;
    workspace.appendTree(json::value(std::move(snapshot)));
    return database_->run([edition = edition_, pieces = pieces_,
                           workspace = std::move(workspace)](SqlConnection& connection) mutable {
        saveEnvelope(connection, *pieces, edition, std::move(workspace), false);
    });
}

QFuture<void> LocalStore::save(EncodedText workspace) {
    return database_->run([edition = edition_, pieces = pieces_,
                           workspace = std::move(workspace)](SqlConnection& connection) mutable {
        saveEnvelope(connection, *pieces, edition, std::move(workspace), true);
    });
}

QFuture<void> LocalStore::clear() {
    return database_->run([pieces = pieces_](SqlConnection& connection) {
        makeWritable(connection, *pieces);
        connection.transaction([&connection] {
            connection.execute("DELETE FROM layout");
            connection.execute("DELETE FROM piece");
            connection.execute("UPDATE summary SET pieces = 0, digest = 0 WHERE id = 1");
        });
        pieces->forget();
    });
}

QFuture<void> LocalStore::close() {
    if (database_->isClosed()) return QtFuture::makeReadyFuture();
    auto lock = std::make_shared<LockFile>(std::move(lock_));
    return database_->close([lock] { lock->release(); });
}

std::string LocalStore::encode(const json::object& snapshot) const {
    return encodeEnvelope(edition_, snapshot, *sizeHint_);
}

std::string LocalStore::encode(const EncodedText& workspace) const {
    return encodeEnvelope(edition_, workspace);
}

json::object LocalStore::decode(std::string_view text) const {
    return decodeEnvelope(edition_, text);
}

json::object LocalStore::decode(const QByteArray& text) const {
    return decode(std::string_view(text.constData(), std::size_t(text.size())));
}
