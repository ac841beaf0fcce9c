#include "freshness_fixture.h"
#include "storage/wait.h"
#include "ui/table_service_profile.h"
#include "ui/shell/register_shell.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A change an operator makes somewhere in the register while other areas are on screen or
// waiting behind another one.
struct Change {
    const char* name;
    std::function<void(FreshnessWorld&)> make;
};

void partOfBill(FreshnessWorld& w, PaymentMethod method) {
    const qint64 part = w.underPayment->balanceCents() / 2;
    ASSERT_TRUE(
        w.restaurant().receive(w.underPayment, method, part, 1, std::nullopt, std::nullopt,
                               method == PaymentMethod::cash ? std::optional<qint64>(part) : std::nullopt));
}

void sellOne(FreshnessWorld& w, const QString& code, PaymentMethod method) {
    EXPECT_TRUE(sell(w.pos, {{w.product(code), 1}}, {.method = method}));
}

void deposit(FreshnessWorld& w, PaymentMethod method) {
    ASSERT_TRUE(w.orders.controller().receive(
        w.order, method, 2000, method == PaymentMethod::cash ? std::optional<qint64>(2000) : std::nullopt,
        1));
}

const Change changes[] = {
    {"CashSale", [](FreshnessWorld& w) { sellOne(w, QStringLiteral("pad-bolo"), PaymentMethod::cash); }},
    {"CardSale", [](FreshnessWorld& w) { sellOne(w, QStringLiteral("pad-misto"), PaymentMethod::card); }},
    {"PixSale", [](FreshnessWorld& w) { sellOne(w, QStringLiteral("pad-cafe"), PaymentMethod::pix); }},
    {"CashDeposit", [](FreshnessWorld& w) { deposit(w, PaymentMethod::cash); }},
    {"PixDeposit", [](FreshnessWorld& w) { deposit(w, PaymentMethod::pix); }},
    {"PartCashPaymentOfABill", [](FreshnessWorld& w) { partOfBill(w, PaymentMethod::cash); }},
    {"PartPixPaymentOfABill", [](FreshnessWorld& w) { partOfBill(w, PaymentMethod::pix); }},
    {"TitleSettled",
     [](FreshnessWorld& w) {
         for (const FinanceTitlePtr& title : w.management.titles()) {
             if (title->payable) {
                 ASSERT_TRUE(w.management.settle(title, 20000));
             }
         }
     }},
    {"FiscalDocumentCanceled",
     [](FreshnessWorld& w) {
         ASSERT_TRUE(w.management.fiscalEvent(w.management.findDocument(w.authorized), FiscalStatus::canceled,
                                              QStringLiteral("Erro de digitação")));
     }},
    {"VisitArchived",
     [](FreshnessWorld& w) {
         RestaurantController& r = w.restaurant();
         ASSERT_TRUE(r.receive(w.toArchive, PaymentMethod::pix, w.toArchive->balanceCents(), 1));
         r.close(w.toArchive);
         ASSERT_TRUE(w.toArchive->closed);
     }},
    {"OldSaleRefunded",
     [](FreshnessWorld& w) {
         ASSERT_TRUE(w.pos.refund(w.oldSale, std::nullopt, std::nullopt, QStringLiteral("Defeito"), true));
     }},
    {"VisitSaleRefunded",
     [](FreshnessWorld& w) {
         ASSERT_TRUE(
             w.pos.refund(w.visitSale, std::nullopt, std::nullopt, QStringLiteral("Reclamação"), false));
     }},
    {"StockAdjusted",
     [](FreshnessWorld& w) {
         ASSERT_TRUE(w.management.adjustStock(QStringLiteral("pad-bolo"), -3, QStringLiteral("Perda")));
     }},
    {"ProductRenamed",
     [](FreshnessWorld& w) {
         Product product = w.product(QStringLiteral("pad-misto"));
         product.name = QStringLiteral("Misto quente na chapa");
         ASSERT_TRUE(w.management.saveProduct(product, true));
     }},
    {"PrintAttempt",
     [](FreshnessWorld& w) {
         w.management.printResult(QStringLiteral("comanda-1-praca-0"),
                                  QStringLiteral("Enviado para impressão"));
     }},
    {"TillClosed",
     [](FreshnessWorld& w) {
         ASSERT_TRUE(
             w.pos.closeCash(w.pos.totals()->expectedCashCents(), true, QStringLiteral("Fim do turno")));
     }},
};

