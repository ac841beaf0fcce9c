/*
 * Turns the recorded events of the long lists' rows into records on worker threads and gathers
 * them into one history. The parser's thread fills a batch's tape and queues it under the next
 * sequence number; a worker replays it into rows without holding the lock, then waits until every
 * earlier batch is committed before adding its own. The queue, the spare batches and the counters
 * are shared under one mutex and one condition variable, while the history itself is guarded by
 * the commit order. finish() queues the last batch, drains the queue, joins the workers and gives
 * up the history, so it can be called only once.
 */
#include "storage/stored_workspace_rows.h"

#include <algorithm>

namespace stored_workspace_parts {

// hardware_concurrency() may return 0, which the clamp turns into one thread; four cores give
// three threads and seven batches.
Restorer::Restorer() {
    // Restoring the rows costs more than parsing them: up to five threads keep the parser busy, and
    // a core is left to the parser on machines of four cores or fewer.
    const int count = std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, 5);
    // This cap bounds the memory: once this many batches exist and none is spare, the parser waits
    // in batch().
    maxBatches_ = 2 * count + 1;
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
}

// Unlike done_, stopping_ makes the workers leave queued batches unread and give up waiting for
// their turn. After finish() there is no thread left to join.
Restorer::~Restorer() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

std::shared_ptr<WorkspaceHistory> Restorer::finish() {
    // The last batch is rarely full, so rowDone() has not handed it over.
    if (current_ && current_->tape.size() > 0) handOver();
    {
        const std::lock_guard lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
    // The joins make the workers' writes visible here without the lock. A fatal error comes before
    // the lists' own failures, which are looked at in the order of List, not of the text.
    if (fatal_) std::rethrow_exception(fatal_);
    for (const std::exception_ptr& failed : failures_)
        if (failed) std::rethrow_exception(failed);
    return std::move(history_);
}

// Must name the same lists whose row record() moves out whole: such an object keeps the storage it
// was built in, and one built in the arena would dangle after the arena's release.
bool Restorer::heldAsRead(List list) {
    return list == List::stock || list == List::contacts || list == List::prints || list == List::audit;
}

Restorer::Batch& Restorer::batch() {
    if (!current_) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !spare_.empty() || made_ < maxBatches_; });
        if (!spare_.empty()) {
            // A spare batch keeps its tape's buffer, so later batches seldom need to allocate.
            current_ = std::move(spare_.back());
            spare_.pop_back();
        } else {
            current_ = std::make_unique<Batch>();
            ++made_;
        }
    }
    return *current_;
}

// Numbering and queueing under one lock keep the queue in sequence order. The move leaves current_
// null, so the next batch() call fetches another.
void Restorer::handOver() {
    {
        const std::lock_guard lock(mutex_);
        current_->sequence = handedOver_++;
        full_.push_back(std::move(current_));
    }
    // Idle workers, workers waiting for their turn and the parser all wait on this one condition;
    // waking a single thread could pick one that cannot go on.
    changed_.notify_all();
}

void Restorer::run() {
    Builder builder;
    for (;;) {
        std::unique_ptr<Batch> next;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || done_ || !full_.empty(); });
            // With done_ set, the workers still empty the queue before they return.
            if (stopping_ || full_.empty()) return;
            next = std::move(full_.front());
            full_.pop_front();
        }
        restore(*next, builder);
        {
            std::unique_lock lock(mutex_);
            // If batch 3 is restored before batch 2, its thread waits here until committed_
            // reaches 3. Batches are taken in sequence order, so the earlier ones are already with
            // other threads and the wait ends.
            changed_.wait(lock, [&] { return stopping_ || committed_ == next->sequence; });
            if (stopping_) return;
        }
        try {
            commit(*next);  // alone: the others wait for their turn
        } catch (...) {
            if (!fatal_) fatal_ = std::current_exception();
        }
        next->tape.reset();
        next->restored.clear();
        next->fatal = nullptr;
        {
            const std::lock_guard lock(mutex_);
            // Counted even when the commit failed; otherwise the later batches would wait forever
            // and the parser would run out of spares.
            ++committed_;
            spare_.push_back(std::move(next));
        }
        changed_.notify_all();
    }
}

void Restorer::restore(Batch& batch, Builder& builder) {
    try {
        // rowEnd arrives with List::none, so the list is remembered from the row's opening marker.
        List list = List::none;
        batch.tape.replay(builder.stack, [&](Tape::Tag tag, List of) {
            if (tag == Tape::Tag::clear) {
                batch.restored.push_back(Restored{.list = of, .clear = true});
            } else if (tag == Tape::Tag::row) {
                list = of;
                builder.stack.reset(heldAsRead(list) ? json::storage_ptr()
                                                     : json::storage_ptr(&builder.arena));
            } else {
                Restored& restored = batch.restored.emplace_back(Restored{.list = list});
                {
                    // The row must be destroyed before the arena is released below, hence the
                    // inner scope.
                    json::value row = builder.stack.release();
                    try {
                        asObject(row, keyOf(list));
                        restored.record = record(list, row.get_object());
                    } catch (const FormatError&) {
                        // A FormatError spoils only this row's entry and the replay goes on; any
                        // other exception ends the batch as fatal.
                        restored.failed = std::current_exception();
                    }
                }
                builder.arena.release();
            }
        });
    } catch (...) {
        batch.fatal = std::current_exception();
    }
}

