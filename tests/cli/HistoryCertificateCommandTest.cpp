#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/ExitCodes.h"
#include "cli/HistoryCertificateCommand.h"
#include "history/EntryHash.h"
#include "support/HistoryEntries.h"
#include "support/MemoryHistoryStore.h"
#include "support/TempFolder.h"
#include "ui/QtApp.h"

namespace kv::cli {
namespace {

class HistoryCertificateTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::qtApp();
        store.entries = {test::MakeCalibration("cal-1", "2026-12-01T08:00:00Z", "KV-7", 2),
                         test::MakeDownload("dl-1", "2026-12-02T08:00:00Z", "KV-7"),
                         test::MakeCalibration("cal-2", "2026-12-03T08:00:00Z", "KV-7", 3)};
        // Hashed as a store hashes them; cal-2 was edited afterwards.
        for (history::Entry& e : store.entries) e.hash = history::EntryHash(e);
        std::get<history::Calibration>(store.entries[2].detail).r2 = 1;
    }

    int run(const std::string& id, const std::string& file) {
        err.str("");
        result = JsonValue::object();
        return HistoryCertificate(store, id, file.empty() ? "" : dir.name(file), result, err);
    }

    test::MemoryHistoryStore store;
    test::TempFolder dir;
    JsonValue result;
    std::ostringstream err;
};

TEST_F(HistoryCertificateTest, ExitCodesAndMessages) {
    struct Case {
        std::string id;
        std::string file;
        int code;
        std::string message;  // part of the error line; empty when it succeeds
    };
    const std::vector<Case> cases{
        {"cal-1", "cal.pdf", kExitDone, ""},
        {"", "x.pdf", kExitUsage, "give the entry's id and the PDF file"},
        {"cal-1", "", kExitUsage, "give the entry's id and the PDF file"},
        {"dl-1", "dl.pdf", kExitUsage, "is a download, not a calibration"},
        {"nope", "nope.pdf", kExitNotFound, "No entry nope."},
        {"cal-1", "missing-folder/cal.pdf", kExitFile, "could not be written"},
        {"cal-2", "cal2.pdf", kExitUsage,
         "entry cal-2 fails verification: its content does not "
         "match its hash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id + " " + c.file);
        EXPECT_EQ(run(c.id, c.file), c.code);
        if (c.message.empty()) {
            EXPECT_EQ(err.str(), "");
            EXPECT_TRUE(std::filesystem::exists(dir.path(c.file)));
            EXPECT_EQ(result.dump(),
                      "{\"id\": \"cal-1\", \"certificate\": " + JsonQuote(dir.name(c.file)) + "}");
        } else {
            EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
            if (!c.file.empty()) {
                EXPECT_FALSE(std::filesystem::exists(dir.path(c.file)));
            }
        }
    }
}

TEST_F(HistoryCertificateTest, AStoreThatCannotBeReadSaysWhy) {
    store.failing = true;
    EXPECT_EQ(run("cal-1", "cal.pdf"), kExitNotFound);
    EXPECT_NE(err.str().find("cannot be reached"), std::string::npos) << err.str();
}

TEST(HistoryCertificateWords, OnlyTheCertificateNeedsGraphics) {
    EXPECT_TRUE(NeedsGuiApplication({"history", "certificate", "id", "x.pdf"}));
    EXPECT_TRUE(NeedsGuiApplication({"--database", "a.sqlite", "history", "certificate"}));
    EXPECT_FALSE(NeedsGuiApplication({"history", "--json"}));
    EXPECT_FALSE(NeedsGuiApplication({"calibrate", "3", "certificate"}));
}

}  // namespace
}  // namespace kv::cli
