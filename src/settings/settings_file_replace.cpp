#include "settings/settings_file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "common/output_file.h"

namespace tavrenk {

namespace {

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Keeps what the old file had. Failing to (another owner, a file system
// without permissions) is no reason to refuse the save.
void TakeOverAttributes(int fd, const struct stat& old) {
  [[maybe_unused]] const int ownerKept = ::fchown(fd, old.st_uid, old.st_gid);
  [[maybe_unused]] const int modeKept = ::fchmod(fd, old.st_mode & 07777);
}

// Makes the rename itself durable. The new file is in place already, so a
// failure here is not reported.
void SyncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool Fail(int errorNumber, std::string& error) {
  error = std::strerror(errorNumber);
  return false;
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view content, std::string& error) {
  const std::string target = ResolvedTarget(path);
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  // A file the user made read-only stays so, as it would if written in place.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return Fail(errno, error);

  // A save that was killed left its new file; it is of no use to anyone.
  RemoveStaleTemporaries(target);
  std::string temporary;
  const int fd = CreateTemporaryBeside(target, temporary);
  if (fd < 0) return Fail(errno, error);
  if (exists) TakeOverAttributes(fd, old);

  int errorNumber = 0;
  if (!WriteAll(fd, content) || ::fsync(fd) != 0) errorNumber = errno;
  if (::close(fd) != 0 && errorNumber == 0) errorNumber = errno;
  if (errorNumber == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) errorNumber = errno;
  if (errorNumber != 0) {
    ::unlink(temporary.c_str());
    return Fail(errorNumber, error);
  }
  SyncDirectory(DirectoryOf(target));
  return true;
}

}  // namespace tavrenk
