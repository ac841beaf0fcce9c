/*
 * Checks when a screen area rebuilds its content and how a very long row list draws and takes
 * taps. CountingArea listens to an Engine and swaps its content widget on each refresh, so the
 * tests can compare counts and watch the old widgets through QPointer. The tests step the event
 * queue by hand with runPosted, which lets them look at the state before and after a queued
 * refresh.
 */
#include "ui/common/row_list.h"
#include "ui/common/screen_area.h"
#include "ui/ui_test_support.h"

#include <QVBoxLayout>

namespace {

class Engine : public Observable {
  public:
    void change() { notifyListeners(); }
};

class CountingArea : public ScreenArea {
  public:
    explicit CountingArea(Engine& engine) {
        listen(engine);
        // refresh() adds to layout(), so the layout must exist before refreshNow(). While the area
        // is hidden the count stays at 0.
        new QVBoxLayout(this);
        refreshNow();
    }
    int refreshes = 0;
    QPointer<QWidget> content;
    using ScreenArea::guarded;

  protected:
    void refresh() override {
        ++refreshes;
        retire(content);
        content = new QWidget(this);
        layout()->addWidget(content);
    }
};

// Two passes are needed: the first delivers a queued refresh, which may retire a widget. The
// second asks for DeferredDelete by type, because a plain call leaves out deletions posted at the
// current loop level.
void runPosted() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST(ScreenArea, NoticesCostOneQueuedRefreshAndOnlyWhileShown) {
    Engine engine;
    QWidget window;
    auto* area = new CountingArea(engine);
    EXPECT_EQ(area->refreshes, 0);  // not shown yet
    (new QVBoxLayout(&window))->addWidget(area);
    window.show();
    EXPECT_EQ(area->refreshes, 1);

    for (int i = 0; i < 5; ++i) engine.change();
    EXPECT_EQ(area->refreshes, 1);  // queued, not run inside the engine's notice
    EXPECT_TRUE(area->isStale());
    runPosted();
    EXPECT_EQ(area->refreshes, 2);

    // Two notices while hidden must cost nothing until show(), which catches up with one refresh
    // at once (2 to 3) and leaves none queued.
    area->hide();
    engine.change();
    engine.change();
    runPosted();
    EXPECT_EQ(area->refreshes, 2);
    area->show();
    EXPECT_EQ(area->refreshes, 3);
    runPosted();
    EXPECT_EQ(area->refreshes, 3);
}

TEST(ScreenArea, RetiredContentOutlivesTheHandlerAndOpenDialogs) {
    Engine engine;
    QWidget window;
    auto* area = new CountingArea(engine);
    (new QVBoxLayout(&window))->addWidget(area);
    window.show();
    QPointer<QWidget> first = area->content;

    area->guarded([&] {
        engine.change();
        runPosted();
        // Replaced under the handler that runs from it, but still alive and out of sight.
        EXPECT_NE(area->content, first);
        ASSERT_TRUE(first);
        EXPECT_FALSE(first->isVisible());
    });
    runPosted();
    EXPECT_FALSE(first);

    // A modal dialog open over the page keeps what it may stand on.
    QPointer<QWidget> second = area->content;
    bool aliveUnderDialog = false;
    onNextModal([&](QWidget* dialog) {
        engine.change();
        runPosted();
        aliveUnderDialog = second;
        qobject_cast<QDialog*>(dialog)->reject();
    });
    QDialog dialog(&window);
    dialog.setModal(true);
    dialog.exec();
    EXPECT_TRUE(aliveUnderDialog);
    engine.change();
    runPosted();
    runPosted();
    EXPECT_FALSE(second);
}

TEST(ScreenArea, AnAreaDestroyedUnderItsHandlerIsReported) {
    Engine engine;
    auto* area = new CountingArea(engine);
    // The area has no parent, so the handler's delete is the only one; false tells the caller not
    // to touch it again.
    EXPECT_FALSE(area->guarded([&] { delete area; }));
    engine.change();  // the listener went with the area
    runPosted();
}

TEST(RowList, DrawsOnlyTheRowsOnScreenAndTapsTheRowUnderThePointer) {
    int built = 0;
    auto* model = new RowListModel([&](int row) {
        ++built;
        return ListRow{.key = QString::number(row), .first = "Linha " + QString::number(row),
                       .second = "segunda", .trailing = "R$ 1,00", .tappable = row % 2 == 0};
    });
    QWidget window;
    auto* view = new RowListView(model, true, &window);
    model->setParent(view);
    view->setMaxVisibleRows(8);
    window.resize(400, 600);
    view->resize(400, view->height());
    window.show();
    model->reload(100000);
    // Drops the reads made by reload, so the bounds below count only what painting asked for.
    built = 0;
    view->grab();
    EXPECT_GT(built, 0);
    EXPECT_LT(built, 8 * 8);  // a screenful, each row read for a few roles at most

    QList<int> tapped;
    QObject::connect(view, &RowListView::rowActivated, [&](int row) { tapped.append(row); });
    for (int row : {50000, 50001, 99998}) {
        const QRect rect = view->rowRect(row);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }
    EXPECT_EQ(tapped, (QList<int>{50000, 99998}));  // 50001 is not tappable
    EXPECT_EQ(model->index(3).data(Qt::AccessibleTextRole).toString(), "Linha 3, segunda, R$ 1,00");
}
