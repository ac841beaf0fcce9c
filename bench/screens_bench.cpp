// How long the screen's thread is blocked, with the real register shell under the offscreen
// platform, over stores of 1 000 and 100 000 completed sales with 20 000 products, 300 restaurant
// tables and 20 000 archived visits. A 2 ms heartbeat timer measures the longest gap between its
// ticks while each action runs and settles; each size runs in a process of its own for its peak
// resident memory.
//
//   pdv_screens_bench             the table at 1 000 and 100 000 sales
//   pdv_screens_bench --smallest  only 1 000 sales (to see that it runs)
//   pdv_screens_bench --prepare SALES DIR  (internal) writes the store of one size into DIR
//   pdv_screens_bench --run SALES DIR  (internal) one size over the store prepared in DIR
#include "bench_support.h"
#include "bench_workspace.h"

#include "common/json_util.h"
#include "pos/restaurant/restaurant.h"
#include "storage/local_store.h"
#include "ui/common/pos_theme.h"
#include "ui/common/platform_dialogs.h"
#include "ui/management/management_page.h"
#include "ui/register/history_page.h"
#include "ui/shell/padarias_edition.h"
#include "ui/shell/register_shell.h"
#include "ui/register/sale_page.h"
#include "ui/restaurant/restaurant_page.h"
#include "ui/restaurant/settings/restaurant_reports.h"
#include "ui/restaurant/tables_workspace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// These three sizes are the same in both stores, so the columns of the table differ only in their
// sales. The names of some rows spell out the 20 000 products and visits as text and do not follow
// a change made here.
constexpr int productCount = 20'000;
constexpr int tableCount = 300;
constexpr int visitCount = 20'000;
// The preparing process and the measured one must open the store under the same id, or the second
// would not find what the first wrote.
const QString storageId = QStringLiteral("quamira.pdv.padarias.v1");

LocalStorePtr openStore(const QString& folder) {
    return await(LocalStore::open(StoreLocation{.storageId = storageId, .dataFolder = folder}));
}

// Used both by the shell that writes the store and by the one that is measured, so the two run
// with the same sale modes and with tables on.
StoreProfile benchProfile() {
    return StoreProfile{.name = QStringLiteral("Padaria Modelo"),
                        .modes = {SaleMode::counter, SaleMode::table},
                        .state = QStringLiteral("CE"),
                        .city = QStringLiteral("Fortaleza"),
                        .terminal = QStringLiteral("Caixa 1"),
                        .operator_ = QStringLiteral("Operador de teste"),
                        .tables = true};
}

// ---- the restaurant ------------------------------------------------------------------------------

