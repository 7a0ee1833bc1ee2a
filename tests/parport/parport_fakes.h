#pragma once

#include <linux/ppdev.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "board/emulated_board.h"
#include "parport/parport_system.h"
#include "support/data_files.h"

namespace tavrenk::testing {

// One parportN entry of /proc/sys/dev/parport, and how its base-addr is.
struct ProcEntry {
  enum Shape { kFile, kNoFile, kFolderInstead, kNoReadPermission } shape = kFile;
  std::string name;
  std::string baseAddr;                   // the file's text, for kFile and kNoReadPermission
  std::vector<std::string> holders = {};  // drivers registered on the port, under devices/
};

inline ProcEntry Port(std::string name, std::string baseAddr, std::vector<std::string> holders = {}) {
  return {ProcEntry::kFile, std::move(name), std::move(baseAddr), std::move(holders)};
}

// Writes entries under tree/proc, beside the kernel's "default" folder.
inline std::string WriteProcTree(const ScratchDir& tree, const std::vector<ProcEntry>& entries) {
  tree.Folder("proc/default");
  tree.Write("proc/default/timeslice", "200\n");
  for (const ProcEntry& entry : entries) {
    const std::string base = "proc/" + entry.name + "/base-addr";
    tree.Write("proc/" + entry.name + "/irq", "-1\n");
    tree.Write("proc/" + entry.name + "/devices/active", "none\n");
    for (const std::string& holder : entry.holders) {
      tree.Write("proc/" + entry.name + "/devices/" + holder + "/timeslice", "200\n");
    }
    switch (entry.shape) {
      case ProcEntry::kFile: tree.Write(base, entry.baseAddr); break;
      case ProcEntry::kNoFile: break;
      case ProcEntry::kFolderInstead: tree.Folder(base); break;
      case ProcEntry::kNoReadPermission:
        tree.Write(base, entry.baseAddr);
        std::filesystem::permissions(tree.PathOf(base), std::filesystem::perms::none);
        break;
    }
  }
  return tree.PathOf("proc");
}

// The kernel side of ppdev for tests: records every call, answers status
// reads with a set value and fails the calls it is told to fail. The proc
// files are real files of a fixture tree, read by the real system.
class FakeKernel final : public ParportSystem {
 public:
  static constexpr int kFd = 7;
  static constexpr std::uint16_t kBoardPort = 0x378;  // where a board on the lines is

  struct Call {
    enum Kind { kOpen, kIoctl, kClose } kind;
    unsigned long request = 0;  // for kIoctl
    std::uint8_t byte = 0;      // PPWDATA's argument, PPRSTATUS's answer
    int fd = kFd;
    bool operator==(const Call&) const = default;
  };

  // Every node is a ppdev device, unless the test says otherwise.
  DeviceNode NodeAt(const std::string&) override { return node; }
  DeviceNode NodeOf(int) override { return openedNode.value_or(node); }

  int Open(const std::string& path, int& fd) override {
    calls.push_back({Call::kOpen});
    openedPaths.push_back(path);
    if (openError != 0) return openError;
    fd = kFd;
    return 0;
  }

  int Ioctl(int fd, unsigned long request, std::uint8_t* byte) override {
    Call call{Call::kIoctl, request, 0, fd};
    int error = 0;
    if (request == PPEXCL) error = exclusiveError;
    if (request == PPCLAIM) error = claimError;
    if (request == PPWDATA) {
      call.byte = *byte;
      error = writeError;
      if (board && error == 0) board->Out(kBoardPort, *byte);
    }
    if (request == PPRSTATUS) {
      error = statusError;
      if (error == 0) *byte = call.byte = board ? board->In(kBoardPort + 1) : status;
    }
    calls.push_back(call);
    return error;
  }

  void Close(int fd) override { calls.push_back({Call::kClose, 0, 0, fd}); }
  int Access(const std::string& path) override { return accessError ? *accessError : SystemParport()->Access(path); }

  std::optional<FileGroup> GroupOf(const std::string&) override { return group; }
  std::optional<std::vector<std::string>> ListFolder(const std::string& path) override {
    return SystemParport()->ListFolder(path);
  }
  std::optional<std::string> ReadFile(const std::string& path) override { return SystemParport()->ReadFile(path); }

  int Count(Call::Kind kind, unsigned long request = 0) const {
    int n = 0;
    for (const Call& call : calls) n += call.kind == kind && (kind != Call::kIoctl || call.request == request);
    return n;
  }
  // Whether the port's registers were touched at all.
  bool TouchedRegisters() const { return Count(Call::kIoctl, PPWDATA) + Count(Call::kIoctl, PPRSTATUS) > 0; }

  int openError = 0;
  int exclusiveError = 0;
  int claimError = 0;
  int writeError = 0;
  int statusError = 0;
  std::uint8_t status = 0x20;            // the return line idle: no board answers
  std::shared_ptr<EmulatedBoard> board;  // on the port's lines when set: it answers instead of status
  std::optional<FileGroup> group = FileGroup{7, "lp"};
  std::optional<int> accessError;  // the real answer for the fixture's files when unset
  DeviceNode node = kPpdevNode;
  std::optional<DeviceNode> openedNode;  // what the open descriptor is, when not node

  static inline const DeviceNode kPpdevNode{DeviceNode::Kind::kCharacterDevice, 0, 99, 0, "ppdev"};

  std::vector<Call> calls;
  std::vector<std::string> openedPaths;
};

// The real system calls, except that every node passes for a ppdev device:
// what follows the look runs on the fixture's ordinary files.
class RealCallsOnPpdevNodes final : public ParportSystem {
 public:
  DeviceNode NodeAt(const std::string&) override { return FakeKernel::kPpdevNode; }
  DeviceNode NodeOf(int) override { return FakeKernel::kPpdevNode; }
  int Open(const std::string& path, int& fd) override { return real_->Open(path, fd); }
  int Ioctl(int fd, unsigned long request, std::uint8_t* byte) override { return real_->Ioctl(fd, request, byte); }
  void Close(int fd) override { real_->Close(fd); }
  int Access(const std::string& path) override { return real_->Access(path); }
  std::optional<FileGroup> GroupOf(const std::string& path) override { return real_->GroupOf(path); }
  std::optional<std::vector<std::string>> ListFolder(const std::string& path) override {
    return real_->ListFolder(path);
  }
  std::optional<std::string> ReadFile(const std::string& path) override { return real_->ReadFile(path); }

 private:
  std::shared_ptr<ParportSystem> real_ = SystemParport();
};

inline FakeKernel::Call Ioctl(unsigned long request, std::uint8_t byte = 0) {
  return {FakeKernel::Call::kIoctl, request, byte, FakeKernel::kFd};
}
inline FakeKernel::Call Closed() { return {FakeKernel::Call::kClose, 0, 0, FakeKernel::kFd}; }

}  // namespace tavrenk::testing
