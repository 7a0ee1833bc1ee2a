#include "common/memory_type.h"

#include "common/text.h"

namespace tavrenk {

namespace {

std::string WithoutBlanks(std::string_view text) {
  std::string result;
  for (char c : text) {
    if (c != ' ') result += c;
  }
  return result;
}

}  // namespace

std::optional<std::uint8_t> FindMemoryType(std::string_view text) {
  if (text.size() == 1 && text[0] >= '0' && text[0] < char('0' + kMemoryTypeCount)) {
    return static_cast<std::uint8_t>(text[0] - '0');
  }
  const std::string wanted = UpperCased(WithoutBlanks(text));
  for (std::size_t i = 0; i < kMemoryTypeCount; ++i) {
    if (UpperCased(WithoutBlanks(kMemoryTypes[i].label)) == wanted) {
      return static_cast<std::uint8_t>(i);
    }
  }
  return std::nullopt;
}

std::optional<std::uint8_t> FindResetPolarity(std::string_view text) {
  const std::string wanted = UpperCased(text);
  for (std::size_t i = 0; i < kResetPolarityCount; ++i) {
    if (UpperCased(kResetPolarityLabels[i]) == wanted) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

std::string_view MemoryTypeName(std::uint8_t index) {
  std::string_view label = kMemoryTypes[index].label;
  while (!label.empty() && label.front() == ' ') label.remove_prefix(1);
  return label;
}

}  // namespace tavrenk
