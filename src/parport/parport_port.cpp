#include "parport/parport_port.h"

#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <utility>

#include "link/simulator_link.h"
#include "parport/parport_lookup.h"

namespace tavrenk {

namespace {

// What a dropped status read returns: the return line idle, as on a port
// with no board behind it.
constexpr std::uint8_t kSilentStatus = lines::kReturnLine;

}  // namespace

ParportClaim ParportPort::Claim(std::shared_ptr<ParportSystem> system, const std::string& device, std::uint16_t base) {
  ParportClaim claim;
  int fd = -1;
  claim.error = system->Open(device, fd);
  if (claim.error != 0) return claim;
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
    : system_(std::move(system)), fd_(fd), device_(std::move(device)), base_(base) {}

ParportPort::~ParportPort() {
  system_->Ioctl(fd_, PPRELEASE, nullptr);
  system_->Close(fd_);
}

void ParportPort::Remember(std::string fault) {
  if (fault_.empty()) fault_ = std::move(fault);
}

void ParportPort::Out(std::uint16_t address, std::uint8_t value) {
  if (address != base_) {
    Remember("write to " + HexAddress(address) + " refused: only the data register is used");
    return;
  }
  const int error = system_->Ioctl(fd_, PPWDATA, &value);
  if (error != 0) Remember("PPWDATA on " + device_ + " failed: " + SystemReason(error));
}

std::uint8_t ParportPort::In(std::uint16_t address) {
  if (address != static_cast<std::uint16_t>(base_ + 1)) {
    Remember("read of " + HexAddress(address) + " refused: only the status register is used");
    return kSilentStatus;
  }
  std::uint8_t status = 0;
  const int error = system_->Ioctl(fd_, PPRSTATUS, &status);
  if (error != 0) {
    Remember("PPRSTATUS on " + device_ + " failed: " + SystemReason(error));
    return kSilentStatus;
  }
  return status;
}

}  // namespace tavrenk
