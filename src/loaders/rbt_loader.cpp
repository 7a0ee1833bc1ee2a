#include "loaders/rbt_loader.h"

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
    : target_(target), file_(file), heldLimit_(8u * std::size_t{target.Capacity()} + 8u) {}

DownloadResult RbtLoader::RbtReadBitLine() {
  bits_.clear();
  lineLength_ = 0;
  for (int c = file_.Peek(); c != TextReader::kEnd && !TextReader::IsLineEndByte(c); c = file_.Peek()) {
    if (c != '0' && c != '1') return DownloadResult::kRbtIllegalCharacter;
    // Past the limit the bits already held fill the PROM, so the rest of the
    // line only has to be checked, not kept.
    if (bits_.size() < heldLimit_) bits_.push_back(static_cast<char>(c));
    ++lineLength_;
    file_.Advance();
  }
  file_.SkipLineEnd();
  return DownloadResult::kSuccess;
}

DownloadResult RbtLoader::SendLineBits() {
  const std::uint32_t capacity = target_.Capacity();
  for (char c : bits_) {
    if (!RbtPackBit(static_cast<std::uint8_t>(c - '0'), byteAccumulator_, bitCount_)) continue;
    target_.link.LinkWriteByte(target_.port, byteAccumulator_);
    if (++bytesSent_ >= capacity) return DownloadResult::kMemoryTooSmall;
  }
  return DownloadResult::kSuccess;
}

DownloadResult RbtLoader::SkipHeader() {
  for (int i = 0; i < kRbtHeaderLines; ++i) {
    if (file_.AtEnd()) return DownloadResult::kRbtLastLine;
    file_.SkipLine();
  }
  return DownloadResult::kSuccess;
}

DownloadResult RbtLoader::RbtTransfer(const CheckingHook& onChecking) {
  BeginTransfer(target_);
  bitCount_ = 0;
  bytesSent_ = 0;
  if (const auto result = SkipHeader(); result != DownloadResult::kSuccess) return result;

  std::uint64_t frameLength = 0;
  for (int bitLine = 1;; ++bitLine) {
    // With frames of length 0 the end of the file would read as one more
    // empty frame forever; it ends the bit lines instead.
    if (bitLine >= 3 && frameLength == 0 && file_.AtEnd()) break;
    if (const auto result = RbtReadBitLine(); result != DownloadResult::kSuccess) return result;
    if (const auto result = SendLineBits(); result != DownloadResult::kSuccess) return result;
    if (bitLine == 2) frameLength = lineLength_;
    if (bitLine >= 3 && lineLength_ != frameLength) break;
  }

  target_.link.LinkWriteByte(target_.port, kRbtClosingByte);
  if (++bytesSent_ >= target_.Capacity()) return DownloadResult::kRbtMemoryTooSmall;
  return FinishTransfer(target_, file_, bytesSent_, DownloadResult::kRbtCommunication, DownloadResult::kRbtOnly256k,
                        onChecking);
}

DownloadResult RbtTransfer(SimulatorLink& link, std::uint16_t port, std::uint8_t memoryIndex, TextReader& file,
                           const CheckingHook& onChecking) {
  RbtLoader loader(TransferTarget{link, port, memoryIndex}, file);
  return ReadErrorOr(file, loader.RbtTransfer(onChecking));
}

}  // namespace tavrenk
