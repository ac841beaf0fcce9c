#pragma once

#include "common/json_util.h"
#include "pos/history.h"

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

    PosHistory* posHistory() const { return history ? &history->pos : nullptr; }
    ManagementHistory* managementHistory() const { return history ? &history->management : nullptr; }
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

    void write(std::string_view piece);
    StoredWorkspace finish();

    // The whole text at once.
    static StoredWorkspace read(const std::string& edition, std::string_view text);

  private:
    struct State;
    std::unique_ptr<State> state_;
};
