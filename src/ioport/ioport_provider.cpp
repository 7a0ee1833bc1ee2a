#include "ioport/ioport_provider.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "common/text.h"
#include "ioport/ioport_port.h"

namespace tavrenk {

namespace {

constexpr std::string_view kParportWay = "--board parport, which reaches the port through /dev/parportN";

std::string RegisterRange(std::uint16_t address) {
  return HexAddress(address) + ".." + HexAddress(address + kIoportRegisterCount - 1);
}

std::string RefusalMessage(std::uint16_t address, int error) {
  if (error == EPERM || error == EACCES) {
    return "No permission for direct access to the port at " + RegisterRange(address) +
           ": --board ioport needs root or the CAP_SYS_RAWIO capability, and a kernel that is not locked down. " +
           "Without them use " + std::string(kParportWay) + ".";
  }
  if (error == ENOSYS) {
    return "Direct port access (--board ioport) is not available here: it needs an x86 processor and a Linux kernel "
           "that grants I/O ports to programs (ioperm, CONFIG_X86_IOPL_IOPERM). Use " +
           std::string(kParportWay) + ".";
  }
  return "Cannot get direct access to the port at " + RegisterRange(address) + ": " + std::strerror(error) + ". Use " +
         std::string(kParportWay) + ".";
}

}  // namespace

IoportProvider::IoportProvider(std::shared_ptr<IoportSystem> system) : system_(std::move(system)) {}

PortOpening IoportProvider::Open(std::optional<std::uint16_t> ioAddress) {
  if (!ioAddress) return {nullptr, std::string(kNoAddressGiven)};
  const std::uint16_t address = *ioAddress;
  int error = 0;
  std::unique_ptr<IoportPort> port = IoportPort::Claim(system_, address, error);
  if (!port) return {nullptr, RefusalMessage(address, error)};
  return {std::move(port), {}, "the port at " + HexAddress(address) + " (I/O instructions)"};
}

std::unique_ptr<PortProvider> MakeIoportProvider() { return std::make_unique<IoportProvider>(SystemIoport()); }

}  // namespace tavrenk
