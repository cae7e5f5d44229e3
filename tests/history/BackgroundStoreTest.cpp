#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "HistoryTestUtil.h"
#include "qthistory/BackgroundStore.h"

namespace kv::test {
namespace {

// Where a database's writer waits until the test lets it go, as at a server that takes the
// connection and does not answer; the test can wait until the writer is there.
class Gate {
public:
    void pass() {
        std::unique_lock lock(mutex_);
        arrived_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
        arrived_ = false;
    }
    void waitUntilArrived() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return arrived_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool arrived_ = false;
};

// A database that hangs at the gate before each write.
class HangingStore : public MemoryStore {
public:
    HangingStore(Gate& gate, MemoryStore& target) : gate_(gate), target_(target) {}
    bool add(const history::Entry& entry) override {
        gate_.pass();
        return target_.add(entry);
    }

private:
    Gate& gate_;
    MemoryStore& target_;
};

// Each report is an event posted to this thread: the loop waits for events, not for time (the
// guard wakes it should a report never come).
void ProcessEventsUntil(const std::function<bool()>& done) {
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(std::chrono::seconds(30));
    while (!done() && guard.isActive()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// The window's writes: handed over at once, whatever the database does; where each went is
// reported afterwards on the window's thread; nothing waiting is lost when the program ends.
TEST(BackgroundStoreTest, AHangingDatabaseNeverHoldsTheCallerAndNothingIsLost) {
    EnsureQtApplication();
    Gate gate;
    MemoryStore reader;
    MemoryStore database;
    std::vector<Kept> reports;
    std::thread letGo;
    {
        BackgroundStore store(
            reader,
            [&]() -> std::unique_ptr<HistoryStore> {
                return std::make_unique<HangingStore>(gate, database);
            },
            [&](Kept kept, const std::string&) { reports.push_back(kept); });
        // Handed over without waiting for the database, which has not answered yet.
        for (int n = 0; n < 3; ++n) EXPECT_EQ(store.keep(SampleCalibration(n)), Kept::Pending);
        EXPECT_EQ(store.waiting(), 3);
        EXPECT_TRUE(database.entries.empty());
        gate.open();
        ProcessEventsUntil([&] { return reports.size() == 3; });
        EXPECT_EQ(reports, std::vector<Kept>(3, Kept::Database));
        // The program ends while an entry waits for the database, which answers once its writer
        // hangs on it.
        gate.close();
        store.keep(SampleCalibration(9));
        letGo = std::thread([&gate] {
            gate.waitUntilArrived();
            gate.open();
        });
    }
    letGo.join();
    EXPECT_EQ(database.entries.size(), 4u);
}

}  // namespace
}  // namespace kv::test
