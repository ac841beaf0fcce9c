// The restaurant's screens over a restaurant at scale (bench/restaurant_fixture.h): for each action,
// the longest time the screen's thread was blocked, seen by a 2 ms heartbeat timer, beside the same
// action over a small restaurant in the same run.
//
//   pdv_restaurant_bench [visits]      (default 20 000; the baseline has 1 000)

#include "restaurant_fixture.h"
#include "ui/common/pos_theme.h"
#include "ui/common/platform_dialogs.h"
#include "ui/restaurant/restaurant_page.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Runs start, then the event loop until done; answers the longest block in milliseconds.
double blocked(const std::function<void()>& start, const std::function<bool()>& done = [] { return true; },
               int timeoutMs = 60000) {
    // All times come from this one monotonic clock; last is the moment the thread was last known
    // to answer.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer beat;
    beat.setInterval(2);
    clock.start();
    // The timer can fire only when the event loop runs, so a late tick shows how long something
    // held the thread.
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    beat.start();
    // Taken again right before start(), so the setup above is not counted as a block.
    last = clock.nsecsElapsed();
    start();
    // No tick can fire while start() holds the thread, so its time is measured directly. If
    // start() ran a nested loop, such as a modal dialog, ticks moved last forward and only the
    // remaining stretch counts here.
    longest = std::max(longest, clock.nsecsElapsed() - last);
    last = clock.nsecsElapsed();
    // 50 ms more after done, so queued rebuilds and deferred deletes count too.
    qint64 doneAt = -1;
    // The timeout counts from the start of the clock, start() included, and ends the wait even if
    // done never answers true.
    while (clock.elapsed() < timeoutMs && (doneAt < 0 || clock.elapsed() - doneAt < 50)) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents alone does not carry out deleteLater requests when no event loop is
        // running, so they are delivered explicitly and their cost is measured.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (doneAt < 0 && done()) doneAt = clock.elapsed();
        // Yields the processor between rounds; 200 microseconds is short beside the 2 ms beat.
        QThread::usleep(200);
    }
    beat.stop();
    // Counts the stretch since the last tick too, so a block in the final round is not lost.
    return double(std::max(longest, clock.nsecsElapsed() - last)) / 1e6;
}

// Answers the next modal dialog with fill, from inside its loop.
void onNextDialog(const std::function<void(QWidget*)>& fill) {
    // Must be called before the action that opens the dialog: a modal dialog's exec() does not
    // return until it closes, but this timer still fires inside its loop. The timer belongs to the
    // application because it outlives this call, and it holds its own copy of fill.
    auto* poll = new QTimer(qApp);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, fill] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
            // Stopped before fill runs, so events handled inside fill cannot trigger it a second
            // time.
            poll->stop();
            poll->deleteLater();
            fill(modal);
        }
    });
    poll->start();
}

// Longest blocks in milliseconds, except step, which is a median of such blocks and stays 0 when
// no order could be advanced.
struct Figures {
    double floor = 0, kitchen = 0, kitchenServed = 0, reception = 0, tabs = 0, outbound = 0, summary = 0,
           month = 0, exported = 0, step = 0;
};

