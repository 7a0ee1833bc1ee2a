#pragma once

#include <cstdint>

namespace tavrenk {

// Raw access to the parallel port's registers: the only way to hardware.
class PortIo {
 public:
  virtual ~PortIo() = default;
  virtual void Out(std::uint16_t address, std::uint8_t value) = 0;
  virtual std::uint8_t In(std::uint16_t address) = 0;
  virtual void DisableInterrupts() = 0;
  virtual void EnableInterrupts() = 0;
};

}  // namespace tavrenk
