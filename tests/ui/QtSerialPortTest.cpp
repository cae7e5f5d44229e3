#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "../e2e/Pty.h"
#include "QtApp.h"
#include "qtport/QtSerialPort.h"

namespace kv::test {
namespace {

using namespace std::chrono_literals;

// The real adapter on a pseudo-terminal whose master side we drive.
class QtSerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        ASSERT_TRUE(pty.ok());
        port.setEventHandler([this](SerialPort::Event e) { events.push_back(e); });
    }

    // Reads what the program wrote until `n` bytes came or a second passed.
    std::string readMaster(size_t n) {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + 1s;
        while (got.size() < n && std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            got += pty.readSome(5ms);
        }
        return got;
    }

    Pty pty;
    QtSerialPort port{QString::fromStdString(pty.slaveName())};
    std::vector<SerialPort::Event> events;
};

TEST_F(QtSerialPortTest, CtsIsLowWhileClosedAndHighOnAPseudoTerminal) {
    EXPECT_FALSE(port.cts());
    port.setCommPort(1);
    ASSERT_TRUE(port.open());
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(port.cts());
    // RTS cannot be driven on a pseudo-terminal; it must not cost us the port.
    port.setRTS(true);
    port.setHandshakingNone();
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(port.open()) << "an open port counts as success";
    port.close();
    EXPECT_FALSE(port.cts());
}

// A pseudo-terminal reached through a link (as a virtual logger may publish it) is not
// recognised by its name; asking it for modem lines fails, and CTS must still read high.
TEST_F(QtSerialPortTest, CtsIsHighOnAPseudoTerminalReachedThroughALink) {
    const std::filesystem::path link =
        std::filesystem::temp_directory_path() / ("kv-pty-link-" + std::to_string(::getpid()));
    std::filesystem::remove(link);
    std::filesystem::create_symlink(pty.slaveName(), link);
    {
        QtSerialPort linked(QString::fromStdString(link.string()));
        linked.setCommPort(1);
        ASSERT_TRUE(linked.open());
        EXPECT_TRUE(linked.cts());
        linked.setRTS(false);
        linked.setRTS(true);
        EXPECT_TRUE(linked.isOpen());
        EXPECT_TRUE(linked.cts());
        linked.output("RST");
        EXPECT_EQ(readMaster(3), "RST");
    }
    std::filesystem::remove(link);
}

TEST_F(QtSerialPortTest, WithADeviceOverrideOnlyPortOneExists) {
    EXPECT_EQ(port.portMap(), QStringList{QString::fromStdString(pty.slaveName())});
    for (const int n : {0, 2, 3, 8}) {
        port.setCommPort(n);
        EXPECT_FALSE(port.open()) << n;
    }
}

TEST_F(QtSerialPortTest, AnAbsentDeviceDoesNotOpen) {
    QtSerialPort absent(QStringLiteral("/dev/does-not-exist-kv"));
    absent.setCommPort(1);
    EXPECT_FALSE(absent.open());
    EXPECT_FALSE(absent.cts());
}

// The not-found details tell an absent device from one that is there but held by another
// program.
TEST_F(QtSerialPortTest, OpenFailureSaysAbsentOrBusy) {
    QtSerialPort absent(QStringLiteral("/dev/does-not-exist-kv"));
    absent.setCommPort(1);
    EXPECT_FALSE(absent.open());
    EXPECT_EQ(absent.openFailure(), SerialPort::OpenFailure::Absent);
    absent.setCommPort(2);
    EXPECT_FALSE(absent.open());
    EXPECT_EQ(absent.openFailure(), SerialPort::OpenFailure::Absent);
    EXPECT_EQ(absent.deviceName(), "");

    port.setCommPort(1);
    ASSERT_TRUE(port.open());
    EXPECT_EQ(port.openFailure(), SerialPort::OpenFailure::None);
    EXPECT_EQ(port.deviceName(), pty.slaveName());
    QtSerialPort second(QString::fromStdString(pty.slaveName()));
    second.setCommPort(1);
    EXPECT_FALSE(second.open());
    EXPECT_EQ(second.openFailure(), SerialPort::OpenFailure::Busy);
    EXPECT_EQ(second.deviceName(), pty.slaveName());
}

TEST_F(QtSerialPortTest, OutputLeavesInOrder) {
    ASSERT_TRUE(port.open());
    port.output("\r");
    port.output("RST");
    port.output(std::string_view("\x03", 1));
    EXPECT_EQ(readMaster(5), "\rRST\x03");
}

TEST_F(QtSerialPortTest, InputCollectsEverythingAndEmptiesTheBuffer) {
    ASSERT_TRUE(port.open());
    port.setRThreshold(0);
    pty.write("\rRST\r*");
    processUntil([] { return false; }, 100ms);
    EXPECT_EQ(port.input(), "\rRST\r*");
    EXPECT_EQ(port.input(), "");
    EXPECT_TRUE(events.empty()) << "threshold 0 raises no receive event";
}

