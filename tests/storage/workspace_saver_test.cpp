#include "builders.h"
#include "pos/controller.h"
#include "pos/management.h"
#include "pos/orders.h"
#include "pos/snapshot.h"
#include "storage/workspace_saver.h"
#include "store_fixture.h"

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_set>

namespace {

constexpr qint64 most = std::numeric_limits<qint64>::max();
constexpr qint64 least = std::numeric_limits<qint64>::min();
const QString oddName = QString::fromUtf8("Pão \"duplo\" \\ barra\n\ttab \x01 ☕ 𝄞 ");

Product piece(const QString& code, const QString& name, qint64 price) {
    return Product{.code = code, .name = name, .price = price, .unit = ProductUnit::piece};
}

void makeOdd(json::object& map);

// Engines of one workspace and the saver following them; every check compares the saver's text with
// the envelope of the engines' own snapshot() maps.
class SaverTest : public StoreTest {
  protected:
    SaverTest()
        : pos("Ana"),
          management(pos, {piece("P1", oddName, 500), piece("P2", "Café", 350)}),
          orders(pos, management),
          saver(pos, management) {
        saver.setSegment(WorkspaceSaver::sectionOf([this] { return json::value(orders.snapshot()); }));
        store = openStore();
    }

    json::object snapshots() const {
        return json::object{{"pos", pos.snapshot()},
                            {"management", management.snapshot()},
                            {"tables", nullptr},
                            {"segment", orders.snapshot()}};
    }
    std::string expected() const { return store->encode(snapshots()); }
    std::string captured() { return store->encode(saver.capture()); }

    // Enough history to fill several blocks, with changes in place far back in it.
    void busyDay() {
        const Product p1 = management.products()[0];
        for (int n = 0; n < 300; ++n) {
            ASSERT_TRUE(
                sell(pos, {{p1, 1 + n % 3}},
                     {.method = n % 2 ? PaymentMethod::card : PaymentMethod::cash, .opening = 10000}));
            if (n % 97 == 0) {
                ASSERT_EQ(captured(), expected()) << "after sale " << n;
            }
        }
        const auto documents = management.documents();  // newest first
        ASSERT_TRUE(management.fiscalEvent(documents.back(), FiscalStatus::authorized));
        ASSERT_TRUE(management.editFiscal(documents[150], FiscalModel::goods, oddName));
        const auto titles = management.titles();
        ASSERT_TRUE(management.settle(titles.back(), 100, QStringLiteral("extrato 1")));
        ASSERT_EQ(captured(), expected());

        // A card sale returned: its receivable is reversed in place.
        ASSERT_TRUE(pos.refund(pos.sales()[298], std::nullopt, std::nullopt, "Troca", true));
        pos.moveCash(-500, oddName);
        management.adjustStock("P2", 40, "Compra", 900, true);
        management.addContact(oddName, "ref", true);
        management.recordActivity("Teste", oddName);
        management.printResult("Cupom", "ok");
        orders.create(NewCounterOrder{.customer = oddName,
                                      .due = Moment::fromDateTime(QDateTime(QDate(2026, 5, 1), QTime(9, 0))),
                                      .product = p1,
                                      .quantity = 2});
        pos.addCounterProduct(p1, 2);
        pos.suspendSale();
        pos.addCounterProduct(p1, 1);
        ASSERT_EQ(captured(), expected());
    }

    // A busy day, then odd values put in through a restore, saved.
    void saveOddDay() {
        ASSERT_NO_FATAL_FAILURE(busyDay());
        json::object odd = snapshots();
        makeOdd(odd);
        pos.restore(odd["pos"].as_object());
        management.restore(odd["management"].as_object());
        await(saver.save(store));
    }

