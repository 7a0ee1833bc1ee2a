#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/cancel_token.h"

namespace tavrenk {

inline constexpr std::string_view kNoReaderReason = "no program reads from this named pipe (FIFO)";

// Temporaries of this program beside a file: "<file>.new-PID-N", made with
// O_EXCL and mode 0666 so that the umask decides, as for any new file.
// Returns the descriptor (or -1 with errno set) and the name chosen.
int CreateTemporaryBeside(const std::string& target, std::string& name);

// Whether the file's permission bits let this process's user write it, by
// the class the user falls in (owner, group, others), for root too: a file
// made read-only stays so, whoever runs the program.
bool ModeLetsWrite(const struct stat& info);

// The file that writing path reaches, and what is there now.
struct WriteTarget {
  std::string path;                     // ResolvedTarget(path)
  std::optional<struct stat> existing;  // the file there, when there is one
  bool Regular() const { return existing && S_ISREG(existing->st_mode); }
};

// Where a write to path would go, or false with the system's reason when it
// must not be made: a loop of links ("Too many levels of symbolic links"),
// a regular file whose mode (ModeLetsWrite) or whose file system lets this
// user not write it ("Permission denied", ...).
bool FindWriteTarget(const std::string& path, WriteTarget& target, std::string& error);

// The temporary beside target.path for a file that will replace it: with
// the mode of the regular file it replaces (and its owner where the user
// may keep it), else the umask's. As CreateTemporaryBeside otherwise.
int CreateReplacementBeside(const WriteTarget& target, std::string& name);

// Removes the temporaries of target (by the naming above) whose process no
// longer runs: what a killed run or an interrupted save left behind.
void RemoveStaleTemporaries(const std::string& target);

// The file that writing "the file" must replace, so that a symbolic link
// is written through, never replaced: an existing regular file by its real
// path; anything else that exists (a pipe, a device, a /proc link to one)
// as given, for the system to resolve when it opens it; a dangling link
// followed by hand to where its chain ends, as a live one would be.
std::string ResolvedTarget(const std::string& path);
std::string DirectoryOf(const std::string& path);

// Whether both names exist and are one file (device and inode), through
// any hard or symbolic link.
bool SameFile(const std::string& a, const std::string& b);
// Whether the name is the file open on descriptor fd.
bool IsFileOf(const std::string& path, int fd);
// The name made absolute against the current directory, as typed otherwise.
std::string AbsoluteName(const std::string& path);
// The absolute path a write to the name would reach: links resolved as far
// as they exist (ResolvedTarget), "." and ".." taken away.
std::string NormalisedTarget(const std::string& path);
// Whether two names would be written as one file: the same file now (one
// inode), or one normalised target where a file does not exist yet.
bool SameTarget(const std::string& a, const std::string& b);

// Makes sure descriptors 0, 1 and 2 are open (on /dev/null when not), so
// that no file a program opens can become its standard error.
void EnsureStandardDescriptors();

// Writes text to standard output and flushes it: empty, or the system's
// words for why it could not be written (a full disk, a reader gone).
std::string WriteStandardOutput(std::string_view text);

// A file written under a temporary name beside its target and renamed over
// the target by Commit, so that the target is only ever absent, the old file
// or the whole new one; two runs writing one target each leave a whole file
// of one run. The new file keeps the old one's mode (CreateReplacementBeside);
// a target refused by FindWriteTarget is not made. A target that exists and is not a regular file (/dev/null, a
// pipe) is written directly, and never blocks: a pipe without a reader is
// refused at once (kNoReaderReason), a slow reader is waited for until
// cancel asks to stop.
class OutputFile {
 public:
  // nullptr with the system's reason in error when the file cannot be made.
  static std::unique_ptr<OutputFile> Create(const std::string& path, std::string& error,
                                            const CancelToken* cancel = nullptr);
  // Without Commit the temporary is removed and the target left as it was.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& Path() const { return path_; }
  std::FILE* Stream() const { return stream_; }
  // Hands the stream to a writer that closes it itself; Commit then only
  // renames.
  std::FILE* ReleaseStream();
  // Closes the stream (if still held) and puts the file in place. When that
  // fails the target is left as it was and error holds the reason. A file
  // whose writing failed is not committed: the destructor drops it.
  bool Commit(std::string& error);
  // Drops what was written at once (the temporary removed, the target left
  // as it was), so that a file that failed holds no room another needs.
  void Discard();

 private:
  OutputFile(std::string path, std::string temporary, std::FILE* stream)
      : path_(std::move(path)), temporary_(std::move(temporary)), stream_(stream) {}
  static std::unique_ptr<OutputFile> CreateDirect(const std::string& target, bool fifo, std::string& error,
                                                  const CancelToken* cancel);

  std::string path_;
  std::string temporary_;  // empty when the target is written directly
  std::FILE* stream_;
};

}  // namespace tavrenk
