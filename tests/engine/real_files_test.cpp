// The loaders on data files made by other people's tools. They live beside
// the project, not in it; without them these tests skip.
#include "support/real_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "board/emulated_board.h"
#include "engine/download.h"
#include "support/board_run.h"
#include "support/data_files.h"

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

// An Intel-HEX file of 128-byte records from a firmware tree: as it stands
// its comment lines refuse it, and the second line says where; without
// them it loads whole (82555 bytes, as srec_cat reads it).
TEST(RealFiles, LongRecordsOfAFirmwareTreeLoadOnceItsCommentsAreGone) {
  const std::filesystem::path file = std::filesystem::path(TAVRENK_REALFILES_DIR) / "dahdi_xpp_FPGA_FXS.hex";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no real file " << file;
  const std::string text = ReadWholeFile(file);
  ScratchDir dir;
  Settings settings;
  SetDefaultSettings(settings);
  settings.dataFileName = dir.Write("fxs.mcs", text);
  settings.portAddress = "378";
  EmulatorProvider board;
  const DownloadOutcome asItStands = Download(settings, board);
  EXPECT_EQ(asItStands.status, 102);
  EXPECT_EQ(asItStands.hint, "line 1 of " + settings.dataFileName + ": \"#\"");

  std::string records;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (text[at] != '#') records += text.substr(at, end + 1 - at);
    at = end + 1;
  }
  const BoardRun run = LoadOnBoard(Format::kMcs, records);
  EXPECT_EQ(run.result, DownloadResult::kSuccess);
  EXPECT_EQ(run.board->ByteCounter(), 82555u);
}

}  // namespace
}  // namespace tavrenk
