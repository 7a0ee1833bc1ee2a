#include "parport/parport_provider.h"

#include <cerrno>
#include <utility>

#include "parport/parport_port.h"

namespace tavrenk {

namespace {

constexpr std::string_view kUsualGroup = "lp";

std::string Quoted(std::string_view command) {
  std::string quoted(1, '"');
  quoted.append(command).push_back('"');
  return quoted;
}

std::string JoinCommand(const std::string& group) { return Quoted("sudo usermod -aG " + group + " $USER"); }

std::string DevicePath(const ParportLocations& locations, int number) {
  return locations.deviceRoot + "/" + ParportName(number);
}

// "0x3BC (/dev/parport0), /dev/parport1 (address unknown)".
std::string ListedPorts(const ParportListing& listing, const ParportLocations& locations) {
  std::string text;
  const auto add = [&text](const std::string& item) { text += (text.empty() ? "" : ", ") + item; };
  for (const ParportEntry& entry : listing.ports) {
    add(HexAddress(entry.base) + " (" + DevicePath(locations, entry.number) + ")");
  }
  for (int number : listing.unreadable) add(DevicePath(locations, number) + " (address unknown)");
  return text;
}

std::string NoPortMessage(std::uint16_t address, const ParportListing& listing, const ParportLocations& locations) {
  const std::string here = "No parallel port at " + HexAddress(address);
  const std::size_t count = listing.ports.size() + listing.unreadable.size();
  if (count == 0) {
    return here + ": the system lists none. If the computer has one, enable it in the firmware setup and load " +
           "its driver with " + Quoted("sudo modprobe parport_pc") + ".";
  }
  const bool one = count == 1;
  const std::string device = !one                    ? locations.deviceRoot + "/parportN"
                             : listing.ports.empty() ? DevicePath(locations, listing.unreadable.front())
                                                     : DevicePath(locations, listing.ports.front().number);
  return here + "; this computer has " + ListedPorts(listing, locations) + ". Set " +
         (one ? "that port address" : "one of these port addresses") + ", or start with --board parport:" + device +
         " to use " + (one ? "the" : "a") + " device whatever the address.";
}

std::string MissingDeviceMessage(const std::string& device, bool named) {
  if (named) {
    return device + " does not exist. Check the device named after --board parport:, or load the ppdev module " +
           "with " + Quoted("sudo modprobe ppdev") + ".";
  }
  return device + " is missing: the ppdev module is not loaded. Load it with " + Quoted("sudo modprobe ppdev") +
         " and try again.";
}

std::string PermissionMessage(const std::string& device, const std::optional<FileGroup>& group) {
  const std::string denied = "No permission to use " + device;
  if (!group) {
    return denied + ". Join the group that owns it, usually " + std::string(kUsualGroup) + " (" +
           JoinCommand(std::string(kUsualGroup)) + "), then log out and in again.";
  }
  const std::string name = group->name.empty() ? std::to_string(group->id) : group->name;
  if (group->id == 0) {
    // Joining root's group would hand out far more than the port.
    return denied + ", which belongs to group " + name + ". Have its group set to " + std::string(kUsualGroup) +
           " (by a udev rule), then join that group with " + JoinCommand(std::string(kUsualGroup)) + ".";
  }
  return denied + ". Join its group " + name + " with " + JoinCommand(name) + ", then log out and in again.";
}

std::string BusyMessage(const std::string& device) {
  return device + " is in use by another program or driver. Close that program, or unload the printer driver " +
         "with " + Quoted("sudo rmmod lp") + ", then try again.";
}

bool IsMissingDevice(int error) { return error == ENOENT || error == ENODEV || error == ENXIO; }
bool IsRefused(int error) { return error == EACCES || error == EPERM; }

std::string ClaimMessage(const ParportClaim& claim, const std::string& device, bool named, ParportSystem& system) {
  if (claim.failedStep == ParportStep::kOpen) {
    if (IsMissingDevice(claim.error)) return MissingDeviceMessage(device, named);
    if (IsRefused(claim.error)) return PermissionMessage(device, system.GroupOf(device));
    if (claim.error == EBUSY) return BusyMessage(device);
    return "Cannot open " + device + ": " + SystemReason(claim.error) + ".";
  }
  // An exclusive registration fails with ENXIO while another driver (the
  // printer driver lp, usually) or program has the port.
  if (claim.error == EBUSY || claim.error == ENXIO) return BusyMessage(device);
  return "Cannot claim " + device + ": " + SystemReason(claim.error) + ".";
}

}  // namespace

ParportProvider::ParportProvider(std::string devicePath, ParportLocations locations,
                                 std::shared_ptr<ParportSystem> system)
    : devicePath_(std::move(devicePath)), locations_(std::move(locations)), system_(std::move(system)) {}

PortOpening ParportProvider::Open(std::uint16_t address) {
  std::string device = devicePath_;
  if (device.empty()) {
    const ParportListing listing = ListParports(*system_, locations_.procRoot);
    const ParportEntry* entry = FindParport(listing, address);
    if (entry == nullptr) return {nullptr, NoPortMessage(address, listing, locations_)};
    device = DevicePath(locations_, entry->number);
  }
  ParportClaim claim = ParportPort::Claim(system_, device, address);
  if (claim.port) return {std::move(claim.port), {}};
  return {nullptr, ClaimMessage(claim, device, !devicePath_.empty(), *system_)};
}

std::unique_ptr<PortProvider> MakeParportProvider(std::string devicePath) {
  return std::make_unique<ParportProvider>(std::move(devicePath), ParportLocations{}, SystemParport());
}

}  // namespace tavrenk
