#include "engine/complete_file.h"

#include <gtest/gtest.h>

#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;

TEST(CompleteFile, ABitFileIsWholeWithItsWholeBitstream) {
  const auto data = PatternBytes(20000);
  const std::string bit = BitFile(std::string(data.begin(), data.end()));
  const struct {
    const char* name;
    std::string content;
    bool whole;
  } cases[] = {
      {"whole", bit, true},
      {"with bytes after it", bit + "xyz", true},
      {"empty", "", false},
      {"cut in the header", bit.substr(0, 30), false},
      {"cut in the bitstream", bit.substr(0, bit.size() - 1), false},
      {"not a bitstream file: the download tells why", "hello, world", true},
  };
  ScratchDir dir;
  for (const auto& c : cases) EXPECT_EQ(DataFileLooksComplete(dir.Write("d.bit", c.content)), c.whole) << c.name;
}

}  // namespace
}  // namespace tavrenk
