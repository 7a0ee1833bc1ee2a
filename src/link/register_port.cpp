#include "link/register_port.h"

#include <utility>

#include "common/text.h"

namespace tavrenk {

void RegisterPort::Remember(std::string fault) {
  if (fault_.empty()) fault_ = std::move(fault);
}

void RegisterPort::Out(std::uint16_t address, std::uint8_t value) {
  if (!base_) base_ = address;
  if (address != *base_)
    return Remember("write to " + HexAddress(address) + " refused: only the data register is used");
  if (std::string failure; !WriteData(value, failure)) Remember(std::move(failure));
}

std::uint8_t RegisterPort::In(std::uint16_t address) {
  if (!base_) base_ = static_cast<std::uint16_t>(address - 1);
  if (address != static_cast<std::uint16_t>(*base_ + 1)) {
    Remember("read of " + HexAddress(address) + " refused: only the status register is used");
    return kSilentStatus;
  }
  std::uint8_t status = kSilentStatus;
  if (std::string failure; !ReadStatus(status, failure)) {
    Remember(std::move(failure));
    return kSilentStatus;
  }
  return status;
}

std::string RegisterPort::Flush() {
  if (std::string failure; !SendQueued(failure)) Remember(std::move(failure));
  return fault_;
}

}  // namespace tavrenk
