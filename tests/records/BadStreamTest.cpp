#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "link/ReceiveLines.h"
#include "records/RecordText.h"
#include "records/RecordsTestUtil.h"

namespace kv::test {
namespace {

// What the file must hold for a stream received from the start of a download: every line the
// CRs before the first EOT complete, filtered, and any text the EOT cut short; lines longer than
// any of the logger's are dropped.
std::string expectedFile(const std::string& stream) {
    std::string out;
    std::string line;
    for (const char c : stream) {
        if (c == '\x04') {
            const bool kept = line.size() <= kLongestReceivedLine;
            if (kept && !FilterPrintable(line).empty()) out += FilterPrintable(line) + "\r\n";
            return out;
        }
        if (c == '\0') continue;  // the port drops NULs in text mode
        if (c != '\r') {
            line += c;
            continue;
        }
        if (line.size() <= kLongestReceivedLine) out += FilterPrintable(line) + "\r\n";
        line.clear();
    }
    return out;
}

class BadStreamTest : public RecordsFixture {
protected:
    // Each download into a new file, so that no overwrite question comes up.
    void freshDownload() {
        std::filesystem::remove(tmp.path("data.txt"));
        startDownload();
    }
    // Receives the stream in events of the given sizes, cycling through them.
    void receiveInPieces(const std::string& stream, const std::vector<std::size_t>& sizes) {
        std::size_t at = 0;
        for (std::size_t k = 0; at < stream.size(); ++k) {
            const std::size_t n = std::min(sizes[k % sizes.size()], stream.size() - at);
            receive(stream.substr(at, n));
            at += n;
        }
    }
};

TEST_F(BadStreamTest, DamagedStreamsAreStoredAsReceived) {
    const std::string longLine(10000, 'L');
    struct Case {
        const char* what;
        std::string stream;
    };
    const Case cases[] = {
        {"NULs", std::string("00\0001,01\r\0\0\r0002\0\r\x04", 18)},
        {"high bytes", "caf\xc3\xa9\r\x80\x81\xfe\xff\r\x04"},
        {"CR LF pairs", "0001\r\n0002\r\n0003\r\n\x04"},
        {"10,000-character lines", longLine + "\r" + longLine + longLine + "\r\x04"},
        {"lines of the longest length and one more",
         std::string(kLongestReceivedLine, 'a') + "\r" +
             std::string(kLongestReceivedLine + 1, 'b') + "\r" +
             std::string(kLongestReceivedLine + 1, 'c') + "\x04"},
        {"EOT inside a line",
         "0001\r00\x04"
         "02\r0003\r"},
        {"EOT first",
         "\x04"
         "0001\r"},
        {"control characters", "\x01\x02\x03\x05\x06\x07\x08\t\x0b\x0c\x0e\x1b\x7f\r\x04"},
    };
    for (const auto& c : cases) {
        for (const std::vector<std::size_t>& sizes :
             {std::vector<std::size_t>{1}, {3, 7}, {4096}}) {
            freshDownload();
            receiveInPieces(c.stream, sizes);
            EXPECT_FALSE(engine.DownloadActive) << c.what;
            EXPECT_EQ(tmp.read("data.txt"), expectedFile(c.stream)) << c.what;
        }
    }
}

TEST_F(BadStreamTest, RandomStreamsNeverLoseALine) {
    std::mt19937 rng(11);
    const char alphabet[] = {'\r', '\r', '\n', '\x04', '\0', '\x7f', '\xff', 'a', 'b', '0', ','};
    for (int round = 0; round < 40; ++round) {
        std::string stream;
        const int n = static_cast<int>(rng() % 3000);
        for (int i = 0; i < n; ++i) {
            // Mostly text, sometimes a control character.
            stream += rng() % 8 == 0 ? alphabet[rng() % sizeof alphabet]
                                     : static_cast<char>('A' + rng() % 26);
        }
        stream += '\x04';
        freshDownload();
        receiveInPieces(stream, {1 + rng() % 200, 1 + rng() % 5});
        EXPECT_EQ(tmp.read("data.txt"), expectedFile(stream)) << round;
        dialogs.shown.clear();
    }
}

TEST_F(BadStreamTest, AFloodOfLinesInOneEvent) {
    startDownload();
    std::string flood;
    for (int i = 0; i < 50000; ++i) flood += record(i);
    receive(flood);
    EXPECT_EQ(download.DownloadCount, 50000u);
    // Text without any CR is held only up to the longest line, then dropped as damaged.
    for (int i = 0; i < 100; ++i) receive(std::string(100000, 'x'));
    EXPECT_LE(engine.receiveLines.pending().size(), kLongestReceivedLine + 1);
    receive("\r\x04");
    EXPECT_EQ(download.DownloadCount, 50000u);
    EXPECT_EQ(download.droppedCount(), 1u);
    EXPECT_EQ(download.damagedCount(), 1u);
    EXPECT_NE(dialogs.shown.back().text.find("1 line longer than any record dropped."),
              std::string::npos);
}

}  // namespace
}  // namespace kv::test
