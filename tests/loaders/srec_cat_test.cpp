// MCS files written by srec_cat, the PROM-file tool most systems have:
// they load and store exactly what srec_cat itself reads out of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/board_run.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;

bool HaveSrecCat() { return std::system("command -v srec_cat >/dev/null 2>&1") == 0; }

int SrecCat(const std::string& arguments) { return std::system(("srec_cat " + arguments + " 2>&1").c_str()); }

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

struct SrecCatCase {
  const char* name;
  std::string input;   // srec_cat's input and its format
  std::string output;  // options after "-o file.mcs"
};

TEST(SrecCatFiles, StoreWhatSrecCatReadsOutOfThem) {
  if (!HaveSrecCat()) GTEST_SKIP() << "srec_cat is not installed (Debian package srecord)";
  ScratchDir dir;
  const std::string bin = dir.Write("in.bin", [] {
    const auto data = PatternBytes(100000, 5);
    return std::string(data.begin(), data.end());
  }());
  const std::string examples = TAVRENK_EXAMPLES_DIR;
  const SrecCatCase cases[] = {
      {"the MCS example rewritten", examples + "/blinky.mcs -intel", "-intel"},
      {"past 64 KB, linear address records", bin + " -binary", "-intel"},
      {"past 64 KB, CR LF line ends", bin + " -binary", "-intel -line-termination=crlf"},
      {"16-byte records and a linear start address", bin + " -binary -execution-start-address=0x1234",
       "-intel -output-block-size=16"},
      {"segment address records and a segment start address", bin + " -binary -execution-start-address=0x1234",
       "-intel -address-length=3"},
      {"the MCS example in 128-byte records", examples + "/blinky.mcs -intel", "-intel -line-length=267"},
      {"lines of up to 255 characters", bin + " -binary", "-intel -line-length=255"},
      {"lines of up to 300 characters", bin + " -binary", "-intel -line-length=300"},
      {"255-byte records", bin + " -binary", "-intel -line-length=521 -output-block-size=255"},
  };
  for (const SrecCatCase& c : cases) {
    const std::string mcs = (dir.Path() / "out.mcs").string();
    const std::string back = (dir.Path() / "back.bin").string();
    ASSERT_EQ(SrecCat(c.input + " -o " + mcs + " " + c.output), 0) << c.name;
    ASSERT_EQ(SrecCat(mcs + " -intel -o " + back + " -binary"), 0) << c.name;
    const BoardRun run = LoadOnBoard(Format::kMcs, ReadWholeFile(mcs));
    EXPECT_EQ(run.result, DownloadResult::kSuccess) << c.name;
    EXPECT_EQ(run.Stored(), Bytes(ReadWholeFile(back))) << c.name;
    EXPECT_TRUE(run.board->TargetReleased()) << c.name;
  }
}

}  // namespace
}  // namespace tavrenk
