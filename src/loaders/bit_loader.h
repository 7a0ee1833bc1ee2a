#pragma once

#include <cstdint>
#include <string>

#include "loaders/design_facts.h"
#include "loaders/transfer.h"

namespace tavrenk {

// What the header of a Xilinx .bit file names, and how long its bitstream is.
struct BitHeader {
  DesignFacts design;                 // fields 'a' to 'd', each up to its NUL
  std::uint32_t bitstreamLength = 0;  // 'e', in bytes
};

// Reads a .bit header from the start of a file read as binary, up to the
// first byte of the bitstream: 0 or one of 301-304.
DownloadResult ReadBitHeader(TextReader& file, BitHeader& header);

// The bitstream byte as the board gets it: an RBT file of the same
// bitstream lists each byte most significant bit first, and the RBT
// packing takes the first bit as bit 0.
std::uint8_t BitstreamByteToBoard(std::uint8_t byte);

// Reads a Xilinx .bit file (a header, then the bitstream) and streams the
// bitstream to the board exactly as the RBT file of the same bitstream
// goes: every byte as soon as it is read, then the closing byte.
class BitLoader {
 public:
  BitLoader(const TransferTarget& target, TextReader& file) : target_(target), file_(file) {}

  DownloadResult BitTransfer(const CheckingHook& onChecking = {});

  // Where the load stopped: the byte that was wrong, or the one the file
  // ends before.
  FilePlace Place(DownloadResult result) const;

 private:
  DownloadResult SendBitstream(std::uint32_t length);
  DownloadResult SendByte(std::uint8_t value);

  TransferTarget target_;
  TextReader& file_;
  std::uint32_t bytesSent_ = 0;
};

// Reads the open file at its start and returns 0 or one of 23, 111,
// 203-205, 301-305; the target's report, if any, gets the place of a failure.
DownloadResult BitTransfer(const TransferTarget& target, TextReader& file, const CheckingHook& onChecking = {});

}  // namespace tavrenk
