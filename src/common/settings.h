#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/memory_type.h"

namespace tavrenk {

inline constexpr const char* kNoDataFile = "Not read";
inline constexpr std::size_t kPortAddressLength = 4;
inline constexpr const char* kDefaultPortAddress = "   ";
// The board a run uses while nothing names another: the parallel port.
inline constexpr std::string_view kDefaultBoardText = "parport";

// What the user edits. At most one flag of a group is 1; a group may also
// have none set (a configuration value out of range clears it).
struct Settings {
  std::array<std::uint16_t, kMemoryTypeCount> memoryFlags{};
  std::array<std::uint16_t, kResetPolarityCount> resetFlags{};
  std::string portAddress;  // at most four characters, without the "$"
  std::string dataFileName;
  std::string boardText{kDefaultBoardText};  // as --board takes it, kept as written
};

void SetDefaultSettings(Settings& settings);

// True while the address text is still the default, i.e. nobody ever set one.
bool IsPortAddressUnset(std::string_view addressText);

// The index that a flag group selects: the highest index whose flag is
// exactly 1, or 0 when none is.
std::uint8_t SelectedIndex(const std::uint16_t* flags, std::size_t count);
std::uint8_t MemoryIndexOf(const Settings& settings);
std::uint8_t ResetIndexOf(const Settings& settings);

}  // namespace tavrenk
