#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "link/port_io.h"

namespace tavrenk {

// A port ready for one download, or why there is none.
struct PortOpening {
  std::shared_ptr<PortIo> port;  // null when the port could not be opened
  std::string error;             // what the user should know and do
};

// Opens the port for the checked I/O address; the port is released when the
// last reference to it goes, whatever the download's outcome.
class PortProvider {
 public:
  virtual ~PortProvider() = default;
  virtual PortOpening Open(std::uint16_t address) = 0;
};

}  // namespace tavrenk
