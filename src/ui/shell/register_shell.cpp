/*
 * Owns the engines of one register session and keeps their state stored. Engine notifications
 * arrive in changed(), which marks the workspace dirty and queues a flush; writePass then saves
 * until nothing is dirty and answers everyone waiting in waiters_. Closing, restoring a backup and
 * restarting build on that path and steer it with the flags saveFailed_, restoreFailed_,
 * importing_ and resetting_. The asynchronous steps are chained with whenFinished, and
 * takeFinished brings a stored error back as an exception.
 */
#include "ui/shell/register_shell.h"

#include "pos/controller.h"
#include "pos/management.h"
#include "common/future_util.h"
#include "common/when_finished.h"
#include "storage/workspace_saver.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_dialog.h"
#include "ui/common/user_text_label.h"
#include "ui/orders/orders_workspace.h"
#include "ui/restaurant/tables_workspace.h"
#include "ui/common/ui_logging.h"

#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString stockIssue = QStringLiteral("Estoque insuficiente. Confira as quantidades.");
const QString bookingFailed =
    QStringLiteral("Não foi possível registrar a venda na gestão; nova tentativa na próxima alteração.");

// A state error of the backup restore, worded by its caller.
FormatError stateError(const char* message) {
    return FormatError(QString::fromUtf8(message));
}

}  // namespace

RegisterShell::RegisterShell(PdvEdition edition, StoreProfile profile, SaveProfile saveProfile, Reset onReset,
                             LocalStorePtr store, std::optional<StoredWorkspace> snapshot, QWidget* parent)
    : QWidget(parent),
      edition_(std::move(edition)),
      profile_(std::move(profile)),
      saveProfile_(std::move(saveProfile)),
      onReset_(std::move(onReset)),
      store_(std::move(store)) {
    setObjectName(QStringLiteral("register-shell"));
    // Creation follows dependency: management_ is built on pos_, and the tables and orders
    // workspaces on both. The destructor releases them in the opposite direction.
    pos_ = std::make_unique<PosController>(profile_.operator_);
    QList<Product> catalogue = edition_.products;
    catalogue.append(edition_.extraProducts);
    management_ = std::make_unique<ManagementController>(*pos_, catalogue);
    management_->setIssuer(profile_.name);
    management_->setState(profile_.state);
    management_->setCity(profile_.city);
    management_->setDevice(profile_.terminal);
    management_->setOperatorName(profile_.operator_);
    if (edition_.tablesFactory) tables_ = edition_.tablesFactory(*pos_, *management_);
    // Runs before the restore below, so a stored tables section is applied on top of the empty
    // floor, and a snapshot without one leaves the floor empty.
    if (!profile_.exampleFloor && tables_) tables_->startEmptyFloor();
    if (tables_) {
        RestaurantWorkspace* tables = tables_.get();
        // The hook keeps a plain pointer to the workspace, so the destructor has to clear it
        // before tables_ is released.
        pos_->counterSaleHook = [tables](const SaleRecordPtr& record) { tables->counterSale(record); };
    }
    if (edition_.ordersFactory) operations_ = edition_.ordersFactory(*pos_, *management_);
    tablesEnabled_ = profile_.modes.contains(SaleMode::table);
    area_ = tablesEnabled_ ? Area::tables : Area::operations;

    if (snapshot) {
        // A failed restore does not stop construction. It sets restoreFailed_, which makes
        // scheduleSave ignore changes and flush answer false, so the stored workspace is not
        // overwritten by a half-restored one. A successful importBackup lifts this.
        try {
            restore(snapshot->map, snapshot->history.get());
        } catch (...) {
            qCWarning(lcUiRegister) << "restoring the stored workspace failed:" << caughtError();
            restoreFailed_ = true;
        }
    }

    // Taken after the restore, so that sales and receipts which came from the store are not
    // counted as unsaved by unsavedSummary.
    saved_ = markNow();

    // The one save path: history encoded once, joined into the envelope on the store's worker.
    const std::shared_ptr<const StoredHistoryText> read =
        snapshot && !restoreFailed_ ? snapshot->text : nullptr;
    // The text already read is handed over only when the restore succeeded; otherwise it would not
    // match what the engines hold.
    saver_ = std::make_unique<WorkspaceSaver>(*pos_, *management_, read);
    if (RestaurantWorkspace* tables = tables_.get()) {
        saver_->waitFor(tables->prepareCapture(read.get()));
        // The saver keeps callbacks with plain pointers to the workspaces, which is why the
        // destructor drops saver_ before disposing of them.
        saver_->setTables([tables] { return tables->capture(); },
                          [tables] { return json::value(tables->snapshot()); });
    }
    if (SegmentWorkspace* operations = operations_.get())
        saver_->setSegment(
            WorkspaceSaver::sectionOf([operations] { return json::value(operations->snapshot()); }));

    ManagementController* management = management_.get();
    // Gives the stock message when management cannot supply the lines of the sale, and no value
    // when it can.
    pos_->checkoutIssueHook = [management](const Sale& sale) -> std::optional<QString> {
        if (!management->canSupply(sale.lines)) return stockIssue;
        return std::nullopt;
    };
    // Lets the counter ask for a save and follow its outcome through the same future that flush
    // gives to other callers.
    pos_->persistHook = [this] { return flush(); };
    // Told from inside the counter's notification: shown once the current event is done.
    management_->bookingFailedHook = [this] {
        QTimer::singleShot(0, this, [this] { posMessage(this, bookingFailed); });
    };

    // Restored before listening, so the restore at start writes nothing.
    const auto listen = [this](Observable& engine) {
        const Observable::Handle handle = engine.addListener([this] { changed(); });
        unlisten_.append([&engine, handle] { engine.removeListener(handle); });
    };
    listen(*pos_);
    listen(*management_);
    if (tables_) {
        RestaurantWorkspace* tables = tables_.get();
        const Observable::Handle handle = tables->addListener([this] { changed(); });
        unlisten_.append([tables, handle] { tables->removeListener(handle); });
    }
    if (operations_) listen(*operations_);

    buildChrome();
    rebuild();
}

