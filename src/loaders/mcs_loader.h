#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "loaders/transfer.h"

namespace tavrenk {

inline constexpr std::size_t kMcsMaxLineLength = 255;

// Reads an MCS file (Intel-HEX records of types 00 to 05), checks each
// record and streams its data bytes to the board as soon as it has passed.
class McsLoader {
 public:
  McsLoader(const TransferTarget& target, TextReader& file) : target_(target), file_(file) {}

  DownloadResult McsTransfer(const CheckingHook& onChecking = {});

  // Reads the next line and checks it as a record: 0 or 101-106.
  DownloadResult McsReadRecord();

  // Fields of the record last read (valid after McsReadRecord gave 0).
  std::uint8_t RecordLength() const { return bytes_[0]; }
  std::uint16_t RecordAddress() const { return static_cast<std::uint16_t>(bytes_[1] * 256 + bytes_[2]); }
  std::uint8_t RecordType() const { return bytes_[3]; }
  // Data byte j (1-based) of the record.
  std::uint8_t RecordByte(unsigned j) const { return bytes_[3 + j]; }

 private:
  DownloadResult SendRecordData();
  // The base an extended segment (02) or linear (04) address record sets.
  std::uint32_t AddressBase() const;

  TransferTarget target_;
  TextReader& file_;
  std::string line_;
  // The bytes the line's digit pairs spell, from the byte count on.
  std::array<std::uint8_t, kMcsMaxLineLength / 2> bytes_{};
  std::uint32_t expectedAddress_ = 0;
  std::uint32_t addressBase_ = 0;
  std::uint32_t bytesSent_ = 0;
};

// Reads the open file at its start and returns 0 or one of 23, 101-112.
DownloadResult McsTransfer(SimulatorLink& link, std::uint16_t port, std::uint8_t memoryIndex, TextReader& file,
                           const CheckingHook& onChecking = {});

}  // namespace tavrenk
