#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "loaders/transfer.h"

namespace tavrenk {

inline constexpr int kRbtHeaderLines = 7;
inline constexpr std::uint8_t kRbtClosingByte = 0xFF;
// A header line longer than this is no Bits: line.
inline constexpr std::size_t kRbtHeaderKeep = 64;
// Bit counts are compared up to this value; every larger one is as wrong.
inline constexpr std::uint64_t kRbtBitCountLimit = std::uint64_t{1} << 40;

// The count of a header line "Bits:" followed by a number (blanks or tabs
// between and after it); nullopt for any other line.
std::optional<std::uint64_t> RbtHeaderBitCount(std::string_view line);

// Packs one bit into the byte under assembly, first bit least significant;
// true when the bit completed the byte.
bool RbtPackBit(std::uint8_t bit, std::uint8_t& byteAccumulator, std::uint8_t& bitCount);

// Reads an RBT file (seven header lines, then rows of "0" and "1"), packs
// the bits eight to a byte and streams each byte to the board at once.
class RbtLoader {
 public:
  RbtLoader(const TransferTarget& target, TextReader& file);

  DownloadResult RbtTransfer(const CheckingHook& onChecking = {});

  // Reads the next line as a bit line: 0 or 201. Any length is accepted;
  // only the bits that could still fit the PROM are held.
  DownloadResult RbtReadBitLine();
  std::uint64_t LineLength() const { return lineLength_; }

 private:
  // Passes over the header lines, keeping the count of a Bits: line.
  DownloadResult ReadHeader();
  DownloadResult SendLineBits();
  DownloadResult SendByte(std::uint8_t value);

  TransferTarget target_;
  TextReader& file_;
  std::string bits_;       // the held part of the current bit line
  std::size_t heldLimit_;  // more bits than this always reach the capacity
  std::uint64_t lineLength_ = 0;
  std::uint8_t byteAccumulator_ = 0;
  std::uint8_t bitCount_ = 0;
  std::uint32_t bytesSent_ = 0;
  std::optional<std::uint64_t> headerBits_;
};

// Reads the open file at its start and returns 0 or one of 23, 24, 111, 201-206.
DownloadResult RbtTransfer(SimulatorLink& link, std::uint16_t port, std::uint8_t memoryIndex, TextReader& file,
                           const CheckingHook& onChecking = {});

}  // namespace tavrenk