    PosController pos;
    ManagementController management;
    OrdersController orders;
    WorkspaceSaver saver;
    LocalStorePtr store;
};

// Odd texts, extreme integers and microsecond dates put in through a restore, where no operation
// would make them.
void makeOdd(json::object& map) {
    json::object& pos = map["pos"].as_object();
    pos["nextSale"] = most - 100;
    pos["nextReceipt"] = least + 1;
    json::object& sale = pos["sales"].as_array()[0].as_object();
    sale["at"] = "2026-02-03T04:05:06.000001";
    sale["source"] = "Mesa \"7\"\u2028\u00e9";
    json::object& line = sale["sale"].as_object()["lines"].as_array()[0].as_object();
    line["product"].as_object()["cost"] = most;
    line["product"].as_object()["recipe"] = json::object{{"FAR", least}, {"Açúcar", 3}};
    pos["movements"].as_array()[0].as_object()["at"] = "1999-12-31T23:59:59.999999";

    json::object& management = map["management"].as_object();
    management["audit"].as_array().push_back(json::object{
        {"z", json::array{1.5e300, -0.0, std::numeric_limits<std::uint64_t>::max(), nullptr, true}},
        {"action", json::string(std::string_view("\x7f\0 fim", 6))},
        {"at", "2026-02-03T04:05:06.123456"}});
    management["vouchers"] = json::array{json::object{{"code", "VALE"}, {"balance", most}}};
    management["reversedReceipts"] = json::object{{"9", least}, {"1", 0}};
    management["printWidth"] = least;
    management["issuer"] = oddName.toStdString();
}

}  // namespace

TEST_F(SaverTest, TextIsTheSnapshotsEnvelopeThroughAppendsChangesInPlaceAndRestores) {
    EXPECT_EQ(captured(), expected());  // a new workspace
    busyDay();

    // A restore replaces every history; what follows it is encoded from the new state.
    json::object odd = snapshots();
    makeOdd(odd);
    pos.restore(odd["pos"].as_object());
    management.restore(odd["management"].as_object());
    EXPECT_EQ(captured(), expected());
    EXPECT_EQ(serializeJson(pos.snapshot()["sales"].as_array()[0].as_object()["at"]),
              "\"2026-02-03T04:05:06.000001\"");

    const auto documents = management.documents();
    ASSERT_TRUE(management.fiscalEvent(documents[5], FiscalStatus::authorized));
    pos.cancelSale();
    ASSERT_TRUE(
        sell(pos, {{management.products()[1], 1}}, {.method = PaymentMethod::card, .opening = 10000}));
    EXPECT_EQ(captured(), expected());

    // Restored shorter than before, then growing again past the old length of the last block.
    json::object early = parseJson(expected()).as_object()["data"].as_object();
    early["pos"].as_object()["sales"].as_array().resize(10);
    early["management"].as_object()["documents"].as_array().resize(3);
    pos.restore(early["pos"].as_object());
    management.restore(early["management"].as_object());
    EXPECT_EQ(captured(), expected());
    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(
            sell(pos, {{management.products()[1], 1}}, {.method = PaymentMethod::card, .opening = 10000}));
    EXPECT_EQ(captured(), expected());

    // The catalogue's text is kept between saves: an edited and a new product still show.
    Product edited = management.products()[0];
    edited.price += 10;
    ASSERT_TRUE(management.saveProduct(edited, true));
    EXPECT_EQ(captured(), expected());
    ASSERT_TRUE(management.saveProduct(piece("P3", "Pão", 90), false));
    EXPECT_EQ(captured(), expected());
}

