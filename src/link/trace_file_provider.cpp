#include "link/trace_file_provider.h"

#include "common/output_file.h"
#include "link/tracing_port.h"

namespace tavrenk {

TraceFileProvider::TraceFileProvider(std::unique_ptr<PortProvider> inner, std::string path,
                                     std::function<void(const std::string&)> report)
    : inner_(std::move(inner)), path_(std::move(path)), report_(std::move(report)) {}

PortOpening TraceFileProvider::Open(std::uint16_t address) {
  PortOpening opening = inner_->Open(address);
  if (!opening.port) return opening;
  std::string error;
  std::shared_ptr<OutputFile> file = OutputFile::Create(path_, error);
  if (!file) return {nullptr, "Can't create trace file " + path_ + ": " + error};
  auto* tracer =
      new TracingPort(std::move(opening.port), MakeTraceWriter(TraceFormatOf(path_), file->ReleaseStream(), address));
  // The download's last reference to the port ends the trace.
  opening.port.reset(tracer, [file, report = report_](TracingPort* port) {
    std::string problem;
    const bool written = port->Finish(&problem) && file->Commit(problem);
    delete port;
    if (!written && report) report("Can't write trace file " + file->Path() + ": " + problem);
  });
  return opening;
}

}  // namespace tavrenk
