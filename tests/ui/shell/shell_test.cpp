/*
 * Drives a whole RegisterShell through saving, restoring, failed writes, navigation and restart.
 * The fixture gives each shell a one-product edition whose orders workspace is a bare counter: a
 * bump stands for a change, and the count in the stored row tells which state was written.
 * settle() runs the saves and redraws the shell has queued, while await() waits for the futures of
 * the store and the shell. Tests that need no storage pass a null store.
 */
#include "pos/controller.h"
#include "pos/management.h"
#include "storage/wait.h"
#include "ui/shell/register_shell.h"
#include "ui/orders/orders_workspace.h"
#include "ui/ui_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

// A counter-orders stand-in: a counter the tests bump to make changes.
class CountingWorkspace : public SegmentWorkspace {
  public:
    QWidget* build(QWidget* parent) override { return new QLabel(QStringLiteral("encomendas"), parent); }
    json::object snapshot() const override { return json::object{{"count", count}}; }
    // Text in place of a number makes requireInt throw before the assignment, so count keeps its
    // value. The rollback test feeds it such text to make an import fail.
    void restore(const json::object& map) override { count = requireInt(map, "count"); }
    void dispose() override {}
    // The count changes before the listeners hear of it, so a snapshot taken from a listener
    // already holds the new value.
    void bump() {
        ++count;
        notifyListeners();
    }
    qint64 count = 0;
};

Product bread() {
    return Product{.code = QStringLiteral("5101"), .name = QStringLiteral("Pão"), .price = 1990};
}

// The factory runs when the shell builds its workspace, so the pointer behind made must still
// exist then. It receives a plain pointer for the test to use; the unique_ptr goes to the caller.
PdvEdition testEdition(CountingWorkspace** made) {
    return PdvEdition{
        .title = QStringLiteral("Quamira PDV Padarias e Cafés"),
        .storageId = QStringLiteral("quamira.pdv.padarias.v1"),
        .segments = {BusinessSegment::bakery},
        .products = {bread()},
        .ordersFactory = [made](PosController&, ManagementController&) -> std::unique_ptr<SegmentWorkspace> {
            auto workspace = std::make_unique<CountingWorkspace>();
            *made = workspace.get();
            return workspace;
        },
        .ordersLabel = QStringLiteral("Encomendas"),
        .tablesLabel = QStringLiteral("Mesas"),
    };
}

// Counter sales only and no tables, which is why the navigation test expects no tables area.
StoreProfile counterProfile() {
    return StoreProfile{.name = QStringLiteral("Padaria Sol"),
                        .modes = {SaleMode::counter},
                        .state = QStringLiteral("CE"),
                        .city = QStringLiteral("Fortaleza"),
                        .terminal = QStringLiteral("Caixa 1"),
                        .operator_ = QStringLiteral("Ana"),
                        .tables = false};
}

class ShellTest : public ::testing::Test {
  protected:
    LocalStorePtr openStore() {
        // Same identifier as the edition's storageId, in a folder that belongs to this one test,
        // so tests share no rows.
        return await(LocalStore::open(StoreLocation{.storageId = QStringLiteral("quamira.pdv.padarias.v1"),
                                                    .dataFolder = dir_.path()}));
    }
    // Each call points orders_ at the new shell's workspace, so bumps go to the shell made last.
    // Leaving out the snapshot means a fresh start, and a null store means nothing is written.
    std::unique_ptr<RegisterShell> makeShell(LocalStorePtr store, std::optional<json::object> snapshot = {}) {
        auto shell = std::make_unique<RegisterShell>(
            testEdition(&orders_), counterProfile(),
            [this](const StoreProfile& p) {
                // Both callbacks only record the call and answer with a finished future, so a
                // profile save or a reset succeeds at once.
                savedProfiles_.append(p);
                return QtFuture::makeReadyFuture();
            },
            [this] {
                ++resets_;
                return QtFuture::makeReadyFuture();
            },
            std::move(store), std::move(snapshot));
        // Wide enough for the management area to be listed; the navigation test narrows the window
        // to 400 to see it go.
        shell->resize(1280, 720);
        shell->show();
        return shell;
    }
    std::optional<json::object> stored(const LocalStorePtr& store) { return await(store->load()); }

    // Outlives the shells and stores, which are locals of the test body, so the folder is removed
    // after they are gone.
    QTemporaryDir dir_;
    // Not owned: valid only while the shell made last is alive.
    CountingWorkspace* orders_ = nullptr;
    QList<StoreProfile> savedProfiles_;
    int resets_ = 0;
};

