#include "common/parse_number.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace tavrenk {
namespace {

struct NumberCase {
  const char* text;
  std::int32_t value;
  std::size_t errorPosition;
};

void PrintTo(const NumberCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

// A test name from the text: digits and letters as they are, the other
// characters by name ("-$10" is TextMinusHex10).
std::string NameOf(std::string_view text) {
  if (text.empty()) return "TextEmpty";
  std::string name = "Text";
  for (const char c : text) {
    switch (c) {
      case '$': name += "Hex"; break;
      case '+': name += "Plus"; break;
      case '-': name += "Minus"; break;
      case ' ': name += "Blank"; break;
      case '\t': name += "Tab"; break;
      default: name += c;
    }
  }
  return name;
}

class ParseNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumberTest, GivesValueAndErrorPosition) {
  const NumberCase& c = GetParam();
  const ParsedNumber parsed = ParseNumber(c.text);
  EXPECT_EQ(parsed.value, c.value) << '"' << c.text << '"';
  EXPECT_EQ(parsed.errorPosition, c.errorPosition) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseNumberTest,
                         ::testing::Values(
                             // decimal, blanks and signs
                             NumberCase{"0", 0, 0}, NumberCase{"5", 5, 0}, NumberCase{"   42", 42, 0},
                             NumberCase{"+7", 7, 0}, NumberCase{"-1", -1, 0}, NumberCase{"2147483647", 2147483647, 0},
                             NumberCase{"-2147483648", std::int32_t(-2147483647 - 1), 0},
                             NumberCase{"2147483648", 0, 10}, NumberCase{"-2147483649", 0, 11},
                             NumberCase{"99999999999", 0, 10},
                             // hexadecimal: 32 significant bits, leading zeros free, both letter cases
                             NumberCase{"$378", 0x378, 0}, NumberCase{"$3bc", 0x3BC, 0}, NumberCase{"$FFFFFFFF", -1, 0},
                             NumberCase{"$7FFFFFFF", 0x7FFFFFFF, 0}, NumberCase{"$000000001", 1, 0},
                             NumberCase{"-$10", -16, 0}, NumberCase{"  +$A", 10, 0}, NumberCase{"$100000000", 0, 10},
                             // failures and their positions
                             NumberCase{"", 0, 1}, NumberCase{"$", 0, 2}, NumberCase{"+", 0, 2},
                             NumberCase{"   ", 0, 4}, NumberCase{"5 ", 0, 2}, NumberCase{"\t5", 0, 1},
                             NumberCase{"- 5", 0, 2}, NumberCase{"$$5", 0, 2}, NumberCase{"$-5", 0, 2},
                             NumberCase{"$G", 0, 2}, NumberCase{"12a", 0, 3}, NumberCase{"$ 378", 0, 2},
                             NumberCase{"+-1", 0, 2}, NumberCase{"1e3", 0, 2}),
                         [](const auto& info) { return NameOf(info.param.text); });

}  // namespace
}  // namespace tavrenk
