#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/EngineFixture.h"
#include "support/ScriptedLogger.h"
#include "support/TempFolder.h"

namespace kv::test {
namespace {

using Kind = CommLog::Kind;

class CommLogTest : public EngineFixture {
protected:
    ScriptedLogger logger{port};
    int64_t nowMs = 0;

    void SetUp() override {
        engine.commLog.setTimeSource([this] { return nowMs; });
    }
    void runUntilIdle(int limit = 5000) {
        for (int t = 0; t < limit; ++t) {
            nowMs += 10;
            tick2();
            if (engine.xmt.busy()) continue;
            if (!dialogs.shown.empty() || !engine.form.lblKeldervox.caption.empty()) return;
        }
    }
    std::vector<Kind> kinds() const {
        std::vector<Kind> k;
        for (const auto& e : engine.commLog.entries()) k.push_back(e.kind);
        return k;
    }
    std::vector<std::string> bytesOf(Kind kind) const {
        std::vector<std::string> b;
        for (const auto& e : engine.commLog.entries()) {
            if (e.kind == kind) b.push_back(e.bytes);
        }
        return b;
    }
};

TEST_F(CommLogTest, HoldsTheExactBytesOfAnIdentificationExchange) {
    const std::string reply = "*\n" + IdentText(kMaker, "3.16", "S/N 2900000", "\r");
    logger.afterLine = [&](const std::string& line) {
        if (line.empty()) return std::string();
        return line == "RST" ? reply : std::string("*");
    };
    engine.search.Command4_Click();  // "UPDATE  Displays" searches while nothing was found
    runUntilIdle();
    ASSERT_EQ(engine.form.lblKeldervox.caption, "Keldervox:  S/N 2900000  Ver. 3.16");

    // The identification, then the setup fetch that follows it.
    const auto sent = bytesOf(Kind::Sent);
    const auto replies = bytesOf(Kind::Reply);
    ASSERT_FALSE(sent.empty());
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(sent[0], "\rRST\r");
    // The reply as read: the echo of CR, "RST" and CR, then the acceptance mark and the text.
    EXPECT_EQ(replies[0], "\rRST\r" + reply);
    EXPECT_TRUE(port.written.starts_with("\rRST\r"));
    const std::string text = engine.commLog.text();
    EXPECT_NE(text.find("sent    <CR>RST<CR>"), std::string::npos) << text;
    EXPECT_NE(text.find("reply   <CR>RST<CR>*<LF>Varsko Designs"), std::string::npos) << text;
}

TEST_F(CommLogTest, MarksAResendAndTheGiveUpWithEveryAttemptsBytes) {
    loggerIdentified();
    engine.commLog.clear();  // the log window's "Clear"
    // The logger echoes but never accepts: every attempt fails on the missing mark.
    logger.afterLine = [](const std::string&) { return std::string("?"); };
    engine.xmt.SendCommand("BLT 1E");
    for (int t = 0; t < 20000 && dialogs.shown.empty(); ++t) tick2();
    ASSERT_FALSE(dialogs.shown.empty());

    const auto sent = bytesOf(Kind::Sent);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "BLT 1E\r");
    const auto resends = bytesOf(Kind::Resend);
    EXPECT_EQ(resends, std::vector<std::string>(kMaxAttempts - 1, "BLT 1E\r"));
    const auto replies = bytesOf(Kind::Reply);
    EXPECT_EQ(replies, std::vector<std::string>(kMaxAttempts, "BLT 1E\r?"));
    EXPECT_EQ(bytesOf(Kind::EchoFailed).size(), static_cast<size_t>(kMaxAttempts));
    EXPECT_EQ(bytesOf(Kind::EchoFailed)[0], "attempt 1 of 6 not accepted: no acceptance mark");
    ASSERT_EQ(bytesOf(Kind::GiveUp).size(), 1u);
    // The give-up sends Ctrl-C and CR to the logger; the log shows both bytes.
    const std::vector<std::string> ctrlC{std::string("\x03\r")};
    EXPECT_EQ(bytesOf(Kind::CtrlC), ctrlC);
    // Order: sent, then reply/failed pairs with a resend between, then the give-up.
    const auto k = kinds();
    EXPECT_EQ(k.front(), Kind::Sent);
    EXPECT_EQ(k[1], Kind::Reply);
    EXPECT_EQ(k[2], Kind::EchoFailed);
    EXPECT_EQ(k[3], Kind::Resend);
    // The status line follows at the main tick.
    EXPECT_EQ(engine.form.lblConnection.caption, "Connected: Keldervox:  S/N 2900000  Ver. 3.16");
    tick1();
    EXPECT_EQ(engine.form.lblConnection.caption, "Not responding");
}

TEST_F(CommLogTest, UnaskedDataCollapsesIntoACount) {
    loggerIdentified();
    engine.commLog.clear();
    for (int i = 0; i < 5; ++i) {
        port.feed("1.234 mV\r\n");
        port.raise(SerialPort::Event::Receive);
    }
    ASSERT_EQ(engine.commLog.entries().size(), 1u);
    const auto& entry = engine.commLog.entries().back();
    EXPECT_EQ(entry.kind, Kind::Unasked);
    EXPECT_EQ(entry.lines, 5u);
    EXPECT_EQ(entry.byteCount, 50u);
    EXPECT_NE(CommLog::format(entry).find("5 lines, 50 bytes"), std::string::npos);

    engine.commLog.note("between");
    port.feed("x\r\n");
    port.raise(SerialPort::Event::Receive);
    EXPECT_EQ(engine.commLog.entries().size(), 3u);
}

TEST_F(CommLogTest, StaysBoundedToTheNewestEntries) {
    CommLog log;
    for (size_t i = 0; i < CommLog::kCapacity + 25; ++i) log.sent(std::to_string(i));
    EXPECT_EQ(log.entries().size(), CommLog::kCapacity);
    EXPECT_EQ(log.dropped(), 25u);
    EXPECT_EQ(log.entries().front().bytes, "25");
    EXPECT_EQ(log.entries().back().bytes, std::to_string(CommLog::kCapacity + 24));
    log.clear();
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(CommLogTest, NamesControlCharactersAndSavesToAFile) {
    EXPECT_EQ(CommLog::visible(std::string("A\x03\x11\x06\x07\r\n\x1f", 8)),
              "A<^C><DC1><ACK><NAK><CR><LF><0x1F>");
    CommLog log;
    log.setTimeSource([] { return int64_t{1234}; });
    log.dc1();
    log.loaderAnswer(std::string(1, '\x06'));
    TempFolder folder;
    const std::string path = folder.name("log.txt");
    ASSERT_FALSE(log.saveTo(path).has_value());
    std::ifstream in(path);
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_EQ(saved.str(),
              "Keldervox communication log: 2 entries\n"
              "      1234 ms  DC1     <DC1>\n"
              "      1234 ms  loader  <ACK>\n");
    const auto missing = log.saveTo(folder.name("no/such/folder/log.txt"));
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->number, kErrPathNotFound);
}

// A log saved over an older one replaces it whole through a temporary file: the older log is
// never cut open in place, so a full disk or a crash mid-write leaves it as it was.
TEST_F(CommLogTest, ASaveReplacesAnOlderLogWholeOrLeavesItAlone) {
    CommLog log;
    log.setTimeSource([] { return int64_t{7}; });
    log.note("newer");
    TempFolder folder;
    folder.write("old.txt", "the older log\n");
    // Another name for the older file: rewritten in place, it would change too.
    std::filesystem::create_hard_link(folder.path("old.txt"), folder.path("kept.txt"));
    ASSERT_FALSE(log.saveTo(folder.name("old.txt")).has_value());
    EXPECT_EQ(folder.read("old.txt"), log.text());
    EXPECT_EQ(folder.read("kept.txt"), "the older log\n");

    // A log marked read-only is refused (75) and keeps what it held, also for an administrator.
    folder.write("locked.txt", "locked log\n");
    std::filesystem::permissions(folder.path("locked.txt"), std::filesystem::perms::owner_read);
    const auto refused = log.saveTo(folder.name("locked.txt"));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->number, kErrPathFileAccess);
    EXPECT_EQ(folder.read("locked.txt"), "locked log\n");
}

}  // namespace
}  // namespace kv::test
