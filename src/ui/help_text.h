#pragma once

#include <array>
#include <string_view>

namespace tavrenk {

inline constexpr int kHelpLineCount = 59;
inline constexpr int kHelpLineLength = 99;  // characters drawn of a line at most

extern const std::array<std::string_view, kHelpLineCount> kHelpLines;

}  // namespace tavrenk
