#include "gpio/gpio_provider.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "common/text.h"
#include "gpio/gpio_chips.h"
#include "gpio/gpio_port.h"

namespace tavrenk {

namespace {

constexpr std::string_view kNameChipStep = "Name the chip with --board gpio:CHIP (its path, name or label).";
constexpr std::string_view kNoChipStep =
    "Run the download on a computer with GPIO lines, such as a Raspberry Pi (from here: --board ssh:HOST:gpio).";

std::string ChipList(const std::vector<GpioChip>& chips) { return Join(chips, ", ", ChipText); }

std::string HeaderLabels() {
  std::string text;
  for (std::size_t i = 0; i < kHeaderChipLabels.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == kHeaderChipLabels.size() ? " or " : ", ") + std::string(kHeaderChipLabels[i]);
  }
  return text;
}

std::string NoChipMessage(const std::string& deviceRoot) {
  return "No GPIO chip on this computer: " + deviceRoot + " has no gpiochipN. " + std::string(kNoChipStep);
}

// What there is instead, and the step that follows from it.
std::string ChipsAndStep(const std::vector<GpioChip>& chips) {
  if (chips.empty()) return "this computer has no GPIO chip. " + std::string(kNoChipStep);
  return "this computer has " + ChipList(chips) + ". " + std::string(kNameChipStep);
}

std::string PermissionMessage(const GpioChip& chip, const std::optional<FileGroup>& group) {
  const std::string owner = group ? " (group " + GroupName(*group) + ")" : "";
  return "No permission to use " + Printable(chip.path) + owner + ". " +
         Sentence(PermissionStep(group, kGpioUsualGroup)) + ".";
}

const GpioChip* Refused(const std::vector<GpioChip>& chips) {
  const auto it = std::find_if(chips.begin(), chips.end(), [](const GpioChip& chip) { return IsRefused(chip.error); });
  return it == chips.end() ? nullptr : &*it;
}

std::string TooSmallMessage(const GpioChip& chip, std::uint32_t offset) {
  return ChipText(chip) + " has no line " + std::to_string(offset) + ": its lines are 0 to " +
         std::to_string(chip.lines - 1) + ". Name the chip the board is wired to, or the lines it is wired to with " +
         "--board gpio:CHIP:LINES.";
}

std::string BusyMessage(const GpioChip& chip, const std::optional<GpioLineUse>& line) {
  const std::string holder = line && !line->consumer.empty() ? Quoted(Printable(line->consumer))
                                                             : "another program or driver (it gave no name)";
  const std::string name = Printable(chip.name);
  const std::string what = line ? Sentence(LineText(*line)) + " of " + name : "A line of " + name;
  return what + " is in use by " + holder +
         ". Stop the program that holds it (for a kernel driver: remove the overlay or setting that claims it), then "
         "try again.";
}

}  // namespace

GpioProvider::GpioProvider(GpioWiring wiring, std::string deviceRoot, std::shared_ptr<GpioSystem> system)
    : wiring_(std::move(wiring)), deviceRoot_(std::move(deviceRoot)), system_(std::move(system)) {}

std::optional<GpioChip> GpioProvider::FindChip(std::string& problem) const {
  if (wiring_.chip.starts_with('/')) return ReadGpioChip(*system_, wiring_.chip);
  const std::vector<GpioChip> chips = ListGpioChips(*system_, deviceRoot_);
  if (chips.empty()) {
    problem = NoChipMessage(deviceRoot_);
    return std::nullopt;
  }
  const auto named = std::find_if(chips.begin(), chips.end(), [this](const GpioChip& c) {
    return wiring_.chip.empty() ? IsHeaderChip(c) : c.name == wiring_.chip || (c.error == 0 && c.label == wiring_.chip);
  });
  if (named != chips.end()) return *named;
  // A chip this user may not open may be the one: its label is unknown.
  if (const GpioChip* refused = Refused(chips)) return *refused;
  problem = (wiring_.chip.empty() ? "No Raspberry Pi header among the GPIO chips (labels " + HeaderLabels() + ")"
                                  : "No GPIO chip \"" + Printable(wiring_.chip) + "\"") +
            "; " + ChipsAndStep(chips);
  return std::nullopt;
}

std::string GpioProvider::ChipProblem(const GpioChip& chip) const {
  if (IsRefused(chip.error)) return PermissionMessage(chip, system_->GroupOf(chip.path));
  const std::string path = Printable(chip.path);
  if (IsMissingDevice(chip.error)) {
    return path + " does not exist; " + ChipsAndStep(ListGpioChips(*system_, deviceRoot_));
  }
  if (!chip.notAChip.empty()) return path + " is " + chip.notAChip + ". " + std::string(kNameChipStep);
  if (chip.error != 0) return "Cannot open " + path + ": " + SystemReason(chip.error) + ".";
  const std::uint32_t highest = *std::max_element(wiring_.offsets.begin(), wiring_.offsets.end());
  if (highest >= chip.lines) return TooSmallMessage(chip, highest);
  return {};
}

std::string GpioProvider::ClaimProblem(const GpioClaim& claim, const GpioChip& chip) const {
  if (claim.failedStep == GpioStep::kOpen) {
    return ChipProblem(GpioChip{chip.path, chip.name, {}, 0, claim.error, claim.notAChip});
  }
  if (claim.error == EBUSY) return BusyMessage(chip, claim.busyLine);
  return "Cannot request lines " + OffsetsText(wiring_.offsets) + " of " + Printable(chip.name) + ": " +
         SystemReason(claim.error) + ".";
}

PortOpening GpioProvider::Open(std::optional<std::uint16_t> /*address*/) {
  std::string problem;
  const std::optional<GpioChip> chip = FindChip(problem);
  if (!chip) return {nullptr, problem};
  if (problem = ChipProblem(*chip); !problem.empty()) return {nullptr, problem};
  GpioClaim claim = GpioPort::Claim(system_, *chip, wiring_.offsets);
  if (claim.port) {
    const std::string label = chip->label.empty() ? std::string() : " (" + chip->label + ")";
    return {std::move(claim.port), {}, "GPIO lines " + OffsetsText(wiring_.offsets) + " of " + chip->name + label};
  }
  return {nullptr, ClaimProblem(claim, *chip)};
}

std::unique_ptr<PortProvider> MakeGpioProvider(GpioWiring wiring) {
  return std::make_unique<GpioProvider>(std::move(wiring), std::string(kGpioDeviceRoot), SystemGpio());
}

}  // namespace tavrenk
