#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/device_access.h"

namespace tavrenk {

// The few system calls the parallel-port backend makes. Everything above
// this seam is the real code; tests put a kernel of their own behind it,
// so that the hardware paths run on machines without a parallel port.
class ParportSystem {
 public:
  virtual ~ParportSystem() = default;

  // What path names (stat), before it is opened, and what an open
  // descriptor is (fstat).
  virtual DeviceNode NodeAt(const std::string& path) = 0;
  virtual DeviceNode NodeOf(int fd) = 0;
  // open(path, O_RDWR | O_NONBLOCK | O_NOCTTY): 0 and the descriptor in fd,
  // or the errno value.
  virtual int Open(const std::string& path, int& fd) = 0;
  // ioctl(fd, request, byte): 0 or the errno value. byte is the argument of
  // the requests that move one byte (PPWDATA, PPRSTATUS), null for the others.
  virtual int Ioctl(int fd, unsigned long request, std::uint8_t* byte) = 0;
  virtual void Close(int fd) = 0;
  // Whether this process may open path for reading and writing: 0 or the
  // errno value (ENOENT for a missing node).
  virtual int Access(const std::string& path) = 0;

  // The group of the file at path; empty when it cannot be examined.
  virtual std::optional<FileGroup> GroupOf(const std::string& path) = 0;
  // The names in a folder; empty when it cannot be listed.
  virtual std::optional<std::vector<std::string>> ListFolder(const std::string& path) = 0;
  // A whole (small) file; empty when it cannot be read.
  virtual std::optional<std::string> ReadFile(const std::string& path) = 0;
};

// The running kernel. Stateless: one object serves every port.
std::shared_ptr<ParportSystem> SystemParport();

}  // namespace tavrenk
