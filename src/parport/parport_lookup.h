#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "parport/parport_system.h"

namespace tavrenk {

inline constexpr std::string_view kParportProcRoot = "/proc/sys/dev/parport";
inline constexpr std::string_view kDeviceRoot = "/dev";

// Where the kernel shows its parallel ports.
struct ParportLocations {
  std::string procRoot{kParportProcRoot};  // parportN/base-addr, parportN/devices/
  std::string deviceRoot{kDeviceRoot};     // parportN, the ppdev nodes
};

// One parallel port the kernel lists: parportN at its base I/O address.
struct ParportEntry {
  int number = 0;
  std::uint64_t base = 0;
  bool operator==(const ParportEntry&) const = default;
};

struct ParportListing {
  std::vector<ParportEntry> ports;  // by number
  std::vector<int> unreadable;      // parportN entries whose base address could not be read
};

// The ports under procRoot (parportN/base-addr: the base and the high base,
// in decimal). A missing root lists none: the parport modules are not loaded.
ParportListing ListParports(ParportSystem& system, const std::string& procRoot);

// The listed port whose base is address, or null.
const ParportEntry* FindParport(const ParportListing& listing, std::uint64_t address);

// "parport3".
std::string ParportName(int number);

// "/dev/parport3".
std::string DevicePath(const ParportLocations& locations, int number);

}  // namespace tavrenk