// A floor of 300 tables and one real visit taken through the engine, whose archived account is then
// repeated through the restaurant's document into 20 000 visits over the last 60 days.
json::object restaurantDocument(const json::object& workspace) {
    // These engines are local to the function and only its document is returned: the cash opened
    // here and the payment of the visit do not reach the "pos" and "management" sections of the
    // workspace passed in.
    PosController pos(QStringLiteral("Operador de teste"));
    ManagementController management(pos, {});
    // The back office's documents name the till's sales, so the till comes first.
    pos.restore(workspace.at("pos").as_object());
    management.restore(workspace.at("management").as_object());
    std::unique_ptr<RestaurantWorkspace> tables = RestaurantWorkspace::withMenu(pos, management);
    RestaurantController& restaurant = tables->controller();
    restaurant.floor().startEmptyFloor();
    const std::optional<qint64> area = restaurant.floor().saveArea(QStringLiteral("Salão"), std::nullopt);
    int made = 0;
    // With 300 tables the ranges are 1–100, 101–200 and 201–300; the min() cuts the last one short
    // when the count is no multiple of 100. If the area was refused the loop does not run, made
    // stays 0 and the check below ends the process.
    for (int first = 1; area && first <= tableCount; first += 100)  // at most 100 tables at a time
        made += restaurant.floor().createTableRange(*area, first, std::min(first + 99, tableCount), 4, false);
    if (made != tableCount) {
        std::fprintf(stderr, "the floor was refused\n");
        std::exit(1);
    }
    pos.openCash(10000);
    const RestaurantAccountPtr account = restaurant.floor().tableAccount(restaurant.floor().definitions().first().id);
    // One visit goes through its steps in order: opened, one product added, sent, bill requested,
    // paid in full, closed. The balance is read only at the payment, when the product is already
    // on the account, and the snapshot is taken after the close because the archived visit is what
    // gets copied.
    restaurant.open(account);
    restaurant.adjust(account, restaurant.menu().first(), restaurant.menu().first()->asProduct().scale());
    restaurant.send(account);
    restaurant.requestBill(account);
    if (!restaurant.receive(account, PaymentMethod::pix, account->balanceCents(), 1)) {
        std::fprintf(stderr, "the visit's payment was refused\n");
        std::exit(1);
    }
    restaurant.close(account);
    json::object document = restaurant.snapshot();
    const json::array& closed = document.at("closed").as_array();
    if (closed.empty()) {
        std::fprintf(stderr, "the visit was not archived\n");
        std::exit(1);
    }
    // A copy, not a reference: closed points into document, whose array is replaced once the
    // copies are made.
    const json::object visit = closed.back().as_object();
    json::array visits;
    const Moment today = Moment::now();
    for (int n = 1; n <= visitCount; ++n) {
        json::object copy = visit;
        // Visit n starts n % 60 days and n % 600 minutes ago: number 725 starts 5 days and 125
        // minutes back. The qint64 keeps the product in 64 bits, since 599 minutes are about 36
        // thousand million microseconds, too many for an int.
        const Moment started = today.addDays(-(n % 60)).addMicroseconds(-qint64(n % 600) * 60'000'000);
        copy["number"] = n;
        copy["started"] = toJson(started.toText());
        copy["closedAt"] = toJson(started.addMicroseconds(45 * 60'000'000LL).toText());
        // Spreads the visits over table ids 1 to 300: visit 299 gets table 300, visit 300 gets
        // table 1 again.
        copy["tableId"] = 1 + n % tableCount;
        visits.push_back(std::move(copy));
    }
    document["closed"] = std::move(visits);
    // One past the highest number given above, 20 001, so the counter does not point at a number
    // already in the list.
    document["nextVisit"] = visitCount + 1;
    return document;
}

// Written as the program writes its own store: the register shell restores the history, stock is
// bought and the till opened through the engines, and the shell's save path stores it in pieces.
int prepare(int sales, const QString& folder) {
    // Runs as a child of measureSize, which reads its exit code and takes its whole standard
    // output as one number. Messages therefore go to stderr, and the envelope's size is the only
    // thing printed to stdout. The restaurant's document has to be built before the map is moved
    // into the shell.
    json::object map = workspaceMap(sales, productCount);
    map["tables"] = restaurantDocument(map);
    LocalStorePtr store = openStore(folder);
    std::size_t envelope = 0;
    {
        RegisterShell shell(
            padariasEdition(), benchProfile(), [](const StoreProfile&) { return QtFuture::makeReadyFuture(); },
            [] { return QtFuture::makeReadyFuture(); }, store, StoredWorkspace(std::move(map)));
        if (shell.restoreFailed()) {
            std::fprintf(stderr, "the generated workspace was refused\n");
            return 1;
        }
        // The restore itself writes nothing: only the changes after it make the shell save.
        stockAndOpenTill(shell.pos(), shell.management(), sales, productCount);
        if (!await(shell.flush())) {
            std::fprintf(stderr, "the prepared store was not saved\n");
            return 1;
        }
        // The envelope's size, which the peak memory is judged against.
        envelope = serializeJson(shell.snapshot()).size();
    }
    // The shell was destroyed at the end of the block above, so nothing of it still uses the store
    // when it closes.
    await(store->close());
    std::printf("%zu\n", envelope);
    return 0;
}

// ---- measuring ------------------------------------------------------------------------------------

