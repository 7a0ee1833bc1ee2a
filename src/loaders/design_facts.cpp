#include "loaders/design_facts.h"

#include <array>

#include "common/text.h"

namespace tavrenk {

namespace {

constexpr std::string_view kOlderFirstLine = "Xilinx LCA ";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The next word of text, taken off its front.
std::string_view NextWord(std::string_view& text) {
  text = Trimmed(text);
  std::size_t end = 0;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

struct KeyedField {
  std::string_view key;  // upper-cased, before the colon
  std::string DesignFacts::*field;
};

constexpr std::array kKeyedFields{
    KeyedField{"DESIGN NAME", &DesignFacts::designName},
    KeyedField{"PART", &DesignFacts::part},
    KeyedField{"DATE", &DesignFacts::date},
};

}  // namespace

void TakeRbtHeaderLine(std::string_view line, DesignFacts& facts) {
  if (line.starts_with(kOlderFirstLine)) {
    std::string_view rest = line.substr(kOlderFirstLine.size());
    facts.designName = NextWord(rest);
    facts.part = NextWord(rest);
    return;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string key = UpperCased(Trimmed(line.substr(0, colon)));
  for (const KeyedField& keyed : kKeyedFields) {
    if (keyed.key == key) facts.*keyed.field = Trimmed(line.substr(colon + 1));
  }
}

}  // namespace tavrenk