// A product saved, in a volume or in a loose block, is in the next capture; the rest of the
// catalogue's text is the very blocks of the capture before.
TEST_F(SaverTest, AProductSavedIsEncodedAgainAloneWithItsBlock) {
    json::object map = snapshots();
    json::array products;
    for (int i = 0; i < 5000; ++i)
        products.emplace_back(productSnapshot(piece(QStringLiteral("C%1").arg(i), QStringLiteral("Item %1").arg(i), 100 + i)));
    map["management"].as_object()["products"] = std::move(products);
    management.restore(map["management"].as_object());
    management.recordActivity("Teste", "antes");  // the audit's block is there before the saves log
    const auto blocks = [this] {
        EncodedText capture = saver.capture();
        capture.serializeTrees();
        // Held, not just their addresses: a new block could take a freed one's place.
        std::set<EncodedText::Block> out;
        capture.forEachPiece([&](const EncodedText::Piece& piece) {
            if (piece.block) out.insert(*piece.block);
        });
        return out;
    };
    ASSERT_EQ(captured(), expected());
    for (const int i : {10, 4500}) {
        const std::set<EncodedText::Block> before = blocks();
        Product edited = management.productAt(i);
        edited.price += 7;
        edited.name = oddName;
        ASSERT_TRUE(management.saveProduct(edited, true));
        const std::set<EncodedText::Block> after = blocks();
        std::vector<EncodedText::Block> changed;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::back_inserter(changed));
        // The audit's growing block takes the save's entry as well.
        std::erase_if(changed, [](const EncodedText::Block& block) { return block->starts_with("{\"action\""); });
        EXPECT_EQ(changed.size(), 1u) << i;
        EXPECT_EQ(captured(), expected()) << i;
    }
    ASSERT_TRUE(management.saveProduct(piece("NOVO", "Novo", 990), false));
    EXPECT_EQ(captured(), expected());
}

TEST_F(SaverTest, EarlierCaptureKeepsItsTextWhileTheHistoryGrows) {
    busyDay();
    const EncodedText before = saver.capture();
    const std::string text = store->encode(before);
    ASSERT_TRUE(management.fiscalEvent(management.documents()[200], FiscalStatus::authorized));
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(
            sell(pos, {{management.products()[1], 1}}, {.method = PaymentMethod::cash, .opening = 10000}));
    saver.capture();
    EXPECT_EQ(store->encode(before), text);
    EXPECT_EQ(captured(), expected());
}

// Small blocks, so volumes form after a few hundred elements: blocks redone inside volumes, in the
// loose blocks and in the growing one keep the text the array's, and an earlier capture keeps its own.
TEST(ArrayTextTest, BlocksRedoneInVolumesLooseAndGrowingKeepTheArraysText) {
    constexpr qsizetype blockSize = 4;
    ArrayText text(blockSize);
    std::vector<std::string> elements;
    const auto expected = [&] {
        std::string out = "[";
        for (std::size_t i = 0; i < elements.size(); ++i) out += (i ? "," : "") + elements[i];
        return out + "]";
    };
    const auto joined = [&] {
        EncodedText out;
        text.appendTo(out);
        return out.text();
    };
    const auto redo = [&](qsizetype block, const std::string& mark) {
        std::string out;
        for (qsizetype i = block * blockSize;
             i < std::min(qsizetype(elements.size()), (block + 1) * blockSize); ++i) {
            elements[std::size_t(i)] = "\"" + mark + std::to_string(i) + "\"";
            out += (out.empty() ? "" : ",") + elements[std::size_t(i)];
        }
        text.replaceBlock(block, out);
    };
    for (int i = 0; i < 2 * ArrayText::volumeBlocks * blockSize + 2 * blockSize + 1; ++i) {
        elements.push_back(std::to_string(i));
        text.append(elements.back());
    }
    ASSERT_EQ(joined(), expected());

    EncodedText before;
    text.appendTo(before);
    const std::string beforeText = before.text();
    const qsizetype volumes = 2 * ArrayText::volumeBlocks;
    for (const qsizetype block :
         {qsizetype(0), ArrayText::volumeBlocks - 1, ArrayText::volumeBlocks + 7, volumes, volumes + 2}) {
        SCOPED_TRACE(block);
        redo(block, "x");
        EXPECT_EQ(joined(), expected());
    }
    redo(0, "longer text for the first block ");  // sizes within the volume move
    redo(1, "y");
    EXPECT_EQ(joined(), expected());
    for (int i = 0; i < ArrayText::volumeBlocks * blockSize; ++i) {
        elements.push_back(std::to_string(-i));
        text.append(elements.back());
    }
    EXPECT_EQ(joined(), expected());
    EXPECT_EQ(before.text(), beforeText);
}

