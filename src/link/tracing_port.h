#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "link/port_io.h"

namespace tavrenk {

// Passes every access on to another port and writes it to a trace file,
// one line each: "OUT aaaa vv", "IN aaaa vv", "DI", "EI". A run of N >= 2
// identical lines is written once, followed by " *N".
class TracingPort final : public PortIo {
 public:
  // Takes ownership of the open stream.
  TracingPort(std::shared_ptr<PortIo> inner, std::FILE* trace);
  ~TracingPort() override;
  TracingPort(const TracingPort&) = delete;
  TracingPort& operator=(const TracingPort&) = delete;

  void Out(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t In(std::uint16_t address) override;
  void DisableInterrupts() override;
  void EnableInterrupts() override;

  // Writes the pending run and closes the file; false (with errno's text in
  // error) if anything could not be written.
  bool Finish(std::string* error = nullptr);

 private:
  void Record(const char* line);
  void FlushRun();

  std::shared_ptr<PortIo> inner_;
  std::FILE* trace_;
  char last_[16] = {};
  std::uint64_t runLength_ = 0;
  int errorNumber_ = 0;
};

}  // namespace tavrenk
