#include "common/parse_number.h"

#include <limits>
#include <optional>

namespace tavrenk {

namespace {

std::optional<unsigned> DigitValue(char c, unsigned base) {
  unsigned value;
  if (c >= '0' && c <= '9') {
    value = static_cast<unsigned>(c - '0');
  } else if (base == 16 && c >= 'A' && c <= 'F') {
    value = static_cast<unsigned>(c - 'A' + 10);
  } else if (base == 16 && c >= 'a' && c <= 'f') {
    value = static_cast<unsigned>(c - 'a' + 10);
  } else {
    return std::nullopt;
  }
  return value;
}

ParsedNumber Failure(std::size_t index) { return ParsedNumber{0, index + 1}; }

}  // namespace

ParsedNumber ParseNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  unsigned base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return Failure(i);

  // Decimal magnitudes may reach 2^31 for a negative number; hexadecimal
  // ones fill all 32 bits and wrap ("$FFFFFFFF" is -1).
  const std::uint64_t limit =
      base == 16 ? std::numeric_limits<std::uint32_t>::max()
                 : (negative ? std::uint64_t{1} << 31 : std::uint64_t{std::numeric_limits<std::int32_t>::max()});
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const auto digit = DigitValue(text[i], base);
    if (!digit) return Failure(i);
    magnitude = magnitude * base + *digit;
    if (magnitude > limit) return Failure(i);
  }
  auto bits = static_cast<std::uint32_t>(magnitude);
  if (negative) bits = ~bits + 1u;
  return ParsedNumber{static_cast<std::int32_t>(bits), 0};
}

}  // namespace tavrenk