// The text read at the start, a piece per volume and block, is taken as the array's own: it joins as
// it was, blocks redone inside its volumes find their elements (strings holding commas, braces and
// escaped quotes), and appends go on from its last block. Runs that do not fall as the array's own
// blocks are refused and leave it as it was.
TEST(ArrayTextTest, TextReadAtTheStartIsTakenAsItsOwnAndFollowsOn) {
    constexpr qsizetype blockSize = 4;
    std::vector<std::string> elements;
    ArrayText written(blockSize);
    for (int i = 0; i < ArrayText::volumeBlocks * blockSize + 2 * blockSize + 3; ++i) {
        elements.push_back(i % 3 ? R"({"a":"x,}\",)" + std::to_string(i) + R"(","b":[1,{"c":2}]})"
                                 : std::to_string(i));
        written.append(elements.back());
    }
    const auto expected = [&] {
        std::string out = "[";
        for (std::size_t i = 0; i < elements.size(); ++i) out += (i ? "," : "") + elements[i];
        return out + "]";
    };
    EncodedText pieces;
    written.appendTo(pieces);
    pieces.serializeTrees();
    std::vector<ArrayText::Stored> runs;
    qsizetype first = 0;
    pieces.forEachPiece([&](const EncodedText::Piece& piece) {
        if (!piece.block) return;
        const qsizetype count = runs.empty() ? ArrayText::volumeBlocks * blockSize
                                             : std::min(blockSize, qsizetype(elements.size()) - first);
        runs.push_back(ArrayText::Stored{.bytes = std::make_shared<std::string>(piece.bytes),
                                         .packed = piece.packed,
                                         .size = piece.size,
                                         .first = first,
                                         .count = count});
        first += count;
    });
    ASSERT_EQ(runs.size(), 4u);
    ASSERT_FALSE(runs.back().packed);

    const auto joined = [](const ArrayText& text) {
        EncodedText out;
        text.appendTo(out);
        return out.text();
    };
    ArrayText text(blockSize);
    std::vector<ArrayText::Stored> gap = runs;
    gap[2].first += 1;
    std::vector<ArrayText::Stored> loose = runs;
    loose[0].count = blockSize;  // a volume's text taken for a block
    for (const auto& wrong : {gap, loose}) EXPECT_FALSE(text.adopt(wrong, qsizetype(elements.size())));
    EXPECT_FALSE(text.adopt(runs, qsizetype(elements.size()) + 1));
    EXPECT_EQ(text.count(), 0);

    ASSERT_TRUE(text.adopt(runs, qsizetype(elements.size())));
    EXPECT_EQ(joined(text), expected());
    for (const qsizetype block : {qsizetype(1), qsizetype(0), ArrayText::volumeBlocks - 1}) {
        std::string out;
        for (qsizetype i = block * blockSize; i < (block + 1) * blockSize; ++i) {
            elements[std::size_t(i)] = "\"redone " + std::to_string(i) + "\"";
            out += (out.empty() ? "" : ",") + elements[std::size_t(i)];
        }
        text.replaceBlock(block, out);
        EXPECT_EQ(joined(text), expected()) << block;
    }
    for (int i = 0; i < ArrayText::volumeBlocks * blockSize; ++i) {
        elements.push_back(std::to_string(-i));
        text.append(elements.back());
    }
    EXPECT_EQ(joined(text), expected());
}

TEST_F(SaverTest, TitleReplacedInAFullBlockIsSavedEvenWhenReplacedTwiceBetweenCaptures) {
    busyDay();
    // An old title still open, in a full block.
    const QList<FinanceTitlePtr> titles = management.titles();  // newest first
    qsizetype place = titles.size() - 1;
    while (place >= 0 && titles[place]->openBalance() < 3) --place;
    ASSERT_GE(place, 128);  // so among the oldest 128 of more
    const auto settleIt = [&] { return management.settle(management.titles()[place], 1); };
    const std::string before = captured();
    ASSERT_EQ(before, expected());

    ASSERT_TRUE(settleIt());
    const std::string once = captured();
    EXPECT_NE(once, before);
    EXPECT_EQ(once, expected());

    // The second copy may be allocated where the first, now freed, was.
    for (int n = 0; n < 2; ++n) ASSERT_TRUE(settleIt());
    const std::string thrice = captured();
    EXPECT_NE(thrice, once);
    EXPECT_EQ(thrice, expected());
}

