#include <gtest/gtest.h>

#include <filesystem>

#include "files/DefaultNames.h"
#include "support/TempFolder.h"

namespace kv::test {
namespace {

TEST(DefaultNames, SettingsFileTakesTheLabelsCharacters18To21) {
    EXPECT_EQ(DefaultSettingsFileName("/opt/kv", "Keldervox:  S/N A1234  3.16 ..."),
              "/opt/kv/KVSU1234.txt");
    EXPECT_EQ(DefaultSettingsFileName("/opt/kv", "Keldervox:  S/N 2900000"),
              "/opt/kv/KVSU9000.txt");  // the rule counts characters, whatever the label
    EXPECT_EQ(DefaultSettingsFileName(".", ""), "./KVSU.txt");  // no logger shown
}

TEST(DefaultNames, FirmwareImage) {
    EXPECT_EQ(DefaultHexFileName("/opt/kv"), "/opt/kv/KV316.hex");
}

// Installed, the program's folder is /usr/bin: default files must go where the user may write.
TEST(DefaultFilesFolder, ProgramFolderWhenWritableElseDocumentsKeldervox) {
    TempFolder temp;
    std::filesystem::create_directories(temp.path("program"));
    std::filesystem::create_directories(temp.path("Documents"));
    EXPECT_EQ(DefaultFilesFolder(temp.name("program"), temp.name("Documents")),
              temp.name("program"));

    // A program folder the user cannot write into (tests may run as root, whom no permission
    // stops: a folder that does not exist, or a file in its place, stands for it).
    temp.write("not-a-folder", "x");
    for (const char* unwritable : {"missing", "not-a-folder"}) {
        const std::string folder =
            DefaultFilesFolder(temp.name(unwritable), temp.name("Documents"));
        EXPECT_EQ(folder, (temp.path("Documents") / "Keldervox").string()) << unwritable;
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << unwritable;
        EXPECT_TRUE(FolderWritable(folder));
    }
    EXPECT_FALSE(FolderWritable(temp.name("missing")));
    // The probe leaves nothing behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path("program")),
                            std::filesystem::directory_iterator()),
              0);
}

TEST(FileFolders, EachKindRemembersItsOwnLastFolder) {
    FileFolders folders;
    EXPECT_EQ(folders.For(FileKind::Data, "/home/u/Documents/Keldervox"),
              "/home/u/Documents/Keldervox");
    folders.Used(FileKind::Data, "/media/stick/site4/KVdata434.txt");
    folders.Used(FileKind::Settings, "/home/u/setups/KVSU1234.txt");
    folders.Used(FileKind::Image, "KV316.hex");  // a bare name says nothing about a folder
    EXPECT_EQ(folders.For(FileKind::Data, "/default"), "/media/stick/site4");
    EXPECT_EQ(folders.For(FileKind::Settings, "/default"), "/home/u/setups");
    EXPECT_EQ(folders.For(FileKind::Image, "/default"), "/default");
    EXPECT_EQ(folders.For(FileKind::Report, "/default"), "/default");
    folders.Set(FileKind::Data, "");
    EXPECT_EQ(folders.For(FileKind::Data, "/default"), "/default");
}

}  // namespace
}  // namespace kv::test
