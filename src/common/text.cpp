#include "common/text.h"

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

}  // namespace tavrenk