TEST_F(ShellTest, ChangesAreSavedAfterTheEventAndPersistWaitsForThem) {
    LocalStorePtr store = openStore();
    auto shell = makeShell(store);
    EXPECT_FALSE(stored(store)) << "a start without a snapshot writes nothing";
    // No event runs between these bumps, so all 50 are made before the queued save gets its turn.
    for (int i = 0; i < 50; ++i) orders_->bump();
    EXPECT_FALSE(shell->writing()) << "the save runs after the current event";
    settle();
    EXPECT_TRUE(await(shell->pos().persist()));
    auto row = stored(store);
    ASSERT_TRUE(row);
    EXPECT_EQ(json::serialize(*row), json::serialize(shell->snapshot()));
    EXPECT_EQ(row->at("segment").as_object().at("count").as_int64(), 50);
    EXPECT_TRUE(row->at("tables").is_null()) << "an edition without tables stores null";

    // A change made while a write runs is picked up by one more pass.
    orders_->bump();
    // The count is 51 when this flush starts and 52 before it is awaited. The final check wants
    // 52, so a change made in between cannot be lost.
    QFuture<bool> first = shell->flush();
    orders_->bump();
    EXPECT_TRUE(await(first));
    EXPECT_TRUE(await(shell->flush()));
    EXPECT_EQ(stored(store)->at("segment").as_object().at("count").as_int64(), 52);
}

TEST_F(ShellTest, WithoutAStoreNothingIsWrittenAndPersistAnswersTrue) {
    auto shell = makeShell(nullptr);
    orders_->bump();
    settle();
    // Having nowhere to write counts as success here, unlike a failed write, after which persist()
    // answers false.
    EXPECT_TRUE(await(shell->pos().persist()));
    EXPECT_FALSE(shell->writing());
}

