#include "settings/settings_file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/byte_source.h"
#include "common/output_file.h"
#include "common/text.h"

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

// What a name that is there but no regular file is: the system's words for
// a directory, as opening it to write would say.
std::string NotRegularReason(const std::string& path, const WriteTarget& target) {
  const mode_t mode = target.existing->st_mode;
  const std::string what =
      S_ISDIR(mode) ? std::strerror(EISDIR) : std::string(FileKindOf(mode)) + " is not a regular file";
  // Through a link, the file it names.
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return what;
  const std::unique_ptr<char, decltype(&std::free)> named(::realpath(path.c_str(), nullptr), &std::free);
  return named ? Printable(named.get()) + ": " + what : what;
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view content, std::string& error) {
  WriteTarget target;
  if (!FindWriteTarget(path, target, error)) return false;
  // A device or a pipe would be replaced by a file, or written in place
  // with the device's mode copied: neither is what a save is for.
  if (target.existing && !target.Regular()) {
    error = NotRegularReason(path, target);
    return false;
  }

  // A save that was killed left its new file; it is of no use to anyone.
  RemoveStaleTemporaries(target.path);
  std::string temporary;
  const int fd = CreateReplacementBeside(target, temporary);
  if (fd < 0) return Fail(errno, error);

  int errorNumber = 0;
  if (!WriteAll(fd, content) || ::fsync(fd) != 0) errorNumber = errno;
  if (::close(fd) != 0 && errorNumber == 0) errorNumber = errno;
  if (errorNumber == 0 && ::rename(temporary.c_str(), target.path.c_str()) != 0) errorNumber = errno;
  if (errorNumber != 0) {
    ::unlink(temporary.c_str());
    return Fail(errorNumber, error);
  }
  SyncDirectory(DirectoryOf(target.path));
  return true;
}

}  // namespace tavrenk
