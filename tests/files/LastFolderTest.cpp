#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "records/RecordsTestUtil.h"

namespace kv::test {
namespace {

// The default names follow the folder the user last used for a file of the same kind, not the
// program's folder: a user who keeps records on a stick finds the next day's name there.
class LastFolderTest : public RecordsFixture {
protected:
    void enterRecordsTab() {
        f.txtfilename.text.clear();
        f.tabControl.tab = 0;
        tick1();
        f.tabControl.tab = 1;
        tick1();
    }
};

TEST_F(LastFolderTest, DataFileDefaultFollowsTheLastDownloadsFolder) {
    engine.AppFolder = "/usr/bin";
    enterRecordsTab();
    EXPECT_EQ(f.txtfilename.text, "/usr/bin/KVdata434.txt");

    std::filesystem::create_directories(tmp.path("site4"));
    f.txtfilename.text = tmp.name("site4/river.txt");
    startDownload();
    receive(record(1) + "\x04");
    ASSERT_FALSE(engine.DownloadActive);

    enterRecordsTab();
    EXPECT_EQ(f.txtfilename.text, tmp.name("site4/KVdata434.txt"));
    // Other kinds keep their own default.
    EXPECT_EQ(engine.lastFolders.For(FileKind::Settings, engine.AppFolder), "/usr/bin");
}

}  // namespace
}  // namespace kv::test
