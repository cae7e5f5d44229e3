#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace kv::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        root_ = std::filesystem::temp_directory_path() /
                ("kvtest-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(root_);
    }
    ~TempFolder() {
        std::error_code ec;
        // Read-only files made by a test must not stop the clean-up.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, ec)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(root_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path path(const std::string& leaf) const { return root_ / leaf; }
    // The name as the window would hold it.
    std::string name(const std::string& leaf) const { return path(leaf).string(); }

    void write(const std::string& leaf, const std::string& content) const {
        std::ofstream(path(leaf), std::ios::binary) << content;
    }
    std::string read(const std::string& leaf) const {
        std::ifstream in(path(leaf), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path root_;
};

}  // namespace kv::test
