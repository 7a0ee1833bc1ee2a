#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "link/port_io.h"

namespace tavrenk {

// A port ready for one download, or why there is none.
struct PortOpening {
  std::shared_ptr<PortIo> port;  // null when the port could not be opened
  std::string error;             // what the user should know and do
  std::string place = {};        // where the opened port is, as the user knows it
};

// Opens the port of a board for one download; the port is released when
// the last reference to it goes, whatever the download's outcome.
class PortProvider {
 public:
  virtual ~PortProvider() = default;
  // address: the checked I/O address for a board that uses one, none for a
  // board reached without one (UsesIoAddress false).
  virtual PortOpening Open(std::optional<std::uint16_t> address) = 0;
  // False for a board reached without an I/O address (a USB adapter, GPIO
  // lines): the address is then not checked, and Open is given none.
  virtual bool UsesIoAddress() const { return true; }
};

// What a provider of a board at an I/O address says when given none.
inline constexpr std::string_view kNoAddressGiven = "No port address was given for this board.";

}  // namespace tavrenk
