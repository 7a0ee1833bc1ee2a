#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "link/port_io.h"
#include "parport/parport_system.h"

namespace tavrenk {

// The first system call of the claim that failed.
enum class ParportStep { kOpen, kExclusive, kClaim };

struct ParportClaim;

// A parallel port through Linux ppdev, claimed exclusively for one download.
// Only the two registers the link uses are reachable: Out on the base
// address writes the data register (PPWDATA), In on base + 1 reads the
// status register (PPRSTATUS). The device is released and closed when the
// object goes, whatever the download's outcome.
class ParportPort final : public PortIo {
 public:
  // Opens device, asks for exclusive access and claims it. On failure
  // nothing has been written and the device is closed again.
  static ParportClaim Claim(std::shared_ptr<ParportSystem> system, const std::string& device, std::uint16_t base);

  ~ParportPort() override;
  ParportPort(const ParportPort&) = delete;
  ParportPort& operator=(const ParportPort&) = delete;

  void Out(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t In(std::uint16_t address) override;

  // A user process cannot mask interrupts, and the link does not need it:
  // every bit is clocked by a write of ours, so a pause between two writes
  // only slows the transfer down.
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}

  // The first access that did not reach the port, empty while every access
  // did. Such an access is dropped, and a dropped read answers as a silent
  // board does, so the download ends with the board's communication error
  // instead of acting on a value nobody read.
  const std::string& Fault() const { return fault_; }

 private:
  ParportPort(std::shared_ptr<ParportSystem> system, int fd, std::string device, std::uint16_t base);
  void Remember(std::string fault);

  std::shared_ptr<ParportSystem> system_;
  int fd_;
  std::string device_;
  std::uint16_t base_;
  std::string fault_;
};

struct ParportClaim {
  std::unique_ptr<ParportPort> port;  // null when the claim failed
  ParportStep failedStep = ParportStep::kOpen;
  int error = 0;  // errno value of the failed step
};

}  // namespace tavrenk
