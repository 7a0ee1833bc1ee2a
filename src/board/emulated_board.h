#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/port_io.h"
#include "link/port_provider.h"

namespace tavrenk {

struct BoardOptions {
  bool is256k = false;    // a 256-kbit board: 32768 bytes of memory, flag bit 0 set
  bool absent = false;    // nothing on the port: nothing received, status reads 0x20
  bool stuckLow = false;  // the return line shorted: status reads 0x00, whatever the board says
  bool miscount = false;  // the counter misses the first data byte of each load
  bool badEcho = false;   // the memory type is reported with its lowest bit inverted
};

// A frame the board closed, as it decoded it.
struct BoardFrame {
  enum class Kind : std::uint8_t { kData, kControl, kConfiguration, kStatusRead, kRejected };
  Kind kind = Kind::kRejected;
  // The byte stored; the control code; the configuration operand (memory
  // type << 1 | polarity); the status word latched (bit 0 sent first); the
  // bits a rejected frame had (counted up to 10).
  std::uint32_t value = 0;

  bool operator==(const BoardFrame&) const = default;
};

// A model of the simulator board on the parallel port at baseAddress. It
// sees every write to the data register and answers reads of the status
// register, decoding the lines itself.
class EmulatedBoard final : public PortIo {
 public:
  explicit EmulatedBoard(std::uint16_t baseAddress, BoardOptions options = {});

  void Out(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t In(std::uint16_t address) override;
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}

  // What tests and --dump read.
  std::span<const std::uint8_t> Memory() const;  // the whole memory
  std::uint32_t MemorySize() const;
  std::uint32_t ByteCounter() const;
  // Bytes stored since the last load start (at most the memory size); unlike
  // the counter it does not wrap.
  std::uint32_t StoredByteCount() const;
  bool Configured() const;
  bool TargetReleased() const;
  std::uint8_t MemoryType() const;
  std::uint8_t ResetPolarity() const;
  std::uint32_t ProtocolErrors() const;
  std::uint32_t ResetsSeen() const;
  const BoardOptions& Options() const;
  // Told of every frame the board closes, to show what it made of a run.
  void SetFrameListener(std::function<void(const BoardFrame&)> listener);

 private:
  enum class Phase : std::uint8_t {
    kUnconfigured,  // after power-up, in reset, or after a rejected stream: deaf and mute
    kConfiguring,   // reset released: every clocked bit is compared with the image
    kConfigured,    // the FPGA runs: frames are decoded
  };

  void EnterReset();
  void OnClock(std::uint8_t lines);
  void TakeConfigurationBit(bool bit);
  void TakeFrameBit(bool bit, bool frameLine);
  void CloseFrame();
  void DecodeCommand(std::uint16_t frame);
  void TakeDataByte(std::uint8_t byte);
  void TakeControl(std::uint8_t code);
  void LatchStatus();
  void ShiftStatus();
  void Report(BoardFrame::Kind kind, std::uint32_t value);

  std::uint16_t dataAddress_;
  std::uint16_t statusAddress_;
  BoardOptions options_;
  std::vector<std::uint8_t> memory_;

  std::uint8_t lines_;  // the line levels of the last write the board took
  Phase phase_ = Phase::kUnconfigured;
  std::uint32_t imageBit_ = 0;  // next bit of the configuration stream

  std::uint16_t frame_ = 0;  // the bits of the open frame, first one highest
  std::uint8_t frameBits_ = 0;

  std::uint32_t statusWord_ = 0;  // bit 0 is on the return line
  std::uint8_t statusClocksLeft_ = 0;
  bool returnBit_ = false;

  std::uint32_t byteCounter_ = 0;
  std::uint32_t writePosition_ = 0;
  bool skipNextCount_ = false;
  bool targetReleased_ = false;
  std::uint8_t memoryType_ = 0;
  std::uint8_t resetPolarity_ = 0;

  std::uint32_t protocolErrors_ = 0;
  std::uint32_t resetsSeen_ = 0;
  std::function<void(const BoardFrame&)> frameListener_;
};

// Makes a fresh emulated board for every download, as plugging it in anew
// would, and keeps the last one for whoever looks at it afterwards.
class EmulatorProvider final : public PortProvider {
 public:
  explicit EmulatorProvider(BoardOptions options = {}) : options_(options) {}
  PortOpening Open(std::optional<std::uint16_t> address) override;
  std::shared_ptr<EmulatedBoard> LastBoard() const { return lastBoard_; }
  // What the last board stored since its last load start; empty before any.
  std::span<const std::uint8_t> StoredBytes() const;

 private:
  BoardOptions options_;
  std::shared_ptr<EmulatedBoard> lastBoard_;
};

}  // namespace tavrenk
