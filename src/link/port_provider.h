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
  std::string place = {};        // where the opened port is, as the user knows it
};

// Opens the port for the checked I/O address; the port is released when the
// last reference to it goes, whatever the download's outcome.
class PortProvider {
 public:
  virtual ~PortProvider() = default;
  virtual PortOpening Open(std::uint16_t address) = 0;
  // False for a board reached without an I/O address (a USB adapter, GPIO
  // lines): the address is then not checked, and Open is given the
  // configured one when it is valid, else kAddresslessPort.
  virtual bool UsesIoAddress() const { return true; }
};

// The address an addressless board's accesses carry in traces when the
// settings hold no valid one: the first parallel port's.
inline constexpr std::uint16_t kAddresslessPort = 0x378;

}  // namespace tavrenk
