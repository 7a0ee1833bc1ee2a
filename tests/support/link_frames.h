#pragma once

// The one description of the link's protocol in port accesses, as the tests
// count them: a bit is three writes (data with the clock low, the clock
// high, the clock low again), a frame nine bits and a closing strobe.
#include <cstdint>

#include "link/board_fpga_image.h"
#include "link/simulator_link.h"

namespace tavrenk::testing {

inline constexpr std::uint64_t kStrobeWrites = 3;
inline constexpr std::uint64_t kFrameWrites = 10 * kStrobeWrites;  // nine bits and the closing strobe
inline constexpr std::uint64_t kStatusReadWrites = kFrameWrites + kStatusBits * kStrobeWrites;
inline constexpr std::uint64_t kConfigureWrites = kFrameWrites + kStatusReadWrites;
// Board start-up: the reset line falls at the second write and rises after
// the pulse; the settling time; then the board's FPGA image, bit by bit.
inline constexpr std::uint64_t kResetEndWrite = 1 + kResetPulseWrites;
inline constexpr std::uint64_t kImageStartWrite = kResetEndWrite + kResetSettleWrites;
inline constexpr std::uint64_t kStartUpWrites = kImageStartWrite + kBoardFpgaImageBits * kStrobeWrites;
inline constexpr std::uint64_t kDataFrameWrites = 12 * kStrobeWrites;  // start bit, eight bits, three closing strobes
// The final status read, then the load-complete frame.
inline constexpr std::uint64_t kClosingWrites = kStatusReadWrites + kFrameWrites;
inline constexpr std::uint64_t kStatusReads = 2 * kStatusBits;    // the configuration echo, then the final status
inline constexpr std::uint64_t k256kFlagRead = kStatusBits + 22;  // bit 22 of the final status word

}  // namespace tavrenk::testing
