#include "storage/local_store_internal.h"

namespace local_store_parts {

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

namespace {

// Pieces shorter than this are stored as they are: compressing them saves nothing.
constexpr std::size_t packFrom = 256;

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

// What one save finds and changes, kept apart from `StoredPieces` until the save has committed.
struct PieceSave {
    // Numbered before it starts, so marks left by a save that failed never count for a later one.
    quint64 save = 0;
    std::unordered_map<const std::string*, std::pair<const EncodedText::Block*, qint64>> newBlocks;
    std::unordered_map<std::string_view, qint64> newTexts;
    std::vector<std::pair<qint64, quint64>> added;
    std::vector<qint64> removed;
    std::vector<qint64> order;
    LayoutChange layout;
};

// Finds or writes every piece of the envelope and records their ids in order.
void placePieces(SqlConnection& connection, StoredPieces& pieces, const EncodedText& envelope,
                 PieceSave& work) {
    const auto insert = connection.prepare("INSERT INTO piece (data, size, hash) VALUES (?, ?, ?)");
    const auto stored = connection.prepare(pieceStatement);
    std::unordered_multimap<quint64, qint64> addedByHash;

    const auto holds = [&](qint64 id, const StoredForm& form) {
        stored->reset();
        stored->bind(1, id);
        if (!stored->step()) return false;
        const std::optional<qint64> size = stored->isNull(1) ? std::optional<qint64>() : stored->integer(1);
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
        work.added.emplace_back(id, hash);
        addedByHash.emplace(hash, id);
        return id;
    };

    envelope.forEachPiece([&](const EncodedText::Piece& piece) {
        qint64 id = 0;
        if (piece.block) {
            const auto known = pieces.blocks.find(piece.block->get());
            if (known != pieces.blocks.end()) {
                known->second.seen = work.save;
                id = known->second.id;
            } else if (const auto fresh = work.newBlocks.find(piece.block->get());
                       fresh != work.newBlocks.end()) {
                id = fresh->second.second;
            } else {
                id = place(piece);
                work.newBlocks.emplace(piece.block->get(), std::make_pair(piece.block, id));
            }
        } else {
            const auto known = pieces.texts.find(piece.bytes);
            if (known != pieces.texts.end()) {
                known->second.seen = work.save;
                id = known->second.id;
            } else if (const auto fresh = work.newTexts.find(piece.bytes); fresh != work.newTexts.end()) {
                id = fresh->second;
            } else {
                id = place(piece);
                work.newTexts.emplace(piece.bytes, id);
            }
        }
        work.order.push_back(id);
    });
}

// What the file holds and this save does not use goes.
void dropUnused(SqlConnection& connection, StoredPieces& pieces, PieceSave& work) {
    for (const auto& [id, hash] : work.added) pieces.stored[id];  // created here, removed on failure
    for (const qint64 id : work.order) pieces.stored[id].seen = work.save;
    const auto remove = connection.prepare("DELETE FROM piece WHERE id = ?");
    for (const auto& [id, entry] : pieces.stored) {
        if (entry.seen == work.save) continue;
        remove->reset();
        remove->bind(1, id);
        remove->step();
        work.removed.push_back(id);
    }
}

void writeLayout(SqlConnection& connection, const StoredPieces& pieces, PieceSave& work) {
    work.layout = changeLayout(pieces.runs, layoutRuns(work.order));
    const auto drop = connection.prepare("DELETE FROM layout WHERE id = ?");
    for (const qint64 key : work.layout.removed) {
        drop->reset();
        drop->bind(1, key);
        drop->step();
    }
    const auto write = connection.prepare("INSERT INTO layout (id, pieces) VALUES (?, ?)");
    for (const std::size_t j : work.layout.added) {
        write->reset();
        write->bind(1, work.layout.runs[j].key);
        write->bindBlob(2, work.layout.runs[j].ids);
        write->step();
    }
}

void writeSummary(SqlConnection& connection, const StoredPieces& pieces, const PieceSave& work) {
    std::unordered_map<qint64, quint64> addedHashes(work.added.begin(), work.added.end());
    LayoutDigest digest(pieces.identity);
    for (const qint64 id : work.order) {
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
}

// Committed: the file holds exactly the pieces of this save.
void learnSaved(StoredPieces& pieces, PieceSave& work) {
    const quint64 save = work.save;
    for (const auto& [id, hash] : work.added) {
        pieces.stored[id].hash = hash;
        pieces.byHash.emplace(hash, id);
    }
    for (const qint64 id : work.removed) {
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
    for (const auto& [address, entry] : work.newBlocks)
        pieces.blocks[address] = StoredPieces::Known{.block = *entry.first, .id = entry.second, .seen = save};
    for (const auto& [text, id] : work.newTexts)
        pieces.texts[std::string(text)] = StoredPieces::KnownText{.id = id, .seen = save};
    std::erase_if(pieces.blocks, [save](const auto& entry) { return entry.second.seen != save; });
    std::erase_if(pieces.texts, [save](const auto& entry) { return entry.second.seen != save; });
}

}  // namespace

void readStoredPieces(SqlConnection& connection, StoredPieces& pieces) {
    if (pieces.read) return;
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

// Writes the envelope's pieces that the file does not hold, drops those it no longer uses and records
// the order, in one transaction. What `pieces` learns is kept only once that has committed.
void storePieces(SqlConnection& connection, StoredPieces& pieces, const EncodedText& envelope) {
    PieceSave work;
    work.save = ++pieces.saves;
    connection.transaction([&] {
        readStoredPieces(connection, pieces);
        placePieces(connection, pieces, envelope, work);
        dropUnused(connection, pieces, work);
        writeLayout(connection, pieces, work);
        writeSummary(connection, pieces, work);
    });
    pieces.runs = std::move(work.layout.runs);
    learnSaved(pieces, work);
}

}  // namespace local_store_parts