RegisterShell::~RegisterShell() {
    // Listeners go first, so that nothing the teardown below triggers in the engines can reach
    // changed() on a shell that is half destroyed.
    for (const auto& stop : unlisten_) stop();
    unlisten_.clear();
    // Pages listen to the engines: they go first, those replaced and awaiting deletion included.
    content_ = nullptr;
    header_ = nullptr;
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    // The hooks capture this shell or plain pointers to its members. They are cleared while both
    // controllers still exist and before anything they point to is released.
    pos_->persistHook = nullptr;
    pos_->checkoutIssueHook = nullptr;
    pos_->counterSaleHook = nullptr;
    management_->bookingFailedHook = nullptr;
    // The saver refers to both controllers and calls into the workspaces, so it is released ahead
    // of all of them.
    saver_.reset();
    if (tables_) tables_->dispose();
    if (operations_) operations_->dispose();
    management_->dispose();
    tables_.reset();
    operations_.reset();
    management_.reset();
    pos_.reset();
}

// Writes the four sections that restore reads. A workspace that was not created is written as
// null, which restore skips because it is not an object.
json::object RegisterShell::snapshot() const {
    json::object map;
    map["pos"] = pos_->snapshot();
    map["management"] = management_->snapshot();
    map["tables"] = tables_ ? json::value(tables_->snapshot()) : json::value(nullptr);
    map["segment"] = operations_ ? json::value(operations_->snapshot()) : json::value(nullptr);
    return map;
}

// Applies the sections in order and throws FormatError when pos or management is missing or not an
// object; tables and segment may be absent. It is not atomic: with a valid pos and no management,
// pos_ has already been replaced when the error is thrown. Callers therefore have to roll back or
// block saving. A null history means restoring from the map alone.
void RegisterShell::restore(const json::object& map, WorkspaceHistory* history) {
    const json::value* posValue = map.if_contains("pos");
    const json::value* managementValue = map.if_contains("management");
    if (!posValue || !posValue->is_object())
        throw FormatError(QStringLiteral("Arquivo de outra edição ou versão."));
    pos_->restore(posValue->get_object(), history ? &history->pos : nullptr);
    if (!managementValue || !managementValue->is_object())
        throw FormatError(QStringLiteral("Arquivo de outra edição ou versão."));
    management_->restore(managementValue->get_object(), history ? &history->management : nullptr);
    if (const json::value* tables = map.if_contains("tables"); tables && tables->is_object() && tables_)
        tables_->restore(tables->get_object());
    if (const json::value* segment = map.if_contains("segment");
        segment && segment->is_object() && operations_)
        operations_->restore(segment->get_object());
}

// ---- saving -------------------------------------------------------------------------------------