// Nothing tells the saver about a settlement or a fiscal cancel: it must see the replaced record itself,
// or the next save would keep the stale one without a word.
TEST_F(SaverTest, SettlementAndFiscalCancelAfterASaveAreInTheNextSave) {
    busyDay();
    management.selectOperator("Ana", true);
    for (int round = 0; round < 2; ++round) {
        // The oldest open title and document, in full blocks that the store holds after the save.
        const QList<FinanceTitlePtr> titles = management.titles();  // newest first
        const auto title = std::find_if(titles.crbegin(), titles.crend(),
                                        [](const FinanceTitlePtr& t) { return t->openBalance() >= 1; });
        const QList<FiscalDocumentPtr> documents = management.documents();
        const auto document =
            std::find_if(documents.crbegin(), documents.crend(),
                         [](const FiscalDocumentPtr& d) { return d->status != FiscalStatus::canceled; });
        ASSERT_TRUE(title != titles.crend() && document != documents.crend());
        const qint64 id = (*document)->id;
        if ((*document)->status != FiscalStatus::authorized) {
            ASSERT_TRUE(management.fiscalEvent(*document, FiscalStatus::authorized));
        }
        await(saver.save(store));
        const std::string saved = expected();

        ASSERT_TRUE(management.settle(*title, 1, QStringLiteral("extrato %1").arg(round)));
        ASSERT_TRUE(management.fiscalEvent(management.findDocument(id), FiscalStatus::canceled, "Erro"));
        ASSERT_NE(expected(), saved);
        await(saver.save(store));
        await(store->close());
        EXPECT_EQ(rawEnvelope(databasePath()), expected()) << "round " << round;
        store = openStore();
    }
}

TEST_F(SaverTest, StoredRowReadsBackToTheSameEngines) {
    ASSERT_NO_FATAL_FAILURE(saveOddDay());
    await(store->close());  // the open store holds the file locked; read it straight once closed
    EXPECT_EQ(rawEnvelope(databasePath()), expected());
    store = openStore();

    const auto loaded = await(store->load());
    ASSERT_TRUE(loaded.has_value());
    PosController pos2("Outro");
    ManagementController management2(pos2, {});
    OrdersController orders2(pos2, management2);
    pos2.restore(loaded->at("pos").as_object());
    management2.restore(loaded->at("management").as_object());
    orders2.restore(loaded->at("segment").as_object());
    EXPECT_EQ(serializeJson(pos2.snapshot()), serializeJson(pos.snapshot()));
    EXPECT_EQ(serializeJson(management2.snapshot()), serializeJson(management.snapshot()));
    EXPECT_EQ(serializeJson(orders2.snapshot()), serializeJson(orders.snapshot()));
}

TEST_F(SaverTest, SavesAskedDuringAWriteShareOneLaterWriteOfTheNewestState) {
    pos.openCash(100);
    const QFuture<void> first = saver.save(store);
    pos.moveCash(50, "Troco");
    const QFuture<void> second = saver.save(store);
    pos.moveCash(70, "Troco");
    const QFuture<void> third = saver.save(store);
    await(third);
    EXPECT_TRUE(first.isFinished() && second.isFinished());
    await(store->close());
    EXPECT_EQ(rawEnvelope(databasePath()), expected());

    // A failed write reaches the caller.
    EXPECT_THROW(await(saver.save(store)), StorageError);
}

namespace {

// Engines restored from a stored workspace the way the register starts.
struct Restored {
    PosController pos{"Outro"};
    ManagementController management{pos, {}};
    OrdersController orders{pos, management};

