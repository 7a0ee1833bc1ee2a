#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "link/register_port.h"
#include "parport/parport_system.h"

namespace tavrenk {

// The first step of the claim that failed: the look at the node (before
// the open or after it), or a system call.
enum class ParportStep { kCheck, kOpen, kExclusive, kClaim };

// Whether a node is a ppdev device, the only kind a claim opens or asks.
bool IsPpdevNode(const DeviceNode& node);

struct ParportClaim;

// A parallel port through Linux ppdev, claimed exclusively for one download:
// the data register written with PPWDATA, the status register read with
// PPRSTATUS. The device is released and closed when the object goes,
// whatever the download's outcome.
class ParportPort final : public RegisterPort {
 public:
  // Looks at device, opens it, looks again, asks for exclusive access and
  // claims it. On failure nothing has been written and the device is
  // closed again; a node that is no ppdev device is never asked anything.
  static ParportClaim Claim(std::shared_ptr<ParportSystem> system, const std::string& device, std::uint16_t base);

  ~ParportPort() override;
  ParportPort(const ParportPort&) = delete;
  ParportPort& operator=(const ParportPort&) = delete;

 private:
  ParportPort(std::shared_ptr<ParportSystem> system, int fd, std::string device, std::uint16_t base);
  bool WriteData(std::uint8_t value, std::string& failure) override;
  bool ReadStatus(std::uint8_t& status, std::string& failure) override;

  std::shared_ptr<ParportSystem> system_;
  int fd_;
  std::string device_;
};

struct ParportClaim {
  std::unique_ptr<ParportPort> port;  // null when the claim failed
  ParportStep failedStep = ParportStep::kOpen;
  int error = 0;    // errno value of the failed step
  DeviceNode node;  // what the node is, when the check failed
};

}  // namespace tavrenk