// Runs the event loop for a while, so what an action queued runs too.
void spin(int ms) {
    // The clock is checked only between passes, so an action that blocks for longer than ms still
    // runs to its end, and the call then returns late.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Answers the next modal dialog with the given step, from inside its own loop.
void onNextModal(const std::function<void(QWidget*)>& step) {
    // The timer lives on the heap because this function returns before the dialog exists; it then
    // fires inside the dialog's own loop. It is stopped before the step so the step runs once, and
    // freed with deleteLater() because its own signal is still being delivered. It stays armed
    // until a modal appears, so call this right before the action that opens one.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, step] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            step(modal);
        }
    });
    poll->start(1);
}

// Returns the first visible button whose text or accessible name equals the label exactly, or null
// when the root is null or nothing matches; callers then skip the click.
QAbstractButton* buttonWithText(QWidget* root, const QString& text) {
    if (!root) return nullptr;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->isVisible() && (button->text() == text || button->accessibleName() == text)) return button;
    return nullptr;
}

struct Result {
    // Lower than any real time, so the first max() in Run::record replaces it; main prints a dash
    // for a negative value.
    double blockedMs = -1;  // negative: not measured
    long peakKb = 0;
};

// Collects one row per action name. The heartbeat is held by reference and must outlive the run.
// Rows sit in a map, so print() gives them in the order of their names, not in the order they ran,
// and the final table keeps that order.
class Run {
  public:
    explicit Run(Heartbeat& heartbeat) : heartbeat_(heartbeat) {}

    // The action runs from the event loop, then the loop settles for settleMs.
    void measure(const QString& name, const std::function<void()>& action, int settleMs = 150) {
        // Lets work left over from the previous action finish before the reset, so it is not
        // charged to this one. The action is queued rather than called so that it runs in the same
        // loop as the heartbeat. It may capture locals by reference, because the spin that runs it
        // ends before this method returns.
        spin(20);
        heartbeat_.reset();
        QTimer::singleShot(0, action);
        spin(settleMs);
        record(name, heartbeat_.longestMs());
    }
    void record(const QString& name, double blockedMs) {
        // Calls with the same name share a row that keeps the worst time: keystrokes that blocked
        // 4, 9 and 6 ms leave 9. The memory is simply the latest reading of the process's peak.
        Result& result = results_[name];
        result.blockedMs = std::max(result.blockedMs, blockedMs);
        result.peakKb = peakKb();
        if (qEnvironmentVariableIsSet("PDV_BENCH_TRACE"))
            std::fprintf(stderr, "%-40s %9.1f ms %6ld MB\n", qPrintable(name), blockedMs, result.peakKb / 1024);
    }
    void print() const {
        // Three fields split by tabs, the form measureSize parses; a name must not contain a tab
        // or a line break.
        for (const auto& [name, result] : results_)
            std::printf("%s\t%.2f\t%ld\n", qPrintable(name), result.blockedMs, result.peakKb);
    }

  private:
    Heartbeat& heartbeat_;
    std::map<QString, Result> results_;
};

