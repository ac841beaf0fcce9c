// The register's save path at a year of history: workspaces of 1 000, 10 000 and 100 000 completed
// sales with their receipts, fiscal documents, card receivables and audit entries, restored into the
// engines and saved through WorkspaceSaver; QJsonDocument on the same text in the same run for scale.
// A second table gives what one completed sale costs on disk: bytes written (/proc/self/io) and the
// wall time of the save up to its commit, for the store, for the one-row layout the store replaced
// (the whole envelope upserted into one row, rollback journal) and for a plain write() and fsync() of
// only the text that changed.
//
//   pdv_save_bench [SALES...] the table (medians), at 1 000, 10 000 and 100 000 sales unless given
//   pdv_save_bench --rss DIR  (internal) cold start and two saves of the workspace stored in DIR,
//                             printing the peak resident memory in KiB
#include "bench_support.h"
#include "bench_workspace.h"

#include "pos/controller.h"
#include "pos/management.h"
#include "pos/orders.h"
#include "pos/snapshot.h"
#include "storage/workspace_saver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

const QString edition = QStringLiteral("quamira.pdv.padarias.v1");

double millis(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// CPU time rather than wall time, so other load on the machine does not skew the ratios of the saves.
// Start-up is what the operator waits for, and it runs on more than one thread: it is timed on the
// wall clock, as is QJsonDocument's parse it is compared with, with its CPU time beside it.
class CpuTimer {
  public:
    explicit CpuTimer(clockid_t clock) : clock_(clock) { start_ = now(); }
    double millis() const { return (now() - start_) / 1e6; }

  private:
    double now() const {
        timespec t{};
        clock_gettime(clock_, &t);
        return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
    }
    clockid_t clock_;
    double start_;
};
const auto threadTimer = [] { return CpuTimer(CLOCK_THREAD_CPUTIME_ID); };
const auto processTimer = [] { return CpuTimer(CLOCK_PROCESS_CPUTIME_ID); };

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Bytes this process has caused to be written to the disk so far (the kernel's count, threads and
// files together).
qint64 writtenBytes() {
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("write_bytes:")) return line.mid(12).trimmed().toLongLong();
    return 0;
}

// The layout the store replaced: the whole envelope upserted into row 1, SQLite's default rollback
// journal and synchronous=FULL.
class OneRowFile {
  public:
    explicit OneRowFile(const QString& path) {
        sqlite3_open(path.toUtf8().constData(), &db_);
        sqlite3_exec(db_, "PRAGMA synchronous = FULL; CREATE TABLE IF NOT EXISTS workspace (id INTEGER PRIMARY KEY, data TEXT NOT NULL)",
                     nullptr, nullptr, nullptr);
    }
    ~OneRowFile() { sqlite3_close(db_); }
    void write(const std::string& envelope) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_,
                           "INSERT INTO workspace (id, data) VALUES (1, ?) ON CONFLICT(id) DO UPDATE SET data = "
                           "excluded.data",
                           -1, &statement, nullptr);
        sqlite3_bind_text64(statement, 1, envelope.data(), envelope.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (sqlite3_step(statement) != SQLITE_DONE) std::fprintf(stderr, "one-row write failed\n");
        sqlite3_finalize(statement);
    }

  private:
    sqlite3* db_ = nullptr;
};

// The text of a capture that its previous capture did not have: new or redone blocks and runs of
// text, as the store tells them apart.
class ChangedText {
  public:
    std::string changed(EncodedText capture) {
        capture.serializeTrees();
        std::unordered_set<const std::string*> blocks;
        std::unordered_set<std::string> texts;
        std::string out;
        capture.forEachPiece([&](const EncodedText::Piece& piece) {
            if (piece.block) {
                if (!blocks_.count(piece.block->get())) out.append(expand(piece));
                blocks.insert(piece.block->get());
                held_.push_back(*piece.block);
            } else {
                if (!texts_.count(std::string(piece.bytes))) out.append(piece.bytes);
                texts.insert(std::string(piece.bytes));
            }
        });
        blocks_ = std::move(blocks);
        texts_ = std::move(texts);
        if (held_.size() > 4 * blocks_.size() + 64)
            held_.erase(held_.begin(), held_.end() - std::ptrdiff_t(blocks_.size()));
        return out;
    }

