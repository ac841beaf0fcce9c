#include "ui/shell/pdv_app.h"

#include "pos/controller.h"
#include "common/future_util.h"
#include "common/storage_error.h"
#include "common/when_finished.h"
#include "ui/shell/register_shell.h"
#include "ui/register/setup_page.h"
#include "ui/common/ui_logging.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The profile's modes fitted to the edition's single segment.
StoreProfile fitModes(const PdvEdition& edition, const StoreProfile& profile) {
    const auto fixed = edition.fixedSegment();
    if (!fixed) return profile;
    const bool keepOwn = *fixed == BusinessSegment::bakery ||
                         (*fixed == BusinessSegment::restaurant && profile.tables == false);
    return profile.withModes(keepOwn ? profile.modes : segmentModes(*fixed));
}

QWidget* progressPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("app-opening"));
    auto* layout = new QVBoxLayout(page);
    auto* busy = new QProgressBar;
    busy->setRange(0, 0);  // indeterminate
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    layout->addStretch();
    layout->addWidget(busy, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

// What the unavailable screen says: a file in use is the other window's; any other failure says what
// is wrong, in Portuguese (the system's own words went to the log), and, where a data file was there,
// that it was left as it was (a refused file is never written).
QString unavailableText(const std::exception_ptr& error, bool fileExists) {
    const QString untouched = fileExists ? QStringLiteral(" O arquivo foi deixado como estava.") : QString();
    try {
        std::rethrow_exception(error);
    } catch (const StorageError& failure) {
        switch (failure.kind()) {
            case StorageError::Kind::locked:
                return QStringLiteral(
                    "Dados locais indisponíveis. Confira se esta edição está aberta em outra janela.");
            case StorageError::Kind::damaged:
                return QStringLiteral("O arquivo de dados local está danificado e não foi aberto.") +
                       untouched;
            case StorageError::Kind::empty:
                return QStringLiteral("O arquivo de dados local está vazio e não foi aberto.") + untouched;
            case StorageError::Kind::otherVersion:
                return QStringLiteral("O arquivo de dados local é de outra versão do programa.") + untouched;
            case StorageError::Kind::notDatabase:
                return QStringLiteral("O arquivo de dados local não é um banco de dados deste programa.") +
                       untouched;
            default:
                // The store words these itself: the disk is full, the file or the folder cannot be
                // written, ...
                return failure.message() + untouched;
        }
    } catch (const FormatError& failure) {
        return failure.message() + untouched;
    } catch (...) {
        return QStringLiteral("Não foi possível ler os dados locais.") + untouched;
    }
}

}  // namespace

PdvApp::PdvApp(PdvEdition edition, StoreLocation location, std::shared_ptr<QSettings> settings,
               QWidget* parent)
    : QWidget(parent),
      edition_(std::move(edition)),
      location_(std::move(location)),
      store_(edition_.storageId, std::move(settings)) {
    setObjectName(QStringLiteral("pdv-app"));
    setWindowTitle(edition_.title);
    stack_ = new QStackedLayout(this);
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { saveBeforeQuit(); });
    start(open());
}

PdvApp::~PdvApp() {
    ++generation_;
    // Where the window goes before the event loop ends (the session's end on Windows).
    saveBeforeQuit();
    // The register goes before the store it saves to.
    delete page_;
    page_ = nullptr;
    if (localStore_) localStore_->close();
}

void PdvApp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window is the host's: its close reaches this root only through a filter.
    window()->installEventFilter(this);
}

bool PdvApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Close || watched != window() || leaving_) return false;
    RegisterShell* register_ = shell();
    if (!register_ || !register_->hasUnsavedChanges()) return false;
    event->ignore();
    QPointer<PdvApp> self(this);
    // Answered from the loop, not from inside the window system's close.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self || !self->shell()) return;
            self->shell()->requestClose([self] {
                if (!self) return;
                self->leaving_ = true;
                self->window()->close();
                if (self) self->leaving_ = false;
            });
        },
        Qt::QueuedConnection);
    return true;
}

void PdvApp::saveBeforeQuit() {
    RegisterShell* register_ = shell();
    if (!register_ || lastSaveDone_) return;
    lastSaveDone_ = true;
    QFuture<bool> saved = register_->saveBeforeExit();
    if (!saved.isFinished()) {
        QEventLoop loop;
        whenFinished(saved, &loop, [&loop](const QFuture<bool>&) { loop.quit(); });
        QTimer::singleShot(lastSaveMs, &loop, &QEventLoop::quit);
        // Finished in between, whenFinished quit a loop that was not running yet.
        if (!saved.isFinished()) loop.exec();
    }
    bool stored = false;
    if (saved.isFinished()) {
        try {
            stored = takeFinished(saved);
        } catch (...) {
            qCWarning(lcUiRegister) << "the last save failed:" << caughtError();
        }
    }
    if (!stored) qCCritical(lcUiRegister) << "ending without saving" << register_->unsavedSummary();
}

RegisterShell* PdvApp::shell() const {
    return qobject_cast<RegisterShell*>(page_);
}
SetupPage* PdvApp::setupPage() const {
    return qobject_cast<SetupPage*>(page_);
}

