#include "ioport/ioport_system.h"

#include <cerrno>

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
#include <sys/io.h>
#define TAVRENK_HAS_IO_INSTRUCTIONS 1
#endif

namespace tavrenk {

namespace {

class RealIoportSystem final : public IoportSystem {
 public:
#ifdef TAVRENK_HAS_IO_INSTRUCTIONS
  int Ioperm(std::uint16_t from, unsigned count, bool on) override {
    return ::ioperm(from, count, on ? 1 : 0) == 0 ? 0 : errno;
  }
  void Outb(std::uint16_t port, std::uint8_t value) override { ::outb(value, port); }
  std::uint8_t Inb(std::uint16_t port) override { return ::inb(port); }
#else
  int Ioperm(std::uint16_t, unsigned, bool) override { return ENOSYS; }
  void Outb(std::uint16_t, std::uint8_t) override {}
  std::uint8_t Inb(std::uint16_t) override { return 0xFF; }
#endif
};

}  // namespace

std::shared_ptr<IoportSystem> SystemIoport() {
  static const std::shared_ptr<IoportSystem> system = std::make_shared<RealIoportSystem>();
  return system;
}

}  // namespace tavrenk
