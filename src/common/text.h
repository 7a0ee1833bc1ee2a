#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrenk {

// Upper-cases the letters a-z only; every other byte stays as it is.
std::string UpperCased(std::string_view text);

// The last three characters of a name (the whole name when shorter),
// upper-cased: the key by which data files are told apart.
std::string ExtensionKey(std::string_view name);

// A file's text on a terminal or in a box: control characters would act,
// not show, so each becomes "?".
std::string Printable(std::string_view text);

// "0x378", "0xD010": an I/O address as messages show it.
std::string HexAddress(std::uint64_t address);

// "text" in double quotes: a command for the user to type.
std::string Quoted(std::string_view command);

}  // namespace tavrenk
