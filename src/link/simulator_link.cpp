#include "link/simulator_link.h"

#include "link/board_fpga_image.h"

namespace tavrenk {

namespace {

// Command frames: 1 1 0, two selector bits, four operand bits.
constexpr std::uint16_t kControlFrame = 0b110'00'0000;
constexpr std::uint16_t kConfigurationFrame = 0b110'10'0000;
constexpr std::uint16_t kStatusReadFrame = 0b110'11'1111;

}  // namespace

void SimulatorLink::LinkStrobeBit(std::uint16_t port, std::uint8_t bit, std::uint8_t lineSet) {
  // The data line carries the complement of the bit.
  const std::uint8_t level = bit == 0 ? lines::kData : 0;
  const auto v = static_cast<std::uint8_t>(level | lineSet | lines::kReset);
  io_.DisableInterrupts();
  io_.Out(port, v);
  io_.Out(port, static_cast<std::uint8_t>(v | lines::kClocks));
  io_.Out(port, v);
  io_.EnableInterrupts();
}

std::uint8_t SimulatorLink::LinkReadBit(std::uint16_t port, std::uint8_t lineSet) {
  // Sampled before the clock: the board shows the next bit after each clock.
  const std::uint8_t status = io_.In(static_cast<std::uint16_t>(port + 1));
  const std::uint8_t bit = (status & lines::kReturnLine) == 0 ? 1 : 0;
  const auto v = static_cast<std::uint8_t>(lineSet | lines::kData);
  io_.Out(port, v);
  io_.Out(port, static_cast<std::uint8_t>(v | lines::kClocks));
  io_.Out(port, v);
  return bit;
}

void SimulatorLink::LinkShiftOutMsbFirst(std::uint16_t port, std::uint8_t value, std::uint8_t lineSet) {
  for (unsigned mask = 0x80; mask != 0; mask >>= 1) {
    LinkStrobeBit(port, (value & mask) != 0 ? 1 : 0, static_cast<std::uint8_t>(lineSet | lines::kReset));
  }
}

void SimulatorLink::LinkShiftOutLsbFirst(std::uint16_t port, std::uint8_t value, std::uint8_t lineSet) {
  for (int i = 0; i < 8; ++i) {
    LinkStrobeBit(port, value & 1, static_cast<std::uint8_t>(lineSet | lines::kReset));
    value = static_cast<std::uint8_t>(value >> 1);
  }
}

DownloadResult SimulatorLink::LinkResetPulse(std::uint16_t port, std::uint8_t base) {
  const auto released = static_cast<std::uint8_t>(base | lines::kReset);
  io_.Out(port, released);
  // The pulse length is a count of writes, far beyond 16 bits.
  for (std::uint32_t i = 0; i < kResetPulseWrites; ++i) {
    if (Cancelled()) return DownloadResult::kCancelled;
    io_.Out(port, base);
  }
  for (std::uint32_t i = 0; i < kResetSettleWrites; ++i) io_.Out(port, released);
  return DownloadResult::kSuccess;
}

DownloadResult SimulatorLink::LinkStartBoard(std::uint16_t port) {
  if (const DownloadResult pulse = LinkResetPulse(port, 0); pulse != DownloadResult::kSuccess) return pulse;
  for (std::uint8_t byte : kBoardFpgaImage) {
    if (Cancelled()) return DownloadResult::kCancelled;
    LinkShiftOutLsbFirst(port, byte, 0x00);
  }
  return DownloadResult::kSuccess;
}

void SimulatorLink::SendCommandFrame(std::uint16_t port, std::uint16_t nineBits) {
  for (int i = 8; i >= 0; --i) {
    LinkStrobeBit(port, static_cast<std::uint8_t>((nineBits >> i) & 1), lines::kFrameSet);
  }
  LinkStrobeBit(port, 0, lines::kPlainSet);
}

void SimulatorLink::LinkSendControl(std::uint16_t port, std::uint8_t code) {
  SendCommandFrame(port, static_cast<std::uint16_t>(kControlFrame | (code & 0x0F)));
}

void SimulatorLink::LinkSendConfiguration(std::uint16_t port, std::uint8_t memoryIndex, std::uint8_t resetIndex) {
  const auto operand = static_cast<std::uint16_t>(((memoryIndex & 0x07) << 1) | (resetIndex != 0 ? 1 : 0));
  SendCommandFrame(port, static_cast<std::uint16_t>(kConfigurationFrame | operand));
}

std::uint32_t SimulatorLink::LinkReadStatusBits(std::uint16_t port) {
  SendCommandFrame(port, kStatusReadFrame);
  std::uint32_t bits = 0;
  for (int i = 0; i < kStatusBits; ++i) {
    bits |= static_cast<std::uint32_t>(LinkReadBit(port, lines::kFrameSet)) << i;
  }
  return bits;
}

SimulatorStatus SimulatorLink::DecodeStatus(std::uint32_t bits) {
  const auto bit = [bits](int i) { return (bits >> i) & 1u; };
  SimulatorStatus status;
  status.memoryTypeEcho = static_cast<std::uint8_t>(4 * bit(0) + 2 * bit(1) + bit(2));
  status.resetEcho = static_cast<std::uint8_t>(bit(3));
  std::uint32_t count = 0;
  for (int i = 4; i <= 20; ++i) count = 2 * count + bit(i);
  status.byteCount = static_cast<std::int32_t>(count);
  status.boardFlags = static_cast<std::uint8_t>(2 * bit(21) + bit(22));
  return status;
}

SimulatorStatus SimulatorLink::LinkReadStatus(std::uint16_t port) { return DecodeStatus(LinkReadStatusBits(port)); }

DownloadResult SimulatorLink::LinkConfigure(std::uint16_t port, std::uint8_t memoryIndex, std::uint8_t resetIndex) {
  if (Cancelled()) return DownloadResult::kCancelled;
  LinkSendConfiguration(port, memoryIndex, resetIndex);
  if (Cancelled()) return DownloadResult::kCancelled;
  const SimulatorStatus status = LinkReadStatus(port);
  const bool echoed = status.memoryTypeEcho == memoryIndex && status.resetEcho == resetIndex;
  return echoed ? DownloadResult::kSuccess : DownloadResult::kCommunication;
}

void SimulatorLink::LinkWriteByte(std::uint16_t port, std::uint8_t value) {
  LinkStrobeBit(port, 0, lines::kFrameSet);  // start bit
  LinkShiftOutMsbFirst(port, static_cast<std::uint8_t>(255 - value), lines::kFrameSet);
  LinkStrobeBit(port, 1, lines::kPlainSet);
  LinkStrobeBit(port, 1, lines::kPlainSet);
  LinkStrobeBit(port, 0, lines::kPlainSet);
}

}  // namespace tavrenk
