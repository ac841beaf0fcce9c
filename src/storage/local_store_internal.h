#pragma once

// What the local store's files share: the stored form of the envelope, how a read checks it, and what
// the worker knows of the stored pieces between saves.

#include "common/format_error.h"
#include "common/storage_error.h"
#include "storage/content_hash.h"
#include "storage/database.h"
#include "storage/snapshot_text.h"
#include "storage/stored_workspace.h"

#include <lz4.h>

#include <QtGlobal>

#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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
    // Set once `quick_check` passed on the file as it is; nothing writes before the first save, which
    // needs both.
    bool sound = false;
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

namespace local_store_parts {

inline constexpr int databaseVersion = 4;

// The envelope is kept as an ordered list of pieces: `piece` holds the text of each, LZ4 when `size`
// (the text's length) is set, with the hash of its stored bytes, and `layout` the ids in order
// (LEB128), in runs whose row ids give their order, so that a save rewrites only the runs around the
// pieces it changed. `summary` records what the layout must add up to, written by the same
// transaction as the pieces: their number, and a digest chained over their hashes in order and seeded
// with the file's own random identity, so that a lost, repeated or moved run, a changed piece, or the
// pieces of another file are told from the stored text. The piece table keeps the name and columns
// that the one-row layout had, so moving a file from it rewrites no data; the single layout row of
// version 2 becomes the first run.
extern const DatabaseSchema schema;
void summarize(SqlConnection& connection, qint64 from);

inline constexpr const char* layoutStatement = "SELECT id, pieces FROM layout ORDER BY id";
inline constexpr const char* pieceStatement = "SELECT data, size FROM piece WHERE id = ?";
inline constexpr const char* summaryStatement = "SELECT identity, pieces, digest FROM summary WHERE id = 1";

// A raw piece longer than this is streamed from the file rather than read whole (a layout moved from
// the one-row file holds the whole envelope in one piece).
inline constexpr qint64 streamFrom = 4 << 20;

StorageError damaged(const char* what = "peça ausente ou ilegível");

// ---- what the file must add up to --------------------------------------------------------------

// The hash of a piece as stored: its bytes, and whether and to what length they expand.
quint64 pieceHash(std::string_view bytes, std::optional<qint64> size);
// The hash that earlier versions wrote; it depends on the build, so it is only checked before such a
// file is moved to this version, by the build that wrote it.
quint64 earlierHash(std::string_view bytes, std::optional<qint64> size);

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

Summary readSummary(SqlConnection& connection);

std::string encodeLayout(const std::vector<qint64>& ids);
std::vector<qint64> decodeLayout(std::string_view bytes);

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
            if (expand &&
                !connection.readCell("piece", "data", id, [&](std::string_view part) { hand(part); }))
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

void quickCheck(SqlConnection& connection);
void judgeStored(SqlConnection& connection, Check check);
// True when it had a log to judge, and so checked the structure too.
bool checkLogBelongs(SqlConnection& connection);
std::optional<std::string> readEnvelope(SqlConnection& connection);

// The pieces and layout runs of the file, once per run; reads only.
void readStoredPieces(SqlConnection& connection, StoredPieces& pieces);
// Writes the envelope's pieces that the file does not hold, drops those it no longer uses and records
// the order, in one transaction. What `pieces` learns is kept only once that has committed.
void storePieces(SqlConnection& connection, StoredPieces& pieces, const EncodedText& envelope);

}  // namespace local_store_parts
