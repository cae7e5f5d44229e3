/*
 * Drives a SimSerialPort attached to a VirtualLogger with a clock that moves only when a test
 * moves `now`. tick advances one millisecond at a time and pumps after each step, so bytes and
 * events reach the fixture the way they would on a polled port. The tests cover which port number
 * opens, CTS following open state and logger power, receive and send event thresholds, handler
 * re-entry, clearing input, NUL discard, dropping data while closed, input overrun and RTS.
 */
#include <gtest/gtest.h>

#include "sim/SimSerialPort.h"

namespace kv::sim::test {
namespace {

using Event = kv::SerialPort::Event;
using InputMode = kv::SerialPort::InputMode;

class SimPortFixture : public ::testing::Test {
protected:
    // The port reads time only through this lambda. logger and now are declared before port, so
    // they already exist when it is constructed.
    SimPortFixture() : port(logger, [this] { return now; }) {
        port.setEventHandler([this](Event e) {
            events.push_back(e);
            if (onEvent) onEvent(e);
        });
    }
    // Pumps once per simulated millisecond, so events fire at the same times they would under a
    // real poll.
    void tick(int64_t ms) {
        for (int64_t i = 0; i < ms; ++i) {
            ++now;
            port.pump();
        }
    }
    // Types one character per 10 ms and then sends the CR with no tick after it, so callers must
    // tick to get the reply.
    void type(const std::string& line) {
        for (char c : line) {
            port.output(std::string(1, c));
            tick(10);
        }
        port.output("\r");
    }

    VirtualLogger logger;
    int64_t now = 0;
    SimSerialPort port;
    std::vector<Event> events;
    std::function<void(Event)> onEvent;
};

// Port numbers 0, 2, 3, 8 and 9 all fail to open; only 1 opens. CTS is high only while the port is
// open and the logger is powered.
TEST_F(SimPortFixture, OnlyPortOneOpensAndCtsIsLowWhileClosed) {
    EXPECT_FALSE(port.cts());
    for (int n : {0, 2, 3, 8, 9}) {
        port.setCommPort(n);
        EXPECT_FALSE(port.open()) << n;
        EXPECT_FALSE(port.isOpen());
    }
    port.setCommPort(1);
    EXPECT_TRUE(port.open());
    EXPECT_TRUE(port.open());  // already open counts as success
    EXPECT_TRUE(port.cts());
    logger.powerOff(now);
    EXPECT_FALSE(port.cts());
    logger.powerOn(now);
    port.close();
    EXPECT_FALSE(port.cts());
}

// A receive threshold of 0 raises no events. The 71 bytes stay buffered until input() drains them
// all, so a second call returns "".
TEST_F(SimPortFixture, TransmitterStyleExchangeWithThresholdZero) {
    ASSERT_TRUE(port.open());
    port.setRThreshold(0);
    type("\rRST");
    tick(300);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(port.input().size(), 71u);
    EXPECT_EQ(port.input(), "");
}

// output() only queues; the Receive event comes from the next pump that finds new bytes, and a
// pump with nothing new raises nothing.
TEST_F(SimPortFixture, ReceiveEventsComeFromPumpOnly) {
    ASSERT_TRUE(port.open());
    port.setRThreshold(1);
    port.output("R");
    EXPECT_TRUE(events.empty());  // not from inside output()
    now += 5;
    port.pump();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], Event::Receive);
    EXPECT_EQ(port.input(), "R");
    port.pump();
    EXPECT_EQ(events.size(), 1u);  // nothing new, no event
}

TEST_F(SimPortFixture, DataReadBeforeThePumpRaisesNoEvent) {
    ASSERT_TRUE(port.open());
    port.setRThreshold(1);
    port.output("R");
    now += 5;
    // input() collects bytes that are due itself, so the later pump finds nothing new and raises
    // no event.
    EXPECT_EQ(port.input(), "R");  // input() pumps the bytes itself
    port.pump();
    EXPECT_TRUE(events.empty());
}

