#include "gpio/gpio_system.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace tavrenk {

namespace {

class RealGpioSystem final : public GpioSystem {
 public:
  DeviceNode NodeAt(const std::string& path) override { return DeviceNodeAt(path); }
  DeviceNode NodeOf(int fd) override { return DeviceNodeOf(fd); }
  int Open(const std::string& path, int& fd) override { return OpenDeviceNode(path, fd); }

  int Ioctl(int fd, unsigned long request, void* argument) override {
    return ::ioctl(fd, request, argument) < 0 ? errno : 0;
  }

  void Close(int fd) override { ::close(fd); }

  std::optional<std::vector<std::string>> ListFolder(const std::string& path) override { return FolderNames(path); }
  std::optional<FileGroup> GroupOf(const std::string& path) override { return FileGroupOf(path); }
};

}  // namespace

std::shared_ptr<GpioSystem> SystemGpio() {
  static const std::shared_ptr<GpioSystem> system = std::make_shared<RealGpioSystem>();
  return system;
}

}  // namespace tavrenk
