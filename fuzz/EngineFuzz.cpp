// Feeds arbitrary port data, ticks, CTS changes and user entries to a fresh engine.
// The input is a little program: each op byte picks an action, the following bytes are its
// operand. Whatever the logger (or line noise) sends, the engine must neither crash nor read
// out of bounds. An echoing port and canned replies let short programs get past the echo check
// into the dispatcher and the decoders; fuzz/corpus holds such programs and fuzz/engine.dict
// the protocol's words.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzReader.h"
#include "engine/Engine.h"
#include "support/FakeDialogs.h"
#include "support/FakePort.h"
#include "support/VirtualClock.h"

using kv::fuzz::Reader;

namespace {

// Lines the program really sends, so the fuzzer reaches the dispatcher's branches quickly.
const char* const kLines[] = {"\rRST",        "\rGED XA00000",    "\rRST T", "\rRST D",
                              "TBW 00:10:00", "STM 09:05:07",     "SOV C2",  "WRM 050",
                              "BLT 010L",     "NOS 07F",          "DLD ",    "CAL 1",
                              "GED XA6FBD4",  "SCV 00 0000000000"};

// What the logger sends after the acceptance mark, for the replies that have a shape of their
// own. The fuzzer's bytes that follow spoil them at one position.
const char* const kReplies[] = {
    "Varsko Designs, Inc.; Firmware Ver. 3.16 05/20/09 ; S/N 2900000\r\n",
    "\n000008C2000000000010000000320B00\r\n>",
    "\n0123456789ABCDEF0123456789ABCDEF00\r\n",
    "\r\n",
    "Quendal Instruments ; Firmware Ver. 3.05 05/20/09 ; S/N A012345\r\n",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kv::test::FakePort port;
    kv::test::FakeDialogs dialogs;
    kv::test::VirtualClock clock;
    kv::Engine engine(port, dialogs, clock);
    // Default data files land in a folder that does not exist: a download the fuzzer completes
    // exercises the failed write and never leaves files behind.
    engine.AppFolder = "/nonexistent/keldervox-fuzz";
    engine.Form_Initialize();
    engine.Form_Load();

    Reader in(data, size);
    bool echo = false;
    port.responder = [&port, &echo](std::string_view bytes) {
        if (echo) port.feed(bytes);
    };
    int steps = 0;
    while (!in.done() && steps++ < 2000) {
        switch (in.byte() % 12) {
            case 0:
            case 1:
                port.feed(in.bytes(in.byte() % 96));
                break;
            case 2:
                for (int n = in.byte() % 64; n > 0; --n) engine.Timer2_Timer();
                break;
            case 3:
                engine.Timer1_Timer();
                break;
            case 4:
                port.ctsLine = !port.ctsLine;
                break;
            case 5:
                engine.xmt.SendCommand(kLines[in.byte() % std::size(kLines)]);
                break;
            case 6:
                engine.form.txtLogInterval.text = in.bytes(in.byte() % 10);
                engine.setup.IntervalEntered(true);
                break;
            case 7: {
                const uint8_t b = in.byte();
                engine.form.tabControl.tab = b % 4;
                // With the high bit the user also chooses a group, which starts its fetch.
                if (b & 0x80) {
                    engine.form.cmbCurveNum.listIndex = (b >> 2) % 16;
                    engine.groups.cmbCurveNum_Click();
                }
                break;
            }
            case 8:
                port.raise(kv::SerialPort::Event::Receive);
                break;
            case 9:
                echo = !echo;
                break;
            case 10: {
                std::string reply = std::string("*") + kReplies[in.byte() % std::size(kReplies)];
                const uint8_t at = in.byte();
                const uint8_t with = in.byte();
                if (with != 0 && at < reply.size()) reply[at] = static_cast<char>(with);
                port.feed(reply);
                break;
            }
            case 11:
                switch (in.byte() % 6) {
                    case 0:
                        engine.form.cmbVoltage.listIndex = in.byte() % 12;
                        engine.setup.cmbVoltage_Click();
                        break;
                    case 1:
                        engine.form.cmbWarmUp.listIndex = in.byte() % 30;
                        engine.setup.cmbWarmUp_Click();
                        break;
                    case 2:
                        engine.search.Command4_Click();
                        break;
                    case 3:
                        engine.setup.SendDateTimeNow();
                        break;
                    case 4:
                        // The sensor stream: readings arriving afterwards reach the reading
                        // handler, and while gathering the quick calibration's hook.
                        engine.QCstepNum = in.byte() % 4;
                        engine.sensor.SensorReadingsOn();
                        break;
                    case 5:
                        engine.sensor.optManualGather_Click();
                        break;
                }
                break;
        }
    }
    return 0;
}
