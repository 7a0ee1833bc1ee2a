#include "gpio/gpio_chips.h"

#include <linux/gpio.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "common/text.h"
#include "gpio/gpio_wiring.h"

namespace tavrenk {

namespace {

constexpr std::string_view kChipPrefix = "gpiochip";

// N of "gpiochipN".
std::optional<unsigned> ChipNumber(std::string_view name) {
  if (!name.starts_with(kChipPrefix)) return std::nullopt;
  const std::string_view digits = name.substr(kChipPrefix.size());
  unsigned number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A C string field of the kernel's, which need not end in a NUL.
std::string FieldText(const char* field, std::size_t size) { return std::string(field, ::strnlen(field, size)); }

constexpr std::string_view kGpioSubsystem = "gpio";
constexpr std::string_view kWanted = "GPIO chip";

// A character device, of the gpio bus or of one the system does not name
// (there the chip's own answer decides).
bool MayBeGpioChip(const DeviceNode& node) {
  return node.IsCharacterDevice() && (node.subsystem.empty() || node.subsystem == kGpioSubsystem);
}

}  // namespace

int OpenGpioChip(GpioSystem& system, const std::string& path, int& fd, std::string& notAChip) {
  const DeviceNode named = system.NodeAt(path);
  if (named.kind == DeviceNode::Kind::kMissing) return named.error;
  if (!MayBeGpioChip(named)) {
    notAChip = NodeIsNot(named, kWanted);
    return ENOTTY;
  }
  if (const int error = system.Open(path, fd); error != 0) return error;
  // What was opened is what was looked at, not a node put there since.
  if (const DeviceNode opened = system.NodeOf(fd); !MayBeGpioChip(opened) || !opened.SameDevice(named)) {
    system.Close(fd);
    notAChip = NodeIsNot(opened, kWanted);
    return ENOTTY;
  }
  return 0;
}

GpioChip ReadGpioChip(GpioSystem& system, const std::string& path) {
  GpioChip chip;
  chip.path = path;
  chip.name = BaseName(path);
  int fd = -1;
  chip.error = OpenGpioChip(system, path, fd, chip.notAChip);
  if (chip.error != 0) return chip;
  gpiochip_info info{};
  chip.error = system.Ioctl(fd, GPIO_GET_CHIPINFO_IOCTL, &info);
  system.Close(fd);
  // A device that does not know the query is no chip.
  if (chip.error == ENOTTY || chip.error == EINVAL)
    chip.notAChip = NodeIsNot(DeviceNode{DeviceNode::Kind::kCharacterDevice}, kWanted);
  if (chip.error != 0) return chip;
  chip.name = FieldText(info.name, sizeof info.name);
  chip.label = FieldText(info.label, sizeof info.label);
  chip.lines = info.lines;
  return chip;
}

std::vector<GpioChip> ListGpioChips(GpioSystem& system, const std::string& deviceRoot) {
  std::vector<std::pair<unsigned, std::string>> nodes;
  for (const std::string& name : system.ListFolder(deviceRoot).value_or(std::vector<std::string>{})) {
    if (const std::optional<unsigned> number = ChipNumber(name)) nodes.emplace_back(*number, name);
  }
  std::sort(nodes.begin(), nodes.end());
  std::vector<GpioChip> chips;
  for (const auto& [number, name] : nodes) chips.push_back(ReadGpioChip(system, deviceRoot + "/" + name));
  return chips;
}

std::optional<GpioLineUse> ReadGpioLine(GpioSystem& system, int chipFd, std::uint32_t offset) {
  gpio_v2_line_info info{};
  info.offset = offset;
  if (system.Ioctl(chipFd, GPIO_V2_GET_LINEINFO_IOCTL, &info) != 0) return std::nullopt;
  return GpioLineUse{offset, FieldText(info.name, sizeof info.name), FieldText(info.consumer, sizeof info.consumer),
                     (info.flags & GPIO_V2_LINE_FLAG_USED) != 0};
}

bool IsHeaderChip(const GpioChip& chip) {
  return chip.error == 0 &&
         std::find(kHeaderChipLabels.begin(), kHeaderChipLabels.end(), chip.label) != kHeaderChipLabels.end();
}

std::string ChipText(const GpioChip& chip) {
  const std::string name = Printable(chip.name);
  if (!chip.notAChip.empty()) return name + " (" + chip.notAChip + ")";
  if (chip.error != 0) return name + " (cannot be read: " + SystemReason(chip.error) + ")";
  return name + " (" + (chip.label.empty() ? "no label" : Printable(chip.label)) + ", " + std::to_string(chip.lines) +
         " lines)";
}

std::string LineText(const GpioLineUse& line) {
  return "line " + std::to_string(line.offset) + (line.name.empty() ? "" : " (" + Printable(line.name) + ")");
}

}  // namespace tavrenk