    explicit Restored(const StoredWorkspace& stored) {
        pos.restore(stored.map.at("pos").as_object(), stored.posHistory());
        management.restore(stored.map.at("management").as_object(), stored.managementHistory());
        orders.restore(stored.map.at("segment").as_object());
    }
    std::string text() const {
        return serializeJson(json::object{
            {"pos", pos.snapshot()}, {"management", management.snapshot()}, {"segment", orders.snapshot()}});
    }
};

StoredWorkspace readInPieces(std::string_view text, std::size_t piece) {
    WorkspaceReader reader(testEdition.toStdString());
    for (std::size_t at = 0; at < text.size(); at += piece) reader.write(text.substr(at, piece));
    return reader.finish();
}

QString formatMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const FormatError& error) {
        return error.message();
    }
    return QStringLiteral("(nada)");
}

}  // namespace

TEST_F(SaverTest, StartingFromTheFileRestoresRowByRowToTheSameEngines) {
    ASSERT_NO_FATAL_FAILURE(saveOddDay());
    const std::string stored = expected();
    const std::string engines = Restored(StoredWorkspace(store->decode(stored))).text();

    const std::optional<StoredWorkspace> loaded = await(store->loadWorkspace());
    ASSERT_TRUE(loaded && loaded->history);
    EXPECT_EQ(loaded->history->pos.sales.size(), pos.sales().size());
    EXPECT_TRUE(loaded->map.at("pos").at("sales").as_array().empty());
    EXPECT_EQ(Restored(*loaded).text(), engines);
    EXPECT_EQ(await(store->load()), std::optional<json::object>(parseJson(stored).at("data").as_object()));

    // Pieces that cut keys, strings and numbers anywhere.
    for (const std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(4093)})
        EXPECT_EQ(Restored(readInPieces(stored, piece)).text(), engines) << piece;

    // The rows belong to the engines that took them; they are never shared with a second restore.
    EXPECT_THROW(Restored again(*loaded), std::logic_error);
}

TEST_F(SaverTest, ReadingTheFileRefusesWhatTheWholeTextWouldRefuse) {
    busyDay();
    const std::string text = expected();
    const std::string data = serializeJson(snapshots());
    const QString notJson = QStringLiteral("Arquivo inválido: o texto não é JSON.");
    const QString otherEdition = QStringLiteral("Arquivo de outra edição ou versão.");
    const std::string edition = testEdition.toStdString();
    const auto read = [&edition](std::string_view t) { return WorkspaceReader::read(edition, t); };

    const struct {
        std::string text;
        QString message;
    } refused[] = {
        {"", notJson},
        {text.substr(0, text.size() / 2), notJson},
        {text + " x", notJson},
        {"[1]", otherEdition},
        {R"({"version":2,"edition":")" + edition + R"(","data":)" + data + "}", otherEdition},
        {R"({"version":1,"edition":"outra","data":)" + data + "}", otherEdition},
        {R"({"version":1,"edition":")" + edition + R"(","data":[]})", otherEdition},
    };
    for (const auto& c : refused)
        EXPECT_EQ(formatMessage([&] { read(c.text); }), c.message) << c.text.substr(0, 60);

    // A row the engines cannot read fails with their own message, as the whole tree would.
    json::object broken = snapshots();
    broken["pos"].as_object()["receipts"].as_array()[3] = 7;
    const std::string brokenText = store->encode(broken);
    PosController whole("Outro");
    const QString wholeMessage =
        formatMessage([&] { whole.restore(store->decode(brokenText)["pos"].as_object()); });
    EXPECT_NE(wholeMessage, QStringLiteral("(nada)"));
    EXPECT_EQ(formatMessage([&] { read(brokenText); }), wholeMessage);

    // Rows are restored in batches on several threads; a bad row far into the text, and a list given
    // twice whose first copy is long and fails, still come out as from the tree.
    ASSERT_GT(text.size(), std::size_t(256) << 10);
    json::object late = snapshots();
    json::array& documents = late["management"].as_object()["documents"].as_array();
    ASSERT_GT(documents.size(), 250u);
    documents[250].as_object().erase("total");
    const std::string lateText = store->encode(late);
    const QString lateMessage = formatMessage([&] { Restored(StoredWorkspace(store->decode(lateText))); });
    EXPECT_NE(lateMessage, QStringLiteral("(nada)"));
    EXPECT_EQ(formatMessage([&] { read(lateText); }), lateMessage);
    std::string documentsTwice = text;
    const std::string documentsKey = R"("documents":)";
    documentsTwice.insert(documentsTwice.find(documentsKey), documentsKey + serializeJson(documents) + ",");
    EXPECT_EQ(Restored(read(documentsTwice)).text(), Restored(read(text)).text());

    // Trailing blanks are fine; the envelope's keys in another order are read whole, the same way.
    const StoredWorkspace spaced = read(text + " \n");
    EXPECT_TRUE(spaced.history);
    const std::string engines = Restored(spaced).text();
    const std::string reordered = R"({"data":)" + data + R"(,"edition":")" + edition + R"(","version":1})";
    const StoredWorkspace whole2 = read(reordered);
    EXPECT_FALSE(whole2.history);
    EXPECT_EQ(Restored(whole2).text(), engines);

    // A list given twice counts once, with its last value, as in the tree.
    json::object twice = parseJson(text).as_object();
    std::string doubled = serializeJson(twice);
    const std::string marker = R"("movements":)";
    doubled.insert(doubled.find(marker), R"("movements":[{"bad":1}],)");
    EXPECT_EQ(Restored(read(doubled)).text(), engines);
}

