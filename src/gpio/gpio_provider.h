#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gpio/gpio_chips.h"
#include "gpio/gpio_port.h"
#include "gpio/gpio_system.h"
#include "gpio/gpio_wiring.h"
#include "link/port_provider.h"

namespace tavrenk {

// Requests the board's lines of a GPIO chip for one download. The chip is
// the one the board text names, else the Raspberry Pi header's; a chip or lines
// that cannot be had give a message that tells the user what to do, and no
// line is touched. The board has no I/O address.
class GpioProvider final : public PortProvider {
 public:
  GpioProvider(GpioWiring wiring, std::string deviceRoot, std::shared_ptr<GpioSystem> system);

  PortOpening Open(std::optional<std::uint16_t> address) override;
  bool UsesIoAddress() const override { return false; }

 private:
  std::optional<GpioChip> FindChip(std::string& problem) const;
  // Why the chip cannot carry the board; empty when it can.
  std::string ChipProblem(const GpioChip& chip) const;
  std::string ClaimProblem(const GpioClaim& claim, const GpioChip& chip) const;

  GpioWiring wiring_;
  std::string deviceRoot_;
  std::shared_ptr<GpioSystem> system_;
};

// The provider of --board gpio[:CHIP][:LINES], on the running kernel.
std::unique_ptr<PortProvider> MakeGpioProvider(GpioWiring wiring);

}  // namespace tavrenk
