// The register's save path at a year of history: workspaces of 1 000, 10 000 and 100 000 completed
// sales with their receipts, fiscal documents, card receivables and audit entries, restored into the
// engines and saved through WorkspaceSaver; QJsonDocument on the same text in the same run for scale.
//
//   pdv_save_bench [SALES...] the table (medians), at 1 000, 10 000 and 100 000 sales unless given
//   pdv_save_bench --rss DIR  (internal) cold start and two saves of the workspace stored in DIR,
//                             printing the peak resident memory in KiB
#include "pos/controller.h"
#include "pos/management.h"
#include "pos/orders.h"
#include "pos/snapshot.h"
#include "storage/workspace_saver.h"

#include "bench_workspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString edition = QStringLiteral("quamira.pdv.padarias.v1");

template <class T>
T await(QFuture<T> future) {
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        loop.exec();
    }
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.takeResult();
}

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

// The four engines the shell restores at start, and the saver the shell makes once they are restored.
struct Workspace {
    PosController pos{"Operador de teste"};
    ManagementController management{pos, catalogue()};
    OrdersController orders{pos, management};
    std::unique_ptr<WorkspaceSaver> saving;

    WorkspaceSaver& saver() {
        if (!saving) {
            saving = std::make_unique<WorkspaceSaver>(pos, management);
            saving->setSegment(WorkspaceSaver::sectionOf([this] { return json::value(orders.snapshot()); }));
        }
        return *saving;
    }
    void restore(const StoredWorkspace& stored) {
        pos.restore(stored.map.at("pos").as_object(), stored.posHistory());
        management.restore(stored.map.at("management").as_object(), stored.managementHistory());
        orders.restore(stored.map.at("segment").as_object());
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
};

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
        await(workspace->saver().save(store));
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
    await(store->close());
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

// VmHWM, not getrusage: ru_maxrss survives exec and would report the parent's peak.
long peakKb() {
    QFile status("/proc/self/status");
    long kb = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) kb = line.mid(6).trimmed().split(' ').value(0).toLong();
    return kb;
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

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--rss") return rssRun(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && QByteArray(argv[1]) == "--prepare") {
        LocalStorePtr store = open(QString::fromLocal8Bit(argv[2]));
        await(store->save(workspaceMap(QByteArray(argv[3]).toInt())));
        await(store->close());
        return 0;
    }

    std::printf(
        "| sales | document | `toJson` | save, UI thread | envelope, worker | `fromJson` | cold start "
        "| cold start, CPU | start-up encoding, beside the UI | basket change | peak RSS |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(QByteArray(argv[i]).toInt());
    if (sizes.empty()) sizes = {1'000, 10'000, 100'000};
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
    }
    return 0;
}
