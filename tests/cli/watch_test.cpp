// tavrenk-cli write --watch as a rebuild loop sees it: one load per
// finished change of the data file, never one of a half-written file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <regex>
#include <thread>

#include "support/child_process.h"
#include "support/cli_run.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;
using namespace std::chrono_literals;

constexpr auto kSettle = 300ms;

struct Version {
  std::vector<std::uint8_t> data;
  std::string text;
};

Version MakeVersion(std::uint32_t seed) {
  Version v{PatternBytes(6000 + seed * 16, seed), {}};
  v.text = McsFile(v.data);
  return v;
}

class WatchRun {
 public:
  explicit WatchRun(const ScratchDir& dir)
      : dir_(dir),
        child_({TAVRENK_CLI_PATH, "write", "d.mcs", "--watch", "--settle", "300", "--board", "emulator", "--port",
                "378", "--no-config", "--dump", "out.bin"},
               dir.Path()) {}

  // Waits for the next load's line and checks it and what the board stored.
  void ExpectLoadOf(const Version& version) {
    const std::optional<std::string> line = child_.OutLine(10s);
    ASSERT_TRUE(line) << "no load seen";
    const std::regex shape(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d d\.mcs ok (\d+) bytes \d+\.\d\d s)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(*line, match, shape)) << *line;
    EXPECT_EQ(std::stoul(match[1]), version.text.size());
    const std::string stored = ReadWholeFile(dir_.Path() / "out.bin");
    EXPECT_TRUE(stored == std::string(version.data.begin(), version.data.end())) << "stored " << stored.size();
  }
  void ExpectNoMoreLoads() { EXPECT_FALSE(child_.OutLine(3 * kSettle)) << "a load too many"; }
  ChildProcess& Child() { return child_; }

 private:
  const ScratchDir& dir_;
  ChildProcess child_;
};

TEST(CliWatch, OneLoadPerFinishedChangeAndNeverAHalfWrittenFile) {
  ScratchDir dir;
  const auto file = dir.Path() / "d.mcs";
  std::vector<Version> v;
  for (std::uint32_t seed = 1; seed <= 5; ++seed) v.push_back(MakeVersion(seed));
  WriteFile(file, v[0].text);
  WatchRun run(dir);
  run.ExpectLoadOf(v[0]);

  // A new file renamed over the old one, as compilers and editors write.
  WriteFile(dir.Path() / "d.mcs.new", v[1].text);
  std::filesystem::rename(dir.Path() / "d.mcs.new", file);
  run.ExpectLoadOf(v[1]);
  run.ExpectNoMoreLoads();

  // Rewritten in place in two steps, a pause shorter than the settle time
  // between them.
  const std::size_t half = v[2].text.size() / 2;
  WriteFile(file, v[2].text.substr(0, half));
  std::this_thread::sleep_for(kSettle / 3);
  WriteFile(file, v[2].text.substr(half), std::ios::app);
  run.ExpectLoadOf(v[2]);
  run.ExpectNoMoreLoads();

  // Two steps with a longer pause: the first half is quiet long enough but
  // not complete, so only the whole file is loaded.
  WriteFile(file, v[3].text.substr(0, half));
  std::this_thread::sleep_for(3 * kSettle);
  WriteFile(file, v[3].text.substr(half), std::ios::app);
  run.ExpectLoadOf(v[3]);
  run.ExpectNoMoreLoads();

  // Deleted, then made again: the watch waits for it.
  std::filesystem::remove(file);
  std::this_thread::sleep_for(2 * kSettle);
  WriteFile(file, v[4].text);
  run.ExpectLoadOf(v[4]);
  run.ExpectNoMoreLoads();

  // Rewritten in place with other bytes of its size, its times put back
  // (touch -d): another version all the same.
  Version same{PatternBytes(v[4].data.size(), 99), {}};
  same.text = McsFile(same.data);
  ASSERT_EQ(same.text.size(), v[4].text.size());
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  WriteFile(file, same.text, std::ios::in | std::ios::out);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  run.ExpectLoadOf(same);
  run.ExpectNoMoreLoads();

  run.Child().Signal(SIGINT);
  EXPECT_EQ(run.Child().Wait(), 130);
  EXPECT_EQ(run.Child().RestOfOut(), "");
  // The long pause was seen; a busy machine may stretch the short one too.
  const std::string err = run.Child().RestOfErr();
  const std::string note = "d.mcs is not complete yet; waiting for it to change\n";
  ASSERT_FALSE(err.empty());
  for (std::size_t at = 0; at < err.size(); at += note.size()) EXPECT_EQ(err.substr(at, note.size()), note);
}

