#pragma once

#include "common/json_util.h"
#include "pos/history.h"
#include "storage/snapshot_text.h"

#include <QList>

#include <memory>
#include <string>
#include <string_view>

struct WorkspaceHistory {
    PosHistory pos;
    ManagementHistory management;
};

// A stored workspace map {"pos", "management", "tables", "segment"}. With `history`, the lists it holds
// stand empty in `map` and the engines take them from there.
struct StoredWorkspace {
    StoredWorkspace() = default;
    StoredWorkspace(json::object plain) : map(std::move(plain)) {}  // NOLINT: a plain map is a workspace

    json::object map;
    std::shared_ptr<WorkspaceHistory> history;
    // The long lists' text as read, for the saver (WorkspaceSaver) of the engines restored from it.
    std::shared_ptr<const StoredHistoryText> text;

    PosHistory* posHistory() const { return history ? &history->pos : nullptr; }
    ManagementHistory* managementHistory() const { return history ? &history->management : nullptr; }
};

// A piece of the stored text as the file keeps it: its id and its bytes, LZ4 when `packed`.
struct StoredPiece {
    qint64 id = 0;
    std::string_view bytes;
    bool packed = false;
};

// Reads the stored envelope {"version": 1, "edition": ..., "data": {...}} fed in pieces of any size.
// Once the version and the edition have been seen to match, each row of the long lists is restored as
// soon as it ends and only the record is kept. Text that is not JSON raises FormatError("Arquivo
// inválido: o texto não é JSON."), an envelope of another edition or version FormatError("Arquivo de
// outra edição ou versão."), and a row the engines cannot read the engines' own FormatError.
class WorkspaceReader {
  public:
    explicit WorkspaceReader(std::string edition);
    ~WorkspaceReader();
    WorkspaceReader(const WorkspaceReader&) = delete;
    WorkspaceReader& operator=(const WorkspaceReader&) = delete;

    // With `stored`, the piece is one of the file's whole: when it holds whole elements of a long
    // list, it is kept as it is stored, for the saver (StoredWorkspace::text).
    void write(std::string_view piece, const StoredPiece* stored = nullptr);
    StoredWorkspace finish();

    // The whole text at once.
    static StoredWorkspace read(const std::string& edition, std::string_view text);

  private:
    struct State;
    std::unique_ptr<State> state_;
};
