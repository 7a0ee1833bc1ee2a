#include "watch/file_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tavrenk {

namespace {

// Everything that can leave the file with other content: written and
// closed, renamed in or out, made, deleted, touched.
constexpr std::uint32_t kFileEvents =
    IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB;
constexpr std::uint32_t kFolderEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

bool IsThere(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::string FolderOf(const std::filesystem::path& file) {
  const std::string folder = file.parent_path().string();
  return folder.empty() ? "." : folder;
}

}  // namespace

std::unique_ptr<FileWatch> FileWatch::Open(const std::string& path, std::string& error) {
  const std::filesystem::path file(path);
  const std::string folder = FolderOf(file);
  const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  const int folderWatch =
      ::inotify_add_watch(fd, folder.c_str(), kFileEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  if (folderWatch < 0) {
    error = folder + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<FileWatch> watch(new FileWatch(fd, folderWatch, path, file.filename().string()));
  watch->FollowTarget();
  return watch;
}

FileWatch::~FileWatch() { ::close(fd_); }

bool FileWatch::FollowTarget() {
  std::error_code failed;
  std::filesystem::path target;
  if (std::filesystem::is_symlink(path_, failed)) target = std::filesystem::weakly_canonical(path_, failed);
  const std::string folder = target.empty() || failed ? std::string() : FolderOf(target);
  const std::string name = folder.empty() ? std::string() : target.filename().string();
  const bool moved = folder != targetFolder_ || name != targetName_;
  if (!moved && (folder.empty() || targetWatch_ >= 0)) return false;
  if (targetWatch_ >= 0 && targetWatch_ != folderWatch_) ::inotify_rm_watch(fd_, targetWatch_);
  targetFolder_ = folder;
  targetName_ = name;
  // Added to what the folder is watched for already, as when the target
  // sits beside the link. A folder that cannot be watched (not made yet) is
  // tried again at the next event of the link's own folder.
  targetWatch_ = folder.empty() ? -1 : ::inotify_add_watch(fd_, folder.c_str(), kFileEvents | IN_ONLYDIR | IN_MASK_ADD);
  return moved || targetWatch_ >= 0;
}

bool FileWatch::ReadEvents(bool& folderGone) {
  alignas(inotify_event) char buffer[8192];
  bool named = false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) return named;  // EAGAIN: all read
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->wd == folderWatch_) {
        if ((event->mask & kFolderEvents) != 0) folderGone = true;
        if (event->len > 0 && name_ == event->name) named = true;
      }
      // The link's own folder may hold its target too: both names count.
      if (event->wd == targetWatch_) {
        if ((event->mask & IN_IGNORED) != 0) targetWatch_ = -1;  // the target's folder went
        if (event->len > 0 && targetName_ == event->name) named = true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

FileWatch::Wake FileWatch::WaitForChange(std::chrono::milliseconds settle, int wakeDescriptor, std::string& error) {
  using Clock = std::chrono::steady_clock;
  bool pending = false;
  Clock::time_point quietAt;
  for (;;) {
    int timeout = -1;
    if (pending) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(quietAt - Clock::now()).count();
      timeout = static_cast<int>(std::max<long long>(left, 0));
    }
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeDescriptor, POLLIN, 0}};
    const int ready = ::poll(fds, wakeDescriptor >= 0 ? 2 : 1, timeout);
    if (ready < 0 && errno != EINTR) {
      error = std::strerror(errno);
      return Wake::kFailed;
    }
    if (wakeDescriptor >= 0 && (fds[1].revents & POLLIN) != 0) return Wake::kCancelled;
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
      bool folderGone = false;
      const bool named = ReadEvents(folderGone);
      // The link pointed at another file, or its target's folder made again;
      // looked at after every event, as one that names the link may move it.
      const bool moved = FollowTarget();
      if (named || moved) {
        // Every further event starts the quiet time again.
        pending = true;
        quietAt = Clock::now() + settle;
      }
      if (folderGone) {
        error = "the folder of " + path_ + " went away";
        return Wake::kFailed;
      }
      continue;
    }
    if (ready == 0 && pending) {
      if (IsThere(path_)) return Wake::kChanged;
      pending = false;  // deleted: wait for it to come back
    }
  }
}

}  // namespace tavrenk
