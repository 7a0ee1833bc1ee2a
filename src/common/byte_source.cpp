#include "common/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tavrenk {

namespace {

std::string_view KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

// Tells what the path is when it is there but no regular file.
bool RefuseNotRegular(const struct stat& info, FileOpenError& error) {
  if (S_ISREG(info.st_mode)) return false;
  error = FileOpenError{0, KindOf(info.st_mode)};
  return true;
}

}  // namespace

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
      new FileSource(fd, static_cast<std::uint64_t>(info.st_size), true, nullptr, info.st_mtim));
}

bool FileSource::ChangedSinceOpen() const {
  if (!modified_) return false;
  struct stat now {};
  if (::fstat(fd_, &now) != 0) return true;
  return static_cast<std::uint64_t>(now.st_size) != size_ || now.st_mtim.tv_sec != modified_->tv_sec ||
         now.st_mtim.tv_nsec != modified_->tv_nsec;
}

std::unique_ptr<FileSource> FileSource::Borrow(int fd, const CancelToken* cancel) {
  std::optional<std::uint64_t> size;
  // Only a regular file has a size worth showing; a pipe's is unknown.
  if (struct stat info{}; ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    size = static_cast<std::uint64_t>(info.st_size - (at > 0 ? at : 0));
  }
  return std::unique_ptr<FileSource>(new FileSource(fd, size, false, cancel));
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
  std::memcpy(buffer.data(), data_.data() + position_, n);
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
