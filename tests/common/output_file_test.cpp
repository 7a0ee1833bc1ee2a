#include "common/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/child_process.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;
namespace fs = std::filesystem;

bool Write(OutputFile& file, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), file.Stream()) == text.size();
}

TEST(OutputFile, TheTargetKeepsItsOldContentUntilCommit) {
  ScratchDir dir;
  const std::string target = dir.Write("run.trace", "old run\n");
  std::string error;
  auto file = OutputFile::Create(target, error);
  ASSERT_TRUE(file) << error;
  ASSERT_TRUE(Write(*file, "new run\n"));
  std::fflush(file->Stream());
  EXPECT_EQ(ReadWholeFile(target), "old run\n");
  ASSERT_TRUE(file->Commit(error)) << error;
  EXPECT_EQ(ReadWholeFile(target), "new run\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(OutputFile, WithoutCommitNothingChangesAndNothingIsLeft) {
  ScratchDir dir;
  const std::string target = dir.Write("run.trace", "old run\n");
  std::string error;
  {
    auto file = OutputFile::Create(target, error);
    ASSERT_TRUE(file);
    Write(*file, "half a run");
  }
  EXPECT_EQ(ReadWholeFile(target), "old run\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(OutputFile, ASymbolicLinkKeepsPointingAtTheNewContent) {
  ScratchDir dir;
  const std::string target = dir.Write("real.trace", "old");
  fs::create_symlink("real.trace", dir.Path() / "link.trace");
  std::string error;
  auto file = OutputFile::Create((dir.Path() / "link.trace").string(), error);
  ASSERT_TRUE(file);
  Write(*file, "new");
  ASSERT_TRUE(file->Commit(error));
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.trace"));
  EXPECT_EQ(ReadWholeFile(target), "new");
}

TEST(OutputFile, AFileThatIsNotRegularIsWrittenDirectly) {
  std::string error;
  auto file = OutputFile::Create("/dev/null", error);
  ASSERT_TRUE(file) << error;
  Write(*file, "gone");
  ASSERT_TRUE(file->Commit(error));
  struct stat info {};
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(OutputFile, ATargetThatCannotBeMadeGivesTheReason) {
  ScratchDir dir;
  const struct {
    const char* name;
    std::string path;
    std::string reason;
  } cases[] = {
      {"a directory", dir.Path().string(), "Is a directory"},
      {"a missing directory", (dir.Path() / "none" / "run.trace").string(), "No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(OutputFile::Create(c.path, error), nullptr) << c.name;
    EXPECT_EQ(error, c.reason) << c.name;
  }
}

TEST(SameFile, ComparesTheFileNotTheName) {
  ScratchDir dir;
  const std::string data = dir.Write("v.mcs", "data");
  dir.Write("other.mcs", "data");
  fs::create_hard_link(data, dir.Path() / "hard");
  fs::create_symlink("v.mcs", dir.Path() / "sym");
  const struct {
    const char* name;
    std::string other;
    bool same;
  } cases[] = {
      {"the same name", data, true},
      {"a hard link", (dir.Path() / "hard").string(), true},
      {"a symbolic link", (dir.Path() / "sym").string(), true},
      {"another file of equal content", (dir.Path() / "other.mcs").string(), false},
      {"a name that does not exist", (dir.Path() / "none").string(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(SameFile(data, c.other), c.same) << c.name;
}

TEST(RemoveStaleTemporaries, RemovesOnlyOwnNamesOfProcessesThatAreGone) {
  ScratchDir dir;
  const std::string gone = std::to_string(GonePid());
  const std::string alive = std::to_string(getppid());
  const struct {
    const char* name;
    std::string file;
    bool removed;
  } cases[] = {
      {"of a process that is gone", "run.trace.new-" + gone + "-0", true},
      {"a later attempt of that process", "run.trace.new-" + gone + "-12", true},
      {"of a process that still runs", "run.trace.new-" + alive + "-0", false},
      {"of another file", "other.trace.new-" + gone + "-0", false},
      {"not a number", "run.trace.new-" + gone + "-x", false},
      {"no attempt number", "run.trace.new-" + gone, false},
      {"the target itself", "run.trace", false},
  };
  for (const auto& c : cases) dir.Write(c.file, "x");
  fs::create_directory(dir.Path() / ("run.trace.new-" + gone + "-5"));
  RemoveStaleTemporaries((dir.Path() / "run.trace").string());
  for (const auto& c : cases) EXPECT_EQ(!fs::exists(dir.Path() / c.file), c.removed) << c.name;
  EXPECT_TRUE(fs::is_directory(dir.Path() / ("run.trace.new-" + gone + "-5"))) << "only files are removed";
}

TEST(EnsureStandardDescriptors, OpensTheClosedOnesOnDevNull) {
  const pid_t pid = fork();
  if (pid == 0) {
    close(0);
    close(2);
    EnsureStandardDescriptors();
    struct stat null {
    }, in{}, err{};
    stat("/dev/null", &null);
    const bool ok =
        fstat(0, &in) == 0 && fstat(2, &err) == 0 && in.st_rdev == null.st_rdev && err.st_rdev == null.st_rdev;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace tavrenk
