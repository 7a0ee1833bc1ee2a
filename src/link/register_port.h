#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/port_io.h"
#include "link/simulator_link.h"

namespace tavrenk {

// What a read that did not reach the port returns: the return line idle,
// as on a port with no board behind it, so the download ends with the
// board's communication error instead of acting on a value nobody read.
inline constexpr std::uint8_t kSilentStatus = lines::kReturnLine;

// A port on real hardware, reached through only the two registers the link
// uses. At an I/O address (a parallel port), Out on the base address writes
// the data register and In on base + 1 reads the status register; any other
// access is refused, so that a fault of ours can never write the control
// register or touch another device. A backend that puts the two registers on
// lines of its own (a USB adapter, GPIO lines) is given no address: the
// link's first access names its registers, and the same rule holds after it.
class RegisterPort : public PortIo {
 public:
  explicit RegisterPort(std::optional<std::uint16_t> base) : base_(base) {}

  void Out(std::uint16_t address, std::uint8_t value) final;
  std::uint8_t In(std::uint16_t address) final;

  // A user process cannot mask interrupts (ppdev has no call for it, and
  // the processor's cli needs the I/O privilege level that only iopl
  // grants), and the link does not need it on any backend: every bit is
  // clocked by a write of ours, so a pause between two writes only slows it
  // down.
  void DisableInterrupts() final {}
  void EnableInterrupts() final {}

  // An access that did not reach the port is dropped, and a dropped read
  // answers kSilentStatus; the first one's reason is kept. Flush sends what
  // SendQueued holds, then reports that first fault.
  std::string Flush() final;

 protected:
  // The I/O address, for a port that has one.
  std::uint16_t Base() const { return base_.value_or(0); }

  // The access itself: false and the reason in failure when it failed.
  virtual bool WriteData(std::uint8_t value, std::string& failure) = 0;
  virtual bool ReadStatus(std::uint8_t& status, std::string& failure) = 0;
  // For a port that queues its writes: sends them. False and the reason in
  // failure when that failed.
  virtual bool SendQueued(std::string& /*failure*/) { return true; }

 private:
  void Remember(std::string fault);

  std::optional<std::uint16_t> base_;
  std::string fault_;
};

}  // namespace tavrenk
