// The command line cut at "--" for CLI11, as both programs read theirs.
#include "common/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrenk {
namespace {

using Words = std::vector<std::string>;

TEST(CommandLine, TheNamesAfterTheFirstDoubleDashAreKeptApart) {
  struct Case {
    Words args;
    Words lastFirst;
    Words names;
    std::string lastOption;
  };
  // The words before the first "--" come back last first: {"write", "--port"} gives {"--port",
  // "write"}. That divider is dropped, while a second "--" after it is an ordinary name.
  const Case cases[] = {
      {{}, {}, {}, ""},
      {{"write", "--port"}, {"--port", "write"}, {}, "--port"},
      {{"write", "--port=", "--", "a.mcs"}, {"--port=", "write"}, {"a.mcs"}, "--port"},
      {{"write", "--", "--port", "--"}, {"write"}, {"--port", "--"}, "write"},
      {{"--", "x"}, {}, {"x"}, ""},
      {{"--trace=a=b"}, {"--trace=a=b"}, {}, "--trace"},
  };
  for (const Case& c : cases) {
    const CommandLineParts parts = SplitAtOptionsEnd(c.args);
    EXPECT_EQ(parts.lastFirst, c.lastFirst);
    EXPECT_EQ(parts.names, c.names);
    // The name is cut at the first '=', so "--trace=a=b" gives "--trace". With no word before the
    // divider it is empty.
    EXPECT_EQ(parts.LastOptionName(), c.lastOption);
  }
}

}  // namespace
}  // namespace tavrenk