int runOnce(int sales, const QString& folder) {
    installPosTheme(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    QTemporaryDir exports;
    // Answers the save dialog at once with a path in a temporary folder, so the export rows time
    // the export and not a wait for a file name. The hook refers to a local folder and is valid
    // only while this function runs.
    platformDialogs().choosePathToSave = [&exports](QWidget*, const QString&, const QString& name) {
        return std::optional<QString>(exports.filePath(name));
    };
    Heartbeat heartbeat;
    Run run(heartbeat);
    // A dialog the run did not expect would wait forever: close it and say so.
    QTimer watchdog;
    // A dialog is closed only when two ticks in a row find it, so one that opened just before a
    // tick still has two seconds to be answered by onNextModal. An unexpected one is thus closed
    // two to four seconds after it opens. QPointer turns null when the dialog is destroyed, so a
    // new one at the same address is not taken for it.
    QPointer<QWidget> seen;
    QObject::connect(&watchdog, &QTimer::timeout, [&seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal == seen) {
            std::fprintf(stderr, "closing an unexpected dialog: %s\n", qPrintable(modal->windowTitle()));
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        }
        seen = modal;
    });
    watchdog.start(2000);

    // Start until the register is usable: the store's read, the restore and the first screen.
    std::unique_ptr<RegisterShell> shell;
    LocalStorePtr store;
    {
        spin(20);
        heartbeat.reset();
        QElapsedTimer clock;
        clock.start();
        store = openStore(folder);
        std::optional<StoredWorkspace> stored = await(store->loadWorkspace());
        shell = std::make_unique<RegisterShell>(
            padariasEdition(), benchProfile(), [](const StoreProfile&) { return QtFuture::makeReadyFuture(); },
            [] { return QtFuture::makeReadyFuture(); }, store, std::move(stored));
        // Fewer sales than asked for would make the times look better than they are, so the run
        // ends with an error, which measureSize notices by the exit code.
        if (shell->restoreFailed() || shell->pos().recordedSales().size() < sales) {
            std::fprintf(stderr, "the store holds %lld of the %d sales\n",
                         static_cast<long long>(shell->pos().recordedSales().size()), sales);
            return 1;
        }
        shell->resize(1280, 800);
        shell->show();
        // Handles the events queued by show() before the clock is read, so the first layout and
        // painting count as part of the start. The wall clock row is the whole wait, while the row
        // recorded after it is the longest single stretch without a heartbeat.
        QCoreApplication::processEvents();
        run.record(QStringLiteral("start until the register is usable (wall clock)"), double(clock.elapsed()));
        spin(100);
        run.record(QStringLiteral("start until the register is usable"), heartbeat.longestMs());
    }
    using Area = RegisterShell::Area;
    // The argument is a null pointer that only carries the page's type. The result is null when
    // the shell is showing another kind of page, so call it after the select() has run. Without
    // the sale screen the run fails; for the other pages their rows are left out.
    const auto page = [&shell]<class T>(T*) { return qobject_cast<T*>(shell->content()); };

    run.measure(QStringLiteral("opening the sale screen"), [&] { shell->select(Area::sale); });
    auto* sale = page(static_cast<SalePage*>(nullptr));
    if (!sale) {
        std::fprintf(stderr, "no sale screen\n");
        return 1;
    }
    if (!shell->pos().session()) shell->pos().openCash(10000);
    spin(50);
    QLineEdit* search = sale->searchField();
    // Types the code key by key and ends with Return, as a barcode reader acting as a keyboard
    // does. The field belongs to the sale screen and is not used again once another area is
    // selected.
    const auto scan = [&](const QString& code) {
        search->setFocus();
        QTest::keyClicks(search, code);
        QTest::keyClick(search, Qt::Key_Return);
    };
    // Has a row of its own so that whatever is done only once, on first use, does not become the
    // worst time of the ten scans below.
    run.measure(QStringLiteral("the first scan after the register appears"),
                [&] { scan(generatedProduct(123).barcode); });
    const QString typed = QStringLiteral("bolo de laranja");
    // Fifteen keys, each measured alone with a short settling time, all under one name: the row
    // shows the slowest of them.
    for (qsizetype i = 0; i < typed.size(); ++i) {
        run.measure(QStringLiteral("a keystroke in the product search"),
                    [&, i] { QTest::keyClick(search, typed[i].toLatin1()); }, 30);
    }
    run.measure(QStringLiteral("clearing the product search"), [&] { search->clear(); });
    for (int i = 0; i < 10; ++i) {
        // The ten products are numbers 1001, 1998 and so on up to 9974, all different and below
        // productCount.
        run.measure(QStringLiteral("one scan (20 000 products listed)"),
                    [&, i] { scan(generatedProduct(1001 + i * 997).barcode); }, 60);
    }
    shell->pos().cancelSale();
    spin(50);

    run.measure(QStringLiteral("Histórico: open"), [&] { shell->select(Area::history); });
    if (auto* history = page(static_cast<HistoryPage*>(nullptr))) {
        run.measure(QStringLiteral("Histórico: filter by shift"), [&] {
            // Armed before chooseFilter(), which does not return until the dialog is answered. The
            // step picks the second entry of the second combo box and applies it.
            onNextModal([](QWidget* modal) {
                const QList<QComboBox*> boxes = modal->findChildren<QComboBox*>();
                if (boxes.size() > 1) boxes[1]->setCurrentIndex(1);
                if (QAbstractButton* apply = buttonWithText(modal, QStringLiteral("Aplicar"))) apply->click();
            });
            history->chooseFilter();
        });
        run.measure(QStringLiteral("Histórico: clear the filter"), [&] { history->clearFilter(); });
    }
    run.measure(QStringLiteral("Caixa"), [&] { shell->select(Area::cash); });

    run.measure(QStringLiteral("Gestão"), [&] { shell->select(Area::management); });
    if (auto* office = page(static_cast<ManagementPage*>(nullptr))) {
        run.measure(QStringLiteral("Gestão → Fiscal"), [&] { office->selectArea(OfficeArea::fiscal); }, 300);
        run.measure(QStringLiteral("Gestão → Estoque"), [&] { office->selectArea(OfficeArea::stock); }, 300);
        // A copy that keeps its changes between rounds: the price rises by 1, 2, 3, 4 and 5,
        // ending 15 above where it began, so each save carries a real change while the stock page
        // is showing.
        Product edited = shell->management().products().at(10);
        for (int i = 0; i < 5; ++i) {
            run.measure(QStringLiteral("saving a product, with Estoque shown"), [&, i] {
                edited.price += 1 + i;
                shell->management().saveProduct(edited, true);
            }, 300);
        }
        run.measure(QStringLiteral("Relatórios, all time"), [&] { office->selectArea(OfficeArea::reports); }, 500);
        run.measure(QStringLiteral("\"Exportar CSV\" (vendas.csv)"), [&] {
            if (QAbstractButton* button = buttonWithText(office, QStringLiteral("Exportar CSV"))) button->click();
        }, 1000);
    }

    if (shell->tables()) {
        run.measure(QStringLiteral("restaurant: floor"), [&] { shell->select(Area::tables); }, 300);
        if (auto* restaurant = page(static_cast<RestaurantPage*>(nullptr))) {
            run.measure(QStringLiteral("restaurant: kitchen"),
                        [&] { restaurant->selectArea(RestaurantArea::kitchen); }, 300);
            run.measure(QStringLiteral("restaurant: reception"),
                        [&] { restaurant->selectArea(RestaurantArea::reception); }, 300);
            run.measure(QStringLiteral("restaurant: tabs"), [&] { restaurant->selectArea(RestaurantArea::tabs); },
                        300);
        }
        // Declared outside the two measurements because the export clicks a button in the window
        // the first one built. It is given the shell's restaurant controller, so it is reset
        // before the shell goes.
        std::unique_ptr<RestaurantReports> reports;
        run.measure(QStringLiteral("restaurant: reports (all 20 000 visits)"), [&] {
            reports = std::make_unique<RestaurantReports>(shell->tables()->controller(),
                                                          [](const RestaurantAccountPtr&) {});
            reports->resize(1280, 800);
            reports->show();
        }, 500);
        run.measure(QStringLiteral("restaurant: visits export (atendimentos.csv)"), [&] {
            if (QAbstractButton* button = buttonWithText(reports.get(), QStringLiteral("Exportar atendimentos")))
                button->click();
        }, 1000);
        reports.reset();
    }
    run.measure(QStringLiteral("every area opened: back to the sale screen"), [&] { shell->select(Area::sale); });
    // Saves what the run changed, such as the product's price, before the shell is destroyed and
    // the store closed, in that order. The printed peaks were read as each row was recorded, so
    // this save is not in them.
    await(shell->flush());
    run.print();
    shell.reset();
    await(store->close());
    return 0;
}

