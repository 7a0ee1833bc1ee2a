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
  // Sends whatever the port still holds, then tells whether every access
  // so far reached the hardware: empty when each did, else the first one
  // that did not, in words for the user. A port that sends each access at
  // once and cannot fail has nothing to say.
  virtual std::string Flush() { return {}; }
};

}  // namespace tavrenk
