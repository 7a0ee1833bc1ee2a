#include "loaders/mcs_loader.h"

namespace tavrenk {

namespace {

constexpr std::uint8_t kDataRecord = 0x00;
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

bool McsRecordReader::TakeCharacter(char c) {
  const std::uint64_t position = ++length_;
  if (position <= kept_) line_ += c;
  // Position 1 is the start mark; every later character must be a digit.
  if (position == 1) return true;
  // What the line holds from here on can no longer change its result; the
  // first 255 characters are read all the same, to show the record.
  if (illegal_) return position < kMcsCutLineLength;
  const int digit = HexDigitValue(c);
  if (digit < 0) {
    illegal_ = true;
    return position < kMcsCutLineLength;
  }
  // Each pair ending at an odd position is a byte.
  if (position % 2 == 1) {
    const auto byte = static_cast<std::uint8_t>(previousDigit_ * 16 + digit);
    if (const std::uint64_t index = position / 2 - 1; index < bytes_.size()) bytes_[index] = byte;
    sum_ += byte;
    // The byte count says how much of the line to keep.
    if (position == 3 && 2u * byte + kShortestRecord > kMcsCutLineLength) kept_ = kMcsLongestRecord;
  }
  previousDigit_ = digit;
  return true;
}

void McsRecordReader::ReadLine() {
  line_.clear();
  length_ = 0;
  kept_ = kMcsCutLineLength;
  sum_ = 0;
  previousDigit_ = 0;
  illegal_ = false;
  lineNumber_ = file_.LineNumber();
  // A record that fits is cut at 255 characters; a longer one is read to
  // the end of its line, which must be its own end.
  bool passingOver = false;
  for (std::string_view chunk = file_.Buffered(); !chunk.empty(); chunk = file_.Buffered()) {
    std::size_t n = 0;
    for (; n < chunk.size() && !TextReader::IsLineEndByte(chunk[n]); ++n) {
      if (passingOver) continue;
      if (!TakeCharacter(chunk[n])) {
        file_.Consume(n + 1);
        return;
      }
      passingOver = length_ == kMcsCutLineLength && kept_ == kMcsCutLineLength;
    }
    file_.Consume(n);
    if (n < chunk.size()) break;
  }
  file_.SkipLineEnd();
}

DownloadResult McsRecordReader::McsReadRecord() {
  ReadLine();
  if (illegal_) return DownloadResult::kMcsIllegalCharacter;
  if (sum_ % 256 != 0) return DownloadResult::kMcsChecksum;
  if (length_ < kShortestRecord) return DownloadResult::kMcsLineLength;
  if (line_[0] != ':') return DownloadResult::kMcsLineHeader;
  if (length_ != 2u * RecordLength() + kShortestRecord) return DownloadResult::kMcsData;
  if (RecordType() > kLinearStartRecord) return DownloadResult::kMcsKeyword;
  return DownloadResult::kSuccess;
}

std::uint32_t McsLoader::AddressBase() const {
  const std::uint32_t value = records_.RecordByte(1) * 256u + records_.RecordByte(2);
  return records_.RecordType() == kLinearRecord ? value << 16 : value << 4;
}

DownloadResult McsLoader::SendRecordData() {
  for (unsigned j = 1; j <= records_.RecordLength(); ++j) {
    if (const auto result = SendCountedByte(target_, records_.RecordByte(j), bytesSent_);
        result != DownloadResult::kSuccess) {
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
  // A start record there is no address record either.
  if (const auto result = records_.McsReadRecord(); result != DownloadResult::kSuccess) return result;
  if (IsStartRecord(records_.RecordType())) return DownloadResult::kMcsKeyword;
  if (!IsAddressRecord(records_.RecordType())) return DownloadResult::kMcsFirstLine;

  while (!file_.SkipWhiteThenAtEnd()) {
    if (const auto result = records_.McsReadRecord(); result != DownloadResult::kSuccess) return result;
    const std::uint8_t type = records_.RecordType();
    if (IsStartRecord(type)) continue;
    if (IsAddressRecord(type)) {
      // A later address record moves the base of the data records after
      // it (files beyond 64 KB); it carries no data of its own.
      if (records_.RecordLength() != kAddressRecordLength) return DownloadResult::kMcsData;
      addressBase_ = AddressBase();
      continue;
    }
    if (type == kDataRecord && addressBase_ + records_.RecordAddress() != expectedAddress_) {
      return DownloadResult::kMcsAddress;
    }
    expectedAddress_ += records_.RecordLength();
    if (const auto result = SendRecordData(); result != DownloadResult::kSuccess) return result;
  }
  if (records_.RecordType() != kMcsEndRecord) return DownloadResult::kMcsLastLine;
  return FinishTransfer(target_, file_, bytesSent_, DownloadResult::kCommunication, DownloadResult::kMcsOnly256k,
                        onChecking);
}

DownloadResult McsTransfer(const TransferTarget& target, TextReader& file, const CheckingHook& onChecking) {
  McsLoader loader(target, file);
  const DownloadResult result = ReadErrorOr(file, loader.McsTransfer(onChecking));
  ReportPlace(target, result, loader.Records().Place());
  return result;
}

}  // namespace tavrenk
