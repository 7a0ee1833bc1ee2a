#include "link/tracing_port.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "common/text.h"
#include "link/vcd_trace.h"

namespace tavrenk {

namespace {

// One line to each access, runs of identical lines folded.
class TextTrace final : public TraceWriter {
 public:
  using TraceWriter::TraceWriter;

  void Out(std::uint16_t address, std::uint8_t value) override {
    char line[16];
    std::snprintf(line, sizeof line, "OUT %04X %02X", address, value);
    Record(line);
  }
  void In(std::uint16_t address, std::uint8_t value) override {
    char line[16];
    std::snprintf(line, sizeof line, "IN %04X %02X", address, value);
    Record(line);
  }
  void Interrupts(bool enabled) override { Record(enabled ? "EI" : "DI"); }

 private:
  void Record(const char* line) {
    if (runLength_ > 0 && std::strcmp(line, last_) == 0) {
      ++runLength_;
      return;
    }
    WritePending();
    std::snprintf(last_, sizeof last_, "%s", line);
    runLength_ = 1;
  }
  void WritePending() override {
    if (runLength_ == 1) {
      Print("%s\n", last_);
    } else if (runLength_ > 1) {
      Print("%s *%llu\n", last_, static_cast<unsigned long long>(runLength_));
    }
    runLength_ = 0;
  }

  char last_[16] = {};
  std::uint64_t runLength_ = 0;
};

}  // namespace

TraceWriter::~TraceWriter() {
  if (stream_) std::fclose(stream_);
}

void TraceWriter::Print(const char* format, ...) {
  if (!stream_) return;
  std::va_list arguments;
  va_start(arguments, format);
  const int written = std::vfprintf(stream_, format, arguments);
  va_end(arguments);
  if (written < 0 && errorNumber_ == 0) errorNumber_ = errno;
}

void TraceWriter::Put(std::string_view text) {
  if (!stream_) return;
  if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size() && errorNumber_ == 0) errorNumber_ = errno;
}

bool TraceWriter::Finish(std::string* error) {
  if (stream_) {
    WritePending();
    if (std::fclose(stream_) != 0 && errorNumber_ == 0) errorNumber_ = errno;
    stream_ = nullptr;
  }
  if (errorNumber_ != 0 && error) *error = std::strerror(errorNumber_);
  return errorNumber_ == 0;
}

TraceFormat TraceFormatOf(std::string_view fileName) {
  constexpr std::string_view kVcdEnding = ".VCD";
  const bool vcd = fileName.size() >= kVcdEnding.size() &&
                   UpperCased(fileName.substr(fileName.size() - kVcdEnding.size())) == kVcdEnding;
  return vcd ? TraceFormat::kVcd : TraceFormat::kText;
}

std::unique_ptr<TraceWriter> MakeTraceWriter(TraceFormat format, std::FILE* stream, std::uint16_t baseAddress) {
  if (format == TraceFormat::kVcd) return std::make_unique<VcdTrace>(stream, baseAddress);
  return std::make_unique<TextTrace>(stream);
}

TracingPort::TracingPort(std::shared_ptr<PortIo> inner, std::unique_ptr<TraceWriter> writer)
    : inner_(std::move(inner)), writer_(std::move(writer)) {}

TracingPort::TracingPort(std::shared_ptr<PortIo> inner, std::FILE* trace)
    : TracingPort(std::move(inner), std::make_unique<TextTrace>(trace)) {}

TracingPort::~TracingPort() { Finish(); }

void TracingPort::Out(std::uint16_t address, std::uint8_t value) {
  writer_->Out(address, value);
  inner_->Out(address, value);
}

std::uint8_t TracingPort::In(std::uint16_t address) {
  const std::uint8_t value = inner_->In(address);
  writer_->In(address, value);
  return value;
}

void TracingPort::DisableInterrupts() {
  writer_->Interrupts(false);
  inner_->DisableInterrupts();
}

void TracingPort::EnableInterrupts() {
  writer_->Interrupts(true);
  inner_->EnableInterrupts();
}

bool TracingPort::Finish(std::string* error) { return writer_->Finish(error); }

}  // namespace tavrenk
