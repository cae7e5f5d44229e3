// Reads arbitrary files as firmware images, the way the upgrade panel's "OK" reads them: CR, LF
// and CR LF line ends, junk, cut records. The file's verdict must be the text's, and an image
// that passes must be one the loader can take whole.
#include <unistd.h>

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "upgrade/HexImage.h"
#include "upgrade/LoaderPacket.h"

namespace {

const std::filesystem::path& imageFile() {
    static const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                              ("kv-hexfuzz-" + std::to_string(::getpid()) + ".HEX");
    return file;
}

void require(bool condition) {
    if (!condition) std::abort();
}

// What a passed image promises the transfer.
void checkUsable(const kv::HexImage& image) {
    require(image.records.size() >= 2);
    require(image.records.back() == kv::kEndRecord);
    std::bitset<kv::kLoaderAddressLimit> written;
    for (std::size_t i = 0; i + 1 < image.records.size(); ++i) {
        const std::string& record = image.records[i];
        require(record != kv::kEndRecord);
        const std::string packet = kv::PacketBytes(kv::HexRecordToPacket(record));
        const std::string digits = kv::PacketBytes(record.substr(1));
        const auto count = static_cast<uint8_t>(digits[0]);
        require(packet.size() == count + 8u);
        const auto address = static_cast<std::size_t>(static_cast<uint8_t>(digits[1]) << 8 |
                                                      static_cast<uint8_t>(digits[2]));
        for (std::size_t a = address; a < address + count; ++a) {
            require(a < kv::kLoaderAddressLimit && !written.test(a));
            written.set(a);
        }
        uint8_t sum = 0;
        for (std::size_t b = 2; b < packet.size(); ++b) sum += static_cast<uint8_t>(packet[b]);
        require(sum == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(imageFile(), std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    const kv::HexImage fromFile = kv::ReadHexImage(imageFile().string());
    const kv::HexImage fromText = kv::CheckHexImage(text);
    require(fromFile.usable() == fromText.usable());
    require(fromFile.records == fromText.records);
    require(fromFile.problem == fromText.problem);
    require(fromFile.usable() == fromFile.problem.empty());
    if (fromFile.usable()) checkUsable(fromFile);
    return 0;
}
