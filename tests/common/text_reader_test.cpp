#include "common/text_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/sources.h"

namespace tavrenk {
namespace {

using namespace std::literals;

std::vector<std::string> AllLines(std::string_view data, std::size_t maxKeep = 255, std::size_t bufferSize = 3) {
  MemorySource source(data);
  TextReader reader(source, bufferSize);
  std::vector<std::string> lines;
  std::string line;
  while (!reader.AtEnd()) {
    reader.ReadLine(line, maxKeep);
    lines.push_back(line);
  }
  return lines;
}

using Lines = std::vector<std::string>;

TEST(TextReader, EndsLinesAtCrCrLfAndLoneLf) {
  EXPECT_EQ(AllLines("a\r\nb\rc\nd"), (Lines{"a", "b", "c", "d"}));
  EXPECT_EQ(AllLines("a\n\rb"), (Lines{"a", "", "b"}));  // LF then CR: two line ends
  EXPECT_EQ(AllLines("a\r\n\r\nb\r\n"), (Lines{"a", "", "b"}));
  EXPECT_EQ(AllLines(""), Lines{});
}

TEST(TextReader, CtrlZEndsTheContentLikeTheEnd) {
  EXPECT_EQ(AllLines("one\r\ntw\x1Ao\r\nthree"), (Lines{"one", "tw"}));
  MemorySource source(
      "ab\x1A"
      "cd");
  TextReader reader(source);
  EXPECT_EQ(reader.Get(), 'a');
  EXPECT_EQ(reader.Get(), 'b');
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.Get(), TextReader::kEnd);
  EXPECT_TRUE(reader.SkipWhiteThenAtEnd());
  EXPECT_FALSE(reader.Failed());
}

TEST(TextReader, KeepsAtMostTheCutAndDiscardsTheRestOfTheLine) {
  const std::string longLine(300, 'x');
  const Lines lines = AllLines(longLine + "\r\nnext", 255);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], "next");
}

TEST(TextReader, SkipsWhiteSpaceButNotCtrlZ) {
  MemorySource source(" \t\r\n\x01\x00 :x"sv);
  TextReader reader(source, 2);
  EXPECT_FALSE(reader.SkipWhiteThenAtEnd());
  EXPECT_EQ(reader.Peek(), ':');

  MemorySource tail(" \r\n \x1A :x");
  TextReader tailReader(tail);
  EXPECT_TRUE(tailReader.SkipWhiteThenAtEnd());
}

TEST(TextReader, AReadErrorEndsTheContentAndIsKept) {
  ::tavrenk::testing::FailingAfter source("abc");
  TextReader reader(source, 16);
  std::string line;
  reader.ReadLine(line, 255);
  EXPECT_EQ(line, "abc");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_TRUE(reader.Failed());
  EXPECT_EQ(reader.ErrorNumber(), EIO);
}

TEST(TextReader, ReportsProgressOnEachRefill) {
  const std::string data(10, 'x');
  MemorySource source(data);
  TextReader reader(source, 4);
  std::vector<std::uint64_t> ticks;
  reader.SetProgressObserver([&](std::uint64_t n) { ticks.push_back(n); });
  reader.SkipLine();
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{4, 8, 10}));
}

}  // namespace
}  // namespace tavrenk
