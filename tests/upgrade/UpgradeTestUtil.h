/*
 * Shared fixtures for the upgrade tests: three HEX records that make a minimal logger image, a
 * temporary folder per test that writes files and returns their full paths, a builder that puts
 * the logger's first record into a sample image, and a reader that gives the address-to-byte map a
 * correct transfer should leave.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>

namespace kv::test {

inline const std::string kLoggerFirst = ":040000000200363292";
inline const std::string kSampleData = ":10001000120024B280B290B2A0B2B012003001102F";
inline const std::string kEndLine = ":00000001FF";

// A folder of its own for each test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The name comes from the suite and test names, and remove_all first clears whatever an
        // earlier run left there.
        path_ = std::filesystem::temp_directory_path() /
                (std::string("kv-upgrade-") + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string write(const std::string& name, const std::string& text) const {
        const auto file = path_ / name;
        // Binary mode keeps \r\n as written on every platform.
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }
    std::string lines(const std::string& name, std::initializer_list<std::string> records) const {
        std::string text;
        for (const auto& r : records) text += r + "\r\n";
        return write(name, text);
    }
    std::string path(const std::string& name) const { return (path_ / name).string(); }
    std::string dir() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// A sample image from the test data with the logger's first record in place of its own
// (both are four bytes at address 0000), as a logger image is built.
inline std::string LoggerImageText(const std::string& sample) {
    // KV_TESTDATA names the test data root.
    std::ifstream in(std::filesystem::path(KV_TESTDATA) / "hex" / sample);
    std::string line;
    std::string text;
    bool first = true;
    while (std::getline(in, line)) {
        if (first) {
            // getline strips only \n, so adding \r here keeps the replaced line CRLF like the
            // others.
            line = kLoggerFirst + "\r";
            first = false;
        }
        text += line + "\n";
    }
    return text;
}

// Address -> byte of every data record, as the loader should store them.
inline std::map<uint32_t, uint8_t> ImageData(const std::string& text) {
    std::map<uint32_t, uint8_t> data;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only data records (type 00 in characters 7-8) are kept. In kSampleData the count 10
        // gives 16 bytes from address 0010, so data[0x10] is 0x12 and data[0x11] is 0x00.
        if (line.size() < 11 || line.substr(7, 2) != "00") continue;
        const int count = std::stoi(line.substr(1, 2), nullptr, 16);
        // Four hex digits reach at most 0xFFFF, which fits in the int that stoi returns.
        const auto address = static_cast<uint32_t>(std::stoi(line.substr(3, 4), nullptr, 16));
        for (int i = 0; i < count; ++i) {
            data[address + static_cast<uint32_t>(i)] =
                static_cast<uint8_t>(std::stoi(line.substr(9 + 2 * i, 2), nullptr, 16));
        }
    }
    return data;
}

}  // namespace kv::test