Restorer::Record Restorer::record(List list, json::object& row) {
    switch (list) {
        case List::sales:
            return restoreRecord(row);
        case List::receipts:
            return restoreReceipt(row);
        case List::closings:
            return restoreClosing(row);
        case List::movements:
            return restoreMovement(row);
        case List::returns:
            return restoreReturn(row);
        case List::documents:
            return FiscalDocument::restore(row);
        case List::titles:
            return FinanceTitle::restore(row);
        case List::stock:
        case List::contacts:
        case List::prints:
        case List::audit:
            return std::move(row);
        case List::none:
        case List::products:
        case List::registeredSales:
        case List::registeredReceipts:
        case List::closedVisits:
        case List::kitchenIssues:
        case List::parties:
        case List::inventory:
            break;
    }
    return {};
}

void Restorer::commit(Batch& batch) {
    if (batch.fatal && !fatal_) fatal_ = batch.fatal;
    // After a fatal error nothing more is added, since finish() will throw instead of returning
    // the history.
    if (fatal_) return;
    PosHistory& pos = history_->pos;
    ManagementHistory& management = history_->management;
    for (Restored& restored : batch.restored) {
        const List list = restored.list;
        if (restored.clear) {
            clearList(list);
            continue;
        }
        std::exception_ptr& failed = failures_[std::size_t(list)];
        // Once a list has failed its later rows are skipped, so the failure kept is its first in
        // the text.
        if (failed) continue;
        if (restored.failed) {
            failed = restored.failed;
            continue;
        }
        Record& record = restored.record;
        switch (list) {
            case List::sales:
                pos.sales.append(std::get<SaleRecordPtr>(std::move(record)));
                // The third sale is stored with place 2. A repeated number points to the last sale
                // that has it.
                saleAt_.insert(pos.sales.back()->sale.number, pos.sales.size() - 1);
                break;
            case List::receipts:
                pos.receipts.append(std::get<PaymentReceipt>(std::move(record)));
                break;
            case List::closings:
                pos.closings.append(std::get<CashClosing>(std::move(record)));
                break;
            case List::movements:
                pos.movements.append(std::get<CashMovement>(std::move(record)));
                break;
            case List::returns:
                pos.returns.append(std::get<SaleReturn>(std::move(record)));
                break;
            case List::documents:
                management.documents.append(
                    sharingLines(std::get<std::shared_ptr<FiscalDocument>>(std::move(record))));
                break;
            case List::titles:
                management.titles.append(std::get<FinanceTitlePtr>(std::move(record)));
                break;
            case List::stock:
                management.stock.append(std::get<json::object>(std::move(record)));
                break;
            case List::contacts:
                management.contacts.append(std::get<json::object>(std::move(record)));
                break;
            case List::prints:
                management.prints.append(std::get<json::object>(std::move(record)));
                break;
            case List::audit:
                management.audit.append(std::get<json::object>(std::move(record)));
                break;
            case List::none:
            case List::products:
            case List::registeredSales:
            case List::registeredReceipts:
            case List::closedVisits:
            case List::kitchenIssues:
            case List::parties:
            case List::inventory:
                break;
        }
    }
}

// Finds only sales committed before the document; one that precedes its sale in the text keeps its
// own lines.
FiscalDocumentPtr Restorer::sharingLines(std::shared_ptr<FiscalDocument> document) {
    const auto at = saleAt_.constFind(document->sale);
    if (at == saleAt_.cend() || *at >= history_->pos.sales.size()) return document;
    const QList<SaleLine>& lines = history_->pos.sales[*at]->sale.lines;
    // Assigning a QList shares its buffer instead of copying it. Lines that differ from the sale's
    // are left alone.
    if (lines == document->lines) document->lines = lines;
    return document;
}

void Restorer::clearList(List list) {
    // If the fifth row of a list fails and the list is then given again, the failure and the four
    // rows before it are dropped, and only the second list counts.
    failures_[std::size_t(list)] = nullptr;
    // The places refer to the sales about to be removed.
    if (list == List::sales) saleAt_.clear();
    PosHistory& pos = history_->pos;
    ManagementHistory& management = history_->management;
    switch (list) {
        case List::sales:
            pos.sales.clear();
            break;
        case List::receipts:
            pos.receipts.clear();
            break;
        case List::closings:
            pos.closings.clear();
            break;
        case List::movements:
            pos.movements.clear();
            break;
        case List::returns:
            pos.returns.clear();
            break;
        case List::documents:
            management.documents.clear();
            break;
        case List::titles:
            management.titles.clear();
            break;
        case List::stock:
            management.stock.clear();
            break;
        case List::contacts:
            management.contacts.clear();
            break;
        case List::prints:
            management.prints.clear();
            break;
        case List::audit:
            management.audit.clear();
            break;
        case List::none:
        case List::products:
        case List::registeredSales:
        case List::registeredReceipts:
        case List::closedVisits:
        case List::kitchenIssues:
        case List::parties:
        case List::inventory:
            break;
    }
}

}  // namespace stored_workspace_parts
