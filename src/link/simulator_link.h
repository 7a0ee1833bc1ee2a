#pragma once

#include <cstdint>

#include "common/cancel_token.h"
#include "link/download_result.h"
#include "link/port_io.h"

namespace tavrenk {

// The board's decoded 24-bit status word.
struct SimulatorStatus {
  std::int32_t byteCount = 0;  // 17 bits
  std::uint8_t memoryTypeEcho = 0;
  std::uint8_t resetEcho = 0;
  std::uint8_t boardFlags = 0;  // bit 0: the board holds at most 256 kbit

  bool Is256kBoard() const { return (boardFlags & 1) != 0; }
};

// Data-register lines and the two line sets ORed into every strobe.
namespace lines {
inline constexpr std::uint8_t kReset = 0x01;
inline constexpr std::uint8_t kData = 0x02;
inline constexpr std::uint8_t kFrame = 0x04;
inline constexpr std::uint8_t kClock = 0x08;
inline constexpr std::uint8_t kClock2 = 0x20;
inline constexpr std::uint8_t kClocks = kClock | kClock2;
inline constexpr std::uint8_t kFrameSet = kReset | kFrame;  // bits of command and data frames
inline constexpr std::uint8_t kPlainSet = kReset;           // closing strobes and the FPGA image
inline constexpr std::uint8_t kReturnLine = 0x20;           // status register: the board's answer, inverted
}  // namespace lines

inline constexpr std::uint32_t kResetPulseWrites = 100002;
inline constexpr std::uint32_t kResetSettleWrites = 1002;
inline constexpr int kStatusBits = 24;

// The bit-serial protocol to the simulator board. It holds no protocol
// state: every operation takes the port's base address. A cancel asked on
// the token stops the start-up and the configuration between two writes;
// the loaders look at it before each byte.
class SimulatorLink {
 public:
  explicit SimulatorLink(PortIo& io, const CancelToken* cancel = nullptr) : io_(io), cancel_(cancel) {}

  bool Cancelled() const { return CancelAsked(cancel_); }

  // 0, or kCancelled with the board left in reset or unconfigured.
  DownloadResult LinkStartBoard(std::uint16_t port);
  DownloadResult LinkConfigure(std::uint16_t port, std::uint8_t memoryIndex, std::uint8_t resetIndex);
  void LinkSendControl(std::uint16_t port, std::uint8_t code);
  void LinkWriteByte(std::uint16_t port, std::uint8_t value);
  SimulatorStatus LinkReadStatus(std::uint16_t port);

  // Primitives, public so that their exact writes can be checked.
  void LinkStrobeBit(std::uint16_t port, std::uint8_t bit, std::uint8_t lineSet);
  std::uint8_t LinkReadBit(std::uint16_t port, std::uint8_t lineSet);
  void LinkShiftOutMsbFirst(std::uint16_t port, std::uint8_t value, std::uint8_t lineSet);
  void LinkShiftOutLsbFirst(std::uint16_t port, std::uint8_t value, std::uint8_t lineSet);
  DownloadResult LinkResetPulse(std::uint16_t port, std::uint8_t base);
  void LinkSendConfiguration(std::uint16_t port, std::uint8_t memoryIndex, std::uint8_t resetIndex);
  std::uint32_t LinkReadStatusBits(std::uint16_t port);  // bit i = i-th bit received

  static SimulatorStatus DecodeStatus(std::uint32_t bits);

 private:
  // Nine frame bits with the frame line high, then the closing strobe.
  void SendCommandFrame(std::uint16_t port, std::uint16_t nineBits);

  PortIo& io_;
  const CancelToken* cancel_;
};

}  // namespace tavrenk
