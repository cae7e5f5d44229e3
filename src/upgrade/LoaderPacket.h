#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// Packets of the microconverter's serial download loader, kept as text of hex digit pairs
// (as the debug window shows them) and sent as the bytes those pairs give.
//   erase: 07 0E 01 43 BC
//   write: 07 0E N 57 00 AH AL <data> CS, N = LL + 4, CS makes N..data..CS sum to 0
//   end:   00 (stands in for the end record)
inline constexpr std::string_view kErasePacket = "070E0143BC";
inline constexpr std::string_view kEndPacket = "0";
inline constexpr std::string_view kPacketStart = "070E";
inline constexpr std::string_view kWriteCommand = "57";  // 'W'
inline constexpr std::string_view kAddressHighest = "00";

// The loader's answers to a packet.
inline constexpr uint8_t kLoaderAck = 0x06;
inline constexpr uint8_t kLoaderNak = 0x07;
// Only this many bytes of one receive event are looked at for an answer.
inline constexpr std::size_t kAnswerBytesLooked = 66;

// The packet text of one image record: "0" for the end record, else the write packet.
// Never fails: digits that are not hex count as 0 (the image check refuses such images).
std::string HexRecordToPacket(std::string_view record);

// The bytes of a packet text: one per pair of digits, a single last digit a byte of its own.
std::string PacketBytes(std::string_view text);

// The packet's bytes written in hex without leading zeros, each followed by a blank; the debug
// window shows its length.
std::string PacketByteList(std::string_view text);

enum class LoaderAnswer { None, Ack, Nak };

// The first ACK or NAK among the first kAnswerBytesLooked bytes; other bytes are passed over.
LoaderAnswer FirstLoaderAnswer(std::string_view bytes);

}  // namespace kv
