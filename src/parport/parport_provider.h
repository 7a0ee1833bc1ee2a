#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "link/port_provider.h"
#include "parport/parport_lookup.h"
#include "parport/parport_system.h"

namespace tavrenk {

// Opens the parallel port at the checked I/O address (or the named device)
// for one download. A port that cannot be had gives a message that tells
// the user what to do, and nothing is written to it.
class ParportProvider final : public PortProvider {
 public:
  // devicePath: the device to use whatever the address; empty to find the
  // port whose base is the address.
  ParportProvider(std::string devicePath, ParportLocations locations, std::shared_ptr<ParportSystem> system);

  PortOpening Open(std::optional<std::uint16_t> address) override;

 private:
  std::string devicePath_;
  ParportLocations locations_;
  std::shared_ptr<ParportSystem> system_;
};

// The provider of --board parport (devicePath empty) and
// --board parport:/dev/parportN, on the running kernel.
std::unique_ptr<PortProvider> MakeParportProvider(std::string devicePath = {});

}  // namespace tavrenk
