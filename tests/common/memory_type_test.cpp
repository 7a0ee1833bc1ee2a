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
  const struct {
    const char* what;
    std::string text;
    std::string shown;
  } cases[] = {
      {"C0 and DEL", "a\x1b[2J\tb\n\x7f\xE4", "a?[2J?b??\xE4"},
      {"C1 as UTF-8: CSI, NEL", "\xC2\x9B[2J\xC2\x85", "?[2J?"},
      {"C1 as bytes", "\x9B[2J\x85", "?[2J?"},
      {"line and paragraph separators", "\xE2\x80\xA8x\xE2\x80\xA9", "?x?"},
      {"UTF-8 with 0x80-0x9F inside its characters", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a character cut short", "\xE2\x82", "\xE2?"},
      {"an overlong CSI", "\xC0\x9B", "\xC0?"},
      {"a surrogate", "\xED\xA0\x80", "\xED\xA0?"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\xF4???"},
      {"other bytes that are not UTF-8", "bad\xFF\xFE", "bad\xFF\xFE"},
  };
  for (const auto& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.what;
  EXPECT_EQ(PrintableLines("one\r\ntwo\n"), "one?\ntwo\n");
  EXPECT_EQ(PrintableLines("one\xC2\x85two\n"), "one?two\n");
  EXPECT_EQ(Join(std::vector<std::string>{}, ", "), "");
  EXPECT_EQ(Join(std::vector<std::string>{"a"}, ", "), "a");
  EXPECT_EQ(Join(std::vector<std::string_view>{"a", "b", "c"}, "|"), "a|b|c");
}

TEST(Text, Utf8IsToldAndBytesGoIntoBase64) {
  for (const std::string text : {"", "abc", "\xC3\xA9\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC2\x9B"}) {
    EXPECT_TRUE(IsUtf8(text)) << Printable(text);
  }
  for (const std::string text : {"\xFF", "a\xC0\x80", "\xED\xA0\x80", "\xE2\x82", "\x9B"}) {
    EXPECT_FALSE(IsUtf8(text)) << Printable(text);
  }
  EXPECT_EQ(Base64(""), "");
  EXPECT_EQ(Base64("f"), "Zg==");
  EXPECT_EQ(Base64("fo"), "Zm8=");
  EXPECT_EQ(Base64("foo"), "Zm9v");
  EXPECT_EQ(Base64("foobar"), "Zm9vYmFy");
  EXPECT_EQ(Base64("bad\xFF.mcs"), "YmFk/y5tY3M=");
}

TEST(Text, JsonWithControlsEscapedWritesWhatJsonLeavesRawAsEscapes) {
  EXPECT_EQ(JsonWithControlsEscaped("{\"a\": \"x\xC2\x9B[2J\x7F\xC2\x85\xE2\x80\xA8\xE2\x80\xA9\xC3\xA9\"}"),
            "{\"a\": \"x\\u009b[2J\\u007f\\u0085\\u2028\\u2029\xC3\xA9\"}");
}

}  // namespace
}  // namespace tavrenk
