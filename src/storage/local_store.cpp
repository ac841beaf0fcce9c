#include "storage/local_store.h"

#include "storage/future_util.h"

namespace {

constexpr int schemaVersion = 1;
constexpr const char* createStatement = "CREATE TABLE workspace (id INTEGER PRIMARY KEY, data TEXT NOT NULL)";
constexpr const char* probeStatement = "SELECT id FROM workspace";
constexpr const char* loadStatement = "SELECT data FROM workspace WHERE id = 1";
constexpr const char* saveStatement =
    "INSERT INTO workspace (id, data) VALUES (1, ?) ON CONFLICT(id) DO UPDATE SET data = excluded.data";
constexpr const char* clearStatement = "DELETE FROM workspace";

// Streams the envelope without copying the snapshot into a new tree; the text is what serialising
// {"version": 1, "edition": ..., "data": snapshot} gives. The size of the previous text is reserved
// up front, since growing a string of many megabytes step by step costs more than the writing.
template <class WriteData>
std::string encodeEnvelope(const std::string& edition, std::size_t dataSize,
                           std::atomic<std::size_t>& sizeHint, WriteData writeData) {
    std::string out;
    const std::size_t hint = std::max(sizeHint.load(std::memory_order_relaxed), dataSize);
    out.reserve(hint + hint / 8 + 64 + edition.size());
    out += "{\"version\":" + std::to_string(schemaVersion) + ",\"edition\":";
    out += json::serialize(json::string_view(edition));
    out += ",\"data\":";
    writeData(out);
    out += '}';
    sizeHint.store(out.size(), std::memory_order_relaxed);
    return out;
}

std::string encodeEnvelope(const std::string& edition, const json::object& snapshot,
                           std::atomic<std::size_t>& sizeHint) {
    return encodeEnvelope(edition, 0, sizeHint, [&snapshot](std::string& out) {
        json::serializer serializer;
        serializer.reset(&snapshot);
        char buffer[64 * 1024];
        while (!serializer.done()) out.append(serializer.read(buffer, sizeof buffer));
    });
}

// The size is known exactly once the small trees are text, so the envelope is allocated once and
// without slack: at a year of history it is the largest block the process holds.
std::string encodeEnvelope(const std::string& edition, EncodedText workspace) {
    workspace.serializeTrees();
    std::string out;
    out.reserve(workspace.sizeHint() + 64 + 2 * edition.size());
    out += "{\"version\":" + std::to_string(schemaVersion) + ",\"edition\":";
    out += json::serialize(json::string_view(edition));
    out += ",\"data\":";
    workspace.writeTo(out);
    out += '}';
    return out;
}

// Moved in: a braced list would copy the text, and at a year of history that is a large copy.
std::vector<SqlValue> envelopeParameter(std::string envelope) {
    std::vector<SqlValue> parameters;
    parameters.emplace_back(std::move(envelope));
    return parameters;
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
    if (!version || intValue(*version) != schemaVersion) throw wrong();
    if (!name || !name->is_string() || name->get_string() != edition) throw wrong();
    if (!data || !data->is_object()) throw wrong();
    return std::move(data->get_object());
}

}  // namespace

LocalStore::LocalStore(QString storageId, LockFile lock, std::unique_ptr<Database> database)
    : storageId_(std::move(storageId)),
      edition_(storageId_.toStdString()),
      lock_(std::move(lock)),
      database_(std::move(database)),
      sizeHint_(std::make_shared<std::atomic<std::size_t>>(0)) {}

LocalStore::~LocalStore() = default;

QFuture<LocalStorePtr> LocalStore::open(const StoreLocation& location) {
    try {
        PlatformStore platform = openPlatformStore(location);
        auto database = std::make_unique<Database>(
            platform.databasePath, DatabaseSchema{.version = schemaVersion, .creation = {createStatement}});
        LocalStorePtr store(
            new LocalStore(location.storageId, std::move(platform.lock), std::move(database)));
        // The probe is the first request, so it is what opens the file and prepares the schema.
        return store->database_->run([store](SqlConnection& connection) mutable -> LocalStorePtr {
            try {
                connection.select(probeStatement);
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
    return database_->run([edition = edition_](SqlConnection& connection) -> std::optional<json::object> {
        const auto row = connection.selectRow(loadStatement);
        if (!row) return std::nullopt;
        const auto* text = row->empty() ? nullptr : std::get_if<std::string>(&row->front());
        return decodeEnvelope(edition, text ? std::string_view(*text) : std::string_view());
    });
}

QFuture<std::optional<StoredWorkspace>> LocalStore::loadWorkspace() {
    return database_->run([edition = edition_](SqlConnection& connection) -> std::optional<StoredWorkspace> {
        WorkspaceReader reader(edition);
        if (!connection.readCell("workspace", "data", 1,
                                 [&reader](std::string_view piece) { reader.write(piece); }))
            return std::nullopt;
        return reader.finish();
    });
}

QFuture<void> LocalStore::save(json::object snapshot) {
    return database_->run(
        [edition = edition_, hint = sizeHint_, snapshot = std::move(snapshot)](SqlConnection& connection) {
            connection.execute(saveStatement, envelopeParameter(encodeEnvelope(edition, snapshot, *hint)));
        });
}

QFuture<void> LocalStore::save(EncodedText workspace) {
    return database_->run([edition = edition_,
                           workspace = std::move(workspace)](SqlConnection& connection) mutable {
        connection.execute(saveStatement, envelopeParameter(encodeEnvelope(edition, std::move(workspace))));
    });
}

QFuture<void> LocalStore::clear() {
    return database_->execute(clearStatement);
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
