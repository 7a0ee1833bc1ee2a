#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrenk {

// Upper-cases the letters a-z only; every other byte stays as it is.
std::string UpperCased(std::string_view text);

// The last three characters of a name (the whole name when shorter),
// upper-cased: the key by which data files are told apart.
std::string ExtensionKey(std::string_view name);

// Text from a file, a file name or the far side of ssh as a terminal or a
// box shows it, on one line: each control character becomes "?", so that
// none acts and no name breaks a message into lines. Control characters are
// the C0 ones (below 0x20) and DEL, the C1 ones (U+0080-U+009F) and the
// Unicode line and paragraph separators; where the text is not UTF-8, a byte
// 0x80-0x9F that is no part of a UTF-8 character is one too. Every other
// byte stays as it is. Every name that goes into a message goes through it.
// PrintableLines keeps the line ends (LF): a message of several lines.
std::string Printable(std::string_view text);
std::string PrintableLines(std::string_view text);

// Whether text is UTF-8 throughout (no overlong forms, no surrogates).
bool IsUtf8(std::string_view text);

// The bytes in base64 (RFC 4648, with padding).
std::string Base64(std::string_view bytes);

// JSON text (UTF-8) as it may go to a terminal too: the controls JSON
// leaves raw (DEL, C1, the line and paragraph separators) written as \u
// escapes, which mean the same to every reader.
std::string JsonWithControlsEscaped(std::string_view json);

// The parts with the separator between them: "a, b, c"; project gives the
// text of a part (a member pointer, a function), when a part is no text.
template <typename Parts, typename Project = std::identity>
std::string Join(const Parts& parts, std::string_view separator, Project project = {}) {
  std::string text;
  for (bool first = true; const auto& part : parts) {
    if (!first) text += separator;
    text += std::invoke(project, part);
    first = false;
  }
  return text;
}

// The parts between the separators: "a,,b" gives "a", "", "b"; an empty
// text gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator);

// "0x378", "0xD010": an I/O address as messages show it.
std::string HexAddress(std::uint64_t address);

// "text" in double quotes: a command for the user to type.
std::string Quoted(std::string_view command);

// One word for a POSIX shell, in single quotes.
std::string ShellQuoted(std::string_view word);

}  // namespace tavrenk
