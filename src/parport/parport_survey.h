#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "parport/parport_lookup.h"
#include "parport/parport_system.h"

namespace tavrenk {

// One parallel port as this user finds it, without opening it.
struct PortReport {
  ParportEntry entry;
  std::string device;                // the ppdev node, /dev/parportN
  std::vector<std::string> holders;  // drivers registered on the port (lp0, ppdev1, ...)
  bool usable = false;
  std::string problem;  // why it is not usable; empty when it is
  std::string fix;      // the one step that fixes it, starting in lower case
};

struct PortSurvey {
  std::vector<PortReport> ports;  // by number
  std::vector<int> unreadable;    // parportN entries without a readable base address

  bool AnyUsable() const;
};

// Every port the kernel lists, and for each whether this user may open it
// and what stands in the way: a missing ppdev node, the permissions of
// the node, another driver or program registered on the port.
PortSurvey SurveyParports(ParportSystem& system, const ParportLocations& locations);

// The report of tavrenk-cli ports: a line a port, then a summary; for a
// computer without ports, that it has none and what to try.
std::string PortSurveyText(const PortSurvey& survey, const ParportLocations& locations);

// "378", "D010": a base address as the port address field takes it.
std::string AddressText(std::uint64_t address);

}  // namespace tavrenk