void RegisterShell::changed() {
    scheduleSave();
    // The header shows the cash state and the device; one refresh per burst of notifications.
    if (headerQueued_) return;
    headerQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            headerQueued_ = false;
            refreshHeader();
        },
        Qt::QueuedConnection);
}

void RegisterShell::scheduleSave() {
    // In these states a notification does not even set dirty_: a reset is about to delete the
    // data, a failed restore must not be written over the stored workspace, and an import saves by
    // itself.
    if (resetting_ || restoreFailed_ || importing_ || !store_) return;
    dirty_ = true;
    // The change is already recorded in dirty_, so no further pass needs queuing: a running write
    // looks at dirty_ again before it ends, and after a failure saving waits for retrySave or
    // saveAgain. Ten notifications within one event thus lead to one queued flush.
    if (saveScheduled_ || writing_ || saveFailed_) return;
    saveScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            saveScheduled_ = false;
            flush();
        },
        Qt::QueuedConnection);
}

// The result tells whether the workspace is stored. With no store there is nothing to lose and it
// is true at once; after a failed save or restore it is false at once, without another attempt. If
// a write is running, the caller joins it instead of starting a second one.
QFuture<bool> RegisterShell::flush() {
    if (!store_) return QtFuture::makeReadyFuture(true);
    if (saveFailed_ || restoreFailed_) return QtFuture::makeReadyFuture(false);
    if (!writing_ && dirty_) startWrite();
    return writeEnded();
}

QFuture<bool> RegisterShell::writeEnded() {
    // Does not start anything: with no write running it reports the outcome of the last one.
    // Otherwise the promise is answered by finishWrite.
    if (!writing_) return QtFuture::makeReadyFuture(!saveFailed_);
    auto waiter = std::make_shared<QPromise<bool>>();
    waiter->start();
    waiters_.append(waiter);
    return waiter->future();
}

void RegisterShell::startWrite() {
    // Set before the pass is queued, so that further flush calls in the same event join this write
    // rather than queue another.
    writing_ = true;
    QMetaObject::invokeMethod(
        this, [this] { writePass(); }, Qt::QueuedConnection);
}

// One round of the save loop, which calls itself after each success. If a sale is recorded while
// round one is being stored, dirty_ is true again, round two saves it, and round three finds
// nothing dirty and ends the write.
void RegisterShell::writePass() {
    if (!dirty_ || !store_) {
        finishWrite();
        return;
    }
    // Cleared before the capture, so a change arriving while the save is in progress sets it again
    // and gets its own round. Clearing it afterwards would lose that change.
    dirty_ = false;
    const SavedMark mark = markNow();
    QFuture<void> saved;
    try {
        saved = saver_->save(store_);
    } catch (...) {
        qCWarning(lcUiRegister) << "saving the workspace failed:" << caughtError();
        // The changes are still not stored, so dirty_ is put back for hasUnsavedChanges.
        // saveFailed_ has to be set before finishWrite, which reads it to answer the waiters.
        dirty_ = true;
        saveFailed_ = true;
        finishWrite();
        rebuild();
        return;
    }
    whenFinished(saved, this, [this, mark](QFuture<void> done) {
        try {
            takeFinished(done);
        } catch (...) {
            qCWarning(lcUiRegister) << "saving the workspace failed:" << caughtError();
            dirty_ = true;
            saveFailed_ = true;
            finishWrite();
            rebuild();
            return;
        }
        // The mark dates from before the save began, not from its end, so whatever was recorded in
        // between still counts as unsaved.
        saved_ = mark;
        writePass();
    });
}

void RegisterShell::finishWrite() {
    if (!writing_) return;
    writing_ = false;
    // The list is emptied before the promises are finished, because finishing one may run code
    // that calls flush again; such a caller then lands in a new list and not in the one being
    // walked.
    const auto waiters = std::exchange(waiters_, {});
    for (const auto& waiter : waiters) {
        waiter->addResult(!saveFailed_);
        waiter->finish();
    }
}

void RegisterShell::retrySave() {
    saveFailed_ = false;
    rebuild();
    flush();
}

// Clears the failure so that flush tries again, but unlike retrySave does not rebuild the screen;
// closeAfterSave does that when needed.
QFuture<bool> RegisterShell::saveAgain() {
    saveFailed_ = false;
    return flush();
}

// ---- leaving ------------------------------------------------------------------------------------

