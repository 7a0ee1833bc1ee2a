#include "common/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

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

// The lead bytes of the characters of two to four bytes: how many bytes
// follow, the bits the lead holds, and the lowest code point of that length
// (a lower one is an overlong form).
struct Utf8Lead {
  unsigned char first;
  unsigned char last;
  std::size_t length;
  unsigned char bits;
  char32_t lowest;
};

constexpr std::array kUtf8Leads{
    Utf8Lead{0xC2, 0xDF, 2, 0x1F, 0x80},
    Utf8Lead{0xE0, 0xEF, 3, 0x0F, 0x800},
    Utf8Lead{0xF0, 0xF4, 4, 0x07, 0x10000},
};

Utf8Character Utf8At(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (byte(0) < 0x80) return {1, byte(0)};
  const auto lead = std::find_if(kUtf8Leads.begin(), kUtf8Leads.end(),
                                 [&](const Utf8Lead& l) { return byte(0) >= l.first && byte(0) <= l.last; });
  if (lead == kUtf8Leads.end() || text.size() < lead->length) return {};
  char32_t codePoint = byte(0) & lead->bits;
  for (std::size_t i = 1; i < lead->length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    codePoint = codePoint << 6 | (byte(i) & 0x3F);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  if (codePoint < lead->lowest || surrogate || codePoint > 0x10FFFF) return {};
  return {lead->length, codePoint};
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

std::string JsonWithControlsEscaped(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  const auto escape = [&out](unsigned codePoint) {
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04x", codePoint);
    out += text;
  };
  for (std::size_t i = 0; i < json.size(); ++i) {
    const auto byte = [&](std::size_t at) { return at < json.size() ? static_cast<unsigned char>(json[at]) : 0u; };
    if (byte(i) == 0x7F) {
      escape(0x7F);
    } else if (byte(i) == 0xC2 && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F) {
      escape(byte(++i));
    } else if (byte(i) == 0xE2 && byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9)) {
      escape(0x2000 | (byte(i + 2) - 0x80));
      i += 2;
    } else {
      out += json[i];
    }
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
