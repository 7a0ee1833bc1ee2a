#include "parport/parport_port.h"

#include <linux/major.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <utility>

#include "common/text.h"

namespace tavrenk {

bool IsPpdevNode(const DeviceNode& node) { return node.IsCharacterDevice() && node.major == PP_MAJOR; }

ParportClaim ParportPort::Claim(std::shared_ptr<ParportSystem> system, const std::string& device, std::uint16_t base) {
  ParportClaim claim;
  const DeviceNode named = system->NodeAt(device);
  if (named.kind == DeviceNode::Kind::kMissing) {
    claim.error = named.error;
    return claim;
  }
  if (!IsPpdevNode(named)) {
    claim.failedStep = ParportStep::kCheck;
    claim.node = named;
    return claim;
  }
  int fd = -1;
  claim.error = system->Open(device, fd);
  if (claim.error != 0) return claim;
  // What was opened is what was looked at, not a node put there since.
  if (const DeviceNode opened = system->NodeOf(fd); !IsPpdevNode(opened) || !opened.SameDevice(named)) {
    system->Close(fd);
    claim.failedStep = ParportStep::kCheck;
    claim.node = opened;
    return claim;
  }
  // Exclusive first: ppdev registers the device at the first claim, and an
  // exclusive registration fails at once where a shared one would wait for
  // the printer driver or another program to let go.
  claim.failedStep = ParportStep::kExclusive;
  claim.error = system->Ioctl(fd, PPEXCL, nullptr);
  if (claim.error == 0) {
    claim.failedStep = ParportStep::kClaim;
    claim.error = system->Ioctl(fd, PPCLAIM, nullptr);
  }
  if (claim.error != 0) {
    system->Close(fd);
    return claim;
  }
  claim.port.reset(new ParportPort(std::move(system), fd, device, base));
  return claim;
}

ParportPort::ParportPort(std::shared_ptr<ParportSystem> system, int fd, std::string device, std::uint16_t base)
    : RegisterPort(base), system_(std::move(system)), fd_(fd), device_(std::move(device)) {}

ParportPort::~ParportPort() {
  system_->Ioctl(fd_, PPRELEASE, nullptr);
  system_->Close(fd_);
}

bool ParportPort::WriteData(std::uint8_t value, std::string& failure) {
  const int error = system_->Ioctl(fd_, PPWDATA, &value);
  if (error != 0) failure = "PPWDATA on " + Printable(device_) + " failed: " + SystemReason(error);
  return error == 0;
}

bool ParportPort::ReadStatus(std::uint8_t& status, std::string& failure) {
  const int error = system_->Ioctl(fd_, PPRSTATUS, &status);
  if (error != 0) failure = "PPRSTATUS on " + Printable(device_) + " failed: " + SystemReason(error);
  return error == 0;
}

}  // namespace tavrenk
