/*
 * Tests JournalledStore, which wraps another HistoryStore and keeps entries in a JSON-lines
 * journal while that store is down, then writes them once it answers. The fixture hands over a
 * MemoryStore and keeps a raw pointer to it, so tests can switch it off and on and look at its
 * entries after ownership moves. The tests cover replay on the next write, a journal left by an
 * earlier instance, damaged lines set aside, appends during a replay, a journal that cannot be
 * written, and the JSON round trip of every entry kind.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <filesystem>
#include <map>
#include <thread>

#include "HistoryTestUtil.h"
#include "qthistory/EntryJson.h"
#include "qthistory/HistoryJournal.h"
#include "support/TempFolder.h"

namespace kv::test {
namespace {

class JournalTest : public ::testing::Test {
protected:
    JournalTest() {
        auto inner = std::make_unique<MemoryStore>();
        // The pointer stays valid for as long as the fixture's store owns the MemoryStore.
        // "lab.sqlite" is the identity each journal line names, and a line naming another identity
        // counts as damaged.
        database = inner.get();
        store = std::make_unique<JournalledStore>(std::move(inner), folder.name("j/journal.jsonl"),
                                                  "lab.sqlite");
    }
    TempFolder folder;
    MemoryStore* database = nullptr;
    std::unique_ptr<JournalledStore> store;
};

TEST_F(JournalTest, EntriesWaitInTheJournalAndGoWithTheNextWrite) {
    database->up = false;
    // Add returns false even when the entry was journalled: false means it is not in the database
    // yet.
    EXPECT_FALSE(store->add(SampleCalibration(1)));
    EXPECT_FALSE(store->add(SampleCalibration(2)));
    EXPECT_EQ(store->journalled(), 2);
    // The words for the user say where the entry is.
    EXPECT_NE(store->lastError().find("out of reach"), std::string::npos);
    EXPECT_NE(store->lastError().find("journal.jsonl"), std::string::npos) << store->lastError();

    database->up = true;
    // A successful write takes the waiting entries with it, so nothing is left journalled and all
    // three are stored.
    EXPECT_TRUE(store->add(SampleCalibration(3)));
    EXPECT_EQ(store->journalled(), 0);
    ASSERT_EQ(database->entries.size(), 3u);
    // Comparing JSON lines checks every field after the trip through the journal.
    EXPECT_EQ(history::ToJsonLine(database->entries.at(SampleCalibration(1).id)),
              history::ToJsonLine(SampleCalibration(1)));
}

TEST_F(JournalTest, AJournalLeftByAnEarlierRunIsWrittenAtTheStart) {
    database->up = false;
    store->add(SampleCalibration(1));
    store->add(SampleDownload(2));
    // A database that fails part-way keeps the rest in the journal, without duplicates.
    auto inner = std::make_unique<MemoryStore>();
    MemoryStore* next = inner.get();
    // A second store on the same path stands for a later run that finds the two lines left by the
    // first.
    JournalledStore restarted(std::move(inner), folder.name("j/journal.jsonl"), "lab.sqlite");
    next->up = false;
    // flushJournal gives no count when the database fails, and the lines stay. Otherwise it gives
    // the number written, which is 0 when nothing is left.
    EXPECT_FALSE(restarted.flushJournal().has_value());
    EXPECT_EQ(restarted.journalled(), 2);
    next->up = true;
    EXPECT_EQ(restarted.flushJournal(), 2);
    EXPECT_EQ(restarted.journalled(), 0);
    EXPECT_EQ(next->entries.size(), 2u);
    EXPECT_EQ(restarted.flushJournal(), 0);
}

// Damaged lines (one cut in half by a program killed mid-write, one that is not JSON, one that
// names another database) are moved aside and reported; the entries around them all arrive.
TEST_F(JournalTest, DamagedLinesAreSetAsideAndReportedAndTheRestIsWritten) {
    database->up = false;
    store->add(SampleCalibration(1));
    const std::string whole = folder.read("j/journal.jsonl");
    // The same line with another identity; 10 is the length of "lab.sqlite".
    const std::string other =
        std::string(whole).replace(whole.find("lab.sqlite"), 10, "oth.sqlite");
    // Killed mid-write: half a line without its end, then the next program appends.
    folder.write("j/journal.jsonl",
                 whole + "{broken\n" + other + whole.substr(0, whole.size() / 2));
    store->add(SampleCalibration(2));
    // The notice is taken before the flush, and it must already report the three lines and where
    // they went.
    const std::string notice = store->takeNotice();
    database->up = true;
    EXPECT_EQ(store->flushJournal(), 2);
    EXPECT_EQ(database->entries.size(), 2u);
    // The journal file is gone once emptied; damaged lines survive only in the .damaged file.
    EXPECT_FALSE(std::filesystem::exists(folder.name("j/journal.jsonl")));
    const std::string aside = folder.read("j/journal.jsonl.damaged");
    EXPECT_NE(aside.find("{broken"), std::string::npos) << aside;
    EXPECT_NE(aside.find("oth.sqlite"), std::string::npos) << aside;
    EXPECT_NE(aside.find(whole.substr(0, whole.size() / 2)), std::string::npos) << aside;
    EXPECT_NE(notice.find("3 damaged lines"), std::string::npos) << notice;
    EXPECT_NE(notice.find("journal.jsonl.damaged"), std::string::npos) << notice;
}

// The window and a command append while a third program replays: no line is lost, none is
// written twice.
TEST_F(JournalTest, ConcurrentAppendsAndAReplayLoseNothing) {
    database->up = false;
    constexpr int kEach = 40;
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        // Each writer has its own JournalledStore, with its database down, on the same journal
        // path.
        writers.emplace_back([this, w] {
            auto inner = std::make_unique<MemoryStore>();
            inner->up = false;
            JournalledStore writer(std::move(inner), folder.name("j/journal.jsonl"), "lab.sqlite");
            for (int n = 0; n < kEach; ++n) writer.add(SampleCalibration(1000 * (w + 1) + n));
        });
    }
    std::thread replayer([this] {
        auto inner = std::make_unique<MemoryStore>();
        MemoryStore* target = inner.get();
        JournalledStore replaying(std::move(inner), folder.name("j/journal.jsonl"), "lab.sqlite");
        // The replayer writes into its own MemoryStore and copies into the fixture's only after
        // its flushes. Whatever it did not replay is left for the final flush below.
        for (int i = 0; i < 20; ++i) replaying.flushJournal();
        for (const auto& [id, e] : target->entries) database->entries.emplace(id, e);
    });
    for (auto& t : writers) t.join();
    replayer.join();
    database->up = true;
    ASSERT_TRUE(store->flushJournal().has_value()) << store->lastError();
    // Both writers' 80 distinct ids are in the database.
    EXPECT_EQ(database->entries.size(), static_cast<size_t>(2 * kEach));
    EXPECT_EQ(store->journalled(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.name("j/journal.jsonl.damaged")));
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenSaysTheEntryIsLost) {
    // A plain file named j means the journal's folder cannot be made.
    folder.write("j", "a file where the journal's folder should be");
    auto inner = std::make_unique<MemoryStore>();
    inner->up = false;
    JournalledStore nowhere(std::move(inner), folder.name("j/journal.jsonl"), "lab.sqlite");
    EXPECT_FALSE(nowhere.add(SampleCalibration(1)));
    // When neither the database nor the journal takes the entry, the message must say it is lost.
    EXPECT_NE(nowhere.lastError().find("lost"), std::string::npos) << nowhere.lastError();
}

TEST(EntryJsonTest, EveryKindReadsBackAsWritten) {
    std::vector<history::Entry> entries{SampleCalibration(1), SampleDownload(2)};
    history::Entry upgrade = SampleCalibration(3);
    upgrade.detail = history::Upgrade{"os316.hex", "done", "3.05", ""};
    entries.push_back(upgrade);
    history::Entry load = SampleCalibration(4);
    load.detail = history::SettingsLoad{"lab.suf", 57};
    entries.push_back(load);
    history::Entry noFit = SampleCalibration(5);
    // With no fit, r2 is empty and must serialise as JSON null, as checked below.
    std::get<history::Calibration>(noFit.detail).r2.reset();
    std::get<history::Calibration>(noFit.detail).complete = false;
    entries.push_back(noFit);
    for (const history::Entry& e : entries) {
        const auto back = history::FromJsonLine(history::ToJsonLine(e));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->kind(), e.kind());
        // Comparing whole lines checks every field of each kind, not only the kind.
        EXPECT_EQ(history::ToJsonLine(*back), history::ToJsonLine(e));
    }
    const QJsonObject o = history::ToJson(noFit);
    EXPECT_TRUE(o["r2"].isNull());
    EXPECT_FALSE(o["complete"].toBool());
    // The before array keeps all 16 coefficients even when the calibration is incomplete.
    EXPECT_EQ(o["before"].toArray().size(), 16);
    // An unknown kind is rejected, not read as some default.
    EXPECT_FALSE(history::FromJsonLine("{\"kind\":\"party\",\"id\":\"x\",\"time\":\"t\"}"));
}

}  // namespace
}  // namespace kv::test
