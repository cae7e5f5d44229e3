#include <gtest/gtest.h>

#include <QJsonArray>
#include <map>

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
        database = inner.get();
        store = std::make_unique<JournalledStore>(std::move(inner), folder.name("j/journal.jsonl"));
    }
    TempFolder folder;
    MemoryStore* database = nullptr;
    std::unique_ptr<JournalledStore> store;
};

TEST_F(JournalTest, EntriesWaitInTheJournalAndGoWithTheNextWrite) {
    database->up = false;
    EXPECT_FALSE(store->add(SampleCalibration(1)));
    EXPECT_FALSE(store->add(SampleCalibration(2)));
    EXPECT_EQ(store->journalled(), 2);
    // The words for the user say where the entry is.
    EXPECT_NE(store->lastError().find("out of reach"), std::string::npos);
    EXPECT_NE(store->lastError().find("journal.jsonl"), std::string::npos) << store->lastError();

    database->up = true;
    EXPECT_TRUE(store->add(SampleCalibration(3)));
    EXPECT_EQ(store->journalled(), 0);
    ASSERT_EQ(database->entries.size(), 3u);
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
    JournalledStore restarted(std::move(inner), folder.name("j/journal.jsonl"));
    next->up = false;
    EXPECT_FALSE(restarted.flushJournal().has_value());
    EXPECT_EQ(restarted.journalled(), 2);
    next->up = true;
    EXPECT_EQ(restarted.flushJournal(), 2);
    EXPECT_EQ(restarted.journalled(), 0);
    EXPECT_EQ(next->entries.size(), 2u);
    EXPECT_EQ(restarted.flushJournal(), 0);
}

TEST_F(JournalTest, ALineThatIsNotAnEntryStaysForAPersonToSee) {
    database->up = false;
    store->add(SampleCalibration(1));
    folder.write("j/journal.jsonl", folder.read("j/journal.jsonl") + "{broken\n");
    database->up = true;
    EXPECT_EQ(store->flushJournal(), 2);
    EXPECT_EQ(database->entries.size(), 1u);
    EXPECT_EQ(folder.read("j/journal.jsonl"), "{broken\n");
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenSaysTheEntryIsLost) {
    folder.write("j", "a file where the journal's folder should be");
    auto inner = std::make_unique<MemoryStore>();
    inner->up = false;
    JournalledStore nowhere(std::move(inner), folder.name("j/journal.jsonl"));
    EXPECT_FALSE(nowhere.add(SampleCalibration(1)));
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
    std::get<history::Calibration>(noFit.detail).r2.reset();
    std::get<history::Calibration>(noFit.detail).complete = false;
    entries.push_back(noFit);
    for (const history::Entry& e : entries) {
        const auto back = history::FromJsonLine(history::ToJsonLine(e));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->kind(), e.kind());
        EXPECT_EQ(history::ToJsonLine(*back), history::ToJsonLine(e));
    }
    const QJsonObject o = history::ToJson(noFit);
    EXPECT_TRUE(o["r2"].isNull());
    EXPECT_FALSE(o["complete"].toBool());
    EXPECT_EQ(o["before"].toArray().size(), 16);
    EXPECT_FALSE(history::FromJsonLine("{\"kind\":\"party\",\"id\":\"x\",\"time\":\"t\"}"));
}

}  // namespace
}  // namespace kv::test