// The handler reads, writes and pumps. maxDepth staying 1 shows that a pump called inside the
// handler does not call it again.
TEST_F(SimPortFixture, HandlerMayWriteAndReadWithoutNestedEvents) {
    ASSERT_TRUE(port.open());
    port.setRThreshold(1);
    std::string got;
    int depth = 0;
    int maxDepth = 0;
    onEvent = [&](Event) {
        maxDepth = std::max(maxDepth, ++depth);
        got += port.input();
        if (got == "A") port.output("B");
        port.pump();
        --depth;
    };
    port.output("A");
    tick(20);
    EXPECT_EQ(got, "AB");
    EXPECT_EQ(maxDepth, 1);
}

TEST_F(SimPortFixture, ClearInputDiscardsWhatHasArrivedEvenIfNotPumped) {
    ASSERT_TRUE(port.open());
    port.setRThreshold(1);
    port.output("AB");
    now += 5;  // the echo has arrived, but nobody pumped
    // Discards the echo that is due but not yet pumped, so no event and no data follow.
    port.clearInput();
    port.pump();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(port.input(), "");
}

// With NUL discard on in text mode the NUL is dropped; in binary mode with discard off it arrives.
TEST_F(SimPortFixture, NullDiscardInTextModeOnly) {
    ASSERT_TRUE(port.open());
    const std::string withNul("A\0B", 3);
    port.setNullDiscard(true);
    port.output(withNul);
    tick(10);
    EXPECT_EQ(port.input(), "AB");
    port.setInputMode(InputMode::Binary);
    port.setNullDiscard(false);
    port.output(withNul);
    tick(10);
    EXPECT_EQ(port.input(), withNul);
}

// A Send event comes only in binary mode with threshold 1, from the pump after output and not from
// output itself; threshold 0 stops it.
TEST_F(SimPortFixture, SendEventAfterOutputInBinaryModeWithThresholdOne) {
    ASSERT_TRUE(port.open());
    port.setSThreshold(1);
    port.output("x");  // text mode: no send event
    tick(5);
    EXPECT_TRUE(events.empty());
    port.setInputMode(InputMode::Binary);
    port.output(std::string(1, '\0'));
    EXPECT_TRUE(events.empty());
    tick(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], Event::Send);
    port.setSThreshold(0);
    port.output(std::string(1, '\0'));
    tick(5);
    EXPECT_EQ(events.size(), 1u);
}

// Ctrl-C is sent first; readings produced while the port is closed are lost, and after reopening
// only one fresh 5-byte reading arrives in 150 ms.
TEST_F(SimPortFixture, ClosedPortDropsWhatTheLoggerSends) {
    ASSERT_TRUE(port.open());
    port.output("\x03");
    port.output("CAL 001\r");  // a reading every 100 ms
    tick(50);
    port.close();
    tick(1000);
    ASSERT_TRUE(port.open());
    EXPECT_EQ(port.input(), "");
    tick(150);
    EXPECT_EQ(port.input().size(), 5u);  // one fresh reading
}

TEST_F(SimPortFixture, InputBufferOverrunsAt1024) {
    ASSERT_TRUE(port.open());
    port.setRThreshold(0);
    port.output("CAL 001\r");
    // 300 readings of 5 bytes are 1500 bytes, more than the buffer holds, so the surplus counts as
    // overrun.
    tick(30 * 1000);  // 300 readings of 5 characters, never read
    EXPECT_EQ(port.input().size(), SimSerialPort::kInputBufferSize);
    EXPECT_GT(port.overrunBytes(), 0u);
}

TEST_F(SimPortFixture, RtsIsKept) {
    port.setRTS(true);
    EXPECT_TRUE(port.rts());
    port.setRTS(false);
    EXPECT_FALSE(port.rts());
}

}  // namespace
}  // namespace kv::sim::test
