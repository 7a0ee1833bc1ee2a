#include "parport/parport_survey.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "common/text.h"
#include "parport/parport_advice.h"

namespace tavrenk {

namespace {

constexpr std::string_view kDevicesFolder = "/devices";
// The file under devices/ that names the driver using the port right now;
// every other name there is a registered driver.
constexpr std::string_view kActiveFile = "active";

std::vector<std::string> HoldersOf(ParportSystem& system, const ParportLocations& locations, int number) {
  const std::string folder = locations.procRoot + "/" + ParportName(number) + std::string(kDevicesFolder);
  std::vector<std::string> holders = system.ListFolder(folder).value_or(std::vector<std::string>{});
  std::erase(holders, std::string(kActiveFile));
  std::sort(holders.begin(), holders.end());
  return holders;
}

// The first thing that stands in the way, in the order a user must mend
// them: the node, its permissions, then whoever holds the port.
void Take(PortReport& report, NodeProblem node) {
  report.problem = std::move(node.problem);
  report.fix = std::move(node.fix);
}

void Judge(PortReport& report, ParportSystem& system) {
  const int error = system.Access(report.device);
  if (IsMissingDevice(error)) {
    report.problem = MissingPpdevProblem(report.device);
    report.fix = "load it with " + LoadPpdevCommand();
  } else if (IsRefused(error) || error == EROFS) {
    Take(report, RefusedNode(report.device, system.GroupOf(report.device), kUsualGroup));
  } else if (error != 0) {
    Take(report, UnopenableNode(report.device, error));
  } else if (!report.holders.empty()) {
    report.problem = "another driver or program has the port";
    report.fix = FreePortStep(report.holders, report.device);
  } else {
    report.usable = true;
  }
}

std::string ReportLine(const PortReport& report) {
  const std::string held = report.holders.empty() ? "no other driver" : Join(report.holders, ", ");
  const std::string line = ParportName(report.entry.number) + " at " + AddressText(report.entry.base) + " (" +
                           report.device + "), held by " + held + ": ";
  if (report.usable) return line + "usable.";
  return line + "not usable, " + report.problem + "; " + report.fix + ".";
}

}  // namespace

bool PortSurvey::AnyUsable() const {
  return std::any_of(ports.begin(), ports.end(), [](const PortReport& report) { return report.usable; });
}

std::string AddressText(std::uint64_t address) { return HexAddress(address).substr(2); }

PortSurvey SurveyParports(ParportSystem& system, const ParportLocations& locations) {
  const ParportListing listing = ListParports(system, locations.procRoot);
  PortSurvey survey;
  survey.unreadable = listing.unreadable;
  for (const ParportEntry& entry : listing.ports) {
    PortReport report;
    report.entry = entry;
    report.device = DevicePath(locations, entry.number);
    report.holders = HoldersOf(system, locations, entry.number);
    Judge(report, system);
    survey.ports.push_back(std::move(report));
  }
  return survey;
}

std::string PortSurveyText(const PortSurvey& survey, const ParportLocations& locations) {
  if (survey.ports.empty() && survey.unreadable.empty()) {
    return "This computer has no parallel port: the system lists none. " + Sentence(NoPortsStep()) + ".\n";
  }
  std::string text;
  for (const PortReport& report : survey.ports) text += ReportLine(report) + "\n";
  for (int number : survey.unreadable) {
    text += ParportName(number) + ", " + DevicePath(locations, number) +
            ": its base address cannot be read; use it with --board parport:" + DevicePath(locations, number) + "\n";
  }
  const auto usable =
      std::count_if(survey.ports.begin(), survey.ports.end(), [](const PortReport& report) { return report.usable; });
  const std::size_t listed = survey.ports.size() + survey.unreadable.size();
  if (usable == 0) return text + "None of the " + std::to_string(listed) + " listed can be used yet.\n";
  return text + "Usable: " + std::to_string(usable) + " of " + std::to_string(listed) +
         "; give its address as the port address (--port, Address=, the settings dialog).\n";
}

}  // namespace tavrenk
