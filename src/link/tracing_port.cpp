#include "link/tracing_port.h"

#include <cerrno>
#include <cstring>

namespace tavrenk {

TracingPort::TracingPort(std::shared_ptr<PortIo> inner, std::FILE* trace) : inner_(std::move(inner)), trace_(trace) {}

TracingPort::~TracingPort() { Finish(); }

void TracingPort::FlushRun() {
  if (runLength_ == 0 || !trace_) return;
  const int written = runLength_ == 1
                          ? std::fprintf(trace_, "%s\n", last_)
                          : std::fprintf(trace_, "%s *%llu\n", last_, static_cast<unsigned long long>(runLength_));
  if (written < 0 && errorNumber_ == 0) errorNumber_ = errno;
  runLength_ = 0;
}

void TracingPort::Record(const char* line) {
  if (runLength_ > 0 && std::strcmp(line, last_) == 0) {
    ++runLength_;
    return;
  }
  FlushRun();
  std::snprintf(last_, sizeof last_, "%s", line);
  runLength_ = 1;
}

void TracingPort::Out(std::uint16_t address, std::uint8_t value) {
  char line[16];
  std::snprintf(line, sizeof line, "OUT %04X %02X", address, value);
  Record(line);
  inner_->Out(address, value);
}

std::uint8_t TracingPort::In(std::uint16_t address) {
  const std::uint8_t value = inner_->In(address);
  char line[16];
  std::snprintf(line, sizeof line, "IN %04X %02X", address, value);
  Record(line);
  return value;
}

void TracingPort::DisableInterrupts() {
  Record("DI");
  inner_->DisableInterrupts();
}

void TracingPort::EnableInterrupts() {
  Record("EI");
  inner_->EnableInterrupts();
}

bool TracingPort::Finish(std::string* error) {
  if (trace_) {
    FlushRun();
    if (std::fclose(trace_) != 0 && errorNumber_ == 0) errorNumber_ = errno;
    trace_ = nullptr;
  }
  if (errorNumber_ != 0 && error) *error = std::strerror(errorNumber_);
  return errorNumber_ == 0;
}

}  // namespace tavrenk
