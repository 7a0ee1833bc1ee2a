#include "parport/parport_provider.h"

#include <cerrno>
#include <optional>
#include <utility>

#include "common/text.h"
#include "parport/parport_advice.h"
#include "parport/parport_port.h"

namespace tavrenk {

namespace {

// "0x3BC (/dev/parport0), /dev/parport1 (address unknown)".
std::string ListedPorts(const ParportListing& listing, const ParportLocations& locations) {
  std::vector<std::string> items;
  for (const ParportEntry& entry : listing.ports) {
    items.push_back(HexAddress(entry.base) + " (" + DevicePath(locations, entry.number) + ")");
  }
  for (int number : listing.unreadable) items.push_back(DevicePath(locations, number) + " (address unknown)");
  return Join(items, ", ");
}

std::string NoPortMessage(std::uint16_t address, const ParportListing& listing, const ParportLocations& locations) {
  const std::string here = "No parallel port at " + HexAddress(address);
  const std::size_t count = listing.ports.size() + listing.unreadable.size();
  if (count == 0) {
    return here + ": the system lists none. " + Sentence(NoPortsStep()) + ".";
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
    return Printable(device) +
           " does not exist. Check the device named after --board parport:, or load the ppdev module " + "with " +
           LoadPpdevCommand() + ".";
  }
  return MissingPpdevProblem(device) + ". Load it with " + LoadPpdevCommand() + " and try again.";
}

std::string PermissionMessage(const std::string& device, const std::optional<FileGroup>& group) {
  const std::string owner = IsRootGroup(group) ? ", which belongs to group " + GroupName(*group) : "";
  return "No permission to use " + Printable(device) + owner + ". " + Sentence(PermissionStep(group)) + ".";
}

std::string BusyMessage(const std::string& device) {
  return Printable(device) +
         " is in use by another program or driver. Close that program, or unload the printer driver " + "with " +
         Quoted("sudo rmmod lp") + ", then try again.";
}

std::string NoPpdevNodeMessage(const DeviceNode& node, const std::string& device, bool named) {
  std::string text = Printable(device) + " is " + NodeIsNot(node, "parallel port");
  if (node.IsCharacterDevice()) text += " (its major number is " + std::to_string(node.major) + ", ppdev's is 99)";
  if (named) return text + ". Name the port's ppdev device, /dev/parportN, after --board parport:.";
  return text + ", though the system lists the port there. Load the ppdev module with " + LoadPpdevCommand() +
         ", which makes /dev/parportN.";
}

std::string ClaimMessage(const ParportClaim& claim, const std::string& device, bool named, ParportSystem& system) {
  if (claim.failedStep == ParportStep::kCheck) return NoPpdevNodeMessage(claim.node, device, named);
  if (claim.failedStep == ParportStep::kOpen) {
    if (IsMissingDevice(claim.error)) return MissingDeviceMessage(device, named);
    if (IsRefused(claim.error)) return PermissionMessage(device, system.GroupOf(device));
    if (claim.error == EBUSY) return BusyMessage(device);
    return "Cannot open " + Printable(device) + ": " + SystemReason(claim.error) + ".";
  }
  // An exclusive registration fails with ENXIO while another driver (the
  // printer driver lp, usually) or program has the port.
  if (claim.error == EBUSY || claim.error == ENXIO) return BusyMessage(device);
  return "Cannot claim " + Printable(device) + ": " + SystemReason(claim.error) + ".";
}

}  // namespace

ParportProvider::ParportProvider(std::string devicePath, ParportLocations locations,
                                 std::shared_ptr<ParportSystem> system)
    : devicePath_(std::move(devicePath)), locations_(std::move(locations)), system_(std::move(system)) {}

PortOpening ParportProvider::Open(std::optional<std::uint16_t> ioAddress) {
  if (!ioAddress) return {nullptr, std::string(kNoAddressGiven)};
  const std::uint16_t address = *ioAddress;
  std::string device = devicePath_;
  if (device.empty()) {
    const ParportListing listing = ListParports(*system_, locations_.procRoot);
    const ParportEntry* entry = FindParport(listing, address);
    if (entry == nullptr) return {nullptr, NoPortMessage(address, listing, locations_)};
    device = DevicePath(locations_, entry->number);
  }
  ParportClaim claim = ParportPort::Claim(system_, device, address);
  if (claim.port) return {std::move(claim.port), {}, "the parallel port " + device + " at " + HexAddress(address)};
  return {nullptr, ClaimMessage(claim, device, !devicePath_.empty(), *system_)};
}

std::unique_ptr<PortProvider> MakeParportProvider(std::string devicePath) {
  return std::make_unique<ParportProvider>(std::move(devicePath), ParportLocations{}, SystemParport());
}

}  // namespace tavrenk
