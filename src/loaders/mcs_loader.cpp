#include "loaders/mcs_loader.h"

namespace tavrenk {

namespace {

constexpr std::uint8_t kDataRecord = 0x00;
constexpr std::uint8_t kEndRecord = 0x01;
constexpr std::uint8_t kSegmentRecord = 0x02;
constexpr std::uint8_t kSegmentStartRecord = 0x03;
constexpr std::uint8_t kLinearRecord = 0x04;
constexpr std::uint8_t kLinearStartRecord = 0x05;
constexpr std::size_t kShortestRecord = 11;
constexpr std::uint8_t kAddressRecordLength = 2;

// Only upper-case digits count in a record line.
constexpr std::array<std::int8_t, 256> kHexDigitValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (int c = '0'; c <= '9'; ++c) values[c] = static_cast<std::int8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) values[c] = static_cast<std::int8_t>(c - 'A' + 10);
  return values;
}();

int HexDigitValue(char c) { return kHexDigitValues[static_cast<unsigned char>(c)]; }

bool IsAddressRecord(std::uint8_t type) { return type == kSegmentRecord || type == kLinearRecord; }

// Start addresses mean nothing to a PROM.
bool IsStartRecord(std::uint8_t type) { return type == kSegmentStartRecord || type == kLinearStartRecord; }

}  // namespace

DownloadResult McsLoader::McsReadRecord() {
  file_.ReadLine(line_, kMcsMaxLineLength);
  const std::size_t length = line_.size();
  unsigned sum = 0;
  // Position 1 is the start mark; every later character must be a digit.
  // Each pair ending at an odd position is a byte.
  for (std::size_t i = 2; i <= length; ++i) {
    const int digit = HexDigitValue(line_[i - 1]);
    if (digit < 0) return DownloadResult::kMcsIllegalCharacter;
    if (i % 2 == 1) {
      const auto byte = static_cast<std::uint8_t>(HexDigitValue(line_[i - 2]) * 16 + digit);
      bytes_[i / 2 - 1] = byte;
      sum += byte;
    }
  }
  if (sum % 256 != 0) return DownloadResult::kMcsChecksum;
  if (length < kShortestRecord) return DownloadResult::kMcsLineLength;
  if (line_[0] != ':') return DownloadResult::kMcsLineHeader;
  if (length != 2u * RecordLength() + kShortestRecord) return DownloadResult::kMcsData;
  const std::uint8_t type = RecordType();
  if (type > kLinearStartRecord) return DownloadResult::kMcsKeyword;
  return DownloadResult::kSuccess;
}

std::uint32_t McsLoader::AddressBase() const {
  const std::uint32_t value = RecordByte(1) * 256u + RecordByte(2);
  return RecordType() == kLinearRecord ? value << 16 : value << 4;
}

DownloadResult McsLoader::SendRecordData() {
  for (unsigned j = 1; j <= RecordLength(); ++j) {
    if (const auto result = SendCountedByte(target_, RecordByte(j), bytesSent_); result != DownloadResult::kSuccess) {
      return result;
    }
  }
  return DownloadResult::kSuccess;
}

DownloadResult McsLoader::McsTransfer(const CheckingHook& onChecking) {
  BeginTransfer(target_);
  expectedAddress_ = 0;
  addressBase_ = 0;
  bytesSent_ = 0;

  // The first record must set an address base; its content is not used.
  // A start record there is refused with the keyword error.
  if (const auto result = McsReadRecord(); result != DownloadResult::kSuccess) return result;
  if (IsStartRecord(RecordType())) return DownloadResult::kMcsKeyword;
  if (!IsAddressRecord(RecordType())) return DownloadResult::kMcsFirstLine;

  while (!file_.SkipWhiteThenAtEnd()) {
    if (const auto result = McsReadRecord(); result != DownloadResult::kSuccess) return result;
    const std::uint8_t type = RecordType();
    if (IsStartRecord(type)) continue;
    if (IsAddressRecord(type)) {
      // A later address record moves the base of the data records after
      // it (files beyond 64 KB); it carries no data of its own.
      if (RecordLength() != kAddressRecordLength) return DownloadResult::kMcsData;
      addressBase_ = AddressBase();
      continue;
    }
    if (type == kDataRecord && addressBase_ + RecordAddress() != expectedAddress_) {
      return DownloadResult::kMcsAddress;
    }
    expectedAddress_ += RecordLength();
    if (const auto result = SendRecordData(); result != DownloadResult::kSuccess) return result;
  }
  if (RecordType() != kEndRecord) return DownloadResult::kMcsLastLine;
  return FinishTransfer(target_, file_, bytesSent_, DownloadResult::kCommunication, DownloadResult::kMcsOnly256k,
                        onChecking);
}

DownloadResult McsTransfer(SimulatorLink& link, std::uint16_t port, std::uint8_t memoryIndex, TextReader& file,
                           const CheckingHook& onChecking) {
  McsLoader loader(TransferTarget{link, port, memoryIndex}, file);
  return ReadErrorOr(file, loader.McsTransfer(onChecking));
}

}  // namespace tavrenk
