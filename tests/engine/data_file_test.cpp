// The data file as the download opens and reads it: only regular files, and
// a file that changes while it is read never passes as loaded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "board/emulated_board.h"
#include "engine/download.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;
namespace fs = std::filesystem;

struct FileRun {
  DownloadOutcome outcome;
  bool released = false;  // the target let go: the load counted as complete
};

// The file by its name, or open on standard input as "write -" reads it.
enum class Route { kByName, kStandardInput };

FileRun DownloadFile(const std::string& path, const ProgressCallback& progress = {}, Route route = Route::kByName) {
  Settings settings;
  SetDefaultSettings(settings);
  settings.dataFileName = path;
  settings.portAddress = "378";
  EmulatorProvider board;
  DownloadOptions options{progress};
  const int fd = route == Route::kStandardInput ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  const std::unique_ptr<FileSource> input = fd >= 0 ? FileSource::Borrow(fd, nullptr) : nullptr;
  if (input) {
    options.dataSource = input.get();
    options.dataFormat = FormatOf(path);
  }
  FileRun run{Download(settings, board, options)};
  if (fd >= 0) ::close(fd);
  const auto emulated = board.LastBoard();
  run.released = emulated && emulated->TargetReleased();
  return run;
}

// A file last written an hour ago, as data files usually are: a change now
// gives it a new modification time even on a coarse clock.
std::string OldFile(const ScratchDir& dir, const std::string& name, const std::string& content) {
  const std::string path = dir.Write(name, content);
  fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
  return path;
}

struct ChangeCase {
  const char* name;
  std::function<void(const std::string& path, const std::string& content)> change;
};

// The same size and other bytes from the middle on.
std::string OtherBytes(const std::string& content) {
  std::string other = content;
  for (std::size_t i = other.size() / 2; i < other.size(); ++i) other[i] = static_cast<char>(other[i] ^ 1);
  return other;
}

// Gives the file at path the access and modification times of before.
void PutTimesBack(const std::string& path, const struct stat& before) {
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << std::strerror(errno);
}

const ChangeCase kChanges[] = {
    {"truncated", [](const std::string& path, const std::string&) { fs::resize_file(path, 20000); }},
    {"appended to", [](const std::string& path, const std::string&) { WriteFile(path, "\r\n", std::ios::app); }},
    {"rewritten in place with the same bytes",
     [](const std::string& path, const std::string& content) {
       WriteFile(path, content, std::ios::in | std::ios::out);
     }},
    // What "touch -d" after a rewrite does: size and times as they were.
    {"rewritten in place with other bytes and its times put back",
     [](const std::string& path, const std::string& content) {
       struct stat before {};
       ASSERT_EQ(::stat(path.c_str(), &before), 0);
       WriteFile(path, OtherBytes(content), std::ios::in | std::ios::out);
       PutTimesBack(path, before);
     }},
    {"replaced by another file of its size and times",
     [](const std::string& path, const std::string& content) {
       struct stat before {};
       ASSERT_EQ(::stat(path.c_str(), &before), 0);
       WriteFile(path + ".new", OtherBytes(content));
       PutTimesBack(path + ".new", before);
       fs::rename(path + ".new", path);
     }},
};

TEST(DataFile, ChangedDuringTheDownloadIsAFailure) {
  ScratchDir dir;
  const auto data = PatternBytes(40000);
  const struct {
    const char* name;
    std::string content;
  } files[] = {
      {"d.mcs", McsFile(data)}, {"d.rbt", RbtFile(data)}, {"d.bit", BitFile(std::string(data.begin(), data.end()))}};
  for (const Route route : {Route::kByName, Route::kStandardInput}) {
    for (const auto& file : files) {
      for (const ChangeCase& c : kChanges) {
        SCOPED_TRACE(std::string(file.name) + " " + c.name + (route == Route::kByName ? "" : " on standard input"));
        const std::string path = OldFile(dir, file.name, file.content);
        bool changed = false;
        // The first tick of the send stage past the first buffer: part of the
        // file is read, the rest is not.
        const auto progress = [&](const DownloadProgress& p) {
          if (p.stage != DownloadStage::kSending || p.bytesRead == 0 || changed) return;
          c.change(path, file.content);
          changed = true;
        };
        const FileRun run = DownloadFile(path, progress, route);
        ASSERT_TRUE(changed);
        EXPECT_EQ(run.outcome.status, 24) << run.outcome.message;
        EXPECT_EQ(run.outcome.message, "The data file changed while it was being read");
        EXPECT_FALSE(run.released);
      }
      // Unchanged, the same file loads.
      const FileRun run = DownloadFile(OldFile(dir, file.name, file.content), {}, route);
      EXPECT_EQ(run.outcome.status, 0) << file.name << ": " << run.outcome.message;
      EXPECT_TRUE(run.released);
    }
  }
}

// Makes a socket file at path (a data file can be one by mistake).
bool MakeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const bool made = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return made;
}

TEST(DataFile, OnlyARegularFileIsRead) {
  ScratchDir dir;
  const fs::path& d = dir.Path();
  ASSERT_EQ(mkfifo((d / "pipe.rbt").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", d / "zero.rbt");
  fs::create_directory(d / "folder.mcs");
  ASSERT_TRUE(MakeSocket((d / "s.mcs").string()));
  const struct {
    const char* name;
    std::string file;
    std::string reason;
  } cases[] = {
      {"a FIFO, which would block the open", "pipe.rbt", "a named pipe (FIFO) is not a regular file"},
      {"a link to /dev/zero, which never ends", "zero.rbt", "a character device is not a regular file"},
      {"a directory", "folder.mcs", "a directory is not a regular file"},
      {"a socket", "s.mcs", "a socket is not a regular file"},
  };
  for (const auto& c : cases) {
    const std::string path = (d / c.file).string();
    const FileRun run = DownloadFile(path);
    EXPECT_EQ(run.outcome.status, 20) << c.name;
    EXPECT_EQ(run.outcome.message, "Can't open data file " + path + ": " + c.reason) << c.name;
  }
}

}  // namespace
}  // namespace tavrenk
