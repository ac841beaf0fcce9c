/*
 * Checks the form that sets up a store: which profile it hands to its save callback, which input
 * it refuses and what it says on failure. The fixture builds a page for an edition with one
 * segment, so the form shows at once, and its callback either records the profile or returns a
 * failed future. Tests edit fields by object name, submit, and call settle() before looking at the
 * saved list, the error text or the saving state. The last test needs an edition with two segments
 * and builds its own page.
 */
#include "ui/register/setup_page.h"

#include "common/storage_error.h"
#include "ui/ui_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// With a single segment there is nothing to choose, so the page goes straight to the form.
PdvEdition bakeryEdition() {
    return PdvEdition{.title = QStringLiteral("Quamira PDV Padarias e Cafés"),
                      .storageId = QStringLiteral("quamira.pdv.padarias.v1"),
                      .segments = {BusinessSegment::bakery}};
}

// A future that is complete before the page receives it. The promise is finished before it goes
// out of scope, as a QPromise destroyed unfinished cancels its future.
QFuture<void> finished() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// The exception is stored before finish(), since a finished promise takes no further result.
// Whoever waits on the future or continues from it meets the error there.
QFuture<void> failed() {
    QPromise<void> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(FormatError(QStringLiteral("falhou"))));
    promise.finish();
    return promise.future();
}

struct SetupFixture : ::testing::Test {
    QList<StoreProfile> saved;
    bool failSave = false;
    std::unique_ptr<SetupPage> page;

    void SetUp() override {
        // The flag is read at every save, so a test can switch between failure and success on the
        // same page. A failed save leaves before the append, which means the list counts
        // successful saves only.
        page = std::make_unique<SetupPage>(bakeryEdition(), [this](const StoreProfile& profile) {
            if (failSave) return failed();
            saved.append(profile);
            return finished();
        });
        page->resize(1000, 700);
        page->show();
    }
    // Returns null when no child has both this name and this type; the tests use the result
    // directly, so a renamed widget breaks them at once.
    template <typename T>
    T* find(const char* name) {
        return page->findChild<T*>(QString::fromLatin1(name));
    }
};

// Submits without touching a field, which pins down the values the form starts with. Serving
// tables is on by default, hence the two sale modes and the example floor.
TEST_F(SetupFixture, DefaultsStoreTheBakeryProfileWithTables) {
    EXPECT_EQ(find<QLineEdit>("store-name")->text(), QStringLiteral("Loja de demonstração"));
    page->submit();
    settle();
    ASSERT_EQ(saved.size(), 1);
    const StoreProfile& p = saved.first();
    EXPECT_EQ(p.name, QStringLiteral("Loja de demonstração"));
    EXPECT_EQ(p.modes, (OrderedSet<SaleMode>{SaleMode::counter, SaleMode::table}));
    EXPECT_EQ(p.state, QStringLiteral("CE"));
    EXPECT_EQ(p.city, QStringLiteral("Fortaleza"));
    EXPECT_EQ(p.terminal, QStringLiteral("Caixa 1"));
    EXPECT_EQ(p.operator_, QStringLiteral("Operador de teste"));
    EXPECT_EQ(p.tables, std::optional<bool>(true));
    EXPECT_TRUE(p.exampleFloor);
    EXPECT_FALSE(page->saving());
}

TEST_F(SetupFixture, SwitchOffStoresCounterOnlyAndKeepsTheFloorChoice) {
    // The second entry is the one without the example floor. It is picked before the tables are
    // switched off, because the selector is hidden after that.
    find<QComboBox>("store-floor")->setCurrentIndex(1);
    find<QToolButton>("store-section")->click();
    settle();
    saveShot(page.get(), QStringLiteral("setup-open-section"));
    find<QCheckBox>("store-tables")->setChecked(false);
    // isVisibleTo() asks whether the selector would show if the page did, so the answer does not
    // depend on the state of the window itself.
    EXPECT_FALSE(find<QComboBox>("store-floor")->isVisibleTo(page.get()));
    page->submit();
    settle();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().modes, OrderedSet<SaleMode>{SaleMode::counter});
    EXPECT_EQ(saved.first().tables, std::optional<bool>(false));
    // The floor choice made earlier is stored although its selector is hidden.
    EXPECT_FALSE(saved.first().exampleFloor);
}

// The accepted case is trimmed and raised: " sp " becomes "SP". The others fail on length (one
// letter, three letters, empty) or on a character outside A to Z, which rules out "sã" although it
// has two letters.
TEST_F(SetupFixture, StateIsCheckedAndStoredInUpperCase) {
    struct Case {
        QString state;
        bool accepted;
    };
    const QList<Case> cases{{QStringLiteral(" sp "), true}, {QStringLiteral("s"), false},
                            {QStringLiteral("spx"), false}, {QStringLiteral("s1"), false},
                            {QStringLiteral("sã"), false},  {QStringLiteral(""), false}};
    for (const Case& c : cases) {
        // One page serves all the cases, so earlier saves are dropped; a refused case then has to
        // leave the list empty.
        saved.clear();
        find<QLineEdit>("store-state")->setText(c.state);
        page->submit();
        settle();
        EXPECT_EQ(saved.size(), c.accepted ? 1 : 0) << c.state.toStdString();
        if (c.accepted)
            EXPECT_EQ(saved.first().state, QStringLiteral("SP"));
        else
            EXPECT_EQ(page->errorText(), QStringLiteral("Confira UF, município, terminal e operador."));
    }
}

