#include "loaders/bit_loader.h"

#include <algorithm>
#include <array>
#include <utility>

#include "loaders/rbt_loader.h"

namespace tavrenk {

namespace {

// The first field of every .bit file: its length, 9, then these bytes.
constexpr std::array<std::uint8_t, 9> kBitMagic{0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00};
constexpr char kBitstreamKey = 'e';

constexpr std::array<std::uint8_t, 256> kReversed = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned r = 0;
    for (unsigned i = 0; i < 8; ++i) r |= ((b >> i) & 1u) << (7 - i);
    table[b] = static_cast<std::uint8_t>(r);
  }
  return table;
}();

// A big-endian number of `bytes` bytes; false when the file ends first.
bool ReadNumber(TextReader& file, int bytes, std::uint32_t& value) {
  value = 0;
  for (int i = 0; i < bytes; ++i) {
    const int c = file.Get();
    if (c == TextReader::kEnd) return false;
    value = value << 8 | static_cast<std::uint32_t>(c);
  }
  return true;
}

// A text field of `length` bytes, kept up to its NUL; a field the file
// cuts short leaves text as it was.
bool ReadText(TextReader& file, std::uint32_t length, std::string& text) {
  std::string read;
  for (std::uint32_t i = 0; i < length; ++i) {
    const int c = file.Get();
    if (c == TextReader::kEnd) return false;
    read += static_cast<char>(c);
  }
  read.resize(std::min(read.find('\0'), read.size()));
  text = std::move(read);
  return true;
}

std::string* TextField(BitHeader& header, int key) {
  switch (key) {
    case 'a': return &header.design.designName;
    case 'b': return &header.design.part;
    case 'c': return &header.design.date;
    case 'd': return &header.design.time;
    default: return nullptr;
  }
}

DownloadResult ReadMagic(TextReader& file) {
  std::uint32_t length = 0;
  if (!ReadNumber(file, 2, length)) return DownloadResult::kBitHeaderCut;
  if (length != kBitMagic.size()) return DownloadResult::kBitNotABitstream;
  for (const std::uint8_t expected : kBitMagic) {
    const int c = file.Get();
    if (c == TextReader::kEnd) return DownloadResult::kBitHeaderCut;
    if (c != expected) return DownloadResult::kBitNotABitstream;
  }
  // A field of two bytes whose value nothing depends on.
  std::uint32_t ignored = 0;
  return ReadNumber(file, 2, ignored) ? DownloadResult::kSuccess : DownloadResult::kBitHeaderCut;
}

}  // namespace

std::uint8_t BitstreamByteToBoard(std::uint8_t byte) { return kReversed[byte]; }

DownloadResult ReadBitHeader(TextReader& file, BitHeader& header) {
  if (const auto result = ReadMagic(file); result != DownloadResult::kSuccess) return result;
  for (;;) {
    const int key = file.Get();
    if (key == TextReader::kEnd) return DownloadResult::kBitNoBitstream;
    if (key == kBitstreamKey) {
      return ReadNumber(file, 4, header.bitstreamLength) ? DownloadResult::kSuccess : DownloadResult::kBitHeaderCut;
    }
    std::string* field = TextField(header, key);
    if (!field) return DownloadResult::kBitUnknownField;
    std::uint32_t length = 0;
    if (!ReadNumber(file, 2, length) || !ReadText(file, length, *field)) return DownloadResult::kBitHeaderCut;
  }
}

DownloadResult BitLoader::SendByte(std::uint8_t value) { return SendCountedByte(target_, value, bytesSent_); }

DownloadResult BitLoader::SendBitstream(std::uint32_t length) {
  for (std::uint32_t left = length; left > 0;) {
    const std::string_view chunk = file_.Buffered();
    if (chunk.empty()) return DownloadResult::kBitDataCut;
    const std::size_t n = std::min<std::size_t>(chunk.size(), left);
    for (std::size_t i = 0; i < n; ++i) {
      const auto result = SendByte(BitstreamByteToBoard(static_cast<std::uint8_t>(chunk[i])));
      if (result != DownloadResult::kSuccess) return result;
    }
    file_.Consume(n);
    left -= static_cast<std::uint32_t>(n);
  }
  return DownloadResult::kSuccess;
}

DownloadResult BitLoader::BitTransfer(const CheckingHook& onChecking) {
  BeginTransfer(target_);
  bytesSent_ = 0;
  BitHeader header;
  if (const auto result = ReadBitHeader(file_, header); result != DownloadResult::kSuccess) return result;
  // Whatever follows the bitstream is not read.
  if (const auto result = SendBitstream(header.bitstreamLength); result != DownloadResult::kSuccess) return result;

  const DownloadResult closingByte = SendByte(kRbtClosingByte);
  return FinishBitstream(target_, file_, closingByte, bytesSent_, onChecking);
}

FilePlace BitLoader::Place(DownloadResult result) const {
  // A byte that was wrong has been read; a missing one is the next.
  const bool wrongByte = result == DownloadResult::kBitNotABitstream || result == DownloadResult::kBitUnknownField;
  return {FilePlace::Unit::kByte, file_.Offset() + (wrongByte ? 0 : 1), {}};
}

DownloadResult BitTransfer(const TransferTarget& target, TextReader& file, const CheckingHook& onChecking) {
  file.ReadAsBinary();
  BitLoader loader(target, file);
  const DownloadResult result = ReadErrorOr(file, loader.BitTransfer(onChecking));
  ReportPlace(target, result, loader.Place(result));
  return result;
}

}  // namespace tavrenk
