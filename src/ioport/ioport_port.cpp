#include "ioport/ioport_port.h"

#include <utility>

namespace tavrenk {

std::unique_ptr<IoportPort> IoportPort::Claim(std::shared_ptr<IoportSystem> system, std::uint16_t base, int& error) {
  error = system->Ioperm(base, kIoportRegisterCount, true);
  if (error != 0) return nullptr;
  return std::unique_ptr<IoportPort>(new IoportPort(std::move(system), base));
}

IoportPort::IoportPort(std::shared_ptr<IoportSystem> system, std::uint16_t base)
    : RegisterPort(base), system_(std::move(system)) {}

IoportPort::~IoportPort() { system_->Ioperm(Base(), kIoportRegisterCount, false); }

bool IoportPort::WriteData(std::uint8_t value, std::string&) {
  system_->Outb(Base(), value);
  return true;
}

bool IoportPort::ReadStatus(std::uint8_t& status, std::string&) {
  status = system_->Inb(static_cast<std::uint16_t>(Base() + 1));
  return true;
}

}  // namespace tavrenk
