#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "link/port_io.h"

namespace tavrenk::testing {

// Records every port access; reads of the status register come from a
// queue of values (then a default), so tests can shape what the board says.
class RecordingPort final : public PortIo {
 public:
  struct Access {
    enum Kind { kOut, kIn, kDisable, kEnable } kind;
    std::uint16_t address = 0;
    std::uint8_t value = 0;
    bool operator==(const Access&) const = default;
  };

  void Out(std::uint16_t address, std::uint8_t value) override { accesses.push_back({Access::kOut, address, value}); }
  std::uint8_t In(std::uint16_t address) override {
    std::uint8_t value = defaultStatus;
    if (!statusQueue.empty()) {
      value = statusQueue.front();
      statusQueue.pop_front();
    }
    accesses.push_back({Access::kIn, address, value});
    return value;
  }
  void DisableInterrupts() override { accesses.push_back({Access::kDisable}); }
  void EnableInterrupts() override { accesses.push_back({Access::kEnable}); }

  // The bytes written to the data register, in order.
  std::vector<std::uint8_t> Writes() const {
    std::vector<std::uint8_t> writes;
    for (const Access& a : accesses) {
      if (a.kind == Access::kOut) writes.push_back(a.value);
    }
    return writes;
  }

  // Queues the status values that make the link receive these bits.
  void QueueReceivedBits(const std::vector<int>& bits) {
    for (int bit : bits) statusQueue.push_back(bit ? 0x00 : 0x20);
  }

  std::vector<Access> accesses;
  std::deque<std::uint8_t> statusQueue;
  std::uint8_t defaultStatus = 0x20;
};

}  // namespace tavrenk::testing
