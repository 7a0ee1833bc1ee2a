#include "common/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

namespace tavrenk {

namespace {

constexpr int kTemporaryNameAttempts = 100;
constexpr int kMostLinkHops = 40;  // as the system follows them
constexpr int kWaitSliceMs = 50;   // how soon a cancel is seen while a reader is slow
constexpr std::string_view kTemporaryInfix = ".new-";

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process id in "PID-N", or nullopt when the text is not of that form.
std::optional<pid_t> TemporaryOwner(std::string_view suffix) {
  const std::size_t dash = suffix.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == suffix.size()) return std::nullopt;
  long pid = 0;
  const char* end = suffix.data() + dash;
  if (const auto parsed = std::from_chars(suffix.data(), end, pid); parsed.ptr != end || pid <= 0) {
    return std::nullopt;
  }
  for (const char c : suffix.substr(dash + 1)) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return static_cast<pid_t>(pid);
}

bool ProcessGone(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

bool InGroup(gid_t group) {
  if (group == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int listed = ::getgroups(count, groups.data());
  return listed > 0 && std::find(groups.begin(), groups.begin() + listed, group) != groups.begin() + listed;
}

// Keeps what the old file had. Failing to (another owner, a file system
// without permissions) is no reason to refuse the write.
void TakeOverAttributes(int fd, const struct stat& old) {
  // The owner first: changing it clears the set-id bits the mode gives back.
  [[maybe_unused]] const int ownerKept = ::fchown(fd, old.st_uid, old.st_gid);
  [[maybe_unused]] const int modeKept = ::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

bool ModeLetsWrite(const struct stat& info) {
  if (info.st_uid == ::geteuid()) return (info.st_mode & S_IWUSR) != 0;
  if (InGroup(info.st_gid)) return (info.st_mode & S_IWGRP) != 0;
  return (info.st_mode & S_IWOTH) != 0;
}

bool FindWriteTarget(const std::string& path, WriteTarget& target, std::string& error) {
  // A loop would end the hand-followed chain on one of its links, which
  // the rename would then replace.
  if (struct stat info{}; ::stat(path.c_str(), &info) != 0 && errno == ELOOP) {
    error = std::strerror(ELOOP);
    return false;
  }
  target.path = ResolvedTarget(path);
  target.existing.reset();
  if (struct stat info{}; ::stat(target.path.c_str(), &info) == 0) target.existing = info;
  if (!target.Regular()) return true;
  // The rename needs only the folder's permission: the file's own is
  // asked here, as writing it in place would.
  if (!ModeLetsWrite(*target.existing)) {
    error = std::strerror(EACCES);
    return false;
  }
  if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

int CreateReplacementBeside(const WriteTarget& target, std::string& name) {
  const int fd = CreateTemporaryBeside(target.path, name);
  if (fd >= 0 && target.Regular()) TakeOverAttributes(fd, *target.existing);
  return fd;
}

int CreateTemporaryBeside(const std::string& target, std::string& name) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    name = target + std::string(kTemporaryInfix) + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void RemoveStaleTemporaries(const std::string& target) {
  const std::string directory = DirectoryOf(target);
  const std::string prefix = BaseNameOf(target) + std::string(kTemporaryInfix);
  DIR* listing = ::opendir(directory.c_str());
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix)) continue;
    const std::optional<pid_t> owner = TemporaryOwner(name.substr(prefix.size()));
    if (!owner || !ProcessGone(*owner)) continue;
    struct stat info {};
    if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
  }
  ::closedir(listing);
}

std::string ResolvedTarget(const std::string& path) {
  // A live link: the system resolves it (a /proc link to a pipe too); a
  // regular file is named by its real path so that it is replaced there.
  if (struct stat info{}; ::stat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return path;
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : path;
  }
  // A dangling one is followed by hand to where its chain ends.
  std::string at = path;
  for (int hop = 0; hop < kMostLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    std::string link(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t length = ::readlink(at.c_str(), link.data(), link.size());
    if (length <= 0) return at;
    link.resize(static_cast<std::size_t>(length));
    // A relative link names its target from the link's own folder.
    at = link.front() == '/' ? link : DirectoryOf(at) + "/" + link;
  }
  return at;  // a loop, which FindWriteTarget refuses
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool IsFileOf(const std::string& path, int fd) {
  struct stat named {
  }, open{};
  return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

std::string AbsoluteName(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}

std::string NormalisedTarget(const std::string& path) {
  std::error_code error;
  const std::filesystem::path normal = std::filesystem::weakly_canonical(AbsoluteName(ResolvedTarget(path)), error);
  return error ? AbsoluteName(path) : normal.string();
}

bool SameTarget(const std::string& a, const std::string& b) {
  return SameFile(a, b) || NormalisedTarget(a) == NormalisedTarget(b);
}

void EnsureStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one, the lower ones being open.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

std::string WriteStandardOutput(std::string_view text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) == 0 && written) return {};
  const int error = errno != 0 ? errno : EIO;
  std::clearerr(stdout);
  return std::strerror(error);
}

std::unique_ptr<OutputFile> OutputFile::Create(const std::string& path, std::string& error, const CancelToken* cancel) {
  WriteTarget target;
  if (!FindWriteTarget(path, target, error)) return nullptr;
  if (target.existing && !target.Regular()) {
    return CreateDirect(target.path, S_ISFIFO(target.existing->st_mode), error, cancel);
  }
  RemoveStaleTemporaries(target.path);
  std::string temporary;
  const int fd = CreateReplacementBeside(target, temporary);
  std::FILE* stream = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
  if (!stream) {
    error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    if (!temporary.empty()) ::unlink(temporary.c_str());
    return nullptr;
  }
  return std::unique_ptr<OutputFile>(new OutputFile(target.path, std::move(temporary), stream));
}

namespace {

// A pipe, a device or a socket is opened and written without ever blocking:
// a reader that is slow is waited for in slices, so that a cancel ends the
// wait; one that has gone makes the write fail (EPIPE, SIGPIPE held).
struct DirectTarget {
  int fd;
  const CancelToken* cancel;
};

ssize_t WriteDirect(void* cookie, const char* data, std::size_t size) {
  auto* target = static_cast<DirectTarget*>(cookie);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(target->fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return done > 0 ? static_cast<ssize_t>(done) : -1;
    if (CancelAsked(target->cancel)) {
      errno = ECANCELED;
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    pollfd writable{target->fd, POLLOUT, 0};
    ::poll(&writable, 1, kWaitSliceMs);
  }
  return static_cast<ssize_t>(done);
}

int CloseDirect(void* cookie) {
  auto* target = static_cast<DirectTarget*>(cookie);
  const int closed = ::close(target->fd);
  delete target;
  return closed;
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::CreateDirect(const std::string& target, bool fifo, std::string& error,
                                                     const CancelToken* cancel) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // A pipe nobody reads would hold the run until someone does.
    error = fifo && errno == ENXIO ? std::string(kNoReaderReason) : std::strerror(errno);
    return nullptr;
  }
  auto* cookie = new DirectTarget{fd, cancel};
  std::FILE* stream = ::fopencookie(cookie, "w", cookie_io_functions_t{nullptr, WriteDirect, nullptr, CloseDirect});
  if (!stream) {
    error = std::strerror(errno);
    CloseDirect(cookie);
    return nullptr;
  }
  return std::unique_ptr<OutputFile>(new OutputFile(target, {}, stream));
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

std::FILE* OutputFile::ReleaseStream() {
  std::FILE* stream = stream_;
  stream_ = nullptr;
  return stream;
}

bool OutputFile::Commit(std::string& error) {
  int writeError = 0;
  if (stream_ && std::fclose(stream_) != 0 && writeError == 0) writeError = errno;
  stream_ = nullptr;
  if (writeError == 0 && !temporary_.empty() && ::rename(temporary_.c_str(), path_.c_str()) != 0) writeError = errno;
  if (writeError != 0) {
    Discard();
    error = std::strerror(writeError);
    return false;
  }
  temporary_.clear();
  return true;
}

}  // namespace tavrenk
