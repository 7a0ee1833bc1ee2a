#pragma once

#include <string>
#include <string_view>

namespace tavrenk {

// The options of "tavrenk-cli write": its command line reads them, and the
// ssh board gives them to the tavrenk-cli on the board's computer.
inline constexpr std::string_view kMemoryOption = "--memory";
inline constexpr std::string_view kResetOption = "--reset";
inline constexpr std::string_view kPortOption = "--port";
inline constexpr std::string_view kBoardOption = "--board";
inline constexpr std::string_view kTraceOption = "--trace";
inline constexpr std::string_view kDumpOption = "--dump";
inline constexpr std::string_view kFormatOption = "--format";
inline constexpr std::string_view kProgressOption = "--progress";
inline constexpr std::string_view kSettleOption = "--settle";
inline constexpr std::string_view kSizeOption = "--size";
inline constexpr std::string_view kNoConfigOption = "--no-config";
inline constexpr std::string_view kWatchOption = "--watch";

// The one value --progress takes: the lines of engine/progress_lines.h.
inline constexpr std::string_view kProgressLinesValue = "lines";

// "--port=378": an option with its value in one word, so that a value
// that begins with "-" is never read as an option.
inline std::string OptionWord(std::string_view option, std::string_view value) {
  return std::string(option).append(1, '=').append(value);
}

}  // namespace tavrenk
