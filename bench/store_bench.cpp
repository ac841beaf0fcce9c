// Saving and loading the workspace: the envelope of 1 000, 10 000 and 100 000 completed sales of
// three lines each, written by the record codecs, with QJsonDocument on the same text for scale.
#include "pos/snapshot.h"
#include "storage/local_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// The three lines are the same in every sale, so the encoded text grows nearly in step with the
// number of sales; only number, time and payment method differ.
SaleRecord completedSale(qint64 number, const Moment& at) {
    const QList<Product> catalogue = {
        Product{
            .code = "5101", .name = "Pão francês", .price = 1990, .unit = ProductUnit::kilogram, .cost = 875},
        Product{.code = "pad-cafe", .name = "Café coado", .price = 680, .category = ProductCategory::drinks},
        Product{
            .code = "pad-bolo", .name = "Bolo de laranja · fatia", .price = 1050, .barcode = "7890000000017"},
    };
    const Sale sale{.number = number,
                    .status = SaleStatus::completed,
                    .lines = {SaleLine{.product = catalogue[0], .quantity = 1250},
                              SaleLine{.product = catalogue[1], .quantity = 2},
                              SaleLine{.product = catalogue[2], .quantity = 1, .discount = 50}}};
    // The amount comes from the sale's own total, so receipt and lines still agree if a price
    // above changes. Odd numbers pay by card and even ones by pix: sale 1 is card, sale 2 is pix.
    const PaymentReceipt receipt{.session = 1,
                                 .amount = sale.totalCents(),
                                 .method = number % 2 ? PaymentMethod::card : PaymentMethod::pix,
                                 .id = number,
                                 .at = at,
                                 .installments = 1};
    return SaleRecord{.sale = sale,
                      .session = 1,
                      .at = at,
                      .attempt = PaymentAttempt{.method = receipt.method, .status = PaymentStatus::approved},
                      .receipts = {receipt},
                      .operator_ = "Operador de teste"};
}

// The four-key workspace map, its "pos" object holding the sales and their receipts.
json::object workspace(int sales) {
    json::array records;
    json::array receipts;
    records.reserve(std::size_t(sales));
    receipts.reserve(std::size_t(sales));
    Moment at = Moment::fromDateTime(QDateTime(QDate(2026, 3, 2), QTime(7, 0)));
    for (int n = 1; n <= sales; ++n) {
        // The step comes before the record, so sale 1 falls at 07:00:45.123457. The odd step gives
        // the times varied seconds and microseconds, and 100 000 sales span about 52 days.
        at = at.addMicroseconds(45'123'457);
        const SaleRecord record = completedSale(n, at);
        records.emplace_back(recordSnapshot(record));
        receipts.emplace_back(receiptSnapshot(record.receipts.front()));
    }
    json::object pos;
    // Sales are numbered from 1, so after 1 000 of them the next is 1 001.
    pos["nextSale"] = sales + 1;
    pos["sales"] = std::move(records);
    pos["receipts"] = std::move(receipts);
    json::object out;
    out["pos"] = std::move(pos);
    out["management"] = json::object();
    out["tables"] = nullptr;
    out["segment"] = json::object();
    return out;
}

// One size in memory at a time; the benchmarks of a size run together.
struct Fixture {
    // main must open this before a benchmark runs: prepare already encodes through it, with no
    // check for null.
    LocalStorePtr store;
    int sales = 0;
    json::object snapshot;
    std::string text;
    // The size last saved to disk, which may lag behind sales, the size held in memory.
    int storedSales = 0;

    // Replaces snapshot and text together, since the text must be the encoding of that snapshot. A
    // repeated size returns at once, which matters because the library may call a benchmark
    // function several times while it settles the iteration count.
    void prepare(int wanted) {
        if (sales == wanted) return;
        sales = wanted;
        snapshot = workspace(wanted);
        text = store->encode(snapshot);
    }
    // Covers a load that runs without save before it, as under a filter: storedSales is still 0,
    // so the 1 000 sales are written once and later calls return.
    void storeCurrent() {
        if (storedSales == sales) return;
        store->save(snapshot).waitForFinished();
        storedSales = sales;
    }
};

