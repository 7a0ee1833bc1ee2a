#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "link/simulator_link.h"

namespace tavrenk {

// The board's six wires as GPIO lines, in the order LINES names them: five
// outputs, each with the level of its data-register bit, then the board's
// answer, read as the status register's bit.
struct GpioWire {
  std::string_view role;
  std::uint8_t bit;             // data-register bit; for the answer, status bit
  std::uint32_t defaultOffset;  // the Raspberry Pi's GPIO number
  int headerPin;                // on the 40-pin header
  int db25Pin;
};

inline constexpr std::size_t kGpioWireCount = 6;
inline constexpr std::size_t kGpioOutputCount = 5;  // the first five; the last is the answer

inline constexpr std::array<GpioWire, kGpioWireCount> kGpioWires{{
    {"reset", lines::kReset, 17, 11, 2},
    {"data", lines::kData, 27, 13, 3},
    {"frame", lines::kFrame, 22, 15, 4},
    {"clock", lines::kClock, 23, 16, 5},
    {"clock2", lines::kClock2, 24, 18, 7},
    {"return", lines::kReturnLine, 25, 22, 12},
}};

// The labels of the chip behind a Raspberry Pi's 40-pin header: Pi 1 to 3
// and Zero, Pi 4, Pi 5.
inline constexpr std::array<std::string_view, 3> kHeaderChipLabels{"pinctrl-bcm2835", "pinctrl-bcm2711", "pinctrl-rp1"};

using GpioOffsets = std::array<std::uint32_t, kGpioWireCount>;

GpioOffsets DefaultGpioOffsets();

// "17,27,22,23,24,25".
std::string OffsetsText(std::span<const std::uint32_t> offsets);

// What --board gpio[:CHIP][:LINES] names.
struct GpioWiring {
  std::string chip;  // a path, a chip name or a chip label; empty: the header chip
  GpioOffsets offsets = DefaultGpioOffsets();
};

inline constexpr std::string_view kGpioBoardName = "gpio";

// Whether the board text is "gpio" or begins with "gpio:".
bool NamesGpioBoard(std::string_view boardText);

// The board text "gpio", "gpio:CHIP", "gpio:LINES" or "gpio:CHIP:LINES". A
// part with a comma is LINES: six line offsets, each once. Empty, with the
// reason in error, when the text says something else.
std::optional<GpioWiring> ParseGpioBoard(std::string_view boardText, std::string& error);

}  // namespace tavrenk
