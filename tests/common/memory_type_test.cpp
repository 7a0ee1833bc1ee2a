#include "common/memory_type.h"

#include <gtest/gtest.h>

#include "common/settings.h"
#include "common/text.h"

namespace tavrenk {
namespace {

TEST(MemoryType, FindsByIndexOrLabelInAnyForm) {
  struct Case {
    const char* text;
    std::optional<std::uint8_t> index;
  } cases[] = {{"0", 0},       {"5", 5},     {"6", std::nullopt}, {"XC1718D", 0},           {"xc17256d", 4},
               {" 1 MBit", 5}, {"1MBit", 5}, {"1mbit", 5},        {"XC1700", std::nullopt}, {"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(FindMemoryType(c.text), c.index) << '"' << c.text << '"';
  EXPECT_EQ(FindResetPolarity("low"), 0);
  EXPECT_EQ(FindResetPolarity("HIGH"), 1);
  EXPECT_EQ(FindResetPolarity("up"), std::nullopt);
}

TEST(Settings, DefaultsAndTheIndexAFlagGroupSelects) {
  Settings settings;
  SetDefaultSettings(settings);
  EXPECT_EQ(settings.dataFileName, "Not read");
  EXPECT_EQ(settings.portAddress, "   ");
  EXPECT_EQ(MemoryIndexOf(settings), 5);
  EXPECT_EQ(ResetIndexOf(settings), 0);

  settings.memoryFlags = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(MemoryIndexOf(settings), 0);  // none set
  settings.memoryFlags = {0, 0, 1, 0, 1, 0};
  EXPECT_EQ(MemoryIndexOf(settings), 4);  // the highest wins
  settings.memoryFlags = {0, 0, 1, 0, 2, 0};
  EXPECT_EQ(MemoryIndexOf(settings), 2);  // a 2 is not set
}

TEST(Text, ExtensionKeyTakesTheLastThreeCharactersUpperCased) {
  EXPECT_EQ(ExtensionKey("design.mcs"), "MCS");
  EXPECT_EQ(ExtensionKey("DESIGNRBT"), "RBT");
  EXPECT_EQ(ExtensionKey("CS"), "CS");
  EXPECT_EQ(ExtensionKey("Not read"), "EAD");
  EXPECT_EQ(UpperCased("a\xE4z{"), "A\xE4Z{");  // only a-z change
}

TEST(Text, PrintableShowsControlCharactersAsQuestionMarksAndJoinPutsTheSeparatorBetween) {
  EXPECT_EQ(Printable("a\x1b[2J\tb\n\x7f\xE4"), "a?[2J?b??\xE4");
  EXPECT_EQ(PrintableLines("one\r\ntwo\n"), "one?\ntwo\n");
  EXPECT_EQ(Join(std::vector<std::string>{}, ", "), "");
  EXPECT_EQ(Join(std::vector<std::string>{"a"}, ", "), "a");
  EXPECT_EQ(Join(std::vector<std::string_view>{"a", "b", "c"}, "|"), "a|b|c");
}

}  // namespace
}  // namespace tavrenk
