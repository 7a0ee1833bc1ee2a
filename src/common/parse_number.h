#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavrenk {

struct ParsedNumber {
  std::int32_t value = 0;         // 0 whenever the conversion fails
  std::size_t errorPosition = 0;  // 1-based position of the first bad character; 0 = success

  bool ok() const { return errorPosition == 0; }
};

// Leading blanks (character 32 only), an optional sign, then either "$" and
// hexadecimal digits (at most 32 significant bits) or decimal digits within
// the signed 32-bit range. Anything else is an error at its position.
ParsedNumber ParseNumber(std::string_view text);

}  // namespace tavrenk
