#pragma once

// Names for the cases of table-driven tests.
#include <cctype>
#include <string>
#include <string_view>

namespace tavrenk::testing {

// A test name from a case's description: its words, capitalised and joined.
inline std::string TestNameOf(std::string_view description) {
  std::string name;
  bool wordStart = true;
  for (const char c : description) {
    const bool alnum = std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (alnum) name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    wordStart = !alnum;
  }
  return name;
}

}  // namespace tavrenk::testing
