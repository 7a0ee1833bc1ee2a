#include "common/text.h"

#include <algorithm>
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

constexpr char kShownForControl = '?';

// The length of the UTF-8 character at the start of text and its code
// point; a length of 0 when no valid one starts there.
struct Utf8Character {
  std::size_t length = 0;
  char32_t codePoint = 0;
};

Utf8Character Utf8At(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t codePoint = 0;
  char32_t lowest = 0;
  if (lead < 0x80) return {1, lead};
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1F, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0F, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07, lowest = 0x10000;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    codePoint = codePoint << 6 | (byte(i) & 0x3F);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  if (codePoint < lowest || surrogate || codePoint > 0x10FFFF) return {};
  return {length, codePoint};
}

bool IsControl(char32_t codePoint) {
  return codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint <= 0x9F) || codePoint == 0x2028 ||
         codePoint == 0x2029;
}

std::string Printed(std::string_view text, bool keepLineEnds) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Character character = Utf8At(text);
    // A byte that starts no character: C1 as a byte of its own, else kept.
    const std::size_t length = character.length == 0 ? 1 : character.length;
    const char32_t shown = character.length == 0 ? static_cast<unsigned char>(text.front()) : character.codePoint;
    if (IsControl(shown) && !(keepLineEnds && shown == '\n')) {
      out += kShownForControl;
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace

std::string Printable(std::string_view text) { return Printed(text, false); }

std::string PrintableLines(std::string_view text) { return Printed(text, true); }

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = Utf8At(text).length;
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string Base64(std::string_view bytes) {
  constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - at);
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      group = group << 8 | (i < n ? static_cast<unsigned char>(bytes[at + i]) : 0u);
    }
    for (std::size_t i = 0; i < 4; ++i) out += i <= n ? kDigits[group >> (18 - 6 * i) & 0x3F] : '=';
  }
  return out;
}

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

}  // namespace tavrenk
