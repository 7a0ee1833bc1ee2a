#include "common/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tavrenk {

namespace {

// Tells what the path is when it is there but no regular file.
bool RefuseNotRegular(const struct stat& info, FileOpenError& error) {
  if (S_ISREG(info.st_mode)) return false;
  error = FileOpenError{0, FileKindOf(info.st_mode)};
  return true;
}

}  // namespace

std::string_view FileKindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

bool FileOpenError::Missing() const { return errorNumber == ENOENT && notRegular.empty(); }

std::string FileOpenError::Reason() const {
  if (!notRegular.empty()) return std::string(notRegular) + " is not a regular file";
  return std::strerror(errorNumber);
}

std::unique_ptr<FileSource> FileSource::Open(const std::string& path, FileOpenError& error) {
  error = {};
  // A name with a NUL in it would open a shorter name than the one shown.
  if (path.find('\0') != std::string::npos) {
    error.errorNumber = EINVAL;
    return nullptr;
  }
  // Looked at before opening, so that no device is opened at all; and again
  // on the open file, which is what is read.
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && RefuseNotRegular(info, error)) return nullptr;
  // Without O_NONBLOCK a FIFO put there meanwhile would block the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error.errorNumber = errno;
    return nullptr;
  }
  if (::fstat(fd, &info) != 0 || RefuseNotRegular(info, error)) {
    if (error.notRegular.empty()) error.errorNumber = errno;
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::unique_ptr<FileSource>(
      new FileSource(fd, static_cast<std::uint64_t>(info.st_size), true, nullptr, FileVersion::Of(info)));
}

FileVersion FileVersion::Of(const struct stat& info) {
  return FileVersion{info.st_dev, info.st_ino, static_cast<std::uint64_t>(info.st_size), info.st_mtim, info.st_ctim};
}

bool FileVersion::operator==(const FileVersion& other) const {
  const auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
  return device == other.device && inode == other.inode && size == other.size && same(modified, other.modified) &&
         same(statusChanged, other.statusChanged);
}

bool FileSource::ChangedSinceOpen() const {
  if (!opened_) return false;
  struct stat now {};
  // A file renamed over the name or removed changes this one's status
  // change time too (one link fewer).
  return ::fstat(fd_, &now) != 0 || !(FileVersion::Of(now) == *opened_);
}

std::unique_ptr<FileSource> FileSource::Borrow(int fd, const CancelToken* cancel) {
  std::optional<std::uint64_t> size;
  std::optional<FileVersion> opened;
  // Only a regular file has a size worth showing and a version to keep; a
  // pipe's is unknown.
  if (struct stat info{}; ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    size = static_cast<std::uint64_t>(info.st_size - (at > 0 ? at : 0));
    opened = FileVersion::Of(info);
  }
  return std::unique_ptr<FileSource>(new FileSource(fd, size, false, cancel, opened));
}

FileSource::~FileSource() {
  if (owned_) ::close(fd_);
}

ReadChunk FileSource::Read(std::span<char> buffer) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n >= 0) return ReadChunk{static_cast<std::size_t>(n), 0};
    if (errno != EINTR) return ReadChunk{0, errno};
    if (CancelAsked(cancel_)) return ReadChunk{0, ECANCELED};
  }
}

ReadChunk MemorySource::Read(std::span<char> buffer) {
  const std::size_t n = std::min(buffer.size(), data_.size() - position_);
  if (n > 0) std::memcpy(buffer.data(), data_.data() + position_, n);  // an empty source may have no storage
  position_ += n;
  return ReadChunk{n, 0};
}

ReadChunk SizedSource::Read(std::span<char> buffer) {
  const ReadChunk chunk = inner_.Read(buffer);
  read_ += chunk.count;
  if (chunk.errorNumber != 0) failed_ = true;
  if (chunk.count == 0) ended_ = true;
  return chunk;
}

bool SizedSource::ChangedSinceOpen() const {
  char rest[4096];
  while (!ended_ && !failed_ && read_ <= size_) {
    const ReadChunk chunk = inner_.Read(rest);
    read_ += chunk.count;
    failed_ = chunk.errorNumber != 0;
    ended_ = chunk.count == 0;
  }
  return failed_ || read_ != size_;
}

}  // namespace tavrenk
