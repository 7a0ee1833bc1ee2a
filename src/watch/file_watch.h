#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace tavrenk {

// Waits for a file to change, through the kernel's notifications on the
// folder that holds it, so that a new file renamed over the old one, a
// file written in several steps, and a file deleted and made again are
// all seen. A symbolic link is followed: the folder of its target is
// watched too (a build tree's latest.bit -> build-42/top.bit), and a link
// pointed elsewhere moves that watch. Blocks without polling.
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
  FileWatch(int fd, int folderWatch, std::string path, std::string name)
      : fd_(fd), folderWatch_(folderWatch), path_(std::move(path)), name_(std::move(name)) {}

  // Reads the pending events: whether one named the file or its target;
  // true in folderGone when the file's own folder went.
  bool ReadEvents(bool& folderGone);
  // Watches the folder of the link's present target (none for a file
  // that is no link, or a link to nothing); true when the target moved or
  // its folder's watch had to be made again.
  bool FollowTarget();

  int fd_;
  int folderWatch_;
  std::string path_;
  std::string name_;  // the file's name within the folder
  int targetWatch_ = -1;
  std::string targetFolder_;
  std::string targetName_;
};

}  // namespace tavrenk
