/*
 * Hands history entries to a worker thread so that slow writes never block the caller, and reports
 * each outcome back on the thread that built the store. `keep` queues the entry under `mutex_` and
 * wakes the worker. `run` opens its own writer, then takes one entry at a time, writes it, and
 * posts the result through `context_` as a queued call. The destructor sets `stopping_` and joins,
 * but the worker leaves only once the queue is empty.
 */
#include "qthistory/BackgroundStore.h"

#include <QMetaObject>

namespace kv {

BackgroundStore::BackgroundStore(HistoryStore& reader,
                                 std::function<std::unique_ptr<HistoryStore>()> openWriter,
                                 Report reported)
    : reader_(reader),
      openWriter_(std::move(openWriter)),
      reported_(std::move(reported)),
      thread_([this] { run(); }) {}

BackgroundStore::~BackgroundStore() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that the worker's wait predicate cannot miss it between its check
        // and its sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

Kept BackgroundStore::keep(const history::Entry& entry) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(entry);
    }
    wake_.notify_all();
    return Kept::Pending;
}

int BackgroundStore::waiting() {
    std::lock_guard lock(mutex_);
    // `writing_` counts the entry already taken off the queue and not yet written, so the count
    // holds through the whole write and not only while the entry is queued.
    return static_cast<int>(queue_.size()) + writing_;
}

void BackgroundStore::run() {
    // When no writer could be opened, each entry is still taken off the queue and reported as
    // Nowhere with the fixed words below.
    std::unique_ptr<HistoryStore> writer = openWriter_();
    for (;;) {
        history::Entry entry;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // What was handed over is written, also when the program ends.
            if (queue_.empty()) return;
            entry = std::move(queue_.front());
            queue_.pop_front();
            ++writing_;
        }
        Kept kept = Kept::Nowhere;
        std::string words = "The history is not kept: its database could not be opened.";
        if (writer) {
            kept = writer->keep(entry);
            // After a Database write the words are the writer's notice, usually empty. Otherwise
            // they are its error.
            words = kept == Kept::Database ? writer->takeNotice() : writer->lastError();
        }
        {
            std::lock_guard lock(mutex_);
            --writing_;
        }
        if (!reported_) continue;
        // The lambda captures a copy of `reported_` and the results, because it runs later in
        // `context_`'s thread after this loop has moved on.
        QMetaObject::invokeMethod(
            &context_, [report = reported_, kept, words] { report(kept, words); },
            Qt::QueuedConnection);
    }
}

}  // namespace kv