void PrintTo(const Change& change, std::ostream* out) {
    *out << change.name;
}

class Freshness : public ::testing::TestWithParam<Change> {};

// Each area is open twice when the change comes: one instance on screen, one hidden and shown
// again afterwards. Both must then show what a new instance of the area shows.
TEST_P(Freshness, EveryAreaShowsWhatANewOneShows) {
    FreshnessWorld world;
    ASSERT_NO_FATAL_FAILURE(world.seed());
    struct Open {
        const AreaKind* kind;
        OpenArea shown, hidden;
    };
    std::vector<Open> open;
    for (const AreaKind& kind : areaKinds())
        open.push_back({&kind, openArea(kind, world), openArea(kind, world)});
    settle();
    for (Open& area : open) area.hidden.area->hide();
    settle();

    ASSERT_NO_FATAL_FAILURE(GetParam().make(world));
    settle();
    for (Open& area : open) area.hidden.area->show();
    settle();

    for (Open& area : open) {
        const OpenArea fresh = openArea(*area.kind, world);
        settle();
        const QStringList expected = shownTexts(fresh.area);
        EXPECT_EQ(shownTexts(area.shown.area), expected) << area.kind->name << " on screen";
        EXPECT_EQ(shownTexts(area.hidden.area), expected) << area.kind->name << " shown again";
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, Freshness, ::testing::ValuesIn(changes),
                         [](const ::testing::TestParamInfo<Change>& info) {
                             return std::string(info.param.name);
                         });

// A restore replaces every engine's records without a notice: the register builds the area in
// view again, and builds any other area when it is chosen.
TEST(FreshnessOfARestore, TheAreaInViewAndEveryOtherShowWhatANewOneShows) {
    QTemporaryDir dir;
    const LocalStorePtr store = await(
        LocalStore::open(StoreLocation{.storageId = padariasEdition().storageId, .dataFolder = dir.path()}));
    const StoreProfile profile = tableServiceProfile();
    // A child of a window, as in the program; a top-level shell floods the log with size hints.
    QWidget window;
    window.resize(1280, 900);
    RegisterShell shell(
        padariasEdition(), profile, [](const StoreProfile&) { return QtFuture::makeReadyFuture(); },
        [] { return QtFuture::makeReadyFuture(); }, store, std::nullopt, &window);
    shell.setGeometry(window.rect());
    window.show();
    PosController& pos = shell.pos();
    ASSERT_TRUE(pos.openCash(20000));
    const auto sell = [&](const QString& code) {
        for (const Product& product : shell.management().products()) {
            if (product.code == code) {
                ASSERT_TRUE(pos.addCounterProduct(product));
            }
        }
        const CheckoutPtr checkout = pos.beginPayment();
        ASSERT_TRUE(checkout);
        pos.choosePaymentMethod(checkout, PaymentMethod::pix);
        ASSERT_TRUE(pos.approvePayment(checkout, pos.balanceCents(), 1));
    };
    sell(QStringLiteral("pad-cafe"));
    settle();
    ASSERT_TRUE(await(shell.flush()));
    const QString backup = QString::fromUtf8(shell.backupText());
    sell(QStringLiteral("pad-misto"));
    ASSERT_TRUE(shell.management().adjustStock(QStringLiteral("pad-bolo"), 5, QStringLiteral("Compra")));
    ASSERT_TRUE(pos.closeCash(pos.totals()->expectedCashCents(), true, QStringLiteral("Fim do turno")));
    settle();

    const QList<RegisterShell::Area> areas = shell.areasShown();
    ASSERT_GE(areas.size(), 5);
    for (RegisterShell::Area area : areas) {
        const RegisterShell::Area other = area == areas.first() ? areas.last() : areas.first();
        for (const bool inView : {true, false}) {
            shell.select(inView ? area : other);
            settle();
            await(shell.importBackup(backup));
            settle();
            if (!inView) shell.select(area);
            settle();
            const QStringList shown = shownTexts(shell.content());
            // Choosing another area and coming back builds this one anew.
            shell.select(other);
            shell.select(area);
            settle();
            EXPECT_EQ(shown, shownTexts(shell.content()))
                << RegisterShell::areaLabel(area).toStdString() << (inView ? " in view" : " chosen after");
            // Undone for the next round: the restore must change what shows.
            sell(QStringLiteral("pad-bolo"));
            settle();
        }
    }
}

}  // namespace
