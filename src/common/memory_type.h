#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrenk {

// The PROM types the board can simulate; the index is what the settings,
// the configuration file and the board exchange.
struct MemoryType {
  std::string_view label;
  std::uint32_t capacity;  // bytes
};

inline constexpr std::array<MemoryType, 6> kMemoryTypes{{
    {"XC1718D", 2268},
    {"XC1736D", 4536},
    {"XC1765D", 8192},
    {"XC17128D", 16384},
    {"XC17256D", 32768},
    {" 1 MBit", 131072},
}};

inline constexpr std::size_t kMemoryTypeCount = kMemoryTypes.size();

// Boards that report a 256-kbit memory hold at most this many bytes.
inline constexpr std::uint32_t k256kBoardCapacity = kMemoryTypes[4].capacity;

inline constexpr std::array<std::string_view, 2> kResetPolarityLabels{"Low", "High"};

inline constexpr std::size_t kResetPolarityCount = kResetPolarityLabels.size();

// The label without its leading blank: "1 MBit" for " 1 MBit".
std::string_view MemoryTypeName(std::uint8_t index);

// Finds a memory type by its index ("5") or its label (" 1 MBit", also
// without blanks and in any letter case: "1mbit").
std::optional<std::uint8_t> FindMemoryType(std::string_view text);

// Finds a RESET polarity by its label in any letter case.
std::optional<std::uint8_t> FindResetPolarity(std::string_view text);

}  // namespace tavrenk
