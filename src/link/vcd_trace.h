#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "link/tracing_port.h"

namespace tavrenk {

// The lines of a run as a Value Change Dump, for waveform viewers and
// protocol decoders: one signal per data-register line the board reads and
// one for the status line it answers on, one time step (1 us, the nominal
// port speed) per port access, only changes written. Holds nothing but the
// present levels, whatever the length of the run.
class VcdTrace final : public TraceWriter {
 public:
  VcdTrace(std::FILE* stream, std::uint16_t baseAddress);

  void Out(std::uint16_t address, std::uint8_t value) override;
  void In(std::uint16_t address, std::uint8_t value) override;
  // Masking interrupts moves no line and takes no port access.
  void Interrupts(bool) override {}

  static constexpr std::size_t kSignals = 6;

 private:
  enum class Register : std::uint8_t { kData, kStatus };

  void Access(Register reg, std::uint8_t value);
  void WritePending() override;

  std::uint16_t dataAddress_;
  std::uint16_t statusAddress_;
  std::array<char, kSignals> levels_;  // '0', '1', or 'x' until first seen
  std::uint64_t time_ = 0;             // accesses so far
};

}  // namespace tavrenk