bool RegisterShell::hasUnsavedChanges() const {
    // A running write counts as unsaved even when dirty_ is false, since it may still fail. During
    // a reset nothing counts, because the data is being deleted on purpose.
    return store_ && !resetting_ && (dirty_ || writing_);
}

RegisterShell::SavedMark RegisterShell::markNow() const {
    // sales is the index of the first sale not covered by the mark, and nextReceipt the lowest
    // receipt number not covered by it.
    return SavedMark{.at = QDateTime::currentDateTime(),
                     .sales = pos_->recordedSales().size(),
                     .nextReceipt = pos_->nextReceipt()};
}

QString RegisterShell::unsavedSummary() const {
    const QList<SaleRecordPtr>& sales = pos_->recordedSales();
    qsizetype completed = 0;
    for (qsizetype i = saved_.sales; i < sales.size(); ++i)
        if (sales[i]->sale.status == SaleStatus::completed) ++completed;
    // Newest last: only the receipts taken since the last write are walked.
    const QList<PaymentReceipt> receipts = pos_->receipts();
    qint64 received = 0;
    // Relies on receipt numbers rising through the list. With nextReceipt at 41 and receipts 39 to
    // 43, it adds 43, 42 and 41 and stops at 40. The sum saturates instead of overflowing.
    for (auto it = receipts.crbegin(); it != receipts.crend() && it->id >= saved_.nextReceipt; ++it)
        received = addSaturated(received, it->amount);

    // A mark from today is given as a time only; one from an earlier day goes through timeLabel.
    QString text = saved_.at.date() == QDate::currentDate()
                       ? QStringLiteral("as alterações feitas desde as ") + saved_.at.toString(u"HH:mm")
                       : QStringLiteral("as alterações feitas desde ") + timeLabel(saved_.at);
    QStringList parts;
    if (completed == 1) parts << QStringLiteral("1 venda concluída");
    if (completed > 1) parts << QStringLiteral("%1 vendas concluídas").arg(completed);
    if (received > 0) parts << money(received) + QStringLiteral(" recebidos");
    if (!parts.isEmpty()) text += QStringLiteral(", entre elas ") + parts.join(QStringLiteral(" e "));
    return text;
}

void RegisterShell::requestClose(std::function<void()> leave) {
    // While an earlier request is being settled, a new one is dropped and its leave callback is
    // not called.
    if (closeRequested_) return;
    if (!hasUnsavedChanges()) return leave();
    closeRequested_ = true;
    leave_ = std::move(leave);
    closeAfterSave();
}

void RegisterShell::closeAfterSave() {
    QPointer<RegisterShell> self(this);
    whenFinished(saveAgain(), this, [self](QFuture<bool> done) {
        bool saved = false;
        try {
            saved = takeFinished(done);
        } catch (...) {
            qCWarning(lcUiRegister) << "saving before closing failed:" << caughtError();
        }
        // A successful save is not enough: something may have changed between the end of the write
        // and this callback, so the state is checked again before leaving.
        if (!saved || self->hasUnsavedChanges()) return self->askBeforeLeaving();
        if (self->contentIsFailure_) self->rebuild();
        self->leaveNow();
    });
}

void RegisterShell::leaveNow() {
    closeRequested_ = false;
    // leave_ is emptied before the call, because the callback may close or destroy the shell; no
    // member is touched after it.
    const std::function<void()> leave = std::exchange(leave_, {});
    if (leave) leave();
}

