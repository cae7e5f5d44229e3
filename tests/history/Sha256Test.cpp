#include <gtest/gtest.h>

#include <string>

#include "history/Sha256.h"
#include "support/TempFolder.h"

namespace kv::test {
namespace {

struct Vector {
    std::string message;
    const char* digest;
};

// The examples of FIPS 180-4 (the one-block, the two-block and the million-"a" messages) and
// the empty message.
TEST(Sha256Test, StandardVectors) {
    const Vector vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(history::Sha256Hex(v.message), v.digest) << v.message.size() << " bytes";
    }
}

// Lengths around the padding boundary (55, 56, 64 bytes) fed in odd pieces give the digest of
// the whole.
TEST(Sha256Test, PiecesAndFilesGiveTheDigestOfTheWhole) {
    TempFolder folder;
    for (const size_t length : {55u, 56u, 63u, 64u, 65u, 200000u}) {
        std::string message(length, '\0');
        for (size_t i = 0; i < length; ++i) message[i] = static_cast<char>(i * 7 + 3);
        history::Sha256 pieces;
        for (size_t at = 0; at < length; at += 13) pieces.update(message.substr(at, 13));
        const std::string whole = history::Sha256Hex(message);
        EXPECT_EQ(pieces.hexDigest(), whole) << length;
        folder.write("f.bin", message);
        EXPECT_EQ(history::Sha256OfFile(folder.name("f.bin")), whole) << length;
    }
    EXPECT_FALSE(history::Sha256OfFile(folder.name("missing.bin")).has_value());
}

}  // namespace
}  // namespace kv::test
