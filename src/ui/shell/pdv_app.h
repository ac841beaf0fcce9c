#pragma once

#include "common/json_util.h"
#include "setup/edition.h"
#include "setup/profile.h"
#include "storage/local_store.h"

#include <QFuture>
#include <QWidget>

#include <optional>

class QStackedLayout;
class RegisterShell;
class SetupPage;

// What one start-up read found.
struct StartupData {
    std::optional<StoreProfile> profile;
    std::optional<StoredWorkspace> snapshot;
};

// The frame of every screen: opens the local data once per run, then shows the progress, the
// unavailable screen, the first-run setup or the register.
class PdvApp : public QWidget {
    Q_OBJECT
  public:
    // An empty dataFolder and no settings mean the platform's own places.
    PdvApp(PdvEdition edition, StoreLocation location, std::shared_ptr<QSettings> settings = {},
           QWidget* parent = nullptr);
    ~PdvApp() override;

    enum class Screen { opening, unavailable, setup, reg };
    Screen screen() const { return screen_; }
    RegisterShell* shell() const;
    SetupPage* setupPage() const;
    // Starts the read again (the "Tentar novamente" of the unavailable screen).
    void retry();

    // How long the program's end waits for its last save.
    static constexpr int lastSaveMs = 10000;

  protected:
    // Closing the window with changes not yet saved saves first, and asks when that fails.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // The end of the program without a question (a signal, the session's end, the loop's end):
    // waits for one more save and logs what could not be saved.
    void saveBeforeQuit();
    QFuture<StartupData> open();
    QFuture<void> saveProfile(const StoreProfile& profile);
    QFuture<void> reset();
    // Completes with stored; then shows next on the following event.
    QFuture<void> afterStored(QFuture<void> stored, const StartupData& next);
    void start(QFuture<StartupData> pending);
    void showPage(QWidget* page, Screen screen);
    void showData(StartupData data);

    PdvEdition edition_;
    StoreLocation location_;
    LocalProfileStore store_;
    LocalStorePtr localStore_;
    // What the last read found of the stored workspace; kept so that a profile created afterwards
    // starts on the stored workspace instead of overwriting it.
    std::optional<StoredWorkspace> keptSnapshot_;  // only while the setup page stands in for the register
    QStackedLayout* stack_ = nullptr;
    QWidget* page_ = nullptr;
    Screen screen_ = Screen::opening;
    quint64 generation_ = 0;
    bool leaving_ = false;        // the close that follows a settled question
    bool lastSaveDone_ = false;
};