  private:
    static std::string expand(const EncodedText::Piece& piece) {
        if (!piece.packed) return std::string(piece.bytes);
        EncodedText one;
        one.appendPacked(*piece.block, piece.size);
        return one.text();
    }
    std::unordered_set<const std::string*> blocks_;
    std::unordered_set<std::string> texts_;
    std::vector<EncodedText::Block> held_;  // so an address is not reused by another block meanwhile
};

// The four engines the shell restores at start, and the saver the shell makes once they are restored.
struct Workspace {
    PosController pos{"Operador de teste"};
    ManagementController management{pos, catalogue()};
    OrdersController orders{pos, management};
    std::unique_ptr<WorkspaceSaver> saving;
    std::shared_ptr<const StoredHistoryText> read;  // the history's text as the start read it

    WorkspaceSaver& saver() {
        if (!saving) {
            saving = std::make_unique<WorkspaceSaver>(pos, management, std::exchange(read, nullptr));
            saving->setSegment(WorkspaceSaver::sectionOf([this] { return json::value(orders.snapshot()); }));
        }
        return *saving;
    }
    void restore(const StoredWorkspace& stored) {
        pos.restore(stored.map.at("pos").as_object(), stored.posHistory());
        management.restore(stored.map.at("management").as_object(), stored.managementHistory());
        orders.restore(stored.map.at("segment").as_object());
        read = stored.text;
    }
    json::object snapshots() const {
        return json::object{{"pos", pos.snapshot()},
                            {"management", management.snapshot()},
                            {"tables", nullptr},
                            {"segment", orders.snapshot()}};
    }
};

LocalStorePtr open(const QString& folder) {
    return await(LocalStore::open(StoreLocation{.storageId = edition, .dataFolder = folder}));
}

// Open the store, read the row, parse it and restore every engine.
std::unique_ptr<Workspace> coldStart(const QString& folder, LocalStorePtr& store) {
    store = open(folder);
    std::optional<StoredWorkspace> stored = await(store->loadWorkspace());
    auto workspace = std::make_unique<Workspace>();
    workspace->restore(*stored);
    return workspace;
}

struct Row {
    int sales = 0;
    double documentMb = 0, qtWrite = 0, qtRead = 0, uiSave = 0, worker = 0, coldStart = 0, coldStartCpu = 0,
           firstSave = 0, change = 0, peakMb = 0;
    // One completed sale: bytes written and wall time to the commit.
    double saleBytes = 0, salePersist = 0, oneRowBytes = 0, oneRowTime = 0, plainBytes = 0, plainTime = 0,
           changedBytes = 0;
};

void sell(Workspace& workspace, int i) {
    workspace.pos.addCounterProduct(catalogue()[i % 3], 1 + i % 2);
    const CheckoutPtr checkout = workspace.pos.beginPayment();
    const PaymentMethod method = i % 2 ? PaymentMethod::card : PaymentMethod::pix;
    workspace.pos.choosePaymentMethod(checkout, method);
    if (!workspace.pos.approvePayment(checkout, workspace.pos.balanceCents(), 1, std::nullopt))
        std::fprintf(stderr, "the sale was refused\n");
}

double mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return values.empty() ? 0 : sum / double(values.size());
}

