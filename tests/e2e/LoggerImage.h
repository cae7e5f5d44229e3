#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace kv::test {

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
