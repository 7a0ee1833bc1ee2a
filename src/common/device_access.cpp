#include "common/device_access.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tavrenk {

std::string JoinGroupCommand(const std::string& group) { return Quoted("sudo usermod -aG " + group + " $USER"); }

std::string SystemReason(int error) { return std::generic_category().message(error); }

std::optional<FileGroup> FileGroupOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  FileGroup group{static_cast<unsigned>(info.st_gid), {}};
  struct group entry {};
  struct group* found = nullptr;
  std::vector<char> buffer(16 * 1024);
  if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    group.name = found->gr_name;
  }
  return group;
}

std::optional<std::vector<std::string>> FolderNames(const std::string& path) {
  std::error_code error;
  std::filesystem::directory_iterator it(path, error);
  if (error) return std::nullopt;
  std::vector<std::string> names;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) return std::nullopt;
    names.push_back(it->path().filename().string());
  }
  if (error) return std::nullopt;
  return names;
}

int AccessForReadWrite(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

bool IsMissingDevice(int error) { return error == ENOENT || error == ENODEV || error == ENXIO; }
bool IsRefused(int error) { return error == EACCES || error == EPERM; }

std::string Sentence(std::string step) {
  if (!step.empty() && step.front() >= 'a' && step.front() <= 'z') step.front() = static_cast<char>(step.front() - 32);
  return step;
}

bool IsRootGroup(const std::optional<FileGroup>& group) { return group && group->id == 0; }

std::string GroupName(const FileGroup& group) { return group.name.empty() ? std::to_string(group.id) : group.name; }

std::string PermissionStep(const std::optional<FileGroup>& group, std::string_view usualGroup) {
  const std::string usual(usualGroup);
  if (!group) {
    return "join the group that owns it, usually " + usual + " (" + JoinGroupCommand(usual) +
           "), then log out and in again";
  }
  if (IsRootGroup(group)) {
    // Joining root's group would hand out far more than the device.
    return "have its group set to " + usual + " (by a udev rule), then join that group with " + JoinGroupCommand(usual);
  }
  const std::string name = GroupName(*group);
  return "join its group " + name + " with " + JoinGroupCommand(name) + ", then log out and in again";
}

namespace {

DeviceNode::Kind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return DeviceNode::Kind::kRegularFile;
  if (S_ISDIR(mode)) return DeviceNode::Kind::kDirectory;
  if (S_ISFIFO(mode)) return DeviceNode::Kind::kFifo;
  if (S_ISSOCK(mode)) return DeviceNode::Kind::kSocket;
  if (S_ISBLK(mode)) return DeviceNode::Kind::kBlockDevice;
  if (S_ISCHR(mode)) return DeviceNode::Kind::kCharacterDevice;
  return DeviceNode::Kind::kOther;
}

// The last part of /sys/dev/char/MAJOR:MINOR/subsystem, a link to the
// class or bus of the device.
std::string SubsystemOf(unsigned major, unsigned minor) {
  std::error_code error;
  const std::filesystem::path link = std::filesystem::read_symlink(
      "/sys/dev/char/" + std::to_string(major) + ":" + std::to_string(minor) + "/subsystem", error);
  return error ? std::string() : link.filename().string();
}

DeviceNode NodeOfStat(int result, const struct stat& info) {
  if (result != 0) return {DeviceNode::Kind::kMissing, errno};
  DeviceNode node{KindOf(info.st_mode)};
  if (node.kind == DeviceNode::Kind::kCharacterDevice || node.kind == DeviceNode::Kind::kBlockDevice) {
    node.major = ::major(info.st_rdev);
    node.minor = ::minor(info.st_rdev);
  }
  if (node.IsCharacterDevice()) node.subsystem = SubsystemOf(node.major, node.minor);
  return node;
}

std::string_view KindText(DeviceNode::Kind kind) {
  switch (kind) {
    case DeviceNode::Kind::kMissing: return "missing";
    case DeviceNode::Kind::kRegularFile: return "a regular file";
    case DeviceNode::Kind::kDirectory: return "a directory";
    case DeviceNode::Kind::kFifo: return "a FIFO";
    case DeviceNode::Kind::kSocket: return "a socket";
    case DeviceNode::Kind::kBlockDevice: return "a block device";
    case DeviceNode::Kind::kCharacterDevice: return "a character device";
    case DeviceNode::Kind::kOther: break;
  }
  return "no device node";
}

}  // namespace

DeviceNode DeviceNodeAt(const std::string& path) {
  struct stat info {};
  const int result = ::stat(path.c_str(), &info);
  return NodeOfStat(result, info);
}

DeviceNode DeviceNodeOf(int fd) {
  struct stat info {};
  const int result = ::fstat(fd, &info);
  return NodeOfStat(result, info);
}

int OpenDeviceNode(const std::string& path, int& fd) {
  fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  return fd < 0 ? errno : 0;
}

std::string NodeIsNot(const DeviceNode& node, std::string_view wanted) {
  const std::string kind(KindText(node.kind));
  if (node.IsCharacterDevice()) return kind + " that is no " + std::string(wanted);
  return kind + ", not a " + std::string(wanted);
}

NodeProblem RefusedNode(const std::string& path, const std::optional<FileGroup>& group, std::string_view usualGroup) {
  return {"no permission to open " + Printable(path) + (group ? " (group " + GroupName(*group) + ")" : std::string()),
          PermissionStep(group, usualGroup)};
}

NodeProblem UnopenableNode(const std::string& path, int error) {
  return {"cannot open " + Printable(path) + ": " + SystemReason(error),
          "check " + Printable(path) + " and the kernel's log (" + Quoted("sudo dmesg") + ")"};
}

}  // namespace tavrenk