QFuture<StartupData> PdvApp::open() {
    auto result = std::make_shared<QPromise<StartupData>>();
    QFuture<StartupData> future = result->future();
    result->start();
    const auto fail = [result](const std::exception_ptr& error) {
        result->setException(error);
        result->finish();
    };
    const auto readWorkspace = [this, result, fail](const std::optional<StoreProfile>& profile) {
        whenFinished(localStore_->loadWorkspace(), this,
                     [this, result, fail, profile](QFuture<std::optional<StoredWorkspace>> loaded) {
            try {
                result->addResult(StartupData{profile, takeFinished(loaded)});
                result->finish();
            } catch (const StorageError&) {
                // Refused: let go of it, which writes nothing to a file the store has not judged good,
                // so that a retry looks at the file afresh.
                localStore_.reset();
                fail(std::current_exception());
            } catch (const FormatError&) {
                qCWarning(lcUiRegister) << "the stored workspace is unreadable:" << caughtError();
                // Not an envelope of this edition, or not JSON: the register shows its
                // restore-failed panel, and nothing overwrites the stored row.
                result->addResult(StartupData{profile, json::object()});
                result->finish();
            } catch (...) {
                fail(std::current_exception());
            }
        });
    };
    // An answer arriving after the root is gone is dropped with the root; a store opened meanwhile
    // closes with its last reference.
    whenFinished(store_.load(), this, [this, readWorkspace, fail](QFuture<std::optional<StoreProfile>> loaded) {
        std::optional<StoreProfile> profile;
        try {
            profile = takeFinished(loaded);
        } catch (...) {
            return fail(std::current_exception());
        }
        // Opened at most once per run: a retry after a failed read reuses it.
        if (localStore_) return readWorkspace(profile);
        whenFinished(LocalStore::open(location_), this,
                     [this, readWorkspace, fail, profile](QFuture<LocalStorePtr> opened) {
                         try {
                             localStore_ = takeFinished(opened);
                         } catch (...) {
                             return fail(std::current_exception());
                         }
                         readWorkspace(profile);
                     });
    });
    return future;
}

void PdvApp::start(QFuture<StartupData> pending) {
    const quint64 generation = ++generation_;
    showPage(progressPage(), Screen::opening);
    QPointer<PdvApp> self(this);
    whenFinished(std::move(pending), this, [self, generation](QFuture<StartupData> done) {
            if (!self || self->generation_ != generation) return;
            std::exception_ptr error;
            try {
                self->showData(takeFinished(done));
                return;
            } catch (...) {
                error = std::current_exception();
                qCWarning(lcUiRegister) << "the local data are unavailable:" << caughtError();
            }
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("app-unavailable"));
            auto* layout = new QVBoxLayout(page);
            layout->addStretch();
            auto* text = new QLabel(
                unavailableText(error, QFileInfo::exists(self->location_.databasePath())));
            text->setObjectName(QStringLiteral("app-unavailable-text"));
            text->setAlignment(Qt::AlignCenter);
            text->setWordWrap(true);
            layout->addWidget(text);
            layout->addSpacing(12);
            auto* again = new QPushButton(QStringLiteral("Tentar novamente"));
            again->setObjectName(QStringLiteral("app-retry"));
            again->setProperty("variant", QStringLiteral("filled"));
            QObject::connect(again, &QPushButton::clicked, self.data(), [self] {
                // Queued: the button is deleted by the screen it brings.
                QMetaObject::invokeMethod(
                    self.data(),
                    [self] {
                        if (self) self->retry();
                    },
                    Qt::QueuedConnection);
            });
            layout->addWidget(again, 0, Qt::AlignHCenter);
            layout->addStretch();
            self->showPage(page, Screen::unavailable);
    });
}

void PdvApp::retry() {
    start(open());
}

void PdvApp::showData(StartupData data) {
    // The workspace read at start is kept only while no register holds it: at a year of history it
    // is the largest thing the program has in memory.
    keptSnapshot_.reset();
    if (!data.profile) {
        keptSnapshot_ = std::move(data.snapshot);
        auto* setup =
            new SetupPage(edition_, [this](const StoreProfile& profile) { return saveProfile(profile); });
        showPage(setup, Screen::setup);
        return;
    }
    const StoreProfile profile = fitModes(edition_, *data.profile);
    auto* shell = new RegisterShell(
        edition_, profile, [this](const StoreProfile& p) { return store_.save(p); },
        [this] { return reset(); }, localStore_, std::move(data.snapshot));
    showPage(shell, Screen::reg);
}

QFuture<void> PdvApp::saveProfile(const StoreProfile& profile) {
    return afterStored(store_.save(profile), StartupData{profile, std::nullopt});
}

QFuture<void> PdvApp::reset() {
    return afterStored(store_.clear(), StartupData{});
}

QFuture<void> PdvApp::afterStored(QFuture<void> stored, const StartupData& next) {
    auto done = std::make_shared<QPromise<void>>();
    QFuture<void> future = done->future();
    done->start();
    QPointer<PdvApp> self(this);
    whenFinished(std::move(stored), this, [self, done, next](QFuture<void> finished) {
        try {
            takeFinished(finished);
        } catch (...) {
            done->setException(std::current_exception());
            done->finish();
            return;
        }
        done->finish();
        // Queued: the screen whose step this was goes away with it.
        QMetaObject::invokeMethod(
            self.data(),
            [self, next] {
                if (!self) return;
                self->generation_++;
                StartupData data = next;
                // A profile made afresh starts on the workspace read at start-up, so that a lost
                // profile never leads to overwriting the stored sales.
                if (data.profile) data.snapshot = std::move(self->keptSnapshot_);
                self->showData(std::move(data));
            },
            Qt::QueuedConnection);
    });
    return future;
}

void PdvApp::showPage(QWidget* page, Screen screen) {
    QWidget* old = page_;
    page_ = page;
    screen_ = screen;
    stack_->addWidget(page);
    stack_->setCurrentWidget(page);
    if (old) {
        stack_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
}