Fixture fixture;

// Call it after the timed loop, when the iteration count is final. Throughput counts the whole
// text once per iteration, also for save and load, so the figures of one size compare directly.
void describe(benchmark::State& state) {
    state.counters["sales"] = fixture.sales;
    state.counters["document_MB"] = double(fixture.text.size()) / 1e6;
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(fixture.text.size()));
}

void encode(benchmark::State& state) {
    fixture.prepare(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(fixture.store->encode(fixture.snapshot));
    describe(state);
}

// Encoding and the upsert both run on the store's worker; "caller_ms" is what the calling thread
// spends handing the request over.
void save(benchmark::State& state) {
    fixture.prepare(int(state.range(0)));
    double callerMs = 0;
    for (auto _ : state) {
        // The request consumes its snapshot by move, so each iteration needs a fresh copy, made
        // with the clock stopped.
        state.PauseTiming();
        json::object copy = fixture.snapshot;
        state.ResumeTiming();
        QElapsedTimer caller;
        caller.start();
        QFuture<void> done = fixture.store->save(std::move(copy));
        callerMs += double(caller.nsecsElapsed()) / 1e6;
        // Waiting inside the timed part makes the iteration cover the whole save, while callerMs
        // has already stopped counting. It also keeps saves from piling up on the worker.
        done.waitForFinished();
    }
    // Spares the load of the same size a save of its own.
    fixture.storedSales = fixture.sales;
    state.counters["caller_ms"] = callerMs / double(state.iterations());
    describe(state);
}

void decode(benchmark::State& state) {
    fixture.prepare(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(fixture.store->decode(fixture.text));
    describe(state);
}

// Reading the row and decoding it, both on the worker.
void load(benchmark::State& state) {
    fixture.prepare(int(state.range(0)));
    fixture.storeCurrent();
    for (auto _ : state) benchmark::DoNotOptimize(fixture.store->load().takeResult());
    describe(state);
}

void qtParse(benchmark::State& state) {
    fixture.prepare(int(state.range(0)));
    // Converted before the loop, so that only parsing is timed.
    const QByteArray bytes = QByteArray::fromStdString(fixture.text);
    for (auto _ : state) {
        QJsonParseError error{};
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes, &error));
        if (error.error != QJsonParseError::NoError) state.SkipWithError("QJsonDocument refused the text");
    }
    describe(state);
}

void qtWrite(benchmark::State& state) {
    fixture.prepare(int(state.range(0)));
    // Parsed once, outside the timing; the loop measures writing alone.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(fixture.text));
    for (auto _ : state) benchmark::DoNotOptimize(document.toJson(QJsonDocument::Compact));
    describe(state);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    QTemporaryDir folder;
    // takeResult waits for the opening and rethrows its exception here, so a FormatError ends the
    // run before any benchmark is registered.
    try {
        fixture.store = LocalStore::open(StoreLocation{.storageId = "quamira.pdv.padarias.v1",
                                                       .dataFolder = folder.path()})
                            .takeResult();
    } catch (const FormatError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }

    // Registration order is the running order by default, so the six benchmarks of a size share
    // one prepared snapshot, and save leaves the row that load reads.
    for (int sales : {1'000, 10'000, 100'000}) {
        const auto add = [sales](const char* name, void (*step)(benchmark::State&)) {
            // Real time is used because the worker's share of save and load would be missing from
            // the calling thread's CPU time.
            benchmark::RegisterBenchmark(name, step)
                ->Arg(sales)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        };
        add("encode", encode);
        add("save", save);
        add("decode", decode);
        add("load", load);
        add("QJsonDocument_parse", qtParse);
        add("QJsonDocument_write", qtWrite);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The global outlives main, so its store is let go here, while the application and the
    // temporary folder still exist.
    fixture = Fixture();
    return 0;
}
