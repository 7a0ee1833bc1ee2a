// The loaders on data files made by other people's tools. They live beside
// the project, not in it; without them these tests skip.
#include "support/real_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "board/emulated_board.h"
#include "engine/download.h"
#include "support/board_run.h"

namespace tavrenk {
namespace {

using namespace testing;

struct RealFile {
  const char* name;
  int status;
  std::uint32_t stored;  // bytes the board holds afterwards
};

TEST(RealFiles, LoadAsTheirLayoutSays) {
  const std::filesystem::path root = RealFilePath();
  if (!std::filesystem::exists(root)) GTEST_SKIP() << RealFileMissing(root);
  const RealFile files[] = {
      {"mabowers_LITEFPGA.MCS", 0, 7558},
      {"shirriff_TEST1.RBT", 0, (40 + 160 * 75 + 8) / 8 + 1},
      {"lazardjurovic_TEST1.RBT", 0, (40 + 160 * 75 + 8) / 8 + 1},
      {"lazardjurovic_SITE_DEMO.RBT", 202, 0},  // one line, no header
      {"dahdi_pciradio.rbt", 0, 42096 + 1},
      {"dahdi_xpp_FPGA_FXS.hex", 21, 0},  // neither MCS nor RBT by name
  };
  for (const RealFile& file : files) {
    Settings settings;
    SetDefaultSettings(settings);
    settings.dataFileName = (root / file.name).string();
    settings.portAddress = "378";
    EmulatorProvider board;
    const DownloadOutcome outcome = Download(settings, board);
    EXPECT_EQ(outcome.status, file.status) << file.name << ": " << outcome.message;
    const auto emulated = board.LastBoard();
    EXPECT_EQ(emulated ? emulated->ByteCounter() : 0u, file.stored) << file.name;
  }
}

}  // namespace
}  // namespace tavrenk