// The saver made once the engines are restored encodes their history beside them; what changes in
// place meanwhile waits for that encoding and is still in the text.
TEST_F(SaverTest, SaverMadeOnARestoredHistoryEncodesItBesideTheEngines) {
    busyDay();
    {
        WorkspaceSaver late(pos, management);
        late.setSegment(WorkspaceSaver::sectionOf([this] { return json::value(orders.snapshot()); }));
        ASSERT_TRUE(management.settle(management.titles()[10], 1, std::nullopt));
        ASSERT_TRUE(management.fiscalEvent(management.documents()[120], FiscalStatus::authorized));
        EXPECT_EQ(store->encode(late.capture()), expected());
        for (int n = 0; n < 2; ++n)
            ASSERT_TRUE(sell(pos, {{management.products()[1], 1}},
                             {.method = PaymentMethod::card, .opening = 10000}));
        EXPECT_EQ(store->encode(late.capture()), expected());
    }
    {
        // A restore before the first capture: what was encoded at the start is not used.
        WorkspaceSaver late(pos, management);
        late.setSegment(WorkspaceSaver::sectionOf([this] { return json::value(orders.snapshot()); }));
        json::object early = snapshots();
        early["pos"].as_object()["sales"].as_array().resize(5);
        early["management"].as_object()["titles"].as_array().resize(2);
        // Documents go with their sales.
        json::array& documents = early["management"].as_object()["documents"].as_array();
        documents.erase(std::remove_if(documents.begin(), documents.end(),
                                       [](const json::value& d) { return d.at("sale").as_int64() > 5; }),
                        documents.end());
        pos.restore(early["pos"].as_object());
        management.restore(early["management"].as_object());
        EXPECT_EQ(store->encode(late.capture()), expected());
    }
    EXPECT_EQ(captured(), expected());
}

// The backup and the stored pieces are json::serialize of the envelope itself, not of a serializer of
// ours, at every point of a busy day.
TEST_F(SaverTest, BackupAndStoredPiecesAreTheSerializedEnvelopeThroughABusyDay) {
    const auto envelope = [this] {
        return json::serialize(
            json::object{{"version", 1}, {"edition", testEdition.toStdString()}, {"data", snapshots()}});
    };
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::string wanted = envelope();
        EXPECT_EQ(store->encode(saver.capture()), wanted);
        await(saver.save(store));
        EXPECT_EQ(whileClosed(store, [&] { return rawEnvelope(databasePath()); }), wanted);
    };
    check("new");
    ASSERT_NO_FATAL_FAILURE(saveOddDay());
    check("a busy day with odd values");
    ASSERT_TRUE(
        sell(pos, {{management.products()[1], 1}}, {.method = PaymentMethod::card, .opening = 10000}));
    check("one more sale");
}

