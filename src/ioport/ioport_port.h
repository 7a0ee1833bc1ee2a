#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ioport/ioport_system.h"
#include "link/register_port.h"

namespace tavrenk {

// The data, status and control registers.
inline constexpr unsigned kIoportRegisterCount = 3;

// The parallel port driven directly with the processor's I/O instructions,
// after the kernel granted this process exactly the port's three registers.
// The grant is given back when the object goes.
class IoportPort final : public RegisterPort {
 public:
  // Asks for the three registers at base; null and the errno value in
  // error when the kernel refuses.
  static std::unique_ptr<IoportPort> Claim(std::shared_ptr<IoportSystem> system, std::uint16_t base, int& error);

  ~IoportPort() override;
  IoportPort(const IoportPort&) = delete;
  IoportPort& operator=(const IoportPort&) = delete;

 private:
  IoportPort(std::shared_ptr<IoportSystem> system, std::uint16_t base);
  bool WriteData(std::uint8_t value, std::string& failure) override;
  bool ReadStatus(std::uint8_t& status, std::string& failure) override;

  std::shared_ptr<IoportSystem> system_;
};

}  // namespace tavrenk
