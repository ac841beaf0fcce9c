// The start as the operator meets it, with the real program (bakery edition) under the offscreen
// platform: launch until the register is ready for a key, then the first sale (a product, the
// payment in cash, and its save on disk), over stores of 1 000 and 100 000 completed sales. The
// stores are written by the program's own save path from a shell holding the history, with stock,
// a profile and an open till, as a shop's file is. Each start runs in a process of its own; the sizes
// take turns run after run, so a change in the machine's load weighs on both alike, and the ratios
// are of the medians.
//
//   pdv_start_bench [RUNS]        1 000 and 100 000 sales, RUNS starts of each (default 5)
//   pdv_start_bench --smallest    one start at 1 000 sales (to see that it runs)
//   pdv_start_bench --prepare SALES DIR   (internal) writes the store and the profile
//   pdv_start_bench --run DIR             (internal) one start over DIR
#include "bench_support.h"
#include "bench_workspace.h"

#include "setup/profile.h"
#include "storage/local_store.h"
#include "ui/common/pos_theme.h"
#include "ui/shell/padarias_edition.h"
#include "ui/shell/pdv_app.h"
#include "ui/shell/register_shell.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int productCount = 2'000;
const QString storageId = QStringLiteral("quamira.pdv.padarias.v1");

StoreProfile benchProfile() {
    return StoreProfile{.name = QStringLiteral("Padaria Modelo"),
                        .modes = {SaleMode::counter},
                        .state = QStringLiteral("CE"),
                        .city = QStringLiteral("Fortaleza"),
                        .terminal = QStringLiteral("Caixa 1"),
                        .operator_ = QStringLiteral("Operador de teste"),
                        .tables = false};
}

std::shared_ptr<QSettings> settingsIn(const QString& folder) {
    return std::make_shared<QSettings>(folder + QStringLiteral("/perfil.ini"), QSettings::IniFormat);
}

StoreLocation locationIn(const QString& folder) {
    return StoreLocation{.storageId = storageId, .dataFolder = folder};
}

int prepare(int sales, const QString& folder) {
    await(LocalProfileStore(storageId, settingsIn(folder)).save(benchProfile()));
    LocalStorePtr store = await(LocalStore::open(locationIn(folder)));
    {
        auto shell = std::make_unique<RegisterShell>(
            padariasEdition(), benchProfile(), [](const StoreProfile&) { return QtFuture::makeReadyFuture(); },
            [] { return QtFuture::makeReadyFuture(); }, store,
            std::optional<StoredWorkspace>(workspaceMap(sales, productCount)));
        stockAndOpenTill(shell->pos(), shell->management(), sales, productCount);
        if (!await(shell->flush())) {
            std::fprintf(stderr, "the prepared store was not saved\n");
            return 1;
        }
    }
    await(store->close());
    return 0;
}

// One start: launch until the register is shown and the event loop has answered, then one sale
// until its save is on disk.
int runOnce(const QString& folder) {
    installPosTheme(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    QElapsedTimer clock;
    clock.start();
    auto app = std::make_unique<PdvApp>(padariasEdition(), locationIn(folder), settingsIn(folder));
    app->resize(1280, 800);
    app->show();
    {
        // Looked at every few milliseconds from an idle loop: spinning on processEvents would take a
        // core from the start it measures.
        QEventLoop loop;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (app->screen() == PdvApp::Screen::reg || clock.elapsed() >= 120'000) loop.quit();
        });
        look.start(2);
        loop.exec();
    }
    RegisterShell* shell = app->shell();
    if (!shell) {
        std::fprintf(stderr, "the register was not shown\n");
        return 1;
    }
    QCoreApplication::processEvents();
    const double launch = double(clock.nsecsElapsed()) / 1e6;

    clock.restart();
    PosController& pos = shell->pos();
    pos.addCounterProduct(catalogue()[2], 1);
    const CheckoutPtr checkout = pos.beginPayment();
    pos.choosePaymentMethod(checkout, PaymentMethod::cash);
    const qint64 balance = pos.balanceCents();
    if (!pos.approvePayment(checkout, balance, 1, balance)) {
        std::fprintf(stderr, "the sale was refused\n");
        return 1;
    }
    if (!await(shell->flush())) {
        std::fprintf(stderr, "the sale was not saved\n");
        return 1;
    }
    const double sale = double(clock.nsecsElapsed()) / 1e6;
    std::printf("launch\t%.2f\nsale\t%.2f\npeak\t%ld\n", launch, sale, peakKb());
    std::fflush(stdout);
    app.reset();
    return 0;
}

QByteArray child(const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), args);
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(args.join(QLatin1Char(' '))));
        std::exit(1);
    }
    return process.readAllStandardOutput();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 3 && args[0] == QStringLiteral("--prepare")) return prepare(args[1].toInt(), args[2]);
    if (args.size() == 2 && args[0] == QStringLiteral("--run")) return runOnce(args[1]);

    const bool smallest = args.contains(QStringLiteral("--smallest"));
    const std::vector<int> sizes = smallest ? std::vector<int>{1'000} : std::vector<int>{1'000, 100'000};
    const int runs = smallest ? 1 : std::max(1, args.value(0, QStringLiteral("5")).toInt());
    std::vector<std::unique_ptr<QTemporaryDir>> folders;
    for (const int sales : sizes) {
        folders.push_back(std::make_unique<QTemporaryDir>());
        child({QStringLiteral("--prepare"), QString::number(sales), folders.back()->path()});
    }
    // By size: each figure's values over the runs.
    std::vector<std::map<QByteArray, std::vector<double>>> figures(sizes.size());
    for (int run = 0; run < runs; ++run)
        for (std::size_t i = 0; i < sizes.size(); ++i)
            for (const QByteArray& line : child({QStringLiteral("--run"), folders[i]->path()}).split('\n')) {
                const QList<QByteArray> fields = line.split('\t');
                if (fields.size() == 2) figures[i][fields[0]].push_back(fields[1].toDouble());
            }

    const auto row = [&](const char* name, const QByteArray& key, double scale, const char* unit) {
        std::printf("| %s |", name);
        for (std::size_t i = 0; i < sizes.size(); ++i)
            std::printf(" %.1f %s |", median(figures[i][key]) / scale, unit);
        if (sizes.size() > 1) {
            const double small = median(figures.front()[key]);
            std::printf(" %.2f× |", small > 0 ? median(figures.back()[key]) / small : 0.0);
        }
        std::printf(" ");
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            if (i) std::printf("/ ");
            for (const double value : figures[i][key]) std::printf("%.0f ", value / scale);
        }
        std::printf("|\n");
    };
    std::printf("| figure |");
    for (const int sales : sizes) std::printf(" %d sales |", sales);
    std::printf("%s runs |\n|---|", sizes.size() > 1 ? " ratio |" : "");
    for (std::size_t i = 0; i < sizes.size(); ++i) std::printf("---:|");
    std::printf("%s---|\n", sizes.size() > 1 ? "---:|" : "");
    row("launch → register ready", "launch", 1, "ms");
    row("the first sale, saved", "sale", 1, "ms");
    row("peak RSS", "peak", 1024, "MB");
    return 0;
}
