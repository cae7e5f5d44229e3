/*
 * Tests the SQLite history store as evidence: entries go in through SqlHistoryStore, come back
 * through forEachWritten, and are checked against EntryHash and the hashes chainHashes returns for
 * a logger's serial. The fixture's behindTheBack edits the file on a separate Qt connection, as an
 * outside program would, and failing collects the ids that EntryFailure rejects. Other tests cover
 * upgrading a schema-1 file, title bytes beyond ASCII, two threads writing at once, a missing file
 * opened without being made, and which fields the hash covers. Each test gets its own fixture, and
 * so its own TempFolder.
 */
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <filesystem>
#include <thread>

#include "HistoryTestUtil.h"
#include "history/EntryHash.h"
#include "qthistory/SqlHistoryStore.h"
#include "support/TempFolder.h"

namespace kv::test {
namespace {

// What a lab keeps as evidence, in a local SQLite file: each entry chained to the logger's one
// before, so that a change made behind the program's back shows.
class EvidenceTest : public ::testing::Test {
protected:
    // Runs before each test, so the first store or QSqlDatabase call in it already has the
    // application object that the drivers need.
    void SetUp() override { EnsureQtApplication(); }
    // Every call with the same leaf names the same file, so stores opened one after another and
    // behindTheBack all reach one database.
    DatabaseAddress address(const std::string& leaf = "history.sqlite") const {
        DatabaseAddress a;
        a.file = folder.name(leaf);
        return a;
    }
    // Runs `sql` on the file as another program would.
    void behindTheBack(const std::string& sql) {
        {
            // The name "behind" keeps this connection apart from the store's own. The inner block
            // ends db and q before removeDatabase, because Qt expects no handle on a connection to
            // be alive when that connection is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "behind");
            db.setDatabaseName(QString::fromStdString(address().file));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QString::fromStdString(sql))) << sql;
            db.close();
        }
        QSqlDatabase::removeDatabase("behind");
    }
    // The ids of the entries that fail, in the order they were written.
    std::vector<std::string> failing(SqlHistoryStore& store) {
        std::vector<std::string> ids;
        // The serial is fixed to the samples' default, so only that logger's chain is looked up.
        // Entries of other serials are checked against this same set.
        const auto hashes = store.chainHashes("KV1234");
        EXPECT_TRUE(hashes.has_value()) << store.lastError();
        store.forEachWritten([&](const history::Entry& e) {
            // EntryFailure gets a lookup into the chain's hashes. So an entry whose previousHash
            // no stored entry carries also fails, as the DELETE case below expects, along with an
            // entry whose own hash no longer matches it.
            if (history::EntryFailure(e, [&](const std::string& h) { return hashes->contains(h); }))
                ids.push_back(e.id);
            return true;
        });
        return ids;
    }
    TempFolder folder;
};

TEST_F(EvidenceTest, EachEntryIsChainedToTheLoggersEntryBefore) {
    SqlHistoryStore store(address());
    ASSERT_TRUE(
        store.addAll({SampleCalibration(1), SampleDownload(2), SampleCalibration(3, "KV9")}));
    ASSERT_TRUE(store.add(SampleCalibration(4)));
    std::vector<history::Entry> written;
    store.forEachWritten([&](const history::Entry& e) {
        written.push_back(e);
        return true;
    });
    ASSERT_EQ(written.size(), 4u);
    // A logger's first entry has an empty previousHash.
    EXPECT_EQ(written[0].previousHash, "");
    EXPECT_EQ(written[1].previousHash, written[0].hash);
    EXPECT_EQ(written[2].previousHash, "");  // another logger, a chain of its own
    // The fourth entry skips the KV9 entry written just before it and links to KV1234's latest,
    // which is entry 2.
    EXPECT_EQ(written[3].previousHash, written[1].hash);
    // The stored hash is recomputed from the entry as it was read back, so every stored field must
    // round-trip.
    for (const auto& e : written) EXPECT_EQ(e.hash, history::EntryHash(e)) << e.id;
    EXPECT_TRUE(failing(store).empty());
}

