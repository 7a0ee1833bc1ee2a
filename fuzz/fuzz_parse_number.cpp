// Arbitrary text through ParseNumber: the result is consistent with itself,
// and what it accepts it reads as the standard conversion does.
#include <charconv>
#include <cstdint>
#include <string>

#include "common/parse_number.h"
#include "fuzz_support.h"

namespace tavrenk::fuzz {
namespace {

// The digits after the blanks, the sign and the "$", as std::from_chars
// reads them (it takes no sign and no prefix); nullopt when it cannot.
std::optional<std::uint64_t> StandardMagnitude(std::string_view digits, int base) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace
}  // namespace tavrenk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavrenk;
  using namespace tavrenk::fuzz;
  const std::string_view text = AsText(data, size);
  const ParsedNumber parsed = ParseNumber(text);
  if (!parsed.ok()) {
    FUZZ_CHECK(parsed.value == 0);
    FUZZ_CHECK(parsed.errorPosition <= text.size() + 1);
    // Everything before the bad character converts or fails at its end.
    const ParsedNumber prefix = ParseNumber(text.substr(0, parsed.errorPosition - 1));
    FUZZ_CHECK(prefix.ok() || prefix.errorPosition == parsed.errorPosition);
    return 0;
  }
  std::size_t i = text.find_first_not_of(' ');
  FUZZ_CHECK(i != std::string_view::npos);
  const bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') ++i;
  const bool hexadecimal = text[i] == '$';
  if (hexadecimal) ++i;
  const std::string_view digits = text.substr(i);
  FUZZ_CHECK(!digits.empty());
  // from_chars would take lower-case and upper-case digits alike, but no
  // sign: a sign here would have been a bad character.
  FUZZ_CHECK(digits.find_first_of("+- ") == std::string_view::npos);
  const auto magnitude = StandardMagnitude(digits, hexadecimal ? 16 : 10);
  FUZZ_CHECK(magnitude.has_value());
  if (hexadecimal) {
    FUZZ_CHECK(*magnitude <= 0xFFFFFFFFu);
  } else {
    FUZZ_CHECK(*magnitude <= (negative ? 0x80000000u : 0x7FFFFFFFu));
  }
  const auto bits = static_cast<std::uint32_t>(negative ? 0u - *magnitude : *magnitude);
  FUZZ_CHECK(static_cast<std::uint32_t>(parsed.value) == bits);
  // And back: the number's own text reads as the same number.
  FUZZ_CHECK(ParseNumber(std::to_string(parsed.value)).value == parsed.value);
  return 0;
}
