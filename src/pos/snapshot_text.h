#pragma once

#include "pos/json_util.h"

#include <QHash>
#include <QList>

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class PosController;
class ManagementController;

// JSON text in pieces: text written on the calling thread, shared blocks of text encoded earlier, and
// trees still to be serialised. Joining the pieces gives exactly what json::serialize gives for the
// tree they stand for; the joining (and the trees' serialising) is left to the store's worker.
class EncodedText {
  public:
    using Block = std::shared_ptr<const std::string>;

    void append(std::string_view text);
    void appendBlock(Block block);
    void appendTree(json::value tree);
    void appendAll(EncodedText&& other);

    std::size_t sizeHint() const { return size_; }  // text and blocks; trees not counted
    // Turns the trees into text, after which sizeHint() is the exact size.
    void serializeTrees();
    void writeTo(std::string& out) const;
    std::string text() const;

  private:
    std::vector<std::variant<std::string, Block, json::value>> pieces_;
    std::size_t size_ = 0;
};

// The text of a JSON array kept in blocks of a fixed number of elements, so appending encodes only the
// new elements and redoing one element re-encodes only its block. A block handed out in a capture is
// never written again: the next append copies it first.
class ArrayText {
  public:
    explicit ArrayText(qsizetype blockSize = 128) : blockSize_(blockSize) {}

    qsizetype count() const { return count_; }
    qsizetype blockSize() const { return blockSize_; }
    void clear();
    void append(std::string_view element);
    // Replaces the text of block `block` with the elements `text` (comma separated).
    void replaceBlock(qsizetype block, std::string text);
    void appendTo(EncodedText& out) const;  // "[...]"

  private:
    struct Block {
        std::shared_ptr<std::string> text;
        qsizetype count = 0;
    };
    qsizetype blockSize_;
    qsizetype count_ = 0;
    std::size_t fullSize_ = 0;  // of the last block filled
    std::vector<Block> blocks_;
};

// The "pos" object of one counter engine, with the history encoded once. Lives on the engine's thread;
// a restore of the engine starts the history over.
class PosSnapshotText {
  public:
    explicit PosSnapshotText(const PosController& pos) : pos_(pos) {}
    EncodedText capture();

  private:
    const PosController& pos_;
    quint64 generation_ = 0;
    bool started_ = false;
    ArrayText sales_, receipts_, closings_, movements_, returns_;
};

// The "management" object of one back office, with the history encoded once. Titles and documents
// changed in place are re-encoded by block, as the engine reports them.
class ManagementSnapshotText {
  public:
    explicit ManagementSnapshotText(ManagementController& management);
    ~ManagementSnapshotText();
    ManagementSnapshotText(const ManagementSnapshotText&) = delete;
    ManagementSnapshotText& operator=(const ManagementSnapshotText&) = delete;

    EncodedText capture();

  private:
    ManagementController& management_;
    quint64 generation_ = 0;
    bool started_ = false;
    ArrayText stock_, contacts_, documents_, titles_, prints_, audit_;
    ArrayText registeredSales_{4096}, registeredReceipts_{4096};
    QHash<const void*, qsizetype> places_;  // title or document -> index in its list
};
