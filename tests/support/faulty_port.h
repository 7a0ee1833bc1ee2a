#pragma once

#include <cstdint>
#include <memory>

#include "link/port_io.h"

namespace tavrenk {

// One fault on the cable, as a loose connector or a noisy line makes it.
// Writes and reads are counted apart, each from 0.
struct PortFault {
  enum class Kind : std::uint8_t {
    kNone,
    kDropWrite,      // the index-th Out never reaches the port
    kFlipWriteBits,  // the index-th Out reaches it with the mask's bits inverted
    kFlipReadBits,   // the index-th In returns its value with the mask's bits inverted
  };
  Kind kind = Kind::kNone;
  std::uint64_t index = 0;
  std::uint8_t mask = 0;

  bool operator==(const PortFault&) const = default;
};

// The accesses a seeded fault may hit: writes [firstWrite, firstWrite +
// writes) and reads [firstRead, firstRead + reads).
struct FaultSpace {
  std::uint64_t firstWrite = 0;
  std::uint64_t writes = 0;
  std::uint64_t firstRead = 0;
  std::uint64_t reads = 0;
};

// The same seed gives the same fault everywhere: a dropped write, one
// data-register bit flipped in a write, or the return line (status bit 5)
// flipped in a read, each kind as likely as the others where the space has
// room for it. An empty space gives no fault.
PortFault SeededFault(std::uint64_t seed, const FaultSpace& space);

// Passes every access on to another port, except the one its fault hits.
class FaultyPort final : public PortIo {
 public:
  FaultyPort(std::shared_ptr<PortIo> inner, PortFault fault);

  void Out(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t In(std::uint16_t address) override;
  void DisableInterrupts() override { inner_->DisableInterrupts(); }
  void EnableInterrupts() override { inner_->EnableInterrupts(); }
  std::string Flush() override { return inner_->Flush(); }

  const PortFault& Fault() const { return fault_; }
  bool Injected() const { return injected_; }
  std::uint64_t Writes() const { return writes_; }  // every Out so far, the dropped one included
  std::uint64_t Reads() const { return reads_; }

 private:
  bool Hits(PortFault::Kind kind, std::uint64_t index);

  std::shared_ptr<PortIo> inner_;
  PortFault fault_;
  bool injected_ = false;
  std::uint64_t writes_ = 0;
  std::uint64_t reads_ = 0;
};

}  // namespace tavrenk