// A build tree's link to its latest output: the target rebuilt in its own
// folder is loaded, and so is a new target the link is pointed at.
TEST(CliWatch, ALinkIsFollowedToItsTargetAndToANewTarget) {
  ScratchDir dir;
  std::vector<Version> v;
  for (std::uint32_t seed = 1; seed <= 3; ++seed) v.push_back(MakeVersion(seed));
  std::filesystem::create_directories(dir.Path() / "build-1");
  std::filesystem::create_directories(dir.Path() / "build-2");
  WriteFile(dir.Path() / "build-1/top.mcs", v[0].text);
  std::filesystem::create_symlink("build-1/top.mcs", dir.Path() / "d.mcs");
  WatchRun run(dir);
  run.ExpectLoadOf(v[0]);

  WriteFile(dir.Path() / "build-1/top.mcs.new", v[1].text);
  std::filesystem::rename(dir.Path() / "build-1/top.mcs.new", dir.Path() / "build-1/top.mcs");
  run.ExpectLoadOf(v[1]);
  run.ExpectNoMoreLoads();

  WriteFile(dir.Path() / "build-2/top.mcs", v[2].text);
  std::filesystem::create_symlink("build-2/top.mcs", dir.Path() / "d.mcs.new");
  std::filesystem::rename(dir.Path() / "d.mcs.new", dir.Path() / "d.mcs");
  run.ExpectLoadOf(v[2]);
  // The new target is the data file, also when it is rebuilt ...
  WriteFile(dir.Path() / "build-2/top.mcs.new", v[1].text);
  std::filesystem::rename(dir.Path() / "build-2/top.mcs.new", dir.Path() / "build-2/top.mcs");
  run.ExpectLoadOf(v[1]);
  // ... and the old target no longer is.
  WriteFile(dir.Path() / "build-1/top.mcs", v[0].text);
  run.ExpectNoMoreLoads();
  run.Child().Signal(SIGINT);
  EXPECT_EQ(run.Child().Wait(), 130);
}

// A sparse file of 16 GB takes the look for its end record long; the cancel
// must not wait for that look, nor be followed by a load.
TEST(CliWatch, ACancelWhileAHugeFileIsLookedThroughEndsTheWatchAtOnce) {
  ScratchDir dir;
  const auto file = dir.Path() / "d.mcs";
  const Version first = MakeVersion(1);
  WriteFile(file, first.text);
  WatchRun run(dir);
  run.ExpectLoadOf(first);
  std::filesystem::resize_file(file, std::uintmax_t{16} << 30);
  std::this_thread::sleep_for(3 * kSettle);
  run.Child().Signal(SIGINT);
  EXPECT_EQ(run.Child().Wait(), 130);
  EXPECT_EQ(run.Child().RestOfOut(), "");
}

TEST(CliWatch, AFailedLoadIsReportedAndTheWatchGoesOn) {
  ScratchDir dir;
  WriteFile(dir.Path() / "d.mcs", ":02000002000X\n:00000001FF\n");
  ChildProcess child(
      {TAVRENK_CLI_PATH, "write", "d.mcs", "--watch", "--board", "emulator", "--port", "378", "--no-config"},
      dir.Path());
  const std::optional<std::string> line = child.OutLine(10s);
  ASSERT_TRUE(line);
  EXPECT_NE(line->find(" d.mcs failed(101) "), std::string::npos) << *line;
  EXPECT_EQ(child.ErrLine(), "Error in file: Illegal character");
  const Version good = MakeVersion(9);
  WriteFile(dir.Path() / "d.mcs", good.text);
  const std::optional<std::string> next = child.OutLine(10s);
  ASSERT_TRUE(next);
  EXPECT_NE(next->find(" d.mcs ok "), std::string::npos) << *next;
  child.Signal(SIGTERM);
  EXPECT_EQ(child.Wait(), 143);
}

// Every load of a watch leaves at the trace name the trace of that load
// alone, byte for byte what a single write of the same data writes.
TEST(CliWatch, EachLoadLeavesTheTraceOfThatLoadAlone) {
  ScratchDir dir;
  const std::vector<std::string> board{"--board", "emulator", "--port", "378", "--no-config"};
  const auto traceOfOneWrite = [&](const Version& version) {
    WriteFile(dir.Path() / "alone.mcs", version.text);
    std::vector<std::string> args{"write", "alone.mcs", "--trace", "alone.trace"};
    args.insert(args.end(), board.begin(), board.end());
    EXPECT_EQ(RunCli(args, dir.Path()).status, 0);
    return ReadWholeFile(dir.Path() / "alone.trace");
  };
  const Version first = MakeVersion(1);
  const Version second = MakeVersion(2);
  const std::string firstTrace = traceOfOneWrite(first);
  const std::string secondTrace = traceOfOneWrite(second);
  ASSERT_NE(firstTrace, secondTrace);

  WriteFile(dir.Path() / "d.mcs", first.text);
  std::vector<std::string> args{TAVRENK_CLI_PATH, "write", "d.mcs",   "--watch",
                                "--settle",       "300",   "--trace", "run.trace"};
  args.insert(args.end(), board.begin(), board.end());
  ChildProcess child(args, dir.Path());
  ASSERT_TRUE(child.OutLine(10s)) << "no first load";
  EXPECT_TRUE(ReadWholeFile(dir.Path() / "run.trace") == firstTrace) << "after the first load";

  WriteFile(dir.Path() / "d.mcs.new", second.text);
  std::filesystem::rename(dir.Path() / "d.mcs.new", dir.Path() / "d.mcs");
  ASSERT_TRUE(child.OutLine(10s)) << "no second load";
  EXPECT_TRUE(ReadWholeFile(dir.Path() / "run.trace") == secondTrace) << "after the second load";
  child.Signal(SIGINT);
  EXPECT_EQ(child.Wait(), 130);
  EXPECT_TRUE(ReadWholeFile(dir.Path() / "run.trace") == secondTrace) << "after the end of the watch";
}

TEST(CliWatch, AFolderThatCannotBeWatchedIsTold) {
  ScratchDir dir;
  ChildProcess child(
      {TAVRENK_CLI_PATH, "write", "missing/d.mcs", "--watch", "--board", "emulator", "--port", "378", "--no-config"},
      dir.Path());
  EXPECT_EQ(child.Wait(), 66);
  EXPECT_EQ(child.RestOfErr(), "Can't watch missing/d.mcs: missing: No such file or directory\n");
}

}  // namespace
}  // namespace tavrenk
