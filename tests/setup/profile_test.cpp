/*
 * Exercises how a shop's profile is stored as one JSON text under a settings key and read back,
 * along with the rules for editions and business segments. Most checks put an entry in place,
 * either through save() or by writing raw text under the same key, and then look at what load()
 * answers. Results and failures both come out through await(), so an error in the store shows up
 * as an exception at the call. Unusable entries answer no profile, while a good name beside a
 * wrongly typed field throws. The last tests need no fixture: they check plain values, or a store
 * that picks its own settings.
 */
#include "setup/edition.h"
#include "setup/profile.h"
#include "common/storage_error.h"
#include "storage/wait.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The fixture's store and the raw setValue() calls must use this same key, or load() would not see
// the texts the tests plant.
const QString key = QStringLiteral("quamira.pdv.padarias.v1");

// The test and the store share one QSettings object, so a text set by the test is visible to
// load() at once. GoogleTest builds a new fixture for each test, so entries do not carry over from
// one to the next.
class ProfileTest : public ::testing::Test {
  protected:
    ProfileTest()
        : settings_(
              std::make_shared<QSettings>(dir_.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat)),
          store_(key, settings_) {}

    // Replaces whatever entry was there, so it can be called repeatedly in a loop. An exception
    // from load() passes through to the caller.
    std::optional<StoreProfile> loadStored(const char* text) {
        settings_->setValue(key, QString::fromUtf8(text));
        return await(store_.load());
    }
    // Taken as a list so that comparisons check the order of the modes as well as which ones are
    // present.
    static std::vector<SaleMode> modes(const StoreProfile& profile) { return profile.modes.values(); }

    // The order of these members matters: settings_ takes its path from dir_, and store_ takes
    // settings_. Destruction runs in reverse, so the folder is removed last.
    QTemporaryDir dir_;
    std::shared_ptr<QSettings> settings_;
    LocalProfileStore store_;
};

}  // namespace

TEST_F(ProfileTest, SavesOneJsonTextAndLoadsItBack) {
    // The values are chosen to show changes: spaces around the name, accented letters, table
    // before counter, and tables left unset.
    const StoreProfile profile{.name = QStringLiteral(" Padaria São João "),
                               .modes = {SaleMode::table, SaleMode::counter},
                               .state = QStringLiteral("PE"),
                               .city = QStringLiteral("Recife"),
                               .terminal = QStringLiteral("Caixa 2"),
                               .operator_ = QStringLiteral("Ana"),
                               .tables = std::nullopt,
                               .exampleFloor = false};
    await(store_.save(profile));
    // Comparing the whole text pins the order and spelling of the keys too. Modes are written in
    // the order given, table first, and the unset tables becomes null.
    EXPECT_EQ(settings_->value(key).toString(),
              QStringLiteral(
                  R"({"name":" Padaria São João ","modes":["table","counter"],"state":"PE","city":"Recife",)"
                  R"("terminal":"Caixa 2","operator":"Ana","tables":null,"exampleFloor":false})"));

    // A fresh reader of the same file, as on the next start.
    LocalProfileStore next(key, std::make_shared<QSettings>(settings_->fileName(), QSettings::IniFormat));
    const auto loaded = await(next.load());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->name, profile.name);
    EXPECT_EQ(modes(*loaded), (std::vector{SaleMode::counter, SaleMode::table}));  // declaration order
    EXPECT_EQ(loaded->state, "PE");
    EXPECT_EQ(loaded->city, "Recife");
    EXPECT_EQ(loaded->terminal, "Caixa 2");
    EXPECT_EQ(loaded->operator_, "Ana");
    EXPECT_EQ(loaded->tables, std::nullopt);
    EXPECT_FALSE(loaded->exampleFloor);

    // withModes() turns the unset tables into a definite value: table is among the modes, so true
    // is stored and read back in place of null.
    await(store_.save(profile.withModes({SaleMode::counter, SaleMode::table})));
    EXPECT_EQ(await(store_.load())->tables, true);

    await(store_.clear());
    EXPECT_FALSE(await(store_.load()).has_value());
    // An empty text would also load as no profile, so this checks that clear() removes the key
    // itself.
    EXPECT_FALSE(settings_->contains(key));
}