void RegisterShell::askBeforeLeaving() {
    enum class Choice { stay, retry, leave };
    // Staying is the default, so dismissing the dialog in any way other than the two choosing
    // buttons keeps the program open.
    Choice choice = Choice::stay;
    QPointer<RegisterShell> self(this);
    {
        PosDialog dialog(this, QStringLiteral("Sair sem salvar?"), 400);
        dialog.setObjectName(QStringLiteral("unsaved-close"));
        auto* text = new UserTextLabel(
            QStringLiteral("Não foi possível salvar. Confira o armazenamento e tente novamente. "
                           "Se sair sem salvar, serão perdidas ") +
                unsavedSummary() + QLatin1Char('.'),
            UserTextLabel::Fit::wrap, dialog.content());
        text->setObjectName(QStringLiteral("unsaved-close-text"));
        dialog.contentLayout()->addWidget(text);
        const auto choose = [&dialog, &choice](QPushButton* button, Choice chosen) {
            QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &choice, chosen] {
                choice = chosen;
                dialog.accept();
            });
        };
        QPushButton* back = dialog.addAction(QStringLiteral("Voltar"), PosDialog::ActionStyle::text);
        connect(back, &QPushButton::clicked, &dialog, &QDialog::reject);
        choose(dialog.addAction(QStringLiteral("Sair sem salvar"), PosDialog::ActionStyle::destructive),
               Choice::leave);
        QPushButton* retry =
            dialog.addAction(QStringLiteral("Tentar salvar novamente"), PosDialog::ActionStyle::filled);
        choose(retry, Choice::retry);
        // The safe answer is the one Enter gives.
        retry->setFocus(Qt::OtherFocusReason);
        dialog.exec();
    }
    // exec runs its own event loop, in which the shell may have been destroyed, so the members are
    // used only after this check.
    if (!self) return;
    switch (choice) {
        case Choice::stay:
            closeRequested_ = false;
            leave_ = nullptr;
            break;
        case Choice::retry:
            closeAfterSave();
            break;
        case Choice::leave:
            qCWarning(lcUiRegister) << "leaving without saving, as chosen:" << unsavedSummary();
            // Remembered so that saveBeforeExit does not save after all what the user chose to
            // abandon.
            leftUnsaved_ = true;
            leaveNow();
            break;
    }
}

QFuture<bool> RegisterShell::saveBeforeExit() {
    if (leftUnsaved_ || !hasUnsavedChanges()) return QtFuture::makeReadyFuture(true);
    return saveAgain();
}

// ---- backup -------------------------------------------------------------------------------------

QByteArray RegisterShell::backupText() const {
    if (!store_) return {};
    // Encodes what the engines hold now, including changes that are not stored yet.
    return QByteArray::fromStdString(store_->encode(saver_->capture()));
}

// Decodes the text first, so an unreadable backup fails before anything changes. It then flushes
// the current work, keeps a copy for rollback, restores, and saves the result. The returned future
// completes only once the restored workspace is stored, or carries the error.
QFuture<void> RegisterShell::importBackup(const QString& text) {
    if (!store_) return failedFuture(std::make_exception_ptr(stateError("Armazenamento indisponível.")));
    json::object decoded;
    try {
        decoded = store_->decode(text.toUtf8());
    } catch (...) {
        return failedFuture(std::current_exception());
    }
    if (importing_)
        return failedFuture(std::make_exception_ptr(stateError("Uma restauração está em andamento.")));

    auto done = std::make_shared<QPromise<void>>();
    QFuture<void> result = done->future();
    done->start();
    QPointer<RegisterShell> self(this);
    const auto fail = [done](std::exception_ptr error) {
        done->setException(std::move(error));
        done->finish();
    };
    auto apply = [self, done, fail, decoded](bool skipFlushChecks) mutable {
        if (!self) return fail(std::make_exception_ptr(stateError("Armazenamento indisponível.")));
        // Checked a second time because the flush before this step is asynchronous and another
        // import may have begun meanwhile.
        if (self->importing_)
            return fail(std::make_exception_ptr(stateError("Uma restauração está em andamento.")));
        std::optional<json::object> rollback;
        if (!skipFlushChecks) {
            try {
                // Encoding and decoding again yields a copy in the form restore accepts,
                // independent of the engines that are about to be overwritten.
                rollback = self->store_->decode(
                    QByteArray::fromStdString(self->store_->encode(self->saver_->capture())));
            } catch (...) {
                return fail(std::current_exception());
            }
        }
        // Set before restore, so that the notifications it raises are ignored by scheduleSave and
        // no half-restored state is queued for saving.
        self->importing_ = true;
        const auto undo = [self, done, rollback](std::exception_ptr error) {
            if (self) {
                if (rollback) {
                    try {
                        self->contentStale_ = true;
                        self->restore(*rollback);
                    } catch (...) {
                        qCWarning(lcUiRegister) << "rolling back a failed restore failed:" << caughtError();
                    }
                }
                // Lifted only after the rollback, so that the changes the rollback itself makes
                // are ignored as well.
                self->importing_ = false;
                self->rebuild();
            }
            done->setException(std::move(error));
            done->finish();
        };
        QFuture<void> stored;
        try {
            self->restore(decoded);
            self->contentStale_ = true;
            stored = self->saver_->save(self->store_);
        } catch (...) {
            return undo(std::current_exception());
        }
        whenFinished(stored, self.data(), [self, done, undo](QFuture<void> finished) {
            try {
                takeFinished(finished);
            } catch (...) {
                return undo(std::current_exception());
            }
            // The stored workspace now matches the engines again, so normal saving may resume even
            // if the restore at start had failed.
            self->restoreFailed_ = false;
            self->importing_ = false;
            self->saved_ = self->markNow();
            self->rebuild();
            done->finish();
        });
    };

    // flush answers false while restoreFailed_ is set, so waiting for it would refuse every
    // import. No rollback copy is taken on this route either.
    if (restoreFailed_) {
        apply(true);
        return result;
    }
    whenFinished(flush(), this, [apply, fail](QFuture<bool> flushed) mutable {
        bool saved = false;
        try {
            saved = takeFinished(flushed);
        } catch (...) {
            qCWarning(lcUiRegister) << "flushing before a restore failed:" << caughtError();
        }
        if (!saved) return fail(std::make_exception_ptr(stateError("As alterações atuais ainda não foram salvas. Confira o armazenamento.")));
        apply(false);
    });
    return result;
}