// Every way of changing the file shows: an edited field (of the entry, a coefficient, a point),
// an edited hash, a deleted entry (the next one's chain shows the gap).
TEST_F(EvidenceTest, AnEditBehindTheProgramsBackShowsAtThatEntry) {
    // Ids depend only on the number, so these match the rows that each case writes below.
    const std::string id2 = SampleCalibration(2).id;
    const std::string id3 = SampleCalibration(3).id;
    struct Case {
        std::string sql;
        std::vector<std::string> failing;
    };
    // Each case is one edit and the ids expected to fail. Overwriting id2's hash fails id2, whose
    // fields no longer match it, and also id3, whose previousHash is no longer found in the chain.
    // Deleting id2 fails only id3.
    const Case cases[] = {
        {"UPDATE history_entries SET operator = 'someone' WHERE id = '" + id2 + "'", {id2}},
        {"UPDATE history_entries SET r2 = 0.99999 WHERE id = '" + id2 + "'", {id2}},
        {"UPDATE history_entries SET recorded_at = '2020-01-01T00:00:00.000Z' WHERE id = '" + id2 +
             "'",
         {id2}},
        {"UPDATE history_coefficients SET value = 13 WHERE entry_id = '" + id2 +
             "' AND stage = 'after' AND gain = 2 AND coefficient_order = 0",
         {id2}},
        {"UPDATE history_points SET reading = 391 WHERE entry_id = '" + id2 + "' AND position = 1",
         {id2}},
        {"UPDATE history_entries SET hash = '" + std::string(64, 'f') + "' WHERE id = '" + id2 +
             "'",
         {id2, id3}},
        {"DELETE FROM history_entries WHERE id = '" + id2 + "'", {id3}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case starts from an empty file, and the inner block closes the store before the
        // outside edit.
        std::filesystem::remove(address().file);
        {
            SqlHistoryStore store(address());
            ASSERT_TRUE(
                store.addAll({SampleCalibration(1), SampleCalibration(2), SampleCalibration(3)}));
        }
        behindTheBack("PRAGMA foreign_keys = OFF");
        behindTheBack(c.sql);
        // Opened again, so the check reads what is on disk and not what the writing store kept.
        SqlHistoryStore store(address());
        // n++ numbers the case in the failure message.
        EXPECT_EQ(failing(store), c.failing) << "case " << n++ << ": " << c.sql;
    }
}

// A history written by the program before its schema 2: upgraded in place, every entry kept,
// each chained and verifiable, and its columns the same as its entries.
TEST_F(EvidenceTest, ASchema1FileIsUpgradedInPlaceWithEveryEntry) {
    // The schema-1 file is a copy, so the upgrade in place leaves the source fixture unchanged.
    std::filesystem::copy_file(std::string(KV_SOURCE_DIR) + "/tests/history/schema1.sqlite",
                               address().file);
    SqlHistoryStore store(address());
    // Opening is enough to run the upgrade to the current schema.
    EXPECT_EQ(store.schemaVersion(), kHistorySchemaVersion) << store.lastError();
    const auto all = store.list({});
    ASSERT_TRUE(all.has_value()) << store.lastError();
    ASSERT_EQ(all->size(), 4u);
    EXPECT_EQ(all->front().kind(), history::Kind::Download);
    EXPECT_EQ(all->front().time, "2026-12-14T16:44:29.000Z");
    const auto& typed = std::get<history::Calibration>((*all)[1].detail);
    EXPECT_EQ(typed.method, "write-coefficient");
    const auto& forced = std::get<history::Calibration>((*all)[2].detail);
    EXPECT_EQ(forced.method, "calibrate");
    EXPECT_EQ(forced.group, 3);
    EXPECT_TRUE(forced.forced);
    EXPECT_EQ(forced.points.size(), 4u);
    EXPECT_EQ(forced.after[2].hex.size(), 10u);
    // The filters still work on the upgraded rows: two entries of group 3 and one download.
    EXPECT_EQ(store.list({.group = 3})->size(), 2u);
    EXPECT_EQ(store.list({.kind = history::Kind::Download})->size(), 1u);
    // The fixture's entries belong to this serial.
    const auto hashes = store.chainHashes("2900000");
    int chained = 0;
    store.forEachWritten([&](const history::Entry& e) {
        EXPECT_FALSE(history::EntryFailure(e, [&](const std::string& h) {
            return hashes->contains(h);
        })) << e.id;
        chained += !e.previousHash.empty();
        return true;
    });
    // Four entries with three linked means exactly one has an empty previousHash: the head of the
    // chain.
    EXPECT_EQ(chained, 3);
    // Opened again: nothing more to do.
    SqlHistoryStore again(address());
    // A second open finds the upgraded file and still lists all four entries.
    EXPECT_EQ(again.list({})->size(), 4u);
}

// The title and units hold single bytes above 0x7F. Both must come back byte for byte, with no
// re-encoding on the way in or out.
TEST_F(EvidenceTest, TitlesKeepTheLoggersBytesBeyondAscii) {
    history::Entry e = SampleCalibration(1);
    auto& c = std::get<history::Calibration>(e.detail);
    c.title = "Caf\xE9 pH";
    c.units = "\xB5S/cm";
    SqlHistoryStore store(address());
    ASSERT_TRUE(store.add(e));
    const auto back = store.find(e.id);
    ASSERT_TRUE(back.has_value()) << store.lastError();
    EXPECT_EQ(std::get<history::Calibration>(back->detail).title, "Caf\xE9 pH");
    EXPECT_EQ(std::get<history::Calibration>(back->detail).units, "\xB5S/cm");
}

// Two programs writing at once, and two finding a fresh file at once: every entry once, one
// chain without a fork.
TEST_F(EvidenceTest, TwoWritersAtOnceMakeOneChain) {
    // Each thread opens its own store on the same file. Thread 0 writes ids 100 to 129 and thread
    // 1 writes 200 to 229, so no id is written twice.
    constexpr int kEach = 30;
    std::vector<std::thread> writers;
    std::vector<std::string> errors(2);
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([this, w, &errors] {
            SqlHistoryStore store(address());
            for (int n = 0; n < kEach; ++n) {
                if (!store.add(SampleCalibration(100 * (w + 1) + n))) errors[w] = store.lastError();
            }
        });
    }
    for (auto& t : writers) t.join();
    // Each slot stays empty unless an add failed, and then it keeps that thread's last error.
    EXPECT_EQ(errors, std::vector<std::string>(2)) << errors[0] << errors[1];
    SqlHistoryStore store(address());
    std::set<std::string> previous;
    int count = 0;
    store.forEachWritten([&](const history::Entry& e) {
        ++count;
        // All entries are KV1234's. Two entries sharing one previousHash (including two empty
        // ones) would be a fork, and the insert into the set would fail.
        EXPECT_TRUE(previous.insert(e.previousHash).second) << "fork at " << e.id;
        return true;
    });
    EXPECT_EQ(count, 2 * kEach);
    EXPECT_TRUE(failing(store).empty());
}

