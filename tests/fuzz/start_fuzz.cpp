// libFuzzer target for the register's start: the input, less its first byte, is the stored text; the
// first byte sets the size of the pieces the streamed start is fed. Both starts must give the same
// verdict, and the same engines when they accept; anything else than a format error is a fault.
//
//   pdv_start_fuzz [-dict=tests/fuzz/start.dict] [CORPUS...]
#include "start_engines.h"
#include "storage/local_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const std::string edition = "quamira.pdv.padarias.v1";

// The store's own decoding, as load() does it; the store is opened once in a folder of its own.
const LocalStore& store() {
    static QTemporaryDir folder;
    static const LocalStorePtr opened =
        LocalStore::open(
            StoreLocation{.storageId = QString::fromStdString(edition), .dataFolder = folder.path()})
            .result();
    return *opened;
}

void differ(const char* what, const start::Verdict& whole, const start::Verdict& streamed) {
    std::fprintf(stderr, "%s\nwhole: %s\nstreamed: %s\n", what, whole.text.c_str(), streamed.text.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    store();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t most = std::size_t(1) << (data[0] % 14);
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0, n = 0; at < text.size(); ++n) {
        const std::size_t piece = std::min(text.size() - at, 1 + (n * 7919 + data[0]) % most);
        pieces.push_back(text.substr(at, piece));
        at += piece;
    }

    const start::Verdict whole =
        start::verdictOf([&](start::Started& engines) { engines.restore(store().decode(text), nullptr); });
    const start::Verdict streamed = start::streamed(edition, pieces);
    if (whole.accepted != streamed.accepted) differ("the starts disagree", whole, streamed);
    if (whole.accepted && whole.text != streamed.text)
        differ("the starts restore other engines", whole, streamed);
    for (const start::Verdict* verdict : {&whole, &streamed})
        if (verdict->text.rfind("not a format error", 0) == 0) differ("not a format error", whole, streamed);
    return 0;
}
