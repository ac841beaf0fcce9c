#include "storage/local_store.h"

#include "common/future_util.h"
#include "storage/local_store_internal.h"
#include "storage/storage_logging.h"

#include <QtGlobal>

using namespace local_store_parts;

namespace {

// The envelope's own version, written into the text; the file's layout has a version of its own.
constexpr int envelopeVersion = 1;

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

// What the first write to a file that was there needs first, all of it reads: its text read whole as
// it records it (by the start, or here), and its structure sound, since a save allocates pages from
// lists that no read of the text walks. Each holds until the first write, which is the next to come.
void judgeForWriting(SqlConnection& connection, StoredPieces& pieces) {
    if (!pieces.judged) judgeStored(connection, Check::current);
    pieces.judged = true;
    if (!pieces.sound) quickCheck(connection);
    pieces.sound = true;
}

void makeWritable(SqlConnection& connection, StoredPieces& pieces) {
    if (connection.isPrepared()) return;
    judgeForWriting(connection, pieces);
    connection.prepare();
}

// Run on the worker right behind the start's read, while the screens are built from it: what the
// first save would otherwise do first, and what grows with the file, so that save costs what it
// writes. A refusal here only leaves the trace; the first save judges again and reports it.
void readyForWriting(SqlConnection& connection, StoredPieces& pieces) {
    if (connection.isPrepared() || !pieces.judged) return;
    try {
        judgeForWriting(connection, pieces);
        readStoredPieces(connection, pieces);
    } catch (...) {
        qCWarning(lcStorage).noquote() << "the file was not judged ahead of the first save:" << caughtError();
    }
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
    pieces.sound = checkLogBelongs(connection);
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
    QFuture<std::optional<StoredWorkspace>> loaded = database_->run(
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
                            pieces->blocks[run.bytes.get()] = StoredPieces::Known{
                                .block = run.bytes, .id = run.piece, .seen = pieces->saves};
            return read;
        });
    // Behind the read, so the read answers first; a save sent meanwhile waits behind it.
    database_->run([pieces = pieces_](SqlConnection& connection) { readyForWriting(connection, *pieces); });
    return loaded;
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
