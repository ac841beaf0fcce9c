#pragma once

#include "pos/catalog.h"
#include "common/json_util.h"
#include "common/observable.h"
#include "setup/edition.h"
#include "setup/profile.h"
#include "storage/local_store.h"

#include <QDateTime>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ManagementController;
class PosController;
class QBoxLayout;
class QFrame;
class QLabel;
class QToolButton;
class QVBoxLayout;
class RegisterHeader;
class RestaurantWorkspace;
class SegmentWorkspace;
class WorkspaceSaver;

// The register: composes the engines, restores the saved workspace, saves after every change and
// shows the areas under a header.
class RegisterShell : public QWidget {
    Q_OBJECT
  public:
    enum class Area { tables, operations, sale, history, cash, management };

    using SaveProfile = std::function<QFuture<void>(const StoreProfile&)>;
    using Reset = std::function<QFuture<void>()>;

    RegisterShell(PdvEdition edition, StoreProfile profile, SaveProfile saveProfile, Reset onReset,
                  LocalStorePtr store, std::optional<StoredWorkspace> snapshot, QWidget* parent = nullptr);
    ~RegisterShell() override;

    PosController& pos() { return *pos_; }
    ManagementController& management() { return *management_; }
    RestaurantWorkspace* tables() { return tables_.get(); }
    SegmentWorkspace& operations() { return *operations_; }

    // The four-key map of the whole workspace, as stored.
    json::object snapshot() const;
    // Restores every engine from a snapshot map; raises on a map the engines cannot read.
    void restore(const json::object& map, WorkspaceHistory* history = nullptr);
    // The persist hook: true once every change so far is stored (at once without a store).
    QFuture<bool> flush();
    // Something is not on disk yet: a change not written, or a write still running.
    bool hasUnsavedChanges() const;
    // The window is closing: saves first; when that fails, asks whether to try again, to stay or
    // to leave without saving. Runs leave once leaving is settled; staying runs nothing.
    void requestClose(std::function<void()> leave);
    // The program is ending without a question: one more try. Answers true when nothing is left
    // unsaved, or when leaving without saving was chosen.
    QFuture<bool> saveBeforeExit();
    // What leaving now would lose: "as alterações feitas desde as 14:32, entre elas ...".
    QString unsavedSummary() const;
    // Replaces the workspace with a backup text; rolls back and raises when it cannot.
    QFuture<void> importBackup(const QString& text);
    // The backup file's text: the workspace inside the envelope.
    QByteArray backupText() const;
    void enableTables();
    void restart();
    void select(Area area);

    QList<Area> areasShown() const;
    Area areaInView() const;
    QWidget* content() const { return content_; }
    bool saveFailed() const { return saveFailed_; }
    bool restoreFailed() const { return restoreFailed_; }
    bool importing() const { return importing_; }
    bool writing() const { return writing_; }

    static QString areaLabel(Area area);
    QString navigationLabel(Area area) const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void changed();
    void scheduleSave();
    void startWrite();
    void writePass();
    void finishWrite();
    // Answers when the write in flight ends (at once without one): whether saving still works.
    QFuture<bool> writeEnded();
    void retrySave();
    // Clears a failed save and writes again; the panel stays until the answer.
    QFuture<bool> saveAgain();
    void closeAfterSave();
    void askBeforeLeaving();
    void leaveNow();
    void restoreFailedBackup();

    void buildChrome();
    void rebuild();
    void refreshHeader();
    void refreshAreaBar();
    // Gives the keyboard to the area's first control unless it is already in the area.
    void enterArea();
    QWidget* buildArea(Area area);
    QWidget* buildFailurePanel();
    CatalogIndex productsOffered() const;

    PdvEdition edition_;
    StoreProfile profile_;
    SaveProfile saveProfile_;
    Reset onReset_;
    LocalStorePtr store_;

    std::unique_ptr<PosController> pos_;
    std::unique_ptr<ManagementController> management_;
    std::unique_ptr<RestaurantWorkspace> tables_;
    std::unique_ptr<SegmentWorkspace> operations_;
    std::unique_ptr<WorkspaceSaver> saver_;
    QList<std::function<void()>> unlisten_;

    bool tablesEnabled_ = false;
    Area area_ = Area::operations;
    bool restarting_ = false;
    bool enablingTables_ = false;
    bool dirty_ = false;
    bool resetting_ = false;
    bool saveScheduled_ = false;
    bool saveFailed_ = false;
    bool restoreFailed_ = false;
    bool importing_ = false;
    bool writing_ = false;
    bool closeRequested_ = false;
    std::function<void()> leave_;  // the close's answer, run once leaving is settled
    bool leftUnsaved_ = false;  // leaving without saving was chosen
    // How far the file goes: when it was last written, and the sales and receipts it holds.
    struct SavedMark {
        QDateTime at;
        qsizetype sales = 0;
        qint64 nextReceipt = 0;
    };
    SavedMark markNow() const;
    SavedMark saved_;
    // Persist waits answered when the write in flight ends.
    QList<std::shared_ptr<QPromise<bool>>> waiters_;

    RegisterHeader* header_ = nullptr;
    QFrame* areaBar_ = nullptr;
    QWidget* headerBand_ = nullptr;
    QWidget* barBand_ = nullptr;
    QBoxLayout* areaBarLayout_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    QWidget* content_ = nullptr;
    std::optional<Area> contentArea_;
    bool contentIsFailure_ = false;
    bool contentStale_ = false;  // the engines were replaced under the page: build it anew
    bool lastPhone_ = false;
    bool headerQueued_ = false;
};