// The cost of completed sales on disk, through the store and the two baselines.
void measureSales(Row& row, Workspace& workspace, LocalStorePtr& store, const QString& folder) {
    // Starts from a file whose log was copied in (closed and opened again, one save since), so the
    // copy at the end holds the pages of these sales only.
    await(store->close());
    store = open(folder);
    workspace.pos.addCounterProduct(catalogue()[0], 1);
    await(workspace.saver().save(store));
    workspace.pos.cancelSale();

    const int sales = 40;
    std::vector<double> persists;
    const qint64 before = writtenBytes();
    for (int i = 0; i < sales; ++i) {
        sell(workspace, i);
        QElapsedTimer timer;
        timer.start();
        const qint64 written = writtenBytes();
        await(workspace.saver().save(store));
        persists.push_back(millis(timer));
        if (qEnvironmentVariableIsSet("PDV_BENCH_TRACE"))
            std::fprintf(stderr, "sale %d: %.1f ms, %lld bytes\n", i, persists.back(),
                         static_cast<long long>(writtenBytes() - written));
    }
    if (qEnvironmentVariableIsSet("PDV_BENCH_TRACE")) std::fprintf(stderr, "closing\n");
    // Closing copies the log's pages into the file: that too is written for these sales.
    await(store->close());
    row.saleBytes = double(writtenBytes() - before) / sales;
    row.salePersist = median(persists);

    // The whole envelope, upserted into one row per sale, and the changed text alone, written and
    // synced to a plain file.
    const int baseline = row.sales >= 100'000 ? 3 : 9;
    OneRowFile oneRow(folder + QStringLiteral("/one-row.sqlite"));
    oneRow.write(store->encode(workspace.saver().capture()));
    ChangedText changes;
    changes.changed(workspace.saver().capture());
    const int plain = ::open((folder + QStringLiteral("/changed.txt")).toUtf8().constData(),
                             O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<double> oneRowTimes, oneRowBytes, plainTimes, plainBytes, changed;
    for (int i = 0; i < baseline; ++i) {
        sell(workspace, sales + i);
        const EncodedText captured = workspace.saver().capture();
        {
            const std::string text = changes.changed(captured);
            changed.push_back(double(text.size()));
            const qint64 written = writtenBytes();
            QElapsedTimer timer;
            timer.start();
            if (::pwrite(plain, text.data(), text.size(), 0) != ssize_t(text.size()) || ::fsync(plain) != 0)
                std::fprintf(stderr, "plain write failed\n");
            plainTimes.push_back(millis(timer));
            plainBytes.push_back(double(writtenBytes() - written));
        }
        const qint64 written = writtenBytes();
        QElapsedTimer timer;
        timer.start();
        oneRow.write(store->encode(captured));
        oneRowTimes.push_back(millis(timer));
        oneRowBytes.push_back(double(writtenBytes() - written));
    }
    ::close(plain);
    row.oneRowTime = median(oneRowTimes);
    row.oneRowBytes = mean(oneRowBytes);
    row.plainTime = median(plainTimes);
    row.plainBytes = mean(plainBytes);
    row.changedBytes = mean(changed);
}

Row measure(int sales, const QString& folder, const QString& self) {
    const int repeats = sales >= 100'000 ? 5 : 9;
    Row row{.sales = sales};
    std::string text;
    {
        LocalStorePtr store = open(folder);
        text = store->encode(workspaceMap(sales));
        row.documentMb = double(text.size()) / 1e6;
        Workspace seed;
        seed.restore(store->decode(text));
        await(seed.saver().save(store));
        await(store->close());
    }
    // QJsonDocument's parse and the cold start take turns, so a change in the machine's load weighs
    // on both alike; what each leaves behind is let go before the clock starts.
    LocalStorePtr store;
    std::unique_ptr<Workspace> workspace;
    {
        const QByteArray bytes = QByteArray::fromStdString(text);
        std::string().swap(text);
        std::vector<double> reads, writes, starts, startsCpu;
        QJsonDocument document;
        for (int i = 0; i < repeats; ++i) {
            document = QJsonDocument();
            {
                QElapsedTimer timer;
                timer.start();
                QJsonDocument parsed = QJsonDocument::fromJson(bytes);
                reads.push_back(millis(timer));
                document = std::move(parsed);
            }
            if (store) await(store->close());
            workspace.reset();
            store.reset();
            QElapsedTimer timer;
            timer.start();
            const CpuTimer cpu = processTimer();
            workspace = coldStart(folder, store);
            starts.push_back(millis(timer));
            startsCpu.push_back(cpu.millis());
        }
        for (int i = 0; i < repeats; ++i) {
            const CpuTimer timer = processTimer();
            const QByteArray written = document.toJson(QJsonDocument::Compact);
            writes.push_back(timer.millis());
        }
        row.qtRead = median(reads);
        row.qtWrite = median(writes);
        row.coldStart = median(starts);
        row.coldStartCpu = median(startsCpu);
    }

    {
        // The saver starts encoding the restored history beside the UI thread; a capture waits for
        // it, so this is how long after the start a save would still have to wait.
        QElapsedTimer timer;
        timer.start();
        workspace->saver().capture();
        row.firstSave = millis(timer);
        const qint64 written = writtenBytes();
        await(workspace->saver().save(store));
        if (qEnvironmentVariableIsSet("PDV_BENCH_TRACE"))
            std::fprintf(stderr, "first save: %lld bytes\n", static_cast<long long>(writtenBytes() - written));
    }

    std::vector<double> changes, saves, workers;
    for (int i = 0; i < 15; ++i) {
        const CpuTimer change = threadTimer();
        workspace->pos.addCounterProduct(catalogue()[i % 3]);
        changes.push_back(change.millis());

        const CpuTimer ui = threadTimer();
        const QFuture<void> saved = workspace->saver().save(store);
        saves.push_back(ui.millis());
        await(saved);

        const EncodedText captured = workspace->saver().capture();
        const CpuTimer worker = threadTimer();
        const std::string envelope = store->encode(captured);
        workers.push_back(worker.millis());
    }
    row.change = median(changes);
    row.uiSave = median(saves);
    row.worker = median(workers);

    if (store->encode(workspace->snapshots()) != store->encode(workspace->saver().capture())) {
        std::fprintf(stderr, "the saved text differs from the engines' snapshots at %d sales\n", sales);
        std::exit(1);
    }
    measureSales(row, *workspace, store, folder);
    workspace.reset();

    QProcess child;
    child.start(self, {"--rss", folder});
    child.waitForFinished(-1);
    row.peakMb = child.readAllStandardOutput().trimmed().toDouble() * 1024 / 1e6;
    return row;
}

long currentKb() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    return statm.readAll().split(' ').value(1).toLong() * 4;
}

