#pragma once

#include <cstdint>

namespace kv {

// Colours as the window has always written them: &H00BBGGRR.
using Colour = uint32_t;

inline constexpr Colour kInStep = 0x00FFFFE8;  // value agrees with the logger
inline constexpr Colour kWhite = 0x00FFFFFF;   // edited, not yet accepted
inline constexpr Colour kBlack = 0x00000000;
inline constexpr Colour kRed = 0x000000FF;
inline constexpr Colour kDarkRed = 0x00000080;
inline constexpr Colour kWindowBack = 0x00C0FFFF;   // main window background
inline constexpr Colour kUpdateReady = 0x00C0E0FF;  // "UPDATE  Displays" with a setup block to read
inline constexpr Colour kButtonGrey = 0x00E0E0E0;
inline constexpr Colour kButtonFace = 0x00C0C0C0;
inline constexpr Colour kCollectButton = 0x00C0C0FF;
inline constexpr Colour kPaleGreen = 0x00C0FFC0;  // the next data point can be made
inline constexpr Colour kLightCyan = 0x00FFFFC0;  // enough points for a graph

}  // namespace kv