// Unasked data that nobody reads (noise, a chattering device) is held like a serial port's
// 1024-character input buffer holds it, keeping the newest characters.
TEST_F(QtSerialPortTest, InputNobodyReadsIsBoundedToTheNewestCharacters) {
    ASSERT_TRUE(port.open());
    port.setRThreshold(1);
    std::string sent;
    for (int i = 0; i < 40; ++i) {
        const std::string chunk = std::string(99, static_cast<char>('a' + i % 26)) + "\n";
        sent += chunk;
        pty.write(chunk);
    }
    processUntil([] { return false; }, 1000ms);
    const std::string kept = port.input();
    EXPECT_EQ(kept.size(), 1024u);
    EXPECT_EQ(kept, sent.substr(sent.size() - 1024));
}

TEST_F(QtSerialPortTest, ReceiveEventFollowsArrivalAtThresholdOne) {
    ASSERT_TRUE(port.open());
    port.setRThreshold(1);
    pty.write("0123\r");
    ASSERT_TRUE(processUntil([this] { return !events.empty(); }, 1000ms));
    EXPECT_EQ(events.front(), SerialPort::Event::Receive);
    EXPECT_EQ(port.input(), "0123\r");
}

TEST_F(QtSerialPortTest, NulBytesAreDroppedOnlyInTextModeWithNullDiscard) {
    ASSERT_TRUE(port.open());
    port.setInputMode(SerialPort::InputMode::Text);
    port.setNullDiscard(true);
    pty.write(std::string("A\0B", 3));
    processUntil([] { return false; }, 100ms);
    EXPECT_EQ(port.input(), "AB");

    port.setInputMode(SerialPort::InputMode::Binary);
    port.setNullDiscard(false);
    pty.write(std::string("\x07\0\x06", 3));
    processUntil([] { return false; }, 100ms);
    EXPECT_EQ(port.input(), std::string("\x07\0\x06", 3));
}

TEST_F(QtSerialPortTest, ClearInputDiscardsWhatCame) {
    ASSERT_TRUE(port.open());
    pty.write("stale");
    processUntil([] { return false; }, 100ms);
    port.clearInput();
    EXPECT_EQ(port.input(), "");
}

TEST_F(QtSerialPortTest, SendEventWhenOutputDrainedAtThresholdOne) {
    ASSERT_TRUE(port.open());
    port.setSThreshold(1);
    port.output("\x07\x0E\x01");
    EXPECT_TRUE(processUntil(
        [this] {
            return std::find(events.begin(), events.end(), SerialPort::Event::Send) != events.end();
        },
        1000ms));
}

TEST_F(QtSerialPortTest, DeviceGoingAwayClosesThePortWithoutCrashing) {
    ASSERT_TRUE(port.open());
    pty.closeMaster();
    EXPECT_TRUE(processUntil([this] { return !port.isOpen(); }, 2000ms));
    EXPECT_FALSE(port.cts());
    port.output("RST");  // writing to a closed port is harmless
    EXPECT_EQ(port.input(), "");
}

// An adapter pulled out and plugged in again under the same name (here a link that first
// leads to one pseudo-terminal, then to another) is taken up again by the next CTS query.
TEST_F(QtSerialPortTest, ADeviceThatComesBackIsTakenUpAgain) {
    const std::filesystem::path link =
        std::filesystem::temp_directory_path() / ("kv-replug-" + std::to_string(::getpid()));
    std::filesystem::remove(link);
    std::filesystem::create_symlink(pty.slaveName(), link);
    QtSerialPort replugged(QString::fromStdString(link.string()));
    replugged.setCommPort(1);
    ASSERT_TRUE(replugged.open());

    pty.closeMaster();
    ASSERT_TRUE(processUntil([&] { return !replugged.isOpen(); }, 2000ms));
    EXPECT_FALSE(replugged.cts()) << "gone: nothing to open";
    EXPECT_FALSE(replugged.isOpen());

    Pty second;
    ASSERT_TRUE(second.ok());
    std::filesystem::remove(link);
    std::filesystem::create_symlink(second.slaveName(), link);
    EXPECT_TRUE(replugged.cts());
    EXPECT_TRUE(replugged.isOpen());
    replugged.output("RST");
    std::string got;
    for (int i = 0; i < 100 && got.size() < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        got += second.readSome(5ms);
    }
    EXPECT_EQ(got, "RST");

    // A port the program closed itself stays closed.
    replugged.close();
    EXPECT_FALSE(replugged.cts());
    EXPECT_FALSE(replugged.isOpen());
    std::filesystem::remove(link);
}

}  // namespace
}  // namespace kv::test