struct Measured {
    std::map<QString, Result> rows;
    QStringList order;
    double envelopeMb = 0;
};

// Writing the store and measuring it happen in two separate processes, so the memory spent on
// generating the data does not count in the peak of the run. Both waits have no time limit, and
// the exit status is checked beside the code because a crashed process has no meaningful code.
Measured measureSize(int sales, const QString& self) {
    QTemporaryDir folder;
    Measured out;
    QProcess prepare;
    prepare.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    prepare.start(self, {QStringLiteral("--prepare"), QString::number(sales), folder.path()});
    prepare.waitForFinished(-1);
    if (prepare.exitStatus() != QProcess::NormalExit || prepare.exitCode() != 0) {
        std::fprintf(stderr, "preparing %d sales failed\n", sales);
        std::exit(1);
    }
    // Bytes to units of 1024 × 1024, the same unit main uses for the peak, so the ratio of the two
    // holds.
    out.envelopeMb = prepare.readAllStandardOutput().trimmed().toDouble() / (1024 * 1024);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {QStringLiteral("--run"), QString::number(sales), folder.path()});
    child.waitForFinished(-1);
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "the run at %d sales failed\n", sales);
        std::exit(1);
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // Skips anything that is not a result row, such as the empty piece after the last line
        // break.
        if (fields.size() != 3) continue;
        const QString name = QString::fromUtf8(fields[0]);
        out.rows[name] = Result{.blockedMs = fields[1].toDouble(), .peakKb = fields[2].toLong()};
        out.order.append(name);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication is constructed, which is when Qt picks its platform plugin. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // The two internal modes are how measureSize starts this same program again as a child.
    if (args.size() == 3 && args[0] == QStringLiteral("--prepare")) return prepare(args[1].toInt(), args[2]);
    if (args.size() == 3 && args[0] == QStringLiteral("--run")) return runOnce(args[1].toInt(), args[2]);

    const bool smallest = args.contains(QStringLiteral("--smallest"));
    const QList<int> sizes = smallest ? QList<int>{1'000} : QList<int>{1'000, 100'000};
    std::vector<Measured> measured;
    for (int sales : sizes) measured.push_back(measureSize(sales, QCoreApplication::applicationFilePath()));

    std::printf("| action | %s |%s\n",
                qPrintable(QStringList([&] {
                               // With two sizes the header reads "1000 sales | 100000 sales" and a
                               // ratio column follows; with one size there is nothing to compare
                               // and that column is left out.
                               QStringList heads;
                               for (int sales : sizes) heads << QStringLiteral("%1 sales").arg(sales);
                               return heads;
                           }())
                               .join(QStringLiteral(" | "))),
                sizes.size() > 1 ? " ratio |" : "");
    std::printf("|---|%s%s\n", QByteArray("---:|").repeated(sizes.size()).constData(),
                sizes.size() > 1 ? "---:|" : "");
    // The rows and their order come from the first size; a size that lacks one of them gets a
    // dash.
    for (const QString& name : measured.front().order) {
        std::printf("| %s |", qPrintable(name));
        for (const Measured& m : measured) {
            const auto found = m.rows.find(name);
            if (found == m.rows.end() || found->second.blockedMs < 0)
                std::printf(" — |");
            else
                std::printf(" %.1f ms |", found->second.blockedMs);
        }
        if (measured.size() > 1) {
            // The last size against the first: 20 ms and 50 ms print 2.5×. A time of zero at the
            // first size gives a dash instead of a division by zero.
            const auto small = measured.front().rows.find(name);
            const auto large = measured.back().rows.find(name);
            if (small != measured.front().rows.end() && large != measured.back().rows.end() &&
                small->second.blockedMs > 0)
                std::printf(" %.1f× |", large->second.blockedMs / small->second.blockedMs);
            else
                std::printf(" — |");
        }
        std::printf("\n");
    }
    std::printf("| peak RSS, every area opened |");
    for (const Measured& m : measured) {
        // The highest reading over all rows of that size, in KiB: 512 000 prints as 500 MB, and
        // with an envelope of 100 MB as 5.0×.
        long peak = 0;
        for (const auto& [name, result] : m.rows) peak = std::max(peak, result.peakKb);
        std::printf(" %.0f MB (%.1f× the envelope) |", double(peak) / 1024, double(peak) / 1024 / m.envelopeMb);
    }
    // An empty cell under the ratio column, present only when there is one.
    std::printf("%s\n", measured.size() > 1 ? " |" : "");
    std::printf("| envelope (the workspace's JSON text) |");
    for (const Measured& m : measured) std::printf(" %.1f MB |", m.envelopeMb);
    std::printf("%s\n", measured.size() > 1 ? " |" : "");
    return 0;
}
