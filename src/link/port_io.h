#pragma once

#include <cstdint>
#include <string>

namespace tavrenk {

// Raw access to the parallel port's registers: the only way to hardware.
class PortIo {
 public:
  virtual ~PortIo() = default;
  virtual void Out(std::uint16_t address, std::uint8_t value) = 0;
  virtual std::uint8_t In(std::uint16_t address) = 0;
  virtual void DisableInterrupts() = 0;
  virtual void EnableInterrupts() = 0;
  // Why an access did not reach the port (the device, the access and the
  // system's reason), empty while every one did.
  virtual std::string AccessFault() const { return {}; }
};

}  // namespace tavrenk
