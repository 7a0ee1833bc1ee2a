#include "common/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tavrenk {

std::unique_ptr<FileSource> FileSource::Open(const std::string& path, int& errorNumber) {
  // A name with a NUL in it would open a shorter name than the one shown.
  if (path.find('\0') != std::string::npos) {
    errorNumber = EINVAL;
    return nullptr;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    errorNumber = errno;
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    errorNumber = EISDIR;
    return nullptr;
  }
  std::optional<std::uint64_t> size;
  if (S_ISREG(info.st_mode)) size = static_cast<std::uint64_t>(info.st_size);
  errorNumber = 0;
  return std::unique_ptr<FileSource>(new FileSource(fd, size, true));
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

}  // namespace tavrenk