// ---- header options -----------------------------------------------------------------------------

void RegisterShell::enableTables() {
    if (enablingTables_) return;
    enablingTables_ = true;
    rebuild();
    OrderedSet<SaleMode> modes = profile_.modes;
    modes.insert(SaleMode::table);
    QPointer<RegisterShell> self(this);
    // Ends both outcomes. It clears the flag before rebuilding and does nothing if the shell is
    // gone.
    const auto finish = [self] {
        if (!self) return;
        self->enablingTables_ = false;
        self->rebuild();
    };
    QFuture<void> stored;
    try {
        stored = saveProfile_ ? saveProfile_(profile_.withModes(modes)) : QtFuture::makeReadyFuture();
    } catch (...) {
        qCWarning(lcUiRegister) << "enabling tables failed:" << caughtError();
        posMessage(this, QStringLiteral("Não foi possível ativar as mesas."));
        finish();
        return;
    }
    whenFinished(stored, this, [self, finish](QFuture<void> done) {
        try {
            takeFinished(done);
            // The tables are switched on only after the profile has been stored; if takeFinished
            // throws, the mode and the current area stay as they were.
            self->tablesEnabled_ = true;
            self->area_ = Area::tables;
        } catch (...) {
            qCWarning(lcUiRegister) << "enabling tables failed:" << caughtError();
            posMessage(self, QStringLiteral("Não foi possível ativar as mesas."));
        }
        finish();
    });
}

void RegisterShell::restart() {
    if (restarting_) return;
    QPointer<RegisterShell> self(this);
    const bool confirmed =
        confirmPosAction(this, QStringLiteral("Reiniciar"),
                         QStringLiteral("A configuração e os dados da demonstração serão apagados."),
                         QStringLiteral("Reiniciar demonstração?"));
    if (!confirmed || !self) return;
    restarting_ = true;
    rebuild();
    // From here scheduleSave ignores changes and hasUnsavedChanges is false, so closing during the
    // restart asks nothing. Both flags are taken back only by failed; after a success they stay
    // set.
    resetting_ = true;

    const auto failed = [self] {
        if (!self) return;
        self->resetting_ = false;
        self->restarting_ = false;
        self->rebuild();
        posMessage(self, QStringLiteral("Não foi possível reiniciar. Tente novamente."));
    };
    // Wait for the write in flight, delete the stored workspace, then remove the profile.
    whenFinished(writeEnded(), this, [self, failed](const QFuture<bool>&) {
        QFuture<void> cleared;
        try {
            cleared = self->store_ ? self->store_->clear() : QtFuture::makeReadyFuture();
        } catch (...) {
            qCWarning(lcUiRegister) << "clearing the store for a restart failed:" << caughtError();
            return failed();
        }
        whenFinished(cleared, self.data(), [self, failed](QFuture<void> done) {
            QFuture<void> reset;
            try {
                // Rethrows an error from clearing the store before onReset_ is called, so the
                // profile is kept when the workspace could not be deleted.
                takeFinished(done);
                reset = self->onReset_ ? self->onReset_() : QtFuture::makeReadyFuture();
            } catch (...) {
                qCWarning(lcUiRegister) << "resetting the profile for a restart failed:" << caughtError();
                return failed();
            }
            whenFinished(reset, self.data(), [failed](QFuture<void> finished) {
                try {
                    takeFinished(finished);
                } catch (...) {
                    qCWarning(lcUiRegister) << "resetting the profile for a restart failed:" << caughtError();
                    failed();
                }
            });
        });
    });
}
