#include <gtest/gtest.h>

#include "HistoryTestUtil.h"
#include "PostgresCluster.h"
#include "qthistory/SqlHistoryStore.h"
#include "support/TempFolder.h"

namespace kv::test {
namespace {

// The lab's server: a real PostgreSQL cluster started for these tests and stopped after them.
class PostgresStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureQtApplication();
        if (!PostgresCluster::Available()) return;
        cluster = PostgresCluster::Shared();
        started = cluster != nullptr;
    }
    void SetUp() override {
        if (!PostgresCluster::Available()) {
            GTEST_SKIP() << "\n\n*** PostgreSQL IS NOT INSTALLED (" << PostgresCluster::kBin
                         << "): THE SERVER TESTS DID NOT RUN. scripts/install-deps.sh installs "
                            "it. ***\n";
        }
        ASSERT_TRUE(started) << PostgresCluster::SharedLog();
        std::string error;
        const auto parsed = ParseDatabaseAddress(cluster->Address(), error);
        ASSERT_TRUE(parsed.has_value()) << error;
        server = *parsed;
        // The server answers before each test; the tests keep to ids of their own.
        SqlHistoryStore store(server);
        ASSERT_TRUE(store.open()) << store.lastError();
    }
    void TearDown() override {
        if (!started) return;
        // A test that stopped the server leaves it running for the next.
        cluster->Resume();
    }
    // A local SQLite history of `count` entries.
    DatabaseAddress local(int count) {
        DatabaseAddress address;
        address.file = folder.name("local.sqlite");
        SqlHistoryStore store(address);
        std::vector<history::Entry> entries;
        for (int n = 0; n < count; ++n) entries.push_back(SampleCalibration(base + n));
        EXPECT_TRUE(store.addAll(entries)) << store.lastError();
        return address;
    }

    static inline PostgresCluster* cluster = nullptr;
    static inline bool started = false;
    // Every test uses entries of its own, on the one server.
    static inline int base = 0;
    TempFolder folder;
    DatabaseAddress server;
};

TEST_F(PostgresStoreTest, StoresQueriesAndKeepsOneEntryPerId) {
    base = 100000;
    SqlHistoryStore store(server);
    EXPECT_EQ(store.schemaVersion(), kHistorySchemaVersion) << store.lastError();
    ASSERT_TRUE(store.add(SampleCalibration(base + 1, "PG", 5))) << store.lastError();
    ASSERT_TRUE(store.add(SampleCalibration(base + 1, "PG", 5)));
    ASSERT_TRUE(store.add(SampleDownload(base + 2, "PG")));
    const auto all = store.list({.serial = "PG"});
    ASSERT_TRUE(all.has_value()) << store.lastError();
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ(all->front().id, SampleDownload(base + 2).id);
    const auto group = store.list({.serial = "PG", .group = 5});
    ASSERT_EQ(group->size(), 1u);
    EXPECT_EQ(std::get<history::Calibration>(group->front().detail).after[4].hex, "4140000000");
}

TEST_F(PostgresStoreTest, APushSendsWhatTheServerLacksAndARepeatSendsNothing) {
    base = 200000;
    SqlHistoryStore from(local(250));
    SqlHistoryStore to(server);
    // One entry is already there.
    ASSERT_TRUE(to.add(SampleCalibration(base + 10)));
    std::string error;
    EXPECT_EQ(PushHistory(from, to, error, 100), std::optional<int>(249)) << error;
    EXPECT_EQ(PushHistory(from, to, error, 100), std::optional<int>(0)) << error;
    const auto ids = to.ids();
    ASSERT_TRUE(ids.has_value());
    for (int n = 0; n < 250; ++n) EXPECT_TRUE(ids->contains(SampleCalibration(base + n).id));
}

TEST_F(PostgresStoreTest, AServerThatGoesAwayMidPushLosesNothingAndTheNextPushCompletes) {
    base = 300000;
    constexpr int kEntries = 1000;
    SqlHistoryStore from(local(kEntries));
    SqlHistoryStore to(server);
    std::string error;
    int seenBeforeStop = 0;
    const auto sent = PushHistory(from, to, error, 100, [&](int sentSoFar) {
        if (seenBeforeStop == 0 && sentSoFar >= 300) {
            seenBeforeStop = sentSoFar;
            cluster->Stop();
        }
    });
    EXPECT_FALSE(sent.has_value());
    EXPECT_NE(error.find("push again"), std::string::npos) << error;
    ASSERT_EQ(seenBeforeStop, 300);

    ASSERT_TRUE(cluster->Resume()) << cluster->Log();
    // The transactions committed before the stop are there; the rest follows now.
    const auto partial = to.ids();
    ASSERT_TRUE(partial.has_value()) << to.lastError();
    int already = 0;
    for (int n = 0; n < kEntries; ++n) already += partial->contains(SampleCalibration(base + n).id);
    EXPECT_EQ(already, 300);
    EXPECT_EQ(PushHistory(from, to, error, 100), std::optional<int>(kEntries - 300)) << error;
    const auto all = to.list({});
    ASSERT_TRUE(all.has_value());
    int ours = 0;
    for (const auto& e : *all) ours += e.id.starts_with("00000000-0000-4000-8000-0000003");
    EXPECT_EQ(ours, kEntries);
    // The local history is untouched.
    EXPECT_EQ(from.list({})->size(), static_cast<size_t>(kEntries));
}

}  // namespace
}  // namespace kv::test
