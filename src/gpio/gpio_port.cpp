#include "gpio/gpio_port.h"

#include <linux/gpio.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "common/text.h"

namespace tavrenk {

namespace {

constexpr std::uint64_t kOutputMask = (std::uint64_t{1} << kGpioOutputCount) - 1;
constexpr std::uint64_t kAnswerMask = std::uint64_t{1} << kGpioOutputCount;
// Before the link's first write: the board out of reset, every other line
// low, so that no clock edge comes from the request itself.
constexpr std::uint8_t kIdleLevels = lines::kReset;

gpio_v2_line_request LineRequest(const GpioOffsets& offsets) {
  gpio_v2_line_request request{};
  std::copy(offsets.begin(), offsets.end(), request.offsets);
  request.num_lines = kGpioWireCount;
  std::copy(kGpioConsumer.begin(), kGpioConsumer.end(), request.consumer);
  request.config.flags = GPIO_V2_LINE_FLAG_OUTPUT;
  request.config.num_attrs = 2;
  request.config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_FLAGS;
  request.config.attrs[0].attr.flags = GPIO_V2_LINE_FLAG_INPUT;
  request.config.attrs[0].mask = kAnswerMask;
  request.config.attrs[1].attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
  request.config.attrs[1].attr.values = OutputBits(kIdleLevels);
  request.config.attrs[1].mask = kOutputMask;
  return request;
}

// The first of the lines that someone else holds, as the kernel names it.
std::optional<GpioLineUse> BusyLine(GpioSystem& system, int chipFd, const GpioOffsets& offsets) {
  for (const std::uint32_t offset : offsets) {
    std::optional<GpioLineUse> line = ReadGpioLine(system, chipFd, offset);
    if (line && line->used) return line;
  }
  return std::nullopt;
}

}  // namespace

std::uint64_t OutputBits(std::uint8_t dataRegister) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < kGpioOutputCount; ++i) {
    if ((dataRegister & kGpioWires[i].bit) != 0) bits |= std::uint64_t{1} << i;
  }
  return bits;
}

std::uint8_t StatusOfBits(std::uint64_t bits) { return (bits & kAnswerMask) != 0 ? kGpioWires.back().bit : 0; }

GpioClaim GpioPort::Claim(std::shared_ptr<GpioSystem> system, const GpioChip& chip, const GpioOffsets& offsets) {
  GpioClaim claim;
  int chipFd = -1;
  claim.error = OpenGpioChip(*system, chip.path, chipFd, claim.notAChip);
  if (claim.error != 0) return claim;
  claim.failedStep = GpioStep::kRequest;
  gpio_v2_line_request request = LineRequest(offsets);
  claim.error = system->Ioctl(chipFd, GPIO_V2_GET_LINE_IOCTL, &request);
  if (claim.error == EBUSY) claim.busyLine = BusyLine(*system, chipFd, offsets);
  // The request lives on without the chip's descriptor.
  system->Close(chipFd);
  if (claim.error == 0) claim.port.reset(new GpioPort(std::move(system), request.fd, chip.name, offsets));
  return claim;
}

GpioPort::GpioPort(std::shared_ptr<GpioSystem> system, int requestFd, std::string chipName, const GpioOffsets& offsets)
    : RegisterPort(std::nullopt),
      system_(std::move(system)),
      requestFd_(requestFd),
      chipName_(Printable(chipName)),
      offsets_(offsets) {}

GpioPort::~GpioPort() { system_->Close(requestFd_); }

bool GpioPort::WriteData(std::uint8_t value, std::string& failure) {
  gpio_v2_line_values values{OutputBits(value), kOutputMask};
  const int error = system_->Ioctl(requestFd_, GPIO_V2_LINE_SET_VALUES_IOCTL, &values);
  if (error != 0) {
    failure = "Setting lines " + OffsetsText(std::span(offsets_).first(kGpioOutputCount)) + " of " + chipName_ +
              " failed: " + SystemReason(error);
  }
  return error == 0;
}

bool GpioPort::ReadStatus(std::uint8_t& status, std::string& failure) {
  gpio_v2_line_values values{0, kAnswerMask};
  const int error = system_->Ioctl(requestFd_, GPIO_V2_LINE_GET_VALUES_IOCTL, &values);
  if (error != 0) {
    failure =
        "Reading line " + std::to_string(offsets_.back()) + " of " + chipName_ + " failed: " + SystemReason(error);
    return false;
  }
  status = StatusOfBits(values.bits);
  return true;
}

}  // namespace tavrenk
