#pragma once

#include <cstdint>
#include <memory>

namespace tavrenk {

// The processor's I/O instructions and the kernel's permission for them.
// Everything above this seam is the real code; tests put a processor of
// their own behind it, so that no test executes an I/O instruction.
class IoportSystem {
 public:
  virtual ~IoportSystem() = default;

  // ioperm(from, count, on): 0 or the errno value.
  virtual int Ioperm(std::uint16_t from, unsigned count, bool on) = 0;
  virtual void Outb(std::uint16_t port, std::uint8_t value) = 0;
  virtual std::uint8_t Inb(std::uint16_t port) = 0;
};

// The running processor. Where it has no I/O instructions (not x86 Linux),
// Ioperm answers ENOSYS, as a kernel without ioperm does, so nothing ever
// reaches Outb or Inb.
std::shared_ptr<IoportSystem> SystemIoport();

}  // namespace tavrenk