// Builds a restaurant of its own for each call and walks one page through the screens in a fixed
// order; later steps rely on the area and filter that earlier ones left shown.
Figures measure(int visits) {
    PosController pos(QStringLiteral("Ana"));
    QList<Product> catalogue;
    for (const MenuItemPtr& item : seedMenu()) catalogue.append(item->asProduct());
    ManagementController management(pos, catalogue);
    RestaurantController restaurant(pos, management);
    // An hour back, so the newest archived visit, which closes 50 minutes after it starts, already
    // lies in the past.
    const Moment newest = Moment::now().addSecs(-3600);
    RestaurantFixtureSize size;
    size.visits = visits;
    // Parties grow with the visits, 100 for 1000 and 2000 for 20000, while tables and open orders
    // keep their defaults, so only the history differs between runs.
    size.parties = visits / 10;
    buildRestaurantHistory(restaurant, size, newest);
    restaurant.configuration().setRestaurantOptions(false, false, true, true);

    Figures f;
    QWidget window;
    window.resize(1280, 720);
    window.show();
    RestaurantPage* page = nullptr;
    // Covers building the page as well as showing it, and must run first because it sets page for
    // the actions below.
    f.floor = blocked([&] {
        page = new RestaurantPage(restaurant, nullptr, &window);
        page->setGeometry(window.rect());
        page->show();
    });
    auto area = [&](RestaurantArea which) { return blocked([&] { page->selectArea(which); }); };
    f.kitchen = area(RestaurantArea::kitchen);
    f.kitchenServed = blocked([&] {
        if (auto* chip = page->findChild<QPushButton*>(QStringLiteral("kitchen-status-served"))) chip->click();
    });
    // One kitchen step of a table in service while the kitchen is shown (all of its tickets).
    if (auto* chip = page->findChild<QPushButton*>(QStringLiteral("kitchen-status-all"))) chip->click();
    // Lets the filter's rebuild finish unmeasured, so it is not charged to the first step.
    blocked([] {});
    // A single step moves by half from one to the next: the median of one step on each of 15 tables.
    QList<double> steps;
    // Accounts without orders are passed over, and each step advances a different table's latest
    // order.
    for (const RestaurantAccountPtr& account : restaurant.tables()) {
        if (account->orders.isEmpty()) continue;
        steps.append(blocked([&] { restaurant.advance(account, account->orders.last()); }));
        if (steps.size() == 15) break;
    }
    if (steps.isEmpty()) {
        std::fprintf(stderr, "no table in service has an order\n");
    } else {
        // With 15 figures the index is 7, leaving seven on either side, so one slow outlier does
        // not set the result.
        std::sort(steps.begin(), steps.end());
        f.step = steps.at(steps.size() / 2);
    }
    f.reception = area(RestaurantArea::reception);
    f.tabs = area(RestaurantArea::tabs);
    f.outbound = area(RestaurantArea::outbound);
    // The reports' sections come back from a worker.
    auto reportShown = [&] { return page->findChild<QWidget*>(QStringLiteral("report-visits")) != nullptr; };
    // The wait ends when the visits section exists, so blocks while the results are put on screen
    // are included.
    f.summary = blocked([&] { page->selectArea(RestaurantArea::summary); }, reportShown);
    const QDate last = newest.date();
    // The dialog's answer is armed before the click, because the click may not return until the
    // dialog closes. The clear button's presence then shows that a period is in force.
    f.month = blocked([&] {
        onNextDialog([last](QWidget* dialog) {
            // Both end dates are set before Aplicar is pressed; 30 days back from the last date
            // gives 31 calendar days.
            dialog->findChild<QDateEdit*>(QStringLiteral("period-first"))->setDate(last.addDays(-30));
            dialog->findChild<QDateEdit*>(QStringLiteral("period-last"))->setDate(last);
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Aplicar")) button->click();
        });
        if (auto* filter = page->findChild<QPushButton*>(QStringLiteral("period-filter"))) filter->click();
    },
                      [&] { return page->findChild<QPushButton*>(QStringLiteral("period-clear")) != nullptr; });
    // The export of the whole history: no period.
    if (auto* clear = page->findChild<QPushButton*>(QStringLiteral("period-clear"))) clear->click();
    // Waits for the clear button to disappear, so the export does not start with the month still
    // applied.
    blocked([] {}, [&] { return page->findChild<QPushButton*>(QStringLiteral("period-clear")) == nullptr; });
    bool asked = false;
    // Keeps the current dialog hooks for restoring below; the replacement refers to asked and
    // path, which end with this function.
    const PlatformDialogs system = platformDialogs();
    const QString path = QDir::temp().filePath(QStringLiteral("pdv-bench-atendimentos.csv"));
    platformDialogs().choosePathToSave = [&](QWidget*, const QString&, const QString&) -> std::optional<QString> {
        asked = true;
        return path;
    };
    // done answers true once the export has asked for its path.
    f.exported = blocked(
        [&] {
            if (auto* button = page->findChild<QPushButton*>(QStringLiteral("export-visits"))) button->click();
        },
        [&] { return asked; });
    platformDialogs() = system;
    QFile::remove(path);
    // Deleted while the controllers it was built on still exist.
    delete page;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    // The platform is chosen when QApplication is constructed, so this has to come before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installPosTheme(app);
    // Text that is not a number becomes 0 visits.
    const int visits = argc > 1 ? std::atoi(argv[1]) : 20000;
    // The small run is the baseline on the same machine and build, which makes the ratio more
    // telling than the raw times.
    const Figures small = measure(1000);
    const Figures large = measure(visits);
    std::printf("| action | 1 000 visits (ms) | %d visits (ms) | ratio |\n|---|---|---|---|\n", visits);
    auto row = [&](const char* name, double a, double b) {
        // For 20000 visits against 1000, a ratio near 20 means the cost grows with the history and
        // one near 1 means it does not. A zero baseline prints 0.00 instead of dividing.
        std::printf("| %s | %.1f | %.1f | %.2f |\n", name, a, b, a > 0 ? b / a : 0.0);
    };
    row("open the floor (300 tables)", small.floor, large.floor);
    row("kitchen", small.kitchen, large.kitchen);
    row("kitchen, served filter", small.kitchenServed, large.kitchenServed);
    row("one kitchen step, kitchen shown", small.step, large.step);
    row("reception", small.reception, large.reception);
    row("numbered tabs", small.tabs, large.tabs);
    row("pickup and delivery", small.outbound, large.outbound);
    row("summary and reports", small.summary, large.summary);
    row("reports for a month", small.month, large.month);
    row("visits export (all)", small.exported, large.exported);
    return 0;
}
