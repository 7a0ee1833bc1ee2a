// Save setting over every kind of name tavrenk.cfg can be: only a regular
// file or a new one is written (through a link too), with what the user set
// kept; anything else is refused with a box that names it, and stays.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "settings/settings_file.h"
#include "support/case_names.h"
#include "support/data_files.h"
#include "support/write_targets.h"

namespace tavrenk {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class SaveTargetTest : public WriteTargetTest {};

// Named for the permission tests, which run it again as a plain user.
TEST_P(SaveTargetTest, WritesOnlyWhatPermissionsAndKindAllow) {
  const WriteTargetCase& c = GetParam();
  ScratchDir dir;
  ASSERT_TRUE(dir.Made());
  dir.Write(kKeptDataFile, McsFile(PatternBytes(300)));
  const fs::path config = dir.Path() / kSettingsFileName;
  c.make(dir.Path(), config);
  const auto before = FolderState(dir.Path());
  Settings settings;
  SetDefaultSettings(settings);
  settings.dataFileName = (dir.Path() / kKeptDataFile).string();

  const SettingCommandOutcome outcome = SaveSettingCommand(settings, config.string());
  if (c.saveEnds.empty()) {
    EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
    ExpectOnlyWritten(before, FolderState(dir.Path()), kSettingsFileName, c);
    return;
  }
  ASSERT_EQ(outcome.messages.size(), 1u);
  const std::string box = outcome.messages.front();
  EXPECT_EQ(box, "File can't open\n" + config.string() + WithFolder(c.saveEnds, dir.Path()));
  EXPECT_EQ(FolderState(dir.Path()), before) << "everything stays";
}

INSTANTIATE_TEST_SUITE_P(Targets, SaveTargetTest, ::testing::ValuesIn(kWriteTargets),
                         [](const auto& info) { return TestNameOf(info.param.name); });

}  // namespace
}  // namespace tavrenk
