// Feeds arbitrary image files to the image check and arbitrary loader answers to a running
// transfer. An input that begins with ':' is an image: it is checked, and an image that passes
// is sent whole to a loader that acknowledges everything. Any other input is a little program
// (as in EngineFuzz) run against a transfer of a small built-in image: loader bytes, ticks,
// send events, announcement lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzReader.h"
#include "engine/Engine.h"
#include "support/FakeDialogs.h"
#include "support/FakePort.h"
#include "support/VirtualClock.h"
#include "upgrade/HexImage.h"

using kv::fuzz::Reader;

namespace {

constexpr std::string_view kImage =
    ":040000000200363292\r\n:10001000120024B280B290B2A0B2B012003001102F\r\n:00000001FF\r\n";
const char* const kLines[] = {"\rADuC812 Loader V1.4\r", "ADI 812 Loader V2.1\r", "ADuC812\r", "\r",
                              "ADI 8"};

// An engine whose logger is identified and waiting in its loader with `image` held.
struct Transfer {
    kv::test::FakePort port;
    kv::test::FakeDialogs dialogs;
    kv::test::VirtualClock clock;
    kv::Engine engine{port, dialogs, clock};

    explicit Transfer(kv::HexImage image) {
        port.setCommPort(1);
        port.open();
        engine.PortFound = true;
        engine.loader.HoldImage(std::move(image));
        engine.Upgrade = 1;
        port.feed("\rADuC812 Loader V1.4\r");
        port.raise(kv::SerialPort::Event::Receive);
    }
    void answer(std::string_view bytes) {
        port.feed(bytes);
        port.raise(kv::SerialPort::Event::Receive);
        port.raise(kv::SerialPort::Event::Send);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0 && data[0] == ':') {
        kv::HexImage image =
            kv::CheckHexImage(std::string_view(reinterpret_cast<const char*>(data), size));
        if (!image.usable()) return 0;
        Transfer t(std::move(image));
        for (int n = 0; n < 70000 && t.engine.Upgrade >= 2; ++n) t.answer("\x06");
        return 0;
    }

    Transfer t(kv::CheckHexImage(kImage));
    Reader in(data, size);
    int steps = 0;
    while (!in.done() && steps++ < 2000) {
        switch (in.byte() % 6) {
            case 0:
                t.port.feed(in.bytes(in.byte() % 80));
                t.port.raise(kv::SerialPort::Event::Receive);
                break;
            case 1:
                for (int n = in.byte() % 64; n > 0; --n) t.engine.Timer1_Timer();
                break;
            case 2:
                t.port.raise(kv::SerialPort::Event::Send);
                break;
            case 3:
                t.port.feed(kLines[in.byte() % std::size(kLines)]);
                t.port.raise(kv::SerialPort::Event::Receive);
                break;
            case 4:
                t.engine.Timer2_Timer();
                break;
            case 5:
                // A new upgrade after the last one ended or was given up.
                if (t.engine.Upgrade == 0) {
                    t.engine.loader.HoldImage(kv::CheckHexImage(kImage));
                    t.engine.Upgrade = 1;
                }
                break;
        }
    }
    return 0;
}
