#include "support/faulty_port.h"

#include <array>
#include <random>

#include "link/simulator_link.h"

namespace tavrenk {

PortFault SeededFault(std::uint64_t seed, const FaultSpace& space) {
  using Kind = PortFault::Kind;
  std::array<Kind, 3> kinds{};
  std::size_t kindCount = 0;
  if (space.writes > 0) {
    kinds[kindCount++] = Kind::kDropWrite;
    kinds[kindCount++] = Kind::kFlipWriteBits;
  }
  if (space.reads > 0) kinds[kindCount++] = Kind::kFlipReadBits;
  if (kindCount == 0) return {};

  // The engine's output is fixed by the standard, unlike the distributions,
  // so a seed names the same fault with every library.
  std::mt19937_64 random(seed);
  PortFault fault;
  fault.kind = kinds[random() % kindCount];
  switch (fault.kind) {
    case Kind::kDropWrite: fault.index = space.firstWrite + random() % space.writes; break;
    case Kind::kFlipWriteBits:
      fault.index = space.firstWrite + random() % space.writes;
      fault.mask = static_cast<std::uint8_t>(1u << (random() % 8));
      break;
    case Kind::kFlipReadBits:
      fault.index = space.firstRead + random() % space.reads;
      fault.mask = lines::kReturnLine;
      break;
    case Kind::kNone: break;
  }
  return fault;
}

FaultyPort::FaultyPort(std::shared_ptr<PortIo> inner, PortFault fault) : inner_(std::move(inner)), fault_(fault) {}

bool FaultyPort::Hits(PortFault::Kind kind, std::uint64_t index) {
  if (fault_.kind != kind || fault_.index != index) return false;
  injected_ = true;
  return true;
}

void FaultyPort::Out(std::uint16_t address, std::uint8_t value) {
  const std::uint64_t index = writes_++;
  if (Hits(PortFault::Kind::kDropWrite, index)) return;
  if (Hits(PortFault::Kind::kFlipWriteBits, index)) value ^= fault_.mask;
  inner_->Out(address, value);
}

std::uint8_t FaultyPort::In(std::uint16_t address) {
  const std::uint64_t index = reads_++;
  const std::uint8_t value = inner_->In(address);
  return Hits(PortFault::Kind::kFlipReadBits, index) ? static_cast<std::uint8_t>(value ^ fault_.mask) : value;
}

}  // namespace tavrenk