TEST_F(SetupFixture, BlankFieldsAndBlankName) {
    // Spaces alone count as blank, so the operator is reported as if the field were empty.
    find<QLineEdit>("store-operator")->setText(QStringLiteral("   "));
    page->submit();
    settle();
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(page->errorText(), QStringLiteral("Confira UF, município, terminal e operador."));
    // Editing another field keeps the error; editing the name clears it.
    typeText(find<QLineEdit>("store-city"), QStringLiteral("x"));
    // The operator is still blank here, and typing in the city does not hide that.
    EXPECT_FALSE(page->errorText().isEmpty());
    typeText(find<QLineEdit>("store-name"), QStringLiteral("x"));
    EXPECT_TRUE(page->errorText().isEmpty());

    find<QLineEdit>("store-operator")->setText(QStringLiteral("Ana"));
    find<QLineEdit>("store-name")->setText(QStringLiteral("   "));
    EXPECT_FALSE(find<QPushButton>("setup-start")->isEnabled());
    // Enter is another way to submit and has to respect the same rule as the disabled button.
    QTest::keyClick(find<QLineEdit>("store-name"), Qt::Key_Return);
    settle();
    EXPECT_TRUE(saved.isEmpty());
}

TEST_F(SetupFixture, EnterInTheNameSubmitsAndAFailedSaveSaysSo) {
    failSave = true;
    QTest::keyClick(find<QLineEdit>("store-name"), Qt::Key_Return);
    settle();
    EXPECT_EQ(page->errorText(), QStringLiteral("Não foi possível salvar. Tente novamente."));
    // A failed save has to end the saving state and free the button, or the second Enter below
    // could not retry.
    EXPECT_FALSE(page->saving());
    EXPECT_TRUE(find<QPushButton>("setup-start")->isEnabled());
    failSave = false;
    QTest::keyClick(find<QLineEdit>("store-name"), Qt::Key_Return);
    settle();
    // Only the retry is recorded, since the first attempt failed before the append.
    EXPECT_EQ(saved.size(), 1);
}

// "Começar" reached by the keyboard starts with Enter, as with Space, outside any dialog.
TEST_F(SetupFixture, EnterOnTheFocusedStartButtonStarts) {
    auto* start = find<QPushButton>("setup-start");
    start->setFocus();
    QTest::keyClick(start, Qt::Key_Return);
    settle();
    EXPECT_EQ(saved.size(), 1);
}

TEST_F(SetupFixture, EachErrorShownIsAnnounced) {
    AnnouncementLog log;
    find<QLineEdit>("store-state")->setText(QStringLiteral("s"));
    page->submit();
    settle();
    page->submit();  // the same text shown again is read again
    settle();
    // The state is made valid so that the next submit gets past the field check and reaches the
    // save, which then fails with the other message.
    find<QLineEdit>("store-state")->setText(QStringLiteral("SP"));
    failSave = true;
    page->submit();
    settle();
    const QString check = QStringLiteral("Confira UF, município, terminal e operador.");
    EXPECT_EQ(log.texts("setup-error"),
              (QStringList{check, check, QStringLiteral("Não foi possível salvar. Tente novamente.")}));
    EXPECT_EQ(find<QWidget>("setup-error")->accessibleName(),
              QStringLiteral("Não foi possível salvar. Tente novamente."));
}

TEST(SetupChooser, EditionWithoutFixedSegmentAsksForOne) {
    PdvEdition edition = bakeryEdition();
    edition.segments = {BusinessSegment::restaurant, BusinessSegment::bakery};
    // The save callback is empty, as this test chooses a segment but does not submit.
    SetupPage page(edition, {});
    page.resize(1000, 700);
    page.show();
    // With two segments none is in force at first, and the form's fields stay hidden until a card
    // is clicked.
    EXPECT_FALSE(page.segmentInForce());
    EXPECT_FALSE(page.findChild<QLineEdit*>(QStringLiteral("store-name"))->isVisible());
    auto* card = page.findChild<QPushButton*>(QStringLiteral("segment-Restaurante"));
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(page.segmentInForce(), BusinessSegment::restaurant);
    EXPECT_TRUE(page.findChild<QLineEdit*>(QStringLiteral("store-name"))->isVisible());
    saveShot(&page, QStringLiteral("setup-form"));
}

}  // namespace
