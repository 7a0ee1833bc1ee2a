#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/device_access.h"

namespace tavrenk {

// The few system calls the GPIO backend makes on the kernel's GPIO
// character devices. Everything above this seam is the real code; tests put
// a kernel of their own behind it.
class GpioSystem {
 public:
  virtual ~GpioSystem() = default;

  // What path names (stat), before it is opened, and what an open
  // descriptor is (fstat).
  virtual DeviceNode NodeAt(const std::string& path) = 0;
  virtual DeviceNode NodeOf(int fd) = 0;
  // open(path, O_RDWR | O_NONBLOCK | O_NOCTTY): 0 and the descriptor in fd,
  // or the errno value.
  virtual int Open(const std::string& path, int& fd) = 0;
  // ioctl(fd, request, argument): 0 or the errno value. argument is the
  // request's structure of linux/gpio.h.
  virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
  virtual void Close(int fd) = 0;

  // The names in a folder; empty when it cannot be listed.
  virtual std::optional<std::vector<std::string>> ListFolder(const std::string& path) = 0;
  // The group of the file at path; empty when it cannot be examined.
  virtual std::optional<FileGroup> GroupOf(const std::string& path) = 0;
};

// The running kernel. Stateless: one object serves every chip.
std::shared_ptr<GpioSystem> SystemGpio();

}  // namespace tavrenk
