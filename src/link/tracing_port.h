#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "link/port_io.h"

namespace tavrenk {

// Where a trace goes and what went wrong writing it: the part every trace
// format shares.
class TraceWriter {
 public:
  // Takes ownership of the open stream.
  explicit TraceWriter(std::FILE* stream) : stream_(stream) {}
  virtual ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  virtual void Out(std::uint16_t address, std::uint8_t value) = 0;
  virtual void In(std::uint16_t address, std::uint8_t value) = 0;
  virtual void Interrupts(bool enabled) = 0;

  // Writes what is pending and closes the stream; false (with errno's text
  // in error) if anything could not be written.
  bool Finish(std::string* error = nullptr);

 protected:
  // Each keeps the first error, so that the reason reaches the user.
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Put(std::string_view text);

 private:
  virtual void WritePending() = 0;

  std::FILE* stream_;
  int errorNumber_ = 0;
};

enum class TraceFormat { kText, kVcd };

// A name ending in .vcd (any case) asks for a waveform; every other name
// for the text list.
TraceFormat TraceFormatOf(std::string_view fileName);

// The trace writer for a port at baseAddress (the waveform tells the data
// register from the status register by it).
std::unique_ptr<TraceWriter> MakeTraceWriter(TraceFormat format, std::FILE* stream, std::uint16_t baseAddress);

// Passes every access on to another port and hands it to a trace writer.
// The text writer puts one line to each access: "OUT aaaa vv", "IN aaaa vv",
// "DI", "EI"; a run of N >= 2 identical lines is written once, followed by
// " *N".
class TracingPort final : public PortIo {
 public:
  TracingPort(std::shared_ptr<PortIo> inner, std::unique_ptr<TraceWriter> writer);
  // A text trace to the open stream, which it takes over.
  TracingPort(std::shared_ptr<PortIo> inner, std::FILE* trace);
  ~TracingPort() override;
  TracingPort(const TracingPort&) = delete;
  TracingPort& operator=(const TracingPort&) = delete;

  void Out(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t In(std::uint16_t address) override;
  void DisableInterrupts() override;
  void EnableInterrupts() override;
  std::string Flush() override { return inner_->Flush(); }

  // Writes the pending part and closes the file; false (with errno's text in
  // error) if anything could not be written.
  bool Finish(std::string* error = nullptr);

 private:
  std::shared_ptr<PortIo> inner_;
  std::unique_ptr<TraceWriter> writer_;
};

}  // namespace tavrenk