int rssRun(const QString& folder) {
    const bool trace = qEnvironmentVariableIsSet("PDV_BENCH_TRACE");
    QElapsedTimer timer;
    timer.start();
    const auto step = [&](const char* name) {
        if (trace)
            std::fprintf(stderr, "%-10s %8.1f ms %8ld MB (peak %ld MB)\n", name, millis(timer),
                         currentKb() / 1024, peakKb() / 1024);
        timer.restart();
    };
    LocalStorePtr store = open(folder);
    step("open");
    std::optional<StoredWorkspace> stored = await(store->loadWorkspace());
    step("load");
    auto workspace = std::make_unique<Workspace>();
    workspace->pos.restore(stored->map.at("pos").as_object(), stored->posHistory());
    step("pos");
    workspace->management.restore(stored->map.at("management").as_object(), stored->managementHistory());
    step("management");
    workspace->orders.restore(stored->map.at("segment").as_object());
    workspace->read = stored->text;
    stored.reset();
    step("released");
    if (qEnvironmentVariable("PDV_BENCH_STOP") == "released") return 0;
    await(workspace->saver().save(store));
    step("save");
    if (trace && qEnvironmentVariableIsSet("PDV_BENCH_PARSERS")) {
        const std::string text = store->encode(workspace->saver().capture());
        step("encode");
        {
            const json::object decoded = store->decode(text);
            step("decode");
        }
        {
            boost::system::error_code ec;
            const json::value v = json::parse(text, ec);
            step("parse");
        }
        {
            const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(text));
            step("fromJson");
        }
    }
    workspace->pos.addCounterProduct(catalogue()[1]);
    await(workspace->saver().save(store));
    step("save 2");
    std::printf("%ld\n", peakKb());
    await(store->close());
    return 0;
}

}  // namespace