// What a save writes: the pieces the file lacks, never the history already there, and after a start
// (a new store and saver on the same file) the first save finds the blocks it already holds.
TEST_F(SaverTest, ASaveWritesOnlyWhatChangedAlsoAfterAStart) {
    ASSERT_NO_FATAL_FAILURE(busyDay());
    await(saver.save(store));
    const auto written = [this](const QString& since) {
        return rawQuery(databasePath(),
                        ("SELECT count(*) || ' ' || coalesce(sum(length(CAST(data AS BLOB))), 0) "
                         "FROM piece WHERE id > " +
                         since.toStdString())
                            .c_str())
            .split(' ');
    };
    const std::size_t size = expected().size();
    const auto [before, pieces] = whileClosed(store, [&] {
        return std::pair{rawQuery(databasePath(), "SELECT max(id) FROM piece"),
                         rawQuery(databasePath(), "SELECT count(*) FROM piece").toInt()};
    });
    // The reopened store learns the file's pieces with this save, so the sale's save is one of a
    // store that remembers what it wrote.
    await(saver.save(store));
    ASSERT_TRUE(
        sell(pos, {{management.products()[1], 1}}, {.method = PaymentMethod::card, .opening = 10000}));
    await(saver.save(store));
    await(store->close());
    EXPECT_EQ(rawEnvelope(databasePath()), expected());
    const QStringList sale = written(before);
    EXPECT_LE(sale[0].toInt(), 12);
    EXPECT_LT(sale[1].toLongLong(), qint64(size / 8)) << size;
    // The rest of the history is still the pieces it was.
    const int kept =
        rawQuery(databasePath(), ("SELECT count(*) FROM piece WHERE id <= " + before.toStdString()).c_str())
            .toInt();
    EXPECT_GE(kept, pieces - sale[0].toInt());
    EXPECT_GT(pieces, 20);

    const QString started = rawQuery(databasePath(), "SELECT max(id) FROM piece");
    store = openStore();
    const std::optional<StoredWorkspace> stored = await(store->loadWorkspace());
    ASSERT_TRUE(stored);
    PosController pos2("Ana");
    ManagementController management2(pos2, {});
    OrdersController orders2(pos2, management2);
    pos2.restore(stored->map.at("pos").as_object(), stored->posHistory());
    management2.restore(stored->map.at("management").as_object(), stored->managementHistory());
    orders2.restore(stored->map.at("segment").as_object());
    // The history's text is the one read: the saver takes it whole and encodes none of it.
    ASSERT_TRUE(stored->text);
    std::unordered_set<const std::string*> read;
    for (const auto* section : {&stored->text->pos, &stored->text->management})
        for (const auto& [key, runs] : *section)
            for (const ArrayText::Stored& run : runs) read.insert(run.bytes.get());
    for (const char* key : {"sales", "receipts", "movements"})
        EXPECT_TRUE(stored->text->pos.contains(key)) << key;
    for (const char* key : {"products", "documents", "titles", "stock", "audit", "registeredSales"})
        EXPECT_TRUE(stored->text->management.contains(key)) << key;
    WorkspaceSaver saver2(pos2, management2, stored->text);
    saver2.setSegment(WorkspaceSaver::sectionOf([&orders2] { return json::value(orders2.snapshot()); }));
    {
        EncodedText capture = saver2.capture();
        capture.serializeTrees();
        std::size_t taken = 0;
        capture.forEachPiece([&](const EncodedText::Piece& piece) {
            if (piece.block && read.contains(piece.block->get())) ++taken;
        });
        // Every run but each list's growing block, which is kept as text to go on from.
        EXPECT_GE(taken + 14, read.size());
        EXPECT_GT(taken, 10u);
    }
    pos2.addCounterProduct(management2.products()[0], 1);
    await(saver2.save(store));
    const std::string wanted = store->encode(json::object{{"pos", pos2.snapshot()},
                                                          {"management", management2.snapshot()},
                                                          {"tables", nullptr},
                                                          {"segment", orders2.snapshot()}});
    await(store->close());
    const QStringList first = written(started);
    EXPECT_LE(first[0].toInt(), 3);
    EXPECT_LT(first[1].toLongLong(), 4096);
    EXPECT_EQ(rawEnvelope(databasePath()), wanted);
}
