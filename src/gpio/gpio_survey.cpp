#include "gpio/gpio_survey.h"

#include <algorithm>
#include <optional>

#include "common/text.h"
#include "gpio/gpio_wiring.h"

namespace tavrenk {

namespace {

// The first default line that cannot be had, as the kernel tells it.
void JudgeLines(GpioChipReport& report, GpioSystem& system) {
  int fd = -1;
  if (const int error = OpenGpioChip(system, report.chip.path, fd, report.chip.notAChip); error != 0) {
    report.chip.error = error;
    return;
  }
  for (const std::uint32_t offset : DefaultGpioOffsets()) {
    const std::optional<GpioLineUse> line = ReadGpioLine(system, fd, offset);
    if (!line) {
      report.problem = "line " + std::to_string(offset) + " cannot be asked about";
      report.fix = "check the chip and the kernel's log (" + Quoted("sudo dmesg") + ")";
      break;
    }
    if (line->used) {
      report.problem = LineText(*line) + " is in use by " +
                       (line->consumer.empty() ? "another program or driver" : Quoted(Printable(line->consumer)));
      report.fix = "stop the program that holds it";
      break;
    }
  }
  system.Close(fd);
  report.linesFree = report.problem.empty();
}

void Judge(GpioChipReport& report, GpioSystem& system) {
  const GpioOffsets defaults = DefaultGpioOffsets();
  const std::uint32_t highest = *std::max_element(defaults.begin(), defaults.end());
  if (report.chip.error == 0 && report.chip.lines <= highest) {
    report.problem = "it has no line " + std::to_string(highest);
    report.fix = "name the lines it has with --board gpio:" + report.chip.name + ":LINES";
    return;
  }
  if (report.chip.error == 0) {
    JudgeLines(report, system);
    return;
  }
  if (!report.chip.notAChip.empty()) {
    report.problem = "it is " + report.chip.notAChip;
    report.fix = UnopenableNode(report.chip.path, report.chip.error).fix;
    return;
  }
  NodeProblem node = IsRefused(report.chip.error)
                         ? RefusedNode(report.chip.path, system.GroupOf(report.chip.path), kGpioUsualGroup)
                         : UnopenableNode(report.chip.path, report.chip.error);
  report.problem = std::move(node.problem);
  report.fix = std::move(node.fix);
}

std::string ReportLine(const GpioChipReport& report) {
  const GpioChip& chip = report.chip;
  const std::string name = Printable(chip.name);
  const std::string path = Printable(chip.path);
  const std::string label = chip.label.empty() ? "no label" : Printable(chip.label);
  const std::string what = chip.error == 0
                               ? name + " (" + label + ", " + std::to_string(chip.lines) + " lines, " + path + ")"
                               : name + " (" + path + ")";
  const std::string lines = "lines " + OffsetsText(DefaultGpioOffsets());
  if (!report.linesFree) return what + ", " + lines + ": not usable, " + report.problem + "; " + report.fix + ".";
  if (report.header) return what + ", the Raspberry Pi header, " + lines + " free: usable (--board gpio).";
  return what + ", " + lines +
         " free: not the Raspberry Pi header; if the board is wired to it, use --board gpio:" + chip.name + ".";
}

}  // namespace

std::vector<GpioChipReport> SurveyGpioChips(GpioSystem& system, const std::string& deviceRoot) {
  std::vector<GpioChipReport> reports;
  for (GpioChip& chip : ListGpioChips(system, deviceRoot)) {
    GpioChipReport report;
    report.header = IsHeaderChip(chip);
    report.chip = std::move(chip);
    Judge(report, system);
    reports.push_back(std::move(report));
  }
  return reports;
}

bool AnyGpioUsable(const std::vector<GpioChipReport>& reports) {
  return std::any_of(reports.begin(), reports.end(),
                     [](const GpioChipReport& report) { return report.header && report.linesFree; });
}

std::string GpioSurveyText(const std::vector<GpioChipReport>& reports, const std::string& deviceRoot) {
  if (reports.empty()) return "No GPIO chip: " + deviceRoot + " has no gpiochipN.\n";
  std::string text;
  for (const GpioChipReport& report : reports) text += ReportLine(report) + "\n";
  if (AnyGpioUsable(reports)) return text + "GPIO: the Raspberry Pi header can be used (--board gpio).\n";
  const bool header = std::any_of(reports.begin(), reports.end(), [](const GpioChipReport& r) { return r.header; });
  return text + (header ? "GPIO: the Raspberry Pi header cannot be used yet.\n"
                        : "GPIO: none of these is a Raspberry Pi header; --board gpio:CHIP names one.\n");
}

std::string GpioChipsLine(const std::vector<GpioChipReport>& reports) {
  const std::string text = Join(reports, ", ", [](const GpioChipReport& report) {
    return report.chip.name + (report.chip.label.empty() ? "" : " (" + report.chip.label + ")");
  });
  return text.empty() ? text : "GPIO chips: " + text;
}

}  // namespace tavrenk
