#include "common/text.h"

#include <charconv>

namespace tavrenk {

std::string UpperCased(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string ExtensionKey(std::string_view name) {
  return UpperCased(name.size() > 3 ? name.substr(name.size() - 3) : name);
}

namespace {

std::string Printed(std::string_view text, bool keepLineEnds) {
  std::string out(text);
  for (char& c : out) {
    if ((static_cast<unsigned char>(c) < 0x20 || c == 0x7F) && !(keepLineEnds && c == '\n')) c = '?';
  }
  return out;
}

}  // namespace

std::string Printable(std::string_view text) { return Printed(text, false); }

std::string PrintableLines(std::string_view text) { return Printed(text, true); }

std::string HexAddress(std::uint64_t address) {
  char digits[17];
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, address, 16);
  return "0x" + UpperCased(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::string Quoted(std::string_view command) {
  std::string quoted(1, '"');
  quoted.append(command).push_back('"');
  return quoted;
}

std::string ShellQuoted(std::string_view word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace tavrenk
