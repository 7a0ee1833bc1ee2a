#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "ioport/ioport_system.h"
#include "link/port_provider.h"

namespace tavrenk {

// --board ioport: the port at the checked address through the processor's
// I/O instructions, for users who may ask the kernel for them (root, or
// CAP_SYS_RAWIO). Without that right the message names --board parport,
// the way without privileges.
class IoportProvider final : public PortProvider {
 public:
  explicit IoportProvider(std::shared_ptr<IoportSystem> system);

  PortOpening Open(std::optional<std::uint16_t> address) override;

 private:
  std::shared_ptr<IoportSystem> system_;
};

// The provider of --board ioport on the running processor.
std::unique_ptr<PortProvider> MakeIoportProvider();

}  // namespace tavrenk
