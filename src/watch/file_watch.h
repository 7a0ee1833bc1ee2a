#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace tavrenk {

// Waits for a file to change, through the kernel's notifications on the
// folder that holds it, so that a new file renamed over the old one, a
// file written in several steps, and a file deleted and made again are
// all seen. Blocks without polling.
class FileWatch {
 public:
  enum class Wake {
    kChanged,    // the file changed, then stayed quiet for the settle time, and is there
    kCancelled,  // the wake descriptor became readable
    kFailed,     // the folder went away or cannot be read; see the error
  };

  // Returns nullptr and sets error when the folder cannot be watched.
  static std::unique_ptr<FileWatch> Open(const std::string& path, std::string& error);
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // A file that disappears is waited for until it is there again.
  Wake WaitForChange(std::chrono::milliseconds settle, int wakeDescriptor, std::string& error);

 private:
  FileWatch(int fd, std::string path, std::string name) : fd_(fd), path_(std::move(path)), name_(std::move(name)) {}

  // Reads the pending events: whether one named the file; false in
  // folderGone when the folder itself went.
  bool ReadEvents(bool& folderGone);

  int fd_;
  std::string path_;
  std::string name_;  // the file's name within the folder
};

}  // namespace tavrenk
