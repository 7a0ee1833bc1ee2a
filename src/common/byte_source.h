#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/cancel_token.h"

namespace tavrenk {

struct ReadChunk {
  std::size_t count = 0;  // 0 at the end of the data
  int errorNumber = 0;    // errno of a failed read; count is 0 then
};

// Where the text reader takes its bytes from: an open file, or memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual ReadChunk Read(std::span<char> buffer) = 0;
  // Total size when known (for progress), else nullopt.
  virtual std::optional<std::uint64_t> Size() const { return std::nullopt; }
  // Whether what is read may no longer be one version of the data: the
  // file differs from when it was opened (see FileVersion).
  virtual bool ChangedSinceOpen() const { return false; }
  // The descriptor to wait on before a read that must not block, or -1.
  virtual int Descriptor() const { return -1; }
};

// What a file that is no regular file is: "a directory", "a named pipe
// (FIFO)", "a character device", ...
std::string_view FileKindOf(mode_t mode);

// Why a file could not be opened for reading.
struct FileOpenError {
  int errorNumber = 0;          // the system's errno, when it refused
  std::string_view notRegular;  // what the file is instead, when it is no regular file
  bool Missing() const;
  // "Permission denied", "a named pipe (FIFO) is not a regular file", ...
  std::string Reason() const;
};

// What tells one version of a file from the next: its size and times, and
// the status change time and the file itself (device, inode), which no
// writer can set back as it can the modification time.
struct FileVersion {
  dev_t device = 0;
  ino_t inode = 0;
  std::uint64_t size = 0;
  timespec modified{};
  timespec statusChanged{};
  static FileVersion Of(const struct stat& info);
  bool operator==(const FileVersion& other) const;
};

// A regular file opened read-only by name, exactly as given. Anything else
// (a pipe, a device, a directory, a socket) is refused without blocking and
// without being read. Standard input, where a command reads it, comes
// through a source of its own and not through this check.
class FileSource final : public ByteSource {
 public:
  // Returns nullptr and sets error when the file cannot be opened.
  static std::unique_ptr<FileSource> Open(const std::string& path, FileOpenError& error);
  // Reads a descriptor the caller keeps open (standard input). A read that
  // a signal interrupts ends the data with ECANCELED once a cancel is asked.
  // A regular file there ("< design.mcs") is checked for changes as one
  // opened by name is.
  static std::unique_ptr<FileSource> Borrow(int fd, const CancelToken* cancel);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  ReadChunk Read(std::span<char> buffer) override;
  std::optional<std::uint64_t> Size() const override { return size_; }
  bool ChangedSinceOpen() const override;
  int Descriptor() const override { return fd_; }

 private:
  FileSource(int fd, std::optional<std::uint64_t> size, bool owned, const CancelToken* cancel,
             std::optional<FileVersion> opened)
      : fd_(fd), size_(size), owned_(owned), cancel_(cancel), opened_(opened) {}
  int fd_;
  std::optional<std::uint64_t> size_;
  bool owned_;
  const CancelToken* cancel_;
  std::optional<FileVersion> opened_;  // of a regular file, to tell a change
};

// A stream that must hold exactly size bytes (data a program sends whole):
// one that ends short, runs on or fails counts as changed, so that no load
// of it is finished. Asking that waits for the end of the stream.
class SizedSource final : public ByteSource {
 public:
  SizedSource(ByteSource& inner, std::uint64_t size) : inner_(inner), size_(size) {}
  ReadChunk Read(std::span<char> buffer) override;
  std::optional<std::uint64_t> Size() const override { return size_; }
  bool ChangedSinceOpen() const override;
  int Descriptor() const override { return inner_.Descriptor(); }

 private:
  ByteSource& inner_;
  std::uint64_t size_;
  mutable std::uint64_t read_ = 0;
  mutable bool ended_ = false;
  mutable bool failed_ = false;
};

// Bytes held by the caller; the view must outlive the source.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view data) : data_(data) {}
  ReadChunk Read(std::span<char> buffer) override;
  std::optional<std::uint64_t> Size() const override { return data_.size(); }

 private:
  std::string_view data_;
  std::size_t position_ = 0;
};

}  // namespace tavrenk
