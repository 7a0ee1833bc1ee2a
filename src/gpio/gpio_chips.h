#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gpio/gpio_system.h"

namespace tavrenk {

inline constexpr std::string_view kGpioDeviceRoot = "/dev";
inline constexpr std::string_view kGpioUsualGroup = "gpio";  // Raspberry Pi OS's

// One GPIO chip as the kernel tells it (GPIO_GET_CHIPINFO_IOCTL).
struct GpioChip {
  std::string path;   // /dev/gpiochipN
  std::string name;   // gpiochipN; from the node's name when the chip could not be asked
  std::string label;  // the driver's label, pinctrl-bcm2711; empty when unknown
  std::uint32_t lines = 0;
  int error = 0;  // errno of opening or asking the chip; 0 when all above is known
  // What the node is when it is no GPIO chip ("a regular file, not a GPIO
  // chip"); error is ENOTTY then.
  std::string notAChip = {};
};

// One line as the kernel tells it (GPIO_V2_GET_LINEINFO_IOCTL).
struct GpioLineUse {
  std::uint32_t offset = 0;
  std::string name;      // the line's name, GPIO17; may be empty
  std::string consumer;  // who holds it; may be empty
  bool used = false;     // held by a driver or another program
};

// Opens the GPIO chip at path: only a character device that the system
// does not place in another subsystem than gpio is opened, and what was
// opened is looked at again. 0 and the descriptor in fd, or the errno
// value; ENOTTY, with notAChip saying what the node is, for no chip.
int OpenGpioChip(GpioSystem& system, const std::string& path, int& fd, std::string& notAChip);

// Opens the chip at path, asks it what it is and closes it again.
GpioChip ReadGpioChip(GpioSystem& system, const std::string& path);

// Every gpiochipN under deviceRoot, by N; none when there is none.
std::vector<GpioChip> ListGpioChips(GpioSystem& system, const std::string& deviceRoot);

// The line at offset of the chip open as chipFd; empty when it cannot be asked.
std::optional<GpioLineUse> ReadGpioLine(GpioSystem& system, int chipFd, std::uint32_t offset);

// The chip's label is one of a Raspberry Pi's header.
bool IsHeaderChip(const GpioChip& chip);

// "gpiochip0 (pinctrl-bcm2711, 58 lines)"; "gpiochip1 (cannot be read: ...)".
std::string ChipText(const GpioChip& chip);

// "line 17 (GPIO17)".
std::string LineText(const GpioLineUse& line);

}  // namespace tavrenk
