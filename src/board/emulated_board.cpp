#include "board/emulated_board.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "common/text.h"
#include "link/board_fpga_image.h"

namespace tavrenk {

namespace {

// The board's side of the connector. Kept apart from the link's masks on
// purpose: the board is the independent check of what the link drives.
namespace pin {
constexpr std::uint8_t kReset = 0x01;  // active low
constexpr std::uint8_t kData = 0x02;   // carries the complement of the bit
constexpr std::uint8_t kFrame = 0x04;
constexpr std::uint8_t kClock = 0x08;
constexpr std::uint8_t kClock2 = 0x20;  // must follow kClock
constexpr std::uint8_t kClocks = kClock | kClock2;
constexpr std::uint8_t kReturnLow = 0x20;  // status register: the return bit, inverted
constexpr std::uint8_t kReturnHigh = 0x00;
}  // namespace pin

constexpr std::uint32_t kFullMemory = 131072;
constexpr std::uint32_t kSmallMemory = 32768;  // 256 kbit
constexpr std::uint8_t kBlankByte = 0xFF;      // what an erased PROM reads

// Frames: nine bits, the first one received is bit 8.
constexpr std::uint8_t kFrameLength = 9;
constexpr std::uint16_t kDataFlag = 0x100;  // 0: a data byte follows
constexpr std::uint16_t kCommandMask = 0b111'11'0000;
constexpr std::uint16_t kControlFrame = 0b110'00'0000;
constexpr std::uint16_t kConfigurationFrame = 0b110'10'0000;
constexpr std::uint16_t kStatusReadFrame = 0b110'11'1111;
constexpr std::uint16_t kOperandMask = 0x0F;

constexpr std::uint8_t kLoadStart = 1;
constexpr std::uint8_t kLoadComplete = 2;

// Status word, bit 0 sent first.
constexpr int kStatusWordBits = 24;
constexpr int kMemoryTypeBits = 3;
constexpr int kPolarityBit = 3;
constexpr int kCounterFirstBit = 4;
constexpr int kCounterBits = 17;
constexpr std::uint32_t kCounterMask = (1u << kCounterBits) - 1;
constexpr int kSmallBoardFlagBit = 22;

}  // namespace

// Power-up: the lines are taken as released with the clock low, so the
// FPGA, unconfigured, waits for a configuration stream only after a reset
// pulse, as every start-up sends one.
EmulatedBoard::EmulatedBoard(std::uint16_t baseAddress, BoardOptions options)
    : dataAddress_(baseAddress),
      statusAddress_(static_cast<std::uint16_t>(baseAddress + 1)),
      options_(options),
      memory_(options.is256k ? kSmallMemory : kFullMemory, kBlankByte),
      lines_(pin::kReset) {}

// Called for every write of a download: the common case (no reset change, no
// rising clock) costs a handful of compares.
void EmulatedBoard::Out(std::uint16_t address, std::uint8_t value) {
  if (address != dataAddress_ || options_.absent) return;
  // The two clock lines disagree: the board's clock keeps its level (no
  // edge either way) and the write counts as a protocol error; the other
  // lines still take their new levels.
  const std::uint8_t clocks = value & pin::kClocks;
  if (clocks != 0 && clocks != pin::kClocks) {
    ++protocolErrors_;
    value = static_cast<std::uint8_t>((value & ~pin::kClocks) | (lines_ & pin::kClocks));
  }
  const std::uint8_t changed = value ^ lines_;
  lines_ = value;
  if ((changed & pin::kReset) != 0) {
    if ((value & pin::kReset) == 0) {
      EnterReset();
    } else {
      phase_ = Phase::kConfiguring;
      imageBit_ = 0;
    }
  }
  // A held reset leaves the phase unconfigured, so its clocks fall through.
  if ((changed & value & pin::kClock) != 0) OnClock(value);
}

std::uint8_t EmulatedBoard::In(std::uint16_t address) {
  // The board drives only the status register's return line; other
  // addresses are not the board's and read as a floating bus.
  if (address != statusAddress_) return 0xFF;
  if (options_.stuckLow) return pin::kReturnHigh;
  return returnBit_ ? pin::kReturnHigh : pin::kReturnLow;
}

// A reset is seen when the line falls; holding it low changes nothing more.
// The memory is not a register and keeps its contents; the diagnostic
// counts (protocol errors, resets seen) keep counting.
void EmulatedBoard::EnterReset() {
  ++resetsSeen_;
  phase_ = Phase::kUnconfigured;
  imageBit_ = 0;
  frame_ = 0;
  frameBits_ = 0;
  statusWord_ = 0;
  statusClocksLeft_ = 0;
  returnBit_ = false;
  byteCounter_ = 0;
  writePosition_ = 0;
  skipNextCount_ = false;
  targetReleased_ = false;
  memoryType_ = 0;
  resetPolarity_ = 0;
}

void EmulatedBoard::OnClock(std::uint8_t lines) {
  const bool bit = (lines & pin::kData) == 0;
  if (phase_ == Phase::kConfigured) {
    if (statusClocksLeft_ != 0) {
      ShiftStatus();
    } else {
      TakeFrameBit(bit, (lines & pin::kFrame) != 0);
    }
  } else if (phase_ == Phase::kConfiguring) {
    TakeConfigurationBit(bit);
  }
}

// The first bit that differs from the image stops the FPGA until the next
// reset; the rest of the stream falls on deaf ears.
void EmulatedBoard::TakeConfigurationBit(bool bit) {
  if (bit != BoardFpgaImageBit(imageBit_)) {
    phase_ = Phase::kUnconfigured;
    return;
  }
  if (++imageBit_ == kBoardFpgaImageBits) {
    // The image has the serial format's structure: board_fpga_image.cpp
    // checks it when it is compiled.
    phase_ = Phase::kConfigured;
  }
}

void EmulatedBoard::TakeFrameBit(bool bit, bool frameLine) {
  if (frameLine) {
    // Bits past the tenth cannot make the frame valid again: stop counting.
    if (frameBits_ <= kFrameLength) {
      frame_ = static_cast<std::uint16_t>((frame_ << 1) | (bit ? 1 : 0));
      ++frameBits_;
    }
  } else if (frameBits_ != 0) {
    CloseFrame();
    frame_ = 0;
    frameBits_ = 0;
  }
}

void EmulatedBoard::CloseFrame() {
  if (frameBits_ != kFrameLength) {
    ++protocolErrors_;
    Report(BoardFrame::Kind::kRejected, frameBits_);
  } else if ((frame_ & kDataFlag) == 0) {
    // The received bits are the complement of the data line; the line shows
    // the byte itself.
    const auto byte = static_cast<std::uint8_t>(~frame_);
    TakeDataByte(byte);
    Report(BoardFrame::Kind::kData, byte);
  } else {
    DecodeCommand(frame_);
  }
}

void EmulatedBoard::DecodeCommand(std::uint16_t frame) {
  const auto operand = static_cast<std::uint8_t>(frame & kOperandMask);
  switch (frame & kCommandMask) {
    case kControlFrame:
      TakeControl(operand);
      Report(BoardFrame::Kind::kControl, operand);
      return;
    case kConfigurationFrame:
      memoryType_ = static_cast<std::uint8_t>(operand >> 1);
      resetPolarity_ = static_cast<std::uint8_t>(operand & 1);
      Report(BoardFrame::Kind::kConfiguration, operand);
      return;
    default:
      if (frame == kStatusReadFrame) {
        LatchStatus();
        Report(BoardFrame::Kind::kStatusRead, statusWord_);
      } else {
        ++protocolErrors_;
        Report(BoardFrame::Kind::kRejected, frameBits_);
      }
  }
}

void EmulatedBoard::Report(BoardFrame::Kind kind, std::uint32_t value) {
  if (frameListener_) frameListener_(BoardFrame{kind, value});
}

void EmulatedBoard::TakeDataByte(std::uint8_t byte) {
  // The position stops at the end of the memory, so an overlong load loses
  // its excess instead of wrapping over its start.
  if (writePosition_ < memory_.size()) memory_[writePosition_++] = byte;
  if (skipNextCount_) {
    skipNextCount_ = false;
    return;
  }
  byteCounter_ = (byteCounter_ + 1) & kCounterMask;
}

void EmulatedBoard::TakeControl(std::uint8_t code) {
  if (code == kLoadStart) {
    byteCounter_ = 0;
    writePosition_ = 0;
    targetReleased_ = false;
    skipNextCount_ = options_.miscount;
  } else if (code == kLoadComplete) {
    targetReleased_ = true;
  }
}

void EmulatedBoard::LatchStatus() {
  const std::uint8_t typeEcho = options_.badEcho ? static_cast<std::uint8_t>(memoryType_ ^ 1) : memoryType_;
  std::uint32_t word = 0;
  for (int i = 0; i < kMemoryTypeBits; ++i) {
    word |= static_cast<std::uint32_t>((typeEcho >> (kMemoryTypeBits - 1 - i)) & 1) << i;
  }
  word |= static_cast<std::uint32_t>(resetPolarity_) << kPolarityBit;
  for (int i = 0; i < kCounterBits; ++i) {
    word |= ((byteCounter_ >> (kCounterBits - 1 - i)) & 1) << (kCounterFirstBit + i);
  }
  if (options_.is256k) word |= 1u << kSmallBoardFlagBit;
  statusWord_ = word;
  statusClocksLeft_ = kStatusWordBits;
  returnBit_ = (word & 1) != 0;
}

// After the last bit the word is empty and the return line rests at 0.
void EmulatedBoard::ShiftStatus() {
  statusWord_ >>= 1;
  returnBit_ = (statusWord_ & 1) != 0;
  --statusClocksLeft_;
}

std::span<const std::uint8_t> EmulatedBoard::Memory() const { return memory_; }
std::uint32_t EmulatedBoard::MemorySize() const { return static_cast<std::uint32_t>(memory_.size()); }
std::uint32_t EmulatedBoard::ByteCounter() const { return byteCounter_; }
std::uint32_t EmulatedBoard::StoredByteCount() const { return writePosition_; }
bool EmulatedBoard::Configured() const { return phase_ == Phase::kConfigured; }
bool EmulatedBoard::TargetReleased() const { return targetReleased_; }
std::uint8_t EmulatedBoard::MemoryType() const { return memoryType_; }
std::uint8_t EmulatedBoard::ResetPolarity() const { return resetPolarity_; }
std::uint32_t EmulatedBoard::ProtocolErrors() const { return protocolErrors_; }
std::uint32_t EmulatedBoard::ResetsSeen() const { return resetsSeen_; }
const BoardOptions& EmulatedBoard::Options() const { return options_; }
void EmulatedBoard::SetFrameListener(std::function<void(const BoardFrame&)> listener) {
  frameListener_ = std::move(listener);
}

PortOpening EmulatorProvider::Open(std::optional<std::uint16_t> ioAddress) {
  if (!ioAddress) return {nullptr, std::string(kNoAddressGiven)};
  const std::uint16_t address = *ioAddress;
  lastBoard_ = std::make_shared<EmulatedBoard>(address, options_);
  return {lastBoard_, {}, "the emulated board at " + HexAddress(address)};
}

std::span<const std::uint8_t> EmulatorProvider::StoredBytes() const {
  if (!lastBoard_) return {};
  const std::span<const std::uint8_t> memory = lastBoard_->Memory();
  return memory.first(std::min<std::size_t>(lastBoard_->StoredByteCount(), memory.size()));
}

}  // namespace tavrenk
