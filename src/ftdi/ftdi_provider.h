#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "ftdi/ftdi_adapters.h"
#include "ftdi/ftdi_system.h"
#include "link/port_provider.h"

namespace tavrenk {

// --board ftdi[:DEVICE][,rate=N]: the board on an FTDI USB adapter in
// synchronous bit-bang mode, the named one or the one adapter found. It
// has no I/O address.
class FtdiProvider final : public PortProvider {
 public:
  FtdiProvider(FtdiOptions options, std::shared_ptr<FtdiSystem> system);

  PortOpening Open(std::optional<std::uint16_t> address) override;
  bool UsesIoAddress() const override { return false; }

 private:
  FtdiOptions options_;
  std::shared_ptr<FtdiSystem> system_;
};

// The baud rate libftdi is given for a rate of port accesses per second:
// in bit-bang mode the chip puts out 16 bytes per baud (libftdi sets its
// divisor for four times the rate given, and the chip's bit-bang clock
// runs at four times that).
int FtdiBaudrateFor(std::uint32_t rate);

// The provider of --board ftdi on this computer's USB.
std::unique_ptr<PortProvider> MakeFtdiProvider(FtdiOptions options);

}  // namespace tavrenk
