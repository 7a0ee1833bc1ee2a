// A trace or a dump over every kind of name that is there already: what
// the user set (a mode, a link, a device, the data file) stays, and what
// cannot be written is refused before the port, with the system's words.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "board_choice/board_choice.h"
#include "engine/run.h"
#include "support/case_names.h"
#include "support/data_files.h"
#include "support/write_targets.h"

namespace tavrenk {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class OutputTargetTest : public WriteTargetTest {};

// Named for the permission tests, which run it again as a plain user.
TEST_P(OutputTargetTest, WritesOnlyWhatPermissionsAndKindAllow) {
  const WriteTargetCase& c = GetParam();
  for (const bool dump : {false, true}) {
    SCOPED_TRACE(dump ? "--dump" : "--trace");
    ScratchDir dir;
    ASSERT_TRUE(dir.Made());
    dir.Write(kKeptDataFile, McsFile(PatternBytes(300)));
    const fs::path target = dir.Path() / "out";
    c.make(dir.Path(), target);
    const auto before = FolderState(dir.Path());
    RunOutputs outputs;
    (dump ? outputs.dump : outputs.trace) = target.string();
    Settings settings;
    SetDefaultSettings(settings);
    settings.dataFileName = (dir.Path() / kKeptDataFile).string();
    settings.portAddress = "378";
    BoardChoice board = ChooseBoard("emulator");
    const DownloadOutcome outcome = RunOnBoard(*board.board, settings, outputs, {});

    EXPECT_EQ(outcome.status, c.outputStatus) << outcome.message;
    const std::string ends = WithFolder(c.outputEnds, dir.Path());
    EXPECT_TRUE(outcome.message.ends_with(ends)) << outcome.message << "\nshould end with\n" << ends;
    if (c.outputStatus != 0) {
      EXPECT_NE(outcome.message.find(target.string()), std::string::npos) << "names the file: " << outcome.message;
    }
    if (c.outputStatus == 0) {
      ExpectOnlyWritten(before, FolderState(dir.Path()), target.filename(), c);
    } else {
      EXPECT_EQ(FolderState(dir.Path()), before) << "everything stays";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, OutputTargetTest, ::testing::ValuesIn(kWriteTargets),
                         [](const auto& info) { return TestNameOf(info.param.name); });

}  // namespace
}  // namespace tavrenk