TEST_F(EvidenceTest, AListingOfAFileThatDoesNotExistSaysSoAndCreatesNothing) {
    // With false as the second argument, the missing file is reported rather than made, as the
    // checks below require.
    SqlHistoryStore store(address("typo.sqlite"), false);
    EXPECT_FALSE(store.list({}).has_value());
    EXPECT_NE(store.lastError().find("typo.sqlite does not exist"), std::string::npos)
        << store.lastError();
    EXPECT_FALSE(std::filesystem::exists(address("typo.sqlite").file));
}

TEST(EntryHashTest, TheCanonicalTextHoldsEveryFieldAndThePreviousHash) {
    const history::Entry base = SampleCalibration(1);
    // Six copies of the base, each with one field changed below. Each change must alter the hash.
    std::vector<history::Entry> changed(6, base);
    changed[0].operatorName = "x";
    changed[1].host = "other";
    changed[2].previousHash = std::string(64, 'a');
    // A change of 1e-12 must show, so the canonical text keeps coefficients at full precision.
    std::get<history::Calibration>(changed[3].detail).after[15].value += 1e-12;
    std::get<history::Calibration>(changed[4].detail).points[0].residual = 0;
    changed[5].program = "keldervox-cli calibrate";
    for (const auto& e : changed) EXPECT_NE(history::EntryHash(e), history::EntryHash(base));
    // Server fields are the server's, outside the hash.
    history::Entry received = base;
    received.receivedAt = "2026-01-01T00:00:00.000Z";
    received.databaseUser = "tech";
    // receivedAt and databaseUser are set by the server and kept out of the hash, so a received
    // entry still verifies.
    EXPECT_EQ(history::EntryHash(received), history::EntryHash(base));
    // The hash is 64 characters long.
    EXPECT_EQ(history::EntryHash(base).size(), 64u);
}

}  // namespace
}  // namespace kv::test
