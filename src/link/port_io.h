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
  // The first access that did not reach the hardware, in the user's words;
  // empty while every one did (and for a port that cannot fail).
  virtual std::string AccessFault() const { return {}; }
};

}  // namespace tavrenk
