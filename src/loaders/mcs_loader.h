#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "loaders/transfer.h"

namespace tavrenk {

// The record type that ends a file.
inline constexpr std::uint8_t kMcsEndRecord = 0x01;

// A record that fits in this many characters is read as every record line
// always was: the rest of a longer line is passed over unread.
inline constexpr std::size_t kMcsCutLineLength = 255;
// The longest record, 255 data bytes: read whole, and its line must end there.
inline constexpr std::size_t kMcsLongestRecord = 521;

// Reads the record lines of an MCS file one by one and checks each.
class McsRecordReader {
 public:
  explicit McsRecordReader(TextReader& file) : file_(file) {}

  // Reads the next line and checks it as a record: 0 or 101-106.
  DownloadResult McsReadRecord();

  // Fields of the record last read (valid after McsReadRecord gave 0).
  std::uint8_t RecordLength() const { return bytes_[0]; }
  std::uint16_t RecordAddress() const { return static_cast<std::uint16_t>(bytes_[1] * 256 + bytes_[2]); }
  std::uint8_t RecordType() const { return bytes_[3]; }
  // Data byte j (1-based) of the record.
  std::uint8_t RecordByte(unsigned j) const { return bytes_[3 + j]; }

  // The record last read, as far as it was read, and its line.
  FilePlace Place() const { return {FilePlace::Unit::kLine, lineNumber_, line_}; }

 private:
  // Reads the line, keeping what the check needs.
  void ReadLine();
  // Checks one more character of the line; false once the line's result is
  // certain, so that the rest is not read.
  bool TakeCharacter(char c);

  TextReader& file_;
  std::string line_;  // what is kept of the line
  std::uint64_t lineNumber_ = 0;
  std::uint64_t length_ = 0;  // the line's length as checked
  std::size_t kept_ = kMcsCutLineLength;
  unsigned sum_ = 0;
  int previousDigit_ = 0;
  bool illegal_ = false;
  // The bytes the line's digit pairs spell, from the byte count on.
  std::array<std::uint8_t, kMcsLongestRecord / 2> bytes_{};
};

// Reads an MCS file (Intel-HEX records of types 00 to 05), checks each
// record and streams its data bytes to the board as soon as it has passed.
class McsLoader {
 public:
  McsLoader(const TransferTarget& target, TextReader& file) : target_(target), records_(file), file_(file) {}

  DownloadResult McsTransfer(const CheckingHook& onChecking = {});

  const McsRecordReader& Records() const { return records_; }

 private:
  DownloadResult SendRecordData();
  // The base an extended segment (02) or linear (04) address record sets.
  std::uint32_t AddressBase() const;

  TransferTarget target_;
  McsRecordReader records_;
  TextReader& file_;
  std::uint32_t expectedAddress_ = 0;
  std::uint32_t addressBase_ = 0;
  std::uint32_t bytesSent_ = 0;
};

// Reads the open file at its start and returns 0 or one of 23, 101-112;
// the target's report, if any, gets the place of a failure.
DownloadResult McsTransfer(const TransferTarget& target, TextReader& file, const CheckingHook& onChecking = {});

}  // namespace tavrenk
