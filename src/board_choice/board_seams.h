#pragma once

#include <memory>
#include <string>

#include "ftdi/ftdi_system.h"
#include "gpio/gpio_chips.h"
#include "gpio/gpio_system.h"
#include "ioport/ioport_system.h"
#include "parport/parport_lookup.h"
#include "parport/parport_system.h"

namespace tavrenk {

// What the boards of every kind reach this computer through: the system
// calls of each backend and the folders it looks in. As made, the running
// kernel, processor and USB; tests put their own in, and both programs hand
// it on unchanged, so that a board is chosen and surveyed on one system.
struct BoardSeams {
  std::shared_ptr<ParportSystem> parport = SystemParport();
  ParportLocations parportLocations;
  std::shared_ptr<IoportSystem> ioport = SystemIoport();
  std::shared_ptr<GpioSystem> gpio = SystemGpio();
  std::string gpioRoot{kGpioDeviceRoot};
  std::shared_ptr<FtdiSystem> ftdi = SystemFtdi();
};

}  // namespace tavrenk
