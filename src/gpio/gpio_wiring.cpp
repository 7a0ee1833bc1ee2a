#include "gpio/gpio_wiring.h"

#include <charconv>
#include <vector>

#include "common/text.h"

namespace tavrenk {

namespace {

constexpr char kPartSeparator = ':';
constexpr char kOffsetSeparator = ',';

bool IsLinesPart(std::string_view part) { return part.find(kOffsetSeparator) != std::string_view::npos; }

std::string RoleList() { return Join(kGpioWires, ",", &GpioWire::role); }

std::optional<std::uint32_t> Offset(std::string_view item) {
  std::uint32_t value = 0;
  if (item.empty() || item.front() < '0' || item.front() > '9') return std::nullopt;
  const auto [end, failed] = std::from_chars(item.data(), item.data() + item.size(), value);
  if (failed != std::errc() || end != item.data() + item.size()) return std::nullopt;
  return value;
}

bool ParseOffsets(std::string_view part, GpioOffsets& offsets, std::string& error) {
  const std::vector<std::string_view> items = Split(part, kOffsetSeparator);
  const std::string lead = "--board gpio: LINES ";
  if (items.size() != kGpioWireCount) {
    error = lead + Quoted(part) + " names " + std::to_string(items.size()) + " lines; give six line offsets (" +
            RoleList() + "), for example " + OffsetsText(DefaultGpioOffsets());
    return false;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::optional<std::uint32_t> offset = Offset(items[i]);
    if (!offset) {
      error = lead + Quoted(part) + ": " + Quoted(items[i]) + " is not a line offset (a number from 0)";
      return false;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (offsets[j] != *offset) continue;
      error = lead + Quoted(part) + ": line " + std::to_string(*offset) + " is given twice (" +
              std::string(kGpioWires[j].role) + " and " + std::string(kGpioWires[i].role) + ")";
      return false;
    }
    offsets[i] = *offset;
  }
  return true;
}

}  // namespace

GpioOffsets DefaultGpioOffsets() {
  GpioOffsets offsets{};
  for (std::size_t i = 0; i < kGpioWireCount; ++i) offsets[i] = kGpioWires[i].defaultOffset;
  return offsets;
}

std::string OffsetsText(std::span<const std::uint32_t> offsets) {
  return Join(offsets, ",", [](std::uint32_t offset) { return std::to_string(offset); });
}

bool NamesGpioBoard(std::string_view boardText) {
  return boardText == kGpioBoardName ||
         (boardText.starts_with(kGpioBoardName) && boardText.size() > kGpioBoardName.size() &&
          boardText[kGpioBoardName.size()] == kPartSeparator);
}

std::optional<GpioWiring> ParseGpioBoard(std::string_view boardText, std::string& error) {
  if (!NamesGpioBoard(boardText)) {
    error = "not a gpio board: " + Quoted(boardText);
    return std::nullopt;
  }
  GpioWiring wiring;
  if (boardText == kGpioBoardName) return wiring;
  const std::string_view rest = boardText.substr(kGpioBoardName.size() + 1);
  const std::vector<std::string_view> parts = Split(rest, kPartSeparator);
  if (parts.size() > 2) {
    error = "--board gpio takes CHIP, LINES or CHIP:LINES, not " + Quoted(rest);
    return std::nullopt;
  }
  const std::string_view chip = parts.size() == 2 || !IsLinesPart(parts[0]) ? parts[0] : std::string_view{};
  const std::string_view offsets = parts.size() == 2 ? parts[1] : IsLinesPart(parts[0]) ? parts[0] : "";
  if (parts.size() == 2 && IsLinesPart(chip)) {
    error = "--board gpio: name the chip before the lines (gpio:CHIP:LINES), not " + Quoted(rest);
    return std::nullopt;
  }
  if (chip.empty() && !IsLinesPart(parts[0])) {
    error = "--board gpio: the chip is empty in " + Quoted(boardText) +
            "; name it by path, name or label, or leave out \":\"";
    return std::nullopt;
  }
  if (parts.size() == 2 && !IsLinesPart(offsets)) {
    error = "--board gpio: " + Quoted(offsets) + " after the chip is no list of six line offsets (" + RoleList() + ")";
    return std::nullopt;
  }
  wiring.chip = std::string(chip);
  if (!offsets.empty() && !ParseOffsets(offsets, wiring.offsets, error)) return std::nullopt;
  return wiring;
}

}  // namespace tavrenk
