#pragma once

#include <sys/mount.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

namespace kv::test {

// A small file system of its own, so that a disk can really be full (root only; skipped where
// it cannot be made).
class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& at, std::size_t kilobytes) : at_(at) {
        std::filesystem::create_directories(at_);
        const std::string options = "size=" + std::to_string(kilobytes) + "k";
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount(at_.c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Takes all free room but `leave` bytes.
    void fill(std::size_t leave) {
        std::ofstream out(at_ / "filler", std::ios::binary);
        const std::string block(1024, 'f');
        while (std::filesystem::space(at_).available > leave + block.size())
            out.write(block.data(), block.size());
        out.flush();
    }
    void free() { std::filesystem::remove(at_ / "filler"); }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

}  // namespace kv::test