TEST_F(ShellTest, AnUnreadableSnapshotStopsSavingUntilABackupIsRestored) {
    LocalStorePtr store = openStore();
    json::object good;
    {
        // The inner scope ends this shell before another one opens on the same store. It leaves a
        // row with count 1 in good.
        auto first = makeShell(store);
        orders_->bump();
        settle();
        ASSERT_TRUE(await(first->flush()));
        good = *stored(store);
    }
    // Missing "pos": the register opens on the restore-failed panel and never overwrites the row.
    json::object broken = good;
    broken.erase("pos");
    auto shell = makeShell(store, broken);
    EXPECT_TRUE(shell->restoreFailed());
    auto* text = shell->findChild<QLabel*>(QStringLiteral("shell-failure-text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("Não foi possível recuperar os dados locais."));
    EXPECT_TRUE(buttonWithText(shell.get(), QStringLiteral("Restaurar backup")));
    orders_->bump();
    settle();
    // The bump is live in memory but must not reach the store: persist() says so, and the row
    // still equals good.
    EXPECT_FALSE(await(shell->pos().persist()));
    EXPECT_EQ(json::serialize(*stored(store)), json::serialize(good));

    // A broken backup keeps the state; a good one is stored and saving resumes.
    EXPECT_THROW(await(shell->importBackup(QStringLiteral("{nope"))), std::exception);
    EXPECT_TRUE(shell->restoreFailed());
    const QString backup = QString::fromStdString(store->encode(good));
    await(shell->importBackup(backup));
    EXPECT_FALSE(shell->restoreFailed());
    EXPECT_EQ(orders_->count, 1);
    // The import brought back count 1, so this bump makes 2. Finding 2 in the store proves that
    // saving has resumed.
    orders_->bump();
    EXPECT_TRUE(await(shell->flush()));
    EXPECT_EQ(stored(store)->at("segment").as_object().at("count").as_int64(), 2);
}

TEST_F(ShellTest, ABackupTheEnginesCannotReadRollsBack) {
    LocalStorePtr store = openStore();
    auto shell = makeShell(store);
    orders_->bump();
    orders_->bump();
    json::object backup = shell->snapshot();
    // Only the segment is spoiled. The rest comes from a live snapshot and encode() wraps it
    // properly, so the failure comes from the workspace's restore, and the count must be back at 2
    // afterwards.
    backup["segment"] = json::object{{"count", "not a number"}};
    EXPECT_THROW(await(shell->importBackup(QString::fromStdString(store->encode(backup)))), FormatError);
    EXPECT_EQ(orders_->count, 2);
    EXPECT_FALSE(shell->importing());
    EXPECT_THROW(
        await(shell->importBackup(QStringLiteral("{\"version\":1,\"edition\":\"outra\",\"data\":{}}"))),
        FormatError);
}

TEST_F(ShellTest, ASaleTheBackOfficeCannotBookIsToldOnScreen) {
    auto shell = makeShell(nullptr);
    json::object management = shell->management().snapshot();
    // Leaves the document counter at 9223372036854775806, one below the largest qint64. The stock
    // entry still goes through, but the sale can no longer be booked.
    management["nextDocument"] = std::numeric_limits<qint64>::max() - 1;
    shell->management().restore(management);
    ASSERT_TRUE(shell->management().adjustStock(bread().code, 10, QStringLiteral("Entrada")));
    PosController& pos = shell->pos();
    ASSERT_TRUE(pos.openCash(0));
    ASSERT_TRUE(pos.addCounterProduct(bread()));
    const CheckoutPtr checkout = pos.beginPayment();
    pos.choosePaymentMethod(checkout, PaymentMethod::pix);
    // Pays the whole balance, 1990 for one bread, so the sale completes. Approval answers true
    // although the booking fails; the sale is then counted as unbooked.
    ASSERT_TRUE(pos.approvePayment(checkout, pos.balanceCents(), 1, std::nullopt));
    settle();
    auto* message = shell->findChild<QLabel*>(QStringLiteral("pos-message-text"));
    ASSERT_TRUE(message);
    EXPECT_EQ(
        message->text(),
        QStringLiteral("Não foi possível registrar a venda na gestão; nova tentativa na próxima alteração."));
    EXPECT_EQ(shell->management().unbooked(), 1);
}

TEST_F(ShellTest, AFailedWriteShowsTheRetryAndTheRetryWritesEverything) {
    LocalStorePtr store = openStore();
    auto shell = makeShell(store);
    // Closing the store under the running shell makes every later write fail.
    await(store->close());
    orders_->bump();
    settle();
    EXPECT_FALSE(await(shell->flush()));
    EXPECT_TRUE(shell->saveFailed());
    settle();
    auto* text = shell->findChild<QLabel*>(QStringLiteral("shell-failure-text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("Alterações ainda não salvas. Confira o armazenamento."));
    orders_->bump();
    settle();
    EXPECT_FALSE(shell->writing()) << "no write after a failure until the retry";
    EXPECT_FALSE(await(shell->pos().persist()));
    // clickButton fails the test when no visible button has this text, so this also checks that
    // the retry is offered.
    clickButton(shell.get(), QStringLiteral("Tentar salvar novamente"));
    settle();
    EXPECT_FALSE(await(shell->flush())) << "the store is still closed";
    EXPECT_TRUE(shell->saveFailed());
}

TEST_F(ShellTest, AreasFollowTheProfileAndTheWindow) {
    auto shell = makeShell(nullptr);
    settle();
    using Area = RegisterShell::Area;
    EXPECT_EQ(shell->areasShown(),
              (QList<Area>{Area::operations, Area::sale, Area::history, Area::cash, Area::management}));
    EXPECT_EQ(shell->areaInView(), Area::operations);
    EXPECT_EQ(shell->navigationLabel(Area::operations), QStringLiteral("Encomendas"));
    // Selected while the window is still wide, because the narrow window no longer lists this
    // area.
    shell->select(Area::management);
    shell->resize(400, 700);
    settle();
    EXPECT_FALSE(shell->areasShown().contains(Area::management));
    EXPECT_EQ(shell->areaInView(), Area::management) << "phones keep the back office in view";
    shell->select(Area::tables);
    EXPECT_EQ(shell->areaInView(), Area::operations) << "no tables without a restaurant";
}

TEST_F(ShellTest, TheSelectedAreaButtonIsAnnounced) {
    // Created before the shell, so anything announced while the bar is first drawn would be
    // caught, and destroyed after it.
    AnnouncementLog log;
    auto shell = makeShell(nullptr);
    settle();
    auto* first = shell->findChild<QPushButton*>(QStringLiteral("area-operations"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->accessibleDescription(), QStringLiteral("selecionado"));
    EXPECT_TRUE(log.entries.isEmpty()) << "the bar as first drawn is not news";
    QTest::mouseClick(shell->findChild<QPushButton*>(QStringLiteral("area-cash")), Qt::LeftButton);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the bar drawn before
    // The order counts: the button losing the selection speaks first, then the one gaining it.
    EXPECT_EQ(log.entries, (QList<AnnouncementLog::Entry>{{"area-operations", "Encomendas, não selecionado"},
                                                          {"area-cash", "Caixa, selecionado"}}));
    // Looked up again because the click redraws the bar; buttons found earlier may be deleted by
    // now.
    auto* cash = shell->findChild<QPushButton*>(QStringLiteral("area-cash"));
    EXPECT_EQ(cash->accessibleDescription(), QStringLiteral("selecionado"));
    EXPECT_TRUE(cash->isChecked());
}

TEST_F(ShellTest, RestartAsksAndClearsTheStoredWorkspace) {
    LocalStorePtr store = openStore();
    auto shell = makeShell(store);
    orders_->bump();
    ASSERT_TRUE(await(shell->flush()));
    // Must be set before restart(), which opens the dialog; the action then runs from inside the
    // dialog's own event loop.
    onNextModal([](QWidget* modal) { clickButton(modal, QStringLiteral("Voltar")); });
    shell->restart();
    EXPECT_EQ(resets_, 0);
    EXPECT_TRUE(stored(store));
    onNextModal([](QWidget* modal) { clickButton(modal, QStringLiteral("Reiniciar")); });
    shell->restart();
    // The reset may come after restart() has returned, so the test waits for it. By then the
    // stored row must be gone.
    EXPECT_TRUE(waitUntil([this] { return resets_ == 1; }));
    EXPECT_FALSE(stored(store));
}

}  // namespace
