#include "loaders/rbt_loader.h"

#include <algorithm>

#include "common/memory_type.h"

namespace tavrenk {

bool RbtPackBit(std::uint8_t bit, std::uint8_t& byteAccumulator, std::uint8_t& bitCount) {
  ++bitCount;
  if (bitCount == 1) byteAccumulator = 0;
  byteAccumulator = static_cast<std::uint8_t>(byteAccumulator + (bit << (bitCount - 1)));
  if (bitCount == 8) {
    bitCount = 0;
    return true;
  }
  return false;
}

RbtLoader::RbtLoader(const TransferTarget& target, TextReader& file)
    : target_(target),
      file_(file),
      heldLimit_(8u * std::size_t{kMemoryTypes[target.memoryIndex].capacity} + 8u),
      countsPastCapacity_(target.report && target.report->countPastCapacity) {}

DownloadResult RbtLoader::RbtReadBitLine() {
  bits_.clear();
  lineLength_ = 0;
  for (std::string_view chunk = file_.Buffered(); !chunk.empty(); chunk = file_.Buffered()) {
    std::size_t n = 0;
    while (n < chunk.size() && (chunk[n] == '0' || chunk[n] == '1')) ++n;
    if (const auto result = HoldBits(chunk.substr(0, n)); result != DownloadResult::kSuccess) return result;
    lineLength_ += n;
    file_.Consume(n);
    if (n == chunk.size()) continue;
    if (!TextReader::IsLineEndByte(chunk[n])) return DownloadResult::kRbtIllegalCharacter;
    break;
  }
  file_.SkipLineEnd();
  return DownloadResult::kSuccess;
}

DownloadResult RbtLoader::HoldBits(std::string_view run) {
  for (;;) {
    const std::size_t taken = std::min(run.size(), heldLimit_ - bits_.size());
    bits_.append(run.substr(0, taken));
    run.remove_prefix(taken);
    // Past the limit the bits already held fill the PROM, so the rest of the
    // line only has to be checked, not kept; a run that counts past every
    // PROM sends what it holds instead, so that one hold stays the memory.
    if (run.empty() || !countsPastCapacity_) return DownloadResult::kSuccess;
    if (const auto result = SendLineBits(); result != DownloadResult::kSuccess) return result;
    bits_.clear();
  }
}

DownloadResult RbtLoader::SendByte(std::uint8_t value) { return SendCountedByte(target_, value, bytesSent_); }

DownloadResult RbtLoader::SendLineBits() {
  const std::size_t count = bits_.size();
  std::size_t i = 0;
  while (i < count) {
    // Whole bytes at once while the groups line up; the same packing as
    // RbtPackBit bit by bit.
    if (bitCount_ == 0 && count - i >= 8) {
      std::uint8_t value = 0;
      for (int k = 0; k < 8; ++k) value = static_cast<std::uint8_t>(value | ((bits_[i + k] - '0') << k));
      i += 8;
      if (const auto result = SendByte(value); result != DownloadResult::kSuccess) return result;
      continue;
    }
    if (!RbtPackBit(static_cast<std::uint8_t>(bits_[i++] - '0'), byteAccumulator_, bitCount_)) continue;
    if (const auto result = SendByte(byteAccumulator_); result != DownloadResult::kSuccess) return result;
  }
  return DownloadResult::kSuccess;
}

std::optional<std::uint64_t> RbtHeaderBitCount(std::string_view line) {
  constexpr std::string_view kKey = "Bits:";
  if (!line.starts_with(kKey)) return std::nullopt;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t i = kKey.size();
  while (i < line.size() && blank(line[i])) ++i;
  const std::size_t digits = i;
  std::uint64_t count = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    // Past any PROM's size the exact value no longer matters.
    count = std::min<std::uint64_t>(count * 10 + static_cast<std::uint64_t>(line[i] - '0'), kRbtBitCountLimit);
  }
  if (i == digits) return std::nullopt;
  while (i < line.size() && blank(line[i])) ++i;
  if (i != line.size()) return std::nullopt;
  return count;
}

RbtHeader ReadRbtHeader(TextReader& file) {
  RbtHeader header;
  std::string line;
  for (; header.lines < kRbtHeaderLines && !file.AtEnd(); ++header.lines) {
    const std::uint64_t lineNumber = file.LineNumber();
    file.ReadLine(line, kRbtHeaderLineKept);
    TakeRbtHeaderLine(line, header.design);
    if (line.size() > kRbtHeaderKeep) continue;
    if (const auto bits = RbtHeaderBitCount(line)) {
      header.bits = bits;
      header.bitsLine = lineNumber;
    }
  }
  return header;
}

DownloadResult RbtLoader::ReadHeader() {
  header_ = ReadRbtHeader(file_);
  return header_.Whole() ? DownloadResult::kSuccess : DownloadResult::kRbtLastLine;
}

FilePlace RbtLoader::Place(DownloadResult result) const {
  if (result == DownloadResult::kRbtLastLine) {
    return {FilePlace::Unit::kLine, static_cast<std::uint64_t>(header_.lines) + 1, {}};
  }
  if (result == DownloadResult::kRbtBitCount) return {FilePlace::Unit::kLine, header_.bitsLine, {}};
  return {FilePlace::Unit::kLine, file_.LineNumber(), {}};
}

DownloadResult RbtLoader::RbtTransfer(const CheckingHook& onChecking) {
  BeginTransfer(target_);
  bitCount_ = 0;
  bytesSent_ = 0;
  if (const auto result = ReadHeader(); result != DownloadResult::kSuccess) return result;

  std::uint64_t frameLength = 0;
  std::uint64_t bitsRead = 0;
  for (int bitLine = 1;; ++bitLine) {
    // With frames of length 0 the end of the file would read as one more
    // empty frame forever; it ends the bit lines instead.
    if (bitLine >= 3 && frameLength == 0 && file_.AtEnd()) break;
    if (const auto result = RbtReadBitLine(); result != DownloadResult::kSuccess) return result;
    if (const auto result = SendLineBits(); result != DownloadResult::kSuccess) return result;
    bitsRead += lineLength_;
    if (bitLine == 2) frameLength = lineLength_;
    if (bitLine >= 3 && lineLength_ != frameLength) break;
  }

  // The tools write the exact count; a file cut short (or still being
  // written) ends its bit lines early and would otherwise pass.
  if (header_.bits && *header_.bits != bitsRead) return DownloadResult::kRbtBitCount;
  const DownloadResult closingByte = SendByte(kRbtClosingByte);
  return FinishBitstream(target_, file_, closingByte, bytesSent_, onChecking);
}

DownloadResult RbtTransfer(const TransferTarget& target, TextReader& file, const CheckingHook& onChecking) {
  RbtLoader loader(target, file);
  const DownloadResult result = ReadErrorOr(file, loader.RbtTransfer(onChecking));
  ReportPlace(target, result, loader.Place(result));
  return result;
}

}  // namespace tavrenk
