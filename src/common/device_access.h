#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace tavrenk {

// What the hardware backends share about the device nodes they open: who
// may open them, and the words of the steps that mend a refusal.

// The group that owns a file.
struct FileGroup {
  unsigned id = 0;
  std::string name;  // empty when the group has no name
};

// The system's words for an errno value.
std::string SystemReason(int error);

// The group of the file at path; empty when it cannot be examined.
std::optional<FileGroup> FileGroupOf(const std::string& path);

// The names in a folder; empty when it cannot be listed.
std::optional<std::vector<std::string>> FolderNames(const std::string& path);

// Whether this process may open path for reading and writing: 0 or the
// errno value (ENOENT for a missing node).
int AccessForReadWrite(const std::string& path);

// What an open's errno says: the device node is not there, or this user
// may not open it.
bool IsMissingDevice(int error);
bool IsRefused(int error);

// The command, in quotes, that adds this user to the group.
std::string JoinGroupCommand(const std::string& group);

// "Join ..." from "join ...".
std::string Sentence(std::string step);

// Whether the group is root's, which nobody should join for a device.
bool IsRootGroup(const std::optional<FileGroup>& group);

// The group as the user knows it: its name, else its number.
std::string GroupName(const FileGroup& group);

// How to get the permission to open a device of this group (empty: not
// known; usualGroup is the one such devices normally belong to), as a step
// starting in lower case: "join its group lp with ...".
std::string PermissionStep(const std::optional<FileGroup>& group, std::string_view usualGroup);

// What a path names, as stat tells it: a backend looks at a device node
// before it opens it (a watchdog arms on open, a tty may block or become
// the controlling terminal) and again once it is open (the node may have
// been swapped in between), and asks it nothing that changes anything
// until both looks saw a device of its kind.
struct DeviceNode {
  enum class Kind : std::uint8_t {
    kMissing,  // stat failed: error says why
    kRegularFile,
    kDirectory,
    kFifo,
    kSocket,
    kBlockDevice,
    kCharacterDevice,
    kOther,
  };
  Kind kind = Kind::kMissing;
  int error = 0;  // stat's errno, for kMissing
  unsigned major = 0;
  unsigned minor = 0;
  // A character device's subsystem as /sys/dev/char tells it ("ppdev",
  // "gpio"); empty when the system does not say.
  std::string subsystem = {};

  bool IsCharacterDevice() const { return kind == Kind::kCharacterDevice; }
  bool SameDevice(const DeviceNode& other) const {
    return kind == other.kind && major == other.major && minor == other.minor;
  }
};

DeviceNode DeviceNodeAt(const std::string& path);
DeviceNode DeviceNodeOf(int fd);

// open(path) for reading and writing, without blocking and without
// becoming the controlling terminal: 0 and the descriptor in fd, or the
// errno value.
int OpenDeviceNode(const std::string& path, int& fd);

// What the node is, said of a path that should be a device of kind
// wanted ("parallel port"): "a regular file, not a parallel port", "a
// character device that is no parallel port".
std::string NodeIsNot(const DeviceNode& node, std::string_view wanted);

// What a port listing says of a device node that cannot be opened, and the
// one step that fixes it.
struct NodeProblem {
  std::string problem;
  std::string fix;
};
NodeProblem RefusedNode(const std::string& path, const std::optional<FileGroup>& group, std::string_view usualGroup);
NodeProblem UnopenableNode(const std::string& path, int error);

}  // namespace tavrenk
