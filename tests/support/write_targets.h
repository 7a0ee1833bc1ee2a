#pragma once

// What the name a program writes (a trace, a dump, tavrenk.cfg) can be when
// it is there already, as one table for every writer: each row makes the
// name in a folder that holds the data file "keep.mcs", and says what a
// trace or dump and what Save setting must make of it. Whatever is refused
// leaves the folder exactly as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "support/data_files.h"

namespace tavrenk::testing {

inline constexpr const char* kKeptDataFile = "keep.mcs";
// The umask the table runs under: a new file gets 0640.
inline constexpr mode_t kTableUmask = 027;
inline constexpr uid_t kOtherUser = 65534;

struct WriteTargetCase {
  const char* name;
  std::function<void(const std::filesystem::path& dir, const std::filesystem::path& target)> make;
  // A trace or a dump written there: its status (0, 64 or 73) and how its
  // message ends ("" for success); "%D" stands for the folder.
  int outputStatus;
  std::string outputEnds;
  // How Save setting's reason ends, "" when it writes.
  std::string saveEnds;
  // The mode of the file written in place of the name, when one is.
  mode_t modeAfter = 0640;
  bool needsRoot = false;  // it belongs to another user
};

inline void PrintTo(const WriteTargetCase& c, std::ostream* out) { *out << c.name; }

inline std::string WithFolder(std::string text, const std::filesystem::path& dir) {
  for (std::size_t at = text.find("%D"); at != std::string::npos; at = text.find("%D", at)) {
    text.replace(at, 2, dir.string());
  }
  return text;
}

namespace write_targets {

namespace fs = std::filesystem;

inline auto Existing(mode_t mode, uid_t owner = ::geteuid(), gid_t group = ::getegid()) {
  return [=](const fs::path&, const fs::path& target) {
    WriteFile(target, "old content\n");
    if (owner != ::geteuid() || group != ::getegid()) [[maybe_unused]]
      const int chowned = ::chown(target.c_str(), owner, group);
    ::chmod(target.c_str(), mode);
  };
}
inline auto LinkTo(const std::string& to, const std::function<void(const fs::path& dir)>& made = {}) {
  return [=](const fs::path& dir, const fs::path& target) {
    if (made) made(dir);
    fs::create_symlink(to, target);
  };
}
inline void Fifo(const fs::path& path) { ::mkfifo(path.c_str(), 0644); }

}  // namespace write_targets

inline const WriteTargetCase kWriteTargets[] = {
    {"a new file", [](const std::filesystem::path&, const std::filesystem::path&) {}, 0, "", ""},
    {"a read-only file", write_targets::Existing(0444), 73, ": Permission denied", ": Permission denied"},
    {"a file of mode 0600", write_targets::Existing(0600), 0, "", "", 0600},
    {"a link to a device", write_targets::LinkTo("/dev/null"), 0, "",
     ": /dev/null: a character device is not a regular file"},
    {"a FIFO", [](const std::filesystem::path&, const std::filesystem::path& target) { write_targets::Fifo(target); },
     73, ": no program reads from this named pipe (FIFO)", ": a named pipe (FIFO) is not a regular file"},
    {"a link to a FIFO",
     write_targets::LinkTo("fifo", [](const std::filesystem::path& dir) { write_targets::Fifo(dir / "fifo"); }), 73,
     ": no program reads from this named pipe (FIFO)", ": %D/fifo: a named pipe (FIFO) is not a regular file"},
    {"a link to a directory",
     write_targets::LinkTo("folder",
                           [](const std::filesystem::path& dir) { std::filesystem::create_directory(dir / "folder"); }),
     73, ": Is a directory", ": %D/folder: Is a directory"},
    {"a link to the data file", write_targets::LinkTo(kKeptDataFile), 64,
     " is the data file %D/keep.mcs; name another file",
     ": it is the data file %D/keep.mcs, which a save does not write over"},
    {"a hard link to the data file",
     [](const std::filesystem::path& dir, const std::filesystem::path& target) {
       std::filesystem::create_hard_link(dir / kKeptDataFile, target);
     },
     64, " is the data file %D/keep.mcs; name another file",
     ": it is the data file %D/keep.mcs, which a save does not write over"},
    {"a loop of links",
     [](const std::filesystem::path& dir, const std::filesystem::path& target) {
       std::filesystem::create_symlink(target.filename(), dir / "loop");
       std::filesystem::create_symlink("loop", target);
     },
     73, ": Too many levels of symbolic links", ": Too many levels of symbolic links"},
    // The class of the mode that applies decides, for root too.
    {"a file of another user that others may not write", write_targets::Existing(0644, kOtherUser, kOtherUser), 73,
     ": Permission denied", ": Permission denied", 0, true},
    {"a file of another user that others may write", write_targets::Existing(0666, kOtherUser, kOtherUser), 0, "", "",
     0666, true},
    {"a file of a group the user is in that the group may not write",
     write_targets::Existing(0646, kOtherUser, ::getegid()), 73, ": Permission denied", ": Permission denied", 0, true},
};

// A run of the table: under kTableUmask, and without the rows that need
// root where the test is not root.
class WriteTargetTest : public ::testing::TestWithParam<WriteTargetCase> {
 protected:
  void SetUp() override {
    if (GetParam().needsRoot && ::geteuid() != 0) GTEST_SKIP() << "a file of another user is made by root";
    mask_ = ::umask(kTableUmask);
  }
  void TearDown() override {
    if (mask_) ::umask(*mask_);
  }

 private:
  std::optional<mode_t> mask_;
};

// Every entry of a folder as lstat and the file's bytes tell it.
struct EntryState {
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  std::string content;  // of a regular file; a link's target for a link
  bool operator==(const EntryState& other) const {
    return std::tie(mode, owner, group, content) == std::tie(other.mode, other.owner, other.group, other.content);
  }
};

inline std::map<std::string, EntryState> FolderState(const std::filesystem::path& dir) {
  std::map<std::string, EntryState> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0) continue;
    EntryState state{info.st_mode, info.st_uid, info.st_gid, {}};
    if (S_ISLNK(info.st_mode)) state.content = std::filesystem::read_symlink(entry.path()).string();
    if (S_ISREG(info.st_mode)) state.content = ReadWholeFile(entry.path());
    entries[entry.path().filename().string()] = state;
  }
  return entries;
}

// What a writer that succeeded may have changed: the bytes of the file the
// name is (keeping its mode and owner, or the umask's mode when new), and
// nothing else; a name that is a link or no regular file stays as it was.
inline void ExpectOnlyWritten(const std::map<std::string, EntryState>& before,
                              const std::map<std::string, EntryState>& after, const std::string& name,
                              const WriteTargetCase& c) {
  ASSERT_EQ(after.size(), before.size() + (before.count(name) ? 0 : 1)) << "no other file is left";
  for (const auto& [entry, state] : before) {
    if (entry == name && S_ISREG(state.mode)) continue;
    EXPECT_EQ(after.at(entry), state) << entry;
  }
  if (before.count(name) && !S_ISREG(before.at(name).mode)) return;
  const EntryState& written = after.at(name);
  EXPECT_TRUE(S_ISREG(written.mode));
  EXPECT_EQ(written.mode & 07777, c.modeAfter);
  const EntryState owner = before.count(name) ? before.at(name) : EntryState{0, ::geteuid(), ::getegid(), {}};
  EXPECT_EQ(written.owner, owner.owner);
  EXPECT_EQ(written.group, owner.group);
  EXPECT_NE(written.content, "old content\n");
}

}  // namespace tavrenk::testing