// persist() of one completed sale at each size, the sizes taking turns sale by sale, so that the
// machine's load weighs on all of them alike: the ratio to the first size is the figure.
int persistInTurns(const std::vector<int>& sizes) {
    struct Side {
        int sales = 0;
        QTemporaryDir folder;
        LocalStorePtr store;
        std::unique_ptr<Workspace> workspace;
        std::vector<double> persists;
        qint64 written = 0;
    };
    std::vector<std::unique_ptr<Side>> sides;
    for (int sales : sizes) {
        auto side = std::make_unique<Side>();
        side->sales = sales;
        {
            LocalStorePtr seeding = open(side->folder.path());
            Workspace seed;
            seed.restore(seeding->decode(seeding->encode(workspaceMap(sales))));
            await(seed.saver().save(seeding));
            await(seeding->close());
        }
        side->workspace = coldStart(side->folder.path(), side->store);
        // The first save after a start waits for the start-up encoding: not a sale's cost.
        side->workspace->pos.addCounterProduct(catalogue()[0], 1);
        await(side->workspace->saver().save(side->store));
        side->workspace->pos.cancelSale();
        await(side->workspace->saver().save(side->store));
        sides.push_back(std::move(side));
    }
    const int turns = qEnvironmentVariableIsSet("PDV_BENCH_TURNS") ? qEnvironmentVariableIntValue("PDV_BENCH_TURNS") : 60;
    for (int i = 0; i < turns; ++i)
        for (const auto& side : sides) {
            sell(*side->workspace, i);
            const qint64 before = writtenBytes();
            QElapsedTimer timer;
            timer.start();
            await(side->workspace->saver().save(side->store));
            side->persists.push_back(millis(timer));
            side->written += writtenBytes() - before;
        }
    std::printf("| sales | `persist()`, median of %d | against %d sales | written per sale, log only |\n"
                "|---:|---:|---:|---:|\n",
                turns, sizes.front());
    const double base = median(sides.front()->persists);
    for (const auto& side : sides) {
        const double m = median(side->persists);
        std::printf("| %d | %.1f ms | %.2f× | %.1f KB |\n", side->sales, m, m / base,
                    double(side->written) / turns / 1e3);
        await(side->store->close());
    }
    return 0;
}

int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape): a failure ends the bench
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--rss") return rssRun(QString::fromLocal8Bit(argv[2]));
    if ((argc == 4 || argc == 5) && QByteArray(argv[1]) == "--prepare") {
        // Written as the program writes it: through the saver, from engines holding the history,
        // with stock and an open till.
        LocalStorePtr store = open(QString::fromLocal8Bit(argv[2]));
        Workspace workspace;
        const int sales = QByteArray(argv[3]).toInt();
        const int products = argc == 5 ? QByteArray(argv[4]).toInt() : 0;
        workspace.restore(store->decode(store->encode(workspaceMap(sales, products))));
        stockAndOpenTill(workspace.pos, workspace.management, sales, products);
        await(workspace.saver().save(store));
        await(store->close());
        return 0;
    }
    if (argc >= 2 && QByteArray(argv[1]) == "--persist-turns") {
        std::vector<int> sizes;
        for (int i = 2; i < argc; ++i) sizes.push_back(QByteArray(argv[i]).toInt());
        return persistInTurns(sizes.empty() ? std::vector<int>{1'000, 100'000} : sizes);
    }

    std::printf(
        "| sales | document | `toJson` | save, UI thread | envelope, worker | `fromJson` | cold start "
        "| cold start, CPU | start-up encoding, beside the UI | basket change | peak RSS |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(QByteArray(argv[i]).toInt());
    if (sizes.empty()) sizes = {1'000, 10'000, 100'000};
    std::vector<Row> rows;
    for (int sales : sizes) {
        QTemporaryDir folder;
        const Row r = measure(sales, folder.path(), QCoreApplication::applicationFilePath());
        std::printf(
            "| %d | %.1f MB | %.1f ms | %.3f ms (1/%.0f) | %.1f ms (1/%.1f) | %.1f ms | %.1f ms (1/%.1f) "
            "| %.1f ms | %.1f ms | %.3f ms | %.0f MB (%.1f×) |\n",
            r.sales, r.documentMb, r.qtWrite, r.uiSave, r.qtWrite / r.uiSave, r.worker, r.qtWrite / r.worker,
            r.qtRead, r.coldStart, r.qtRead / r.coldStart, r.coldStartCpu, r.firstSave, r.change, r.peakMb,
            r.peakMb / r.documentMb);
        std::fflush(stdout);
        rows.push_back(r);
    }

    std::printf("\n| sales | document | store: written per sale | of the document | store: `persist()` | "
                "one row: written per sale | one row: `persist()` | changed text | `write()`+`fsync()`: written "
                "| `write()`+`fsync()`: time |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Row& r : rows)
        std::printf("| %d | %.1f MB | %.1f KB | 1/%.0f | %.1f ms | %.1f MB | %.0f ms | %.1f KB | %.1f KB | %.1f ms |\n",
                    r.sales, r.documentMb, r.saleBytes / 1e3, r.documentMb * 1e6 / r.saleBytes, r.salePersist,
                    r.oneRowBytes / 1e6, r.oneRowTime, r.changedBytes / 1e3, r.plainBytes / 1e3, r.plainTime);
    return 0;
}
