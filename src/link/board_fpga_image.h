#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavrenk {

// The configuration bitstream of the board's own FPGA, in the serial format
// of the XC3000 family, sent byte by byte, least significant bit first.
inline constexpr std::size_t kBoardFpgaImageSize = 1854;
inline constexpr std::size_t kBoardFpgaImageBits = kBoardFpgaImageSize * 8;

namespace fpga_format {
inline constexpr int kLeadingOnes = 8;
inline constexpr std::uint8_t kPreamble = 0b0010;
inline constexpr int kPreambleBits = 4;
inline constexpr std::uint32_t kLengthCount = 14822;
inline constexpr int kLengthCountBits = 24;
inline constexpr int kSeparatorOnes = 4;
inline constexpr int kFrameCount = 197;
inline constexpr int kFrameBits = 75;
inline constexpr int kFrameStopOnes = 3;
inline constexpr int kClosingOnes = 17;
inline constexpr std::size_t kFirstFrameBit = kLeadingOnes + kPreambleBits + kLengthCountBits + kSeparatorOnes;
}  // namespace fpga_format

extern const std::array<std::uint8_t, kBoardFpgaImageSize> kBoardFpgaImage;

// Bit n (0-based, in the order sent) of the image.
inline bool BoardFpgaImageBit(std::size_t n) { return ((kBoardFpgaImage[n / 8] >> (n % 8)) & 1) != 0; }

}  // namespace tavrenk
