#include "common/settings.h"

namespace tavrenk {

void SetDefaultSettings(Settings& settings) {
  settings.dataFileName = kNoDataFile;
  settings.portAddress = kDefaultPortAddress;
  settings.boardText = kDefaultBoardText;
  settings.memoryFlags.fill(0);
  settings.memoryFlags[5] = 1;
  settings.resetFlags.fill(0);
  settings.resetFlags[0] = 1;
}

bool IsPortAddressUnset(std::string_view addressText) { return addressText == kDefaultPortAddress; }

std::uint8_t SelectedIndex(const std::uint16_t* flags, std::size_t count) {
  std::uint8_t index = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (flags[i] == 1) index = static_cast<std::uint8_t>(i);
  }
  return index;
}

std::uint8_t MemoryIndexOf(const Settings& settings) {
  return SelectedIndex(settings.memoryFlags.data(), settings.memoryFlags.size());
}

std::uint8_t ResetIndexOf(const Settings& settings) {
  return SelectedIndex(settings.resetFlags.data(), settings.resetFlags.size());
}

}  // namespace tavrenk
