#pragma once

#include <string>
#include <vector>

#include "gpio/gpio_chips.h"
#include "gpio/gpio_system.h"

namespace tavrenk {

// One GPIO chip as this user finds it for the board's default lines,
// without requesting a line.
struct GpioChipReport {
  GpioChip chip;
  bool header = false;     // the Raspberry Pi header's chip: the one --board gpio takes
  bool linesFree = false;  // this user may open it, and the default lines exist and are free
  std::string problem;     // why they are not; empty when they are
  std::string fix;         // the one step that fixes it, starting in lower case
};

// Every gpiochipN under deviceRoot, by N, and for each whether the
// default lines could be requested.
std::vector<GpioChipReport> SurveyGpioChips(GpioSystem& system, const std::string& deviceRoot);

// Whether --board gpio would find its chip and lines free.
bool AnyGpioUsable(const std::vector<GpioChipReport>& reports);

// The lines of tavrenk-cli ports: one a chip, then a summary; for a
// computer without chips, one line that says so.
std::string GpioSurveyText(const std::vector<GpioChipReport>& reports, const std::string& deviceRoot);

// The chips on one line, for the settings dialog: "GPIO chips: gpiochip0
// (pinctrl-bcm2711)"; empty when there is none.
std::string GpioChipsLine(const std::vector<GpioChipReport>& reports);

}  // namespace tavrenk
