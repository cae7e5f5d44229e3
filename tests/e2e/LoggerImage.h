#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace kv::test {

// The shared sample images sit beside the project (../shared/testdata); a clone elsewhere has
// none, and the tests that need one are skipped there, as the other users of the test data are.
inline bool SampleImagePresent(const char* sample = "aduc842_simple_asm_c51asm.hex") {
    return std::filesystem::exists(std::filesystem::path(KV_TESTDATA) / "hex" / sample);
}
inline constexpr const char* kNoSampleImages =
    "\n\n*** THE SHARED SAMPLE IMAGES ARE NOT BESIDE THE PROJECT: THIS TEST DID NOT RUN ***\n";

// The logger's first record, then the records of a small sample image after its own first one.
// A sample image with the logger's first record in place of its own: the small one by default.
inline std::string smallLoggerImage(const char* sample = "aduc842_simple_asm_c51asm.hex") {
    std::ifstream in(std::filesystem::path(KV_TESTDATA) / "hex" / sample);
    std::string text = ":040000000200363292\r\n";
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) text += line + "\n";
    return text;
}

}  // namespace kv::test
