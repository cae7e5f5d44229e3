#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <thread>

#include "HistoryTestUtil.h"
#include "qthistory/BackgroundStore.h"

namespace kv::test {
namespace {

// A database that hangs until it is let go, as a server that takes the connection and never
// answers.
class HangingStore : public MemoryStore {
public:
    HangingStore(std::atomic<bool>& released, MemoryStore& target)
        : released_(released), target_(target) {}
    bool add(const history::Entry& entry) override {
        while (!released_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return target_.add(entry);
    }

private:
    std::atomic<bool>& released_;
    MemoryStore& target_;
};

void ProcessEventsUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The window's writes: handed over at once, whatever the database does; where each went is
// reported afterwards on the window's thread; nothing waiting is lost when the program ends.
TEST(BackgroundStoreTest, AHangingDatabaseNeverHoldsTheCallerAndNothingIsLost) {
    EnsureQtApplication();
    std::atomic<bool> released{false};
    MemoryStore reader;
    MemoryStore database;
    std::vector<Kept> reports;
    std::thread letGo;
    {
        BackgroundStore store(
            reader,
            [&]() -> std::unique_ptr<HistoryStore> {
                return std::make_unique<HangingStore>(released, database);
            },
            [&](Kept kept, const std::string&) { reports.push_back(kept); });
        // Handed over without waiting for the database, which has not answered yet.
        for (int n = 0; n < 3; ++n) EXPECT_EQ(store.keep(SampleCalibration(n)), Kept::Pending);
        EXPECT_EQ(store.waiting(), 3);
        EXPECT_TRUE(database.entries.empty());
        released = true;
        ProcessEventsUntil([&] { return reports.size() == 3; });
        EXPECT_EQ(reports, std::vector<Kept>(3, Kept::Database));
        // The program ends while an entry waits for the database.
        released = false;
        store.keep(SampleCalibration(9));
        letGo = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            released = true;
        });
    }
    letGo.join();
    EXPECT_EQ(database.entries.size(), 4u);
}

}  // namespace
}  // namespace kv::test
