#include "common/device_access.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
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

NodeProblem RefusedNode(const std::string& path, const std::optional<FileGroup>& group, std::string_view usualGroup) {
  return {"no permission to open " + path + (group ? " (group " + GroupName(*group) + ")" : std::string()),
          PermissionStep(group, usualGroup)};
}

NodeProblem UnopenableNode(const std::string& path, int error) {
  return {"cannot open " + path + ": " + SystemReason(error),
          "check " + path + " and the kernel's log (" + Quoted("sudo dmesg") + ")"};
}

}  // namespace tavrenk
