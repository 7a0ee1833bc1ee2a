#pragma once

// The bytes a data file that loads must put on the board, decoded the
// plain way: the whole file in memory, one rule after the other, no checks
// (they ran in the loader; these run only on files it accepted). The
// loaders' streaming and scanning must come to the same bytes.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrenk::fuzz {

// Lines by the shared reading rules: the content ends at a Ctrl-Z, a line
// at CR, CR LF or LF.
class PlainLines {
 public:
  explicit PlainLines(std::string_view text) : text_(text.substr(0, text.find('\x1a'))) {}
  bool AtEnd() const { return position_ == text_.size(); }
  void SkipWhite() {
    while (!AtEnd() && static_cast<unsigned char>(text_[position_]) <= ' ') ++position_;
  }
  std::string_view Next() {
    const std::size_t end = std::min(text_.find_first_of("\r\n", position_), text_.size());
    const std::string_view line = text_.substr(position_, end - position_);
    position_ = end;
    if (!AtEnd() && text_[position_] == '\r') ++position_;
    if (!AtEnd() && text_[position_] == '\n' && (position_ == end || text_[position_ - 1] == '\r')) ++position_;
    return line;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// The byte whose two digits stand at index i of the line.
inline std::optional<std::uint8_t> PlainHexByte(std::string_view line, std::size_t i) {
  if (i + 2 > line.size()) return std::nullopt;
  const std::string digits(line.substr(i, 2));
  return static_cast<std::uint8_t>(std::stoul(digits, nullptr, 16));
}

// The data fields of the records after the first, less the address
// records (02, 04) and the start address records (03, 05).
inline std::optional<std::vector<std::uint8_t>> McsPlainBytes(std::string_view text) {
  constexpr std::size_t kLineCut = 255;
  PlainLines lines(text);
  std::vector<std::uint8_t> bytes;
  lines.Next();  // the first record sends nothing
  for (lines.SkipWhite(); !lines.AtEnd(); lines.SkipWhite()) {
    // A record that fits is cut at 255 characters; one whose byte count
    // needs more is the whole line.
    const std::string_view line = lines.Next();
    const auto count = PlainHexByte(line, 1);
    const bool fits = count && 2u * *count + 11 <= kLineCut;
    const std::string_view record = fits ? line.substr(0, kLineCut) : line;
    const auto type = PlainHexByte(record, 7);
    if (!count || !type) return std::nullopt;
    if (*type >= 2 && *type <= 5) continue;
    for (std::size_t j = 0; j < *count; ++j) {
      const auto byte = PlainHexByte(record, 9 + 2 * j);
      if (!byte) return std::nullopt;
      bytes.push_back(*byte);
    }
  }
  return bytes;
}

// Seven header lines, then the bits of the bit lines, eight to a byte with
// the first bit least significant, then the closing byte.
// A header line of at most 64 characters that reads "Bits:", blanks or
// tabs, digits and blanks or tabs names the exact number of bits.
inline std::optional<std::size_t> HeaderBitCount(std::string_view line) {
  constexpr std::string_view kKey = "Bits:";
  if (line.size() > 64 || line.substr(0, kKey.size()) != kKey) return std::nullopt;
  std::string rest(line.substr(kKey.size()));
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
  const std::size_t digits = rest.find_first_not_of(" \t");
  if (digits == std::string::npos || rest.find_first_not_of("0123456789", digits) != std::string::npos) {
    return std::nullopt;
  }
  // Beyond 2^40 bits, far past every PROM's size, the value is capped.
  constexpr std::size_t kCap = std::size_t{1} << 40;
  std::string number = rest.substr(digits);
  number.erase(0, std::min(number.find_first_not_of('0'), number.size() - 1));
  return number.size() > 13 ? kCap : std::min<std::size_t>(std::stoull(number), kCap);
}

inline std::optional<std::vector<std::uint8_t>> RbtPlainBytes(std::string_view text) {
  PlainLines lines(text);
  std::optional<std::size_t> headerBits;
  for (int i = 0; i < 7; ++i) {
    if (const auto count = HeaderBitCount(lines.Next())) headerBits = count;
  }
  std::string bits;
  std::size_t frameLength = 0;
  for (int bitLine = 1;; ++bitLine) {
    if (bitLine >= 3 && frameLength == 0 && lines.AtEnd()) break;
    const std::string_view line = lines.Next();
    bits += line;
    if (bitLine == 2) frameLength = line.size();
    if (bitLine >= 3 && line.size() != frameLength) break;
  }
  if (headerBits && *headerBits != bits.size()) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 8 <= bits.size(); i += 8) {
    unsigned value = 0;
    for (std::size_t k = 0; k < 8; ++k) value |= (bits[i + k] == '1' ? 1u : 0u) << k;
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  bytes.push_back(0xFF);
  return bytes;
}

// The header's first two fields (13 bytes), then fields of a key and a
// 2-byte length up to the key 'e', whose 4-byte length gives the
// bitstream; its bytes go with their bits in the opposite order, then
// the closing byte.
inline std::optional<std::vector<std::uint8_t>> BitPlainBytes(std::string_view file) {
  std::size_t at = 13;
  const auto number = [&](std::size_t digits) -> std::optional<std::uint32_t> {
    if (file.size() - std::min(at, file.size()) < digits) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) value = value * 256 + static_cast<unsigned char>(file[at++]);
    return value;
  };
  while (at < file.size()) {
    const char key = file[at++];
    const auto length = number(key == 'e' ? 4 : 2);
    if (!length) return std::nullopt;
    if (key != 'e') {
      at += *length;
      continue;
    }
    if (file.size() - std::min(at, file.size()) < *length) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < *length; ++i) {
      const auto byte = static_cast<unsigned char>(file[at + i]);
      unsigned reversed = 0;
      for (unsigned b = 0; b < 8; ++b) reversed |= ((byte >> b) & 1u) << (7 - b);
      bytes.push_back(static_cast<std::uint8_t>(reversed));
    }
    bytes.push_back(0xFF);
    return bytes;
  }
  return std::nullopt;
}

}  // namespace tavrenk::fuzz