TEST_F(ProfileTest, ReadsLenientlyWhereTheEntryIsUnusable) {
    EXPECT_FALSE(await(store_.load()).has_value());
    // In turn: empty text, text that is not JSON, JSON that is not an object, and a name that is
    // missing, blank, a number or null. The good city in the last one does not rescue the entry.
    for (const char* none : {"", "not json", "[\"name\"]", "\"Padaria\"", "{}", R"({"name":"   "})",
                             R"({"name":42})", R"({"name":null,"city":"Recife"})"})
        EXPECT_FALSE(loadStored(none).has_value()) << none;

    // A name of spaces alone is refused above, but a usable one keeps its outer spaces. Every
    // other key is missing here, so the checks below pin the defaults.
    const auto defaults = loadStored(R"({"name":"  Padaria Sol  "})");
    ASSERT_TRUE(defaults.has_value());
    EXPECT_EQ(defaults->name, "  Padaria Sol  ");
    EXPECT_EQ(modes(*defaults), std::vector{SaleMode::counter});
    EXPECT_EQ(defaults->state, "CE");
    EXPECT_EQ(defaults->city, "Fortaleza");
    EXPECT_EQ(defaults->terminal, "Caixa 1");
    EXPECT_EQ(defaults->operator_, "Operador de teste");
    // tables has no default: unset stays distinct from false.
    EXPECT_EQ(defaults->tables, std::nullopt);
    EXPECT_TRUE(defaults->exampleFloor);

    // A null counts as a missing key and takes the default, while an empty text or a false is a
    // real value and is kept.
    const auto nulls = loadStored(
        R"({"name":"P","state":null,"city":"","terminal":null,"operator":null,"tables":false,"exampleFloor":null})");
    ASSERT_TRUE(nulls.has_value());
    EXPECT_EQ(nulls->state, "CE");
    EXPECT_EQ(nulls->city, "");  // an empty text stays empty
    EXPECT_EQ(nulls->tables, false);
    EXPECT_TRUE(nulls->exampleFloor);
}

TEST_F(ProfileTest, ModesFollowDeclarationOrderAndFallBackToCounter) {
    // Unknown names, repeats and non-texts are dropped and the rest sorted: delivery, counter,
    // drive-thru gives counter, delivery. When nothing usable remains, or the value is not a list,
    // counter alone is the answer.
    const std::vector<std::pair<const char*, std::vector<SaleMode>>> cases = {
        {R"(["delivery","counter","drive-thru"])", {SaleMode::counter, SaleMode::delivery}},
        {R"(["service","table","table",7,null,"pickup"])",
         {SaleMode::table, SaleMode::pickup, SaleMode::service}},
        {"[]", {SaleMode::counter}},
        {"[\"nothing\"]", {SaleMode::counter}},
        {"\"counter\"", {SaleMode::counter}},
        {"null", {SaleMode::counter}},
    };
    for (const auto& [stored, expected] : cases) {
        // The case is spliced in as raw JSON, so the quoted counter arrives as a text where a list
        // is expected.
        const std::string text = std::string(R"({"name":"P","modes":)") + stored + "}";
        const auto loaded = loadStored(text.c_str());
        ASSERT_TRUE(loaded.has_value()) << stored;
        EXPECT_EQ(modes(*loaded), expected) << stored;
    }
}

TEST_F(ProfileTest, WrongTypesUnderTheOtherKeysRaise) {
    // Each entry has a usable name, so it is not dismissed as no profile and the wrong type is
    // what decides. Even 1 is refused for the boolean exampleFloor.
    for (const char* bad : {R"({"name":"P","city":42})", R"({"name":"P","state":true})",
                            R"({"name":"P","terminal":[]})", R"({"name":"P","operator":{}})",
                            R"({"name":"P","tables":"sim"})", R"({"name":"P","exampleFloor":1})"}) {
        // Set outside the expectation, so that the exception can come from load() alone.
        settings_->setValue(key, QString::fromUtf8(bad));
        EXPECT_THROW(await(store_.load()), FormatError) << bad;
    }
}

TEST_F(ProfileTest, PreferencesThatCannotBeWrittenReachTheCaller) {
    // A plain file stands where the settings path needs a folder, so prefs.ini cannot be created
    // below it, whatever rights the user running the test has.
    QFile blocker(dir_.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LocalProfileStore broken(
        key,
        std::make_shared<QSettings>(blocker.fileName() + QStringLiteral("/prefs.ini"), QSettings::IniFormat));
    const StoreProfile profile{.name = QStringLiteral("P"), .modes = {SaleMode::counter}};
    // QSettings::setValue() reports no failure itself, so save() has to find out that the write
    // failed and raise it.
    EXPECT_THROW(await(broken.save(profile)), StorageError);

    // Once the place can be written, the same store saves and reads again.
    ASSERT_TRUE(QFile::remove(blocker.fileName()));
    // The file had to go first, since a folder cannot be made under a name a file holds. Now the
    // path given to the store is valid.
    ASSERT_TRUE(QDir().mkpath(blocker.fileName()));
    EXPECT_NO_THROW(await(broken.save(profile)));
    const auto loaded = await(broken.load());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->name, "P");
    EXPECT_NO_THROW(await(broken.clear()));
}

