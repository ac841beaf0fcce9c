// The back office at a year of history: the longest time the screen's thread is blocked (a 2 ms
// heartbeat timer measures the gaps) when opening each area, saving a product with Estoque shown,
// a new sale with Fiscal shown, choosing Relatórios and exporting "vendas.csv". Figures, not tests.
//
//   pdv_save_bench --prepare DIR 100000   makes the store
//   pdv_office_bench DIR                  prints one line per action
#include "bench_support.h"

#include "pos/controller.h"
#include "pos/management.h"
#include "storage/local_store.h"
#include "storage/stored_workspace.h"
#include "ui/common/pos_theme.h"
#include "ui/common/platform_dialogs.h"
#include "ui/management/management_areas.h"
#include "ui/management/management_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

namespace {

// Runs action from the event loop, then keeps the loop going until done answers true (checked at
// each heartbeat) and a little after; answers the longest gap between heartbeats and the time
// until done, both in milliseconds.
std::pair<double, double> blocked(const std::function<void()>& action,
                                  const std::function<bool()>& done = [] { return true; }) {
    QEventLoop loop;
    QElapsedTimer clock;
    QElapsedTimer beat;
    double longest = 0;
    double finished = -1;
    int after = 0;
    QTimer heart;
    heart.setInterval(2);
    QObject::connect(&heart, &QTimer::timeout, [&] {
        longest = std::max(longest, double(beat.nsecsElapsed()) / 1e6);
        beat.restart();
        if (finished < 0 && done()) finished = double(clock.nsecsElapsed()) / 1e6;
        if (finished >= 0 && ++after > 25) loop.quit();
    });
    heart.start();
    beat.start();
    clock.start();
    QTimer::singleShot(0, [&] {
        // The gap that holds the action starts when it does.
        longest = std::max(longest, double(beat.nsecsElapsed()) / 1e6);
        beat.restart();
        action();
    });
    loop.exec();
    return {longest, finished};
}

void report(const char* action, std::pair<double, double> figures) {
    std::printf("| %s | %.1f ms | %.1f ms |\n", action, figures.first, figures.second);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installPosTheme(app);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pdv_office_bench STORE_FOLDER\n");
        return 2;
    }
    LocalStorePtr store = await(LocalStore::open(
        StoreLocation{.storageId = QStringLiteral("quamira.pdv.padarias.v1"), .dataFolder = argv[1]}));
    std::optional<StoredWorkspace> stored = await(store->loadWorkspace());
    PosController pos("Operador de teste");
    ManagementController management(pos, {});
    pos.restore(stored->map.at("pos").as_object(), stored->posHistory());
    management.restore(stored->map.at("management").as_object(), stored->managementHistory());
    stored.reset();
    std::printf("%lld sales, %lld documents, %lld titles, %lld audit entries\n\n",
                qint64(pos.recordedSales().size()), qint64(management.documentsView().size()),
                qint64(management.titlesView().size()), qint64(management.auditView().size()));

    QTemporaryDir exports;
    platformDialogs().choosePathToSave = [&](QWidget*, const QString&, const QString& name) {
        return std::optional<QString>(exports.filePath(name));
    };

    QWidget window;
    window.resize(1100, 800);
    auto* layout = new QVBoxLayout(&window);
    window.show();
    QCoreApplication::processEvents();

    std::printf("| action | screen's thread blocked, longest | until done |\n|---|---:|---:|\n");
    ManagementPage* page = nullptr;
    report("Gestão (Financeiro)", blocked([&] {
               page = new ManagementPage(management, ManagementPageOptions{}, &window);
               layout->addWidget(page);
               page->show();
           }));
    report("Fiscal", blocked([&] { page->selectArea(OfficeArea::fiscal); }));
    report("Fiscal: filter Autorizada", blocked([&] {
               page->findChild<QAbstractButton*>(QStringLiteral("fiscal-filter-authorized"))->click();
           }));
    report("a sale booked, Fiscal shown", blocked([&] {
               const Product bread{.code = "5101", .name = "Pão francês", .price = 1990, .unit = ProductUnit::kilogram};
               if (!pos.session()) pos.openCash(10000);
               pos.addCounterProduct(bread, 500);
               const CheckoutPtr checkout = pos.beginPayment();
               pos.choosePaymentMethod(checkout, PaymentMethod::cash);
               const qint64 balance = pos.balanceCents();
               pos.approvePayment(checkout, balance, 1, balance);
           }));
    report("Estoque", blocked([&] { page->selectArea(OfficeArea::stock); }));
    report("saving a product, Estoque shown", blocked([&] {
               Product product = management.productAt(0);
               product.price += 1;
               management.saveProduct(product, true);
           }));
    const auto reportsDone = [&] {
        auto* reports = page->findChild<ReportsArea*>();
        return reports && !reports->computing();
    };
    report("Relatórios (all time)", blocked([&] { page->selectArea(OfficeArea::reports); }, reportsDone));
    report("Exportar CSV", blocked([&] { page->findChild<ReportsArea*>()->exportCsv(); }, reportsDone));
    report("Financeiro", blocked([&] { page->selectArea(OfficeArea::finance); }));
    return 0;
}
