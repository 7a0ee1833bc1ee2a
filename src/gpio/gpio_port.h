#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gpio/gpio_chips.h"
#include "gpio/gpio_system.h"
#include "gpio/gpio_wiring.h"
#include "link/register_port.h"

namespace tavrenk {

inline constexpr std::string_view kGpioConsumer = "tavrenk";

// The first system call of the claim that failed.
enum class GpioStep { kOpen, kRequest };

struct GpioClaim;

// The board's six wires as lines of a GPIO chip, held for one download
// through one line request: the five outputs are set together by one
// GPIO_V2_LINE_SET_VALUES_IOCTL for each write of the data register, and
// each read of the status register gets the answer line. The lines are
// released when the object goes, whatever the download's outcome; nothing
// is written then, so the outputs keep the link's last write for as long
// as the kernel keeps a released line as it was.
class GpioPort final : public RegisterPort {
 public:
  // Requests the lines at offsets (reset, data, frame, clock, clock2,
  // return) of the chip. On failure nothing has been held and every
  // descriptor is closed again.
  static GpioClaim Claim(std::shared_ptr<GpioSystem> system, const GpioChip& chip, const GpioOffsets& offsets);

  ~GpioPort() override;
  GpioPort(const GpioPort&) = delete;
  GpioPort& operator=(const GpioPort&) = delete;

 private:
  GpioPort(std::shared_ptr<GpioSystem> system, int requestFd, std::string chipName, const GpioOffsets& offsets);
  bool WriteData(std::uint8_t value, std::string& failure) override;
  bool ReadStatus(std::uint8_t& status, std::string& failure) override;

  std::shared_ptr<GpioSystem> system_;
  int requestFd_;
  std::string chipName_;
  GpioOffsets offsets_;
};

struct GpioClaim {
  std::unique_ptr<GpioPort> port;  // null when the claim failed
  GpioStep failedStep = GpioStep::kOpen;
  int error = 0;                          // errno value of the failed step
  std::string notAChip = {};              // for ENOTTY from the open: what the node is
  std::optional<GpioLineUse> busyLine{};  // for a refused request: the first line someone else holds
};

// The levels of the five outputs (request bits 0 to 4) for a data-register
// value, and the status register for the levels read (request bit 5).
std::uint64_t OutputBits(std::uint8_t dataRegister);
std::uint8_t StatusOfBits(std::uint64_t bits);

}  // namespace tavrenk
