#include "parport/parport_system.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace tavrenk {

namespace {

// Proc files report no size, so they are read until the end; this bounds
// what a stray large file could cost.
constexpr std::size_t kReadLimit = 64 * 1024;

class RealParportSystem final : public ParportSystem {
 public:
  DeviceNode NodeAt(const std::string& path) override { return DeviceNodeAt(path); }
  DeviceNode NodeOf(int fd) override { return DeviceNodeOf(fd); }
  int Open(const std::string& path, int& fd) override { return OpenDeviceNode(path, fd); }

  int Ioctl(int fd, unsigned long request, std::uint8_t* byte) override {
    const int result = byte != nullptr ? ::ioctl(fd, request, byte) : ::ioctl(fd, request);
    return result < 0 ? errno : 0;
  }

  void Close(int fd) override { ::close(fd); }

  int Access(const std::string& path) override { return AccessForReadWrite(path); }
  std::optional<FileGroup> GroupOf(const std::string& path) override { return FileGroupOf(path); }
  std::optional<std::vector<std::string>> ListFolder(const std::string& path) override { return FolderNames(path); }

  std::optional<std::string> ReadFile(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char chunk[512];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || text.size() + static_cast<std::size_t>(n) > kReadLimit) {
        ::close(fd);
        return std::nullopt;
      }
      if (n == 0) break;
      text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
  }
};

}  // namespace

std::shared_ptr<ParportSystem> SystemParport() {
  static const std::shared_ptr<ParportSystem> system = std::make_shared<RealParportSystem>();
  return system;
}

}  // namespace tavrenk
