#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "loaders/design_facts.h"
#include "loaders/transfer.h"

namespace tavrenk {

inline constexpr int kRbtHeaderLines = 7;
inline constexpr std::uint8_t kRbtClosingByte = 0xFF;
// A header line longer than this is no Bits: line.
inline constexpr std::size_t kRbtHeaderKeep = 64;
// Of every header line this much is read; the rest is passed over.
inline constexpr std::size_t kRbtHeaderLineKept = 255;
// Bit counts are compared up to this value; every larger one is as wrong.
inline constexpr std::uint64_t kRbtBitCountLimit = std::uint64_t{1} << 40;

// The count of a header line "Bits:" followed by a number (blanks or tabs
// between and after it); nullopt for any other line.
std::optional<std::uint64_t> RbtHeaderBitCount(std::string_view line);

// What the seven header lines of an RBT file say: read once, by the one
// rule that the loader, the completeness check and info all go by.
struct RbtHeader {
  int lines = 0;                      // the header lines the file holds, at most seven
  std::optional<std::uint64_t> bits;  // the count of a Bits: line
  std::uint64_t bitsLine = 0;         // that line's number
  DesignFacts design;

  bool Whole() const { return lines == kRbtHeaderLines; }
};

// Reads the header lines from the file's start, and no further.
RbtHeader ReadRbtHeader(TextReader& file);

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
  // only the bits that could still fit the PROM are held (a run counting
  // past every PROM sends them on as the hold fills).
  DownloadResult RbtReadBitLine();

  // Where the load stopped: the line read last, the header line the file
  // lacks, or the Bits: line whose count the bit lines do not match.
  FilePlace Place(DownloadResult result) const;

 private:
  // Reads the header lines once (ReadRbtHeader): kRbtLastLine when the file
  // ends before they do.
  DownloadResult ReadHeader();
  // Adds a run of bits of the current line to the hold.
  DownloadResult HoldBits(std::string_view run);
  DownloadResult SendLineBits();
  DownloadResult SendByte(std::uint8_t value);

  TransferTarget target_;
  TextReader& file_;
  std::string bits_;       // the held part of the current bit line
  std::size_t heldLimit_;  // more bits than this always reach the capacity
  bool countsPastCapacity_;
  std::uint64_t lineLength_ = 0;
  std::uint8_t byteAccumulator_ = 0;
  std::uint8_t bitCount_ = 0;
  std::uint32_t bytesSent_ = 0;
  RbtHeader header_;
};

// Reads the open file at its start and returns 0 or one of 23, 24, 111,
// 201-206; the target's report, if any, gets the place of a failure.
DownloadResult RbtTransfer(const TransferTarget& target, TextReader& file, const CheckingHook& onChecking = {});

}  // namespace tavrenk
