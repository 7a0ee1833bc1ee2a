#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/port_io.h"

namespace tavrenk {

struct BoardOptions {
  bool is256k = false;    // a 256-kbit board: 32768 bytes of memory, flag bit 0 set
  bool absent = false;    // nothing on the port: nothing received, status reads 0x20
  bool miscount = false;  // the counter misses the first data byte of each load
  bool badEcho = false;   // the memory type is reported with its lowest bit inverted
};

// "256k,absent,..." (possibly empty). On an unknown option returns nullopt
// and sets error.
std::optional<BoardOptions> ParseBoardOptions(std::string_view list, std::string& error);

// A model of the simulator board on the parallel port at baseAddress. It
// sees every write to the data register and answers reads of the status
// register, decoding the lines itself.
class EmulatedBoard final : public PortIo {
 public:
  explicit EmulatedBoard(std::uint16_t baseAddress, BoardOptions options = {});

  void Out(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t In(std::uint16_t address) override;
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}

  // What tests and --dump read.
  std::span<const std::uint8_t> Memory() const;  // the whole memory
  std::uint32_t MemorySize() const;
  std::uint32_t ByteCounter() const;
  bool Configured() const;
  bool TargetReleased() const;
  std::uint8_t MemoryType() const;
  std::uint8_t ResetPolarity() const;
  std::uint32_t ProtocolErrors() const;
  std::uint32_t ResetsSeen() const;
  const BoardOptions& Options() const;

 private:
  // implementation state
};

}  // namespace tavrenk