TEST(ProfileModes, WithModesSetsTablesAndCopiesTheRest) {
    const StoreProfile profile{.name = QStringLiteral("P"),
                               .modes = {SaleMode::counter},
                               .state = QStringLiteral("CE"),
                               .city = QStringLiteral("Sobral"),
                               .terminal = QStringLiteral("Caixa 3"),
                               .operator_ = QStringLiteral("Rui"),
                               .tables = std::nullopt,
                               .exampleFloor = false};
    // tables follows from the new modes: true with table among them, false without it, even though
    // the profile started with it unset.
    const StoreProfile withTables = profile.withModes({SaleMode::counter, SaleMode::table});
    EXPECT_EQ(withTables.tables, true);
    EXPECT_EQ(withTables.modes.values(), (std::vector{SaleMode::counter, SaleMode::table}));
    EXPECT_EQ(withTables.city, "Sobral");
    EXPECT_EQ(withTables.terminal, "Caixa 3");
    EXPECT_EQ(withTables.operator_, "Rui");
    EXPECT_FALSE(withTables.exampleFloor);
    EXPECT_EQ(profile.withModes({SaleMode::counter}).tables, false);
    EXPECT_EQ(profile.tables, std::nullopt);  // the original is unchanged
}

TEST(Edition, FixedSegmentAndSegmentDescriptions) {
    PdvEdition edition{.title = QStringLiteral("Quamira PDV Padarias e Cafés"),
                       .storageId = key,
                       .segments = {BusinessSegment::bakery}};
    // A segment is fixed when the edition lists exactly one; an empty list and a list of two both
    // answer none.
    EXPECT_EQ(edition.fixedSegment(), BusinessSegment::bakery);
    edition.segments = {};
    EXPECT_EQ(edition.fixedSegment(), std::nullopt);
    edition.segments = {BusinessSegment::restaurant, BusinessSegment::bakery};
    EXPECT_EQ(edition.fixedSegment(), std::nullopt);

    for (BusinessSegment segment : {BusinessSegment::restaurant, BusinessSegment::bakery}) {
        EXPECT_EQ(segmentModes(segment).values(), (std::vector{SaleMode::counter, SaleMode::table}));
        EXPECT_EQ(segmentInfo(segment).mode, SaleMode::table);
    }
    EXPECT_EQ(segmentInfo(BusinessSegment::bakery).title, "Padarias e Cafés");
    EXPECT_EQ(segmentInfo(BusinessSegment::bakery).description, "Balcão, mesas e encomendas");
    EXPECT_EQ(segmentInfo(BusinessSegment::restaurant).title, "Restaurante");
    EXPECT_EQ(segmentInfo(BusinessSegment::restaurant).description, "Pedidos por mesa e vendas no balcão");
    // Only the difference between the icons is pinned, so either can be replaced freely.
    EXPECT_NE(segmentInfo(BusinessSegment::bakery).icon, segmentInfo(BusinessSegment::restaurant).icon);
}

// The program sets no organization name of its own before the first read; the user's preferences
// must still be readable and writable, or the program never gets past its start.
TEST(ProfileDefaults, TheUsersPreferencesWorkWithoutAnOrganizationName) {
    // Switched on before the store is built, so that standard paths looked up from here on are the
    // test ones. The mode is process-wide.
    QStandardPaths::setTestModeEnabled(true);
    // The organization name is process-wide as well, so the value found is kept for putting back
    // after the checks.
    const QString organization = QCoreApplication::organizationName();
    QCoreApplication::setOrganizationName(QString());
    // No settings are passed, so the store chooses its own. It is built after the name is emptied
    // to meet the same condition as at program start.
    const LocalProfileStore store(QStringLiteral("quamira.pdv.teste-preferencias"));
    // These settings can outlive a run, so a leftover entry is cleared before the store is
    // expected to be empty.
    EXPECT_NO_THROW(await(store.clear()));
    EXPECT_EQ(await(store.load()), std::nullopt);
    const StoreProfile profile{.name = QStringLiteral("Padaria Central"), .modes = {SaleMode::counter}};
    EXPECT_NO_THROW(await(store.save(profile)));
    const std::optional<StoreProfile> read = await(store.load());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, profile.name);
    await(store.clear());
    QCoreApplication::setOrganizationName(organization);
}
