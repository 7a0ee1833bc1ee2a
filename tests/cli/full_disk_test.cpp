// The outputs on a full disk, on a small file system of the test's own (a
// tmpfs mounted in a user and mount namespace; skipped where none can be).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;

// Runs the arguments after mounting a tmpfs of size on "small" in dir; what
// is in it afterwards is copied to "small.after" (it goes with the mount).
CliRun RunOnSmallDisk(const ScratchDir& dir, const std::string& size, const std::vector<std::string>& args) {
  std::vector<std::string> command{"--user",
                                   "--map-root-user",
                                   "--mount",
                                   "sh",
                                   "-c",
                                   "mount -t tmpfs -o size=" + size +
                                       " tavrenk-test small || exit 125; \"$0\" \"$@\"; status=$?; "
                                       "cp -a small/. small.after/; exit $status"};
  command.insert(command.end(), args.begin(), args.end());
  return RunProgram("unshare", command, dir.Path());
}

// A trace that does not fit is dropped before the dump is written, so that
// the dump, which fits, is written and the outcome names the trace alone.
TEST(CliFullDisk, ATraceThatDoesNotFitLeavesRoomForTheDump) {
  ScratchDir dir;
  ASSERT_TRUE(dir.Made());
  const auto data = PatternBytes(20000);
  dir.Write("d.mcs", McsFile(data));
  dir.Folder("small");
  dir.Folder("small.after");
  const CliRun probe = RunOnSmallDisk(dir, "64k", {"true"});
  if (probe.status != 0) GTEST_SKIP() << "no file system of the test's own can be mounted here: " << probe.err;

  const CliRun run =
      RunOnSmallDisk(dir, "64k",
                     {TAVRENK_CLI_PATH, "write", "d.mcs", "--board", "emulator", "--port", "378", "--memory", "5",
                      "--no-config", "--trace", "small/t.trace", "--dump", "small/d.bin"});
  EXPECT_EQ(run.status, 73);
  EXPECT_EQ(run.err, "Can't write trace file " + dir.PathOf("small/t.trace") + ": No space left on device\n");
  EXPECT_EQ(ReadWholeFile(dir.Path() / "small.after/d.bin"), std::string(data.begin(), data.end()));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "small.after")) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"d.bin"}) << "no temporary file is left";
}

}  // namespace
}  // namespace tavrenk
