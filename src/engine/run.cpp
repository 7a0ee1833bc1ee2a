#include "engine/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/output_file.h"
#include "common/sigpipe_held.h"
#include "common/text.h"
#include "engine/write_options.h"
#include "settings/settings_file.h"

namespace tavrenk {

namespace {

DownloadOutcome Refused(std::string message) { return {kStatusUsage, std::move(message)}; }

std::string Named(std::string_view option, const std::string& path) {
  return std::string(option) + " " + Printable(path);
}

// The first file the run reads that the output would be written over.
DownloadOutcome ClashWithInputs(std::string_view option, const std::string& output, const Settings& settings,
                                int dataDescriptor) {
  // Data from standard input may be a file too: "< design.mcs".
  if (dataDescriptor >= 0) {
    if (IsFileOf(output, dataDescriptor)) {
      return Refused(Named(option, output) + " is the data file read from standard input; name another file");
    }
  } else if (SameTarget(output, settings.dataFileName)) {
    return Refused(Named(option, output) + " is the data file " + Printable(settings.dataFileName) +
                   "; name another file");
  }
  if (SameTarget(output, kSettingsFileName)) {
    return Refused(Named(option, output) + " is the configuration file " + kSettingsFileName + "; name another file");
  }
  return {};
}

// Makes the output, or says why it cannot be made.
std::unique_ptr<OutputFile> Create(const std::optional<std::string>& path, std::string_view what,
                                   const CancelToken* cancel, DownloadOutcome& failure) {
  if (!path || !failure.Succeeded()) return nullptr;
  std::string error;
  std::unique_ptr<OutputFile> file = OutputFile::Create(*path, error, cancel);
  if (!file) {
    failure = {kStatusOutputNotWritten,
               "Can't create " + std::string(what) + " file " + Printable(*path) + ": " + error};
  }
  return file;
}

// The bytes the board stored since its last load start; none when the run
// ended before the board was reached.
bool WriteDump(const Board& board, OutputFile& dump, std::string& error) {
  const std::span<const std::uint8_t> stored = board.StoredBytes();
  if (!stored.empty() && std::fwrite(stored.data(), 1, stored.size(), dump.Stream()) != stored.size()) {
    error = std::strerror(errno);
    return false;
  }
  return dump.Commit(error);
}

// An output that failed: its line after the download's message and hint
// (the message stays as it is), and a success is none.
void AddProblem(DownloadOutcome& outcome, std::string_view what, const std::string& path, const std::string& error) {
  const std::string line = "Can't write " + std::string(what) + " file " + Printable(path) + ": " + error;
  if (outcome.Succeeded()) {
    outcome = {kStatusOutputNotWritten, line};
    return;
  }
  AddHintLine(outcome, line);
}

}  // namespace

DownloadOutcome TakeOutputName(std::string_view option, const std::string& given, std::optional<std::string>& name) {
  if (given.empty()) return Refused(std::string(option) + " needs a FILE");
  name = AbsoluteName(given);
  return {};
}

DownloadOutcome CheckBoardWrites(const Board& board, const RunOutputs& outputs) {
  if (outputs.trace && !board.Traces()) return Refused("--trace works only with a board on this computer");
  if (outputs.dump && !board.Dumps()) return Refused("--dump works only with --board emulator");
  return {};
}

DownloadOutcome CheckOutputs(const Board& board, const RunOutputs& outputs, const Settings& settings,
                             int dataDescriptor) {
  if (DownloadOutcome checked = CheckBoardWrites(board, outputs); !checked.Succeeded()) return checked;
  for (const auto& [option, path] : {std::pair{kTraceOption, &outputs.trace}, std::pair{kDumpOption, &outputs.dump}}) {
    if (!*path) continue;
    if (DownloadOutcome clash = ClashWithInputs(option, **path, settings, dataDescriptor); !clash.Succeeded()) {
      return clash;
    }
  }
  // Each would be put in place over the other.
  if (outputs.trace && outputs.dump && SameTarget(*outputs.trace, *outputs.dump)) {
    return Refused(Named(kDumpOption, *outputs.dump) + " is the trace file " + Printable(*outputs.trace) +
                   "; name another file");
  }
  return {};
}

DownloadOutcome CheckRun(const Board& board, const RunOutputs& outputs, const Settings& settings, int dataDescriptor,
                         DataFormat givenFormat) {
  if (DownloadOutcome checked = CheckOutputs(board, outputs, settings, dataDescriptor); !checked.Succeeded()) {
    return checked;
  }
  return CheckBeforePort(settings, givenFormat, board.UsesIoAddress());
}

namespace {

// The outputs made, what the board does, then each output written and put
// in place whatever the outcome; an output that fails adds its line.
template <typename Action>
DownloadOutcome WithOutputs(Board& board, const RunOutputs& outputs, const CancelToken* cancel, const Action& action) {
  // A trace to a pipe whose reader went must fail the run, not end the program.
  const SigpipeHeld sigpipeHeld;
  DownloadOutcome failure;
  const std::unique_ptr<OutputFile> traceFile = Create(outputs.trace, "trace", cancel, failure);
  const std::unique_ptr<OutputFile> dumpFile = Create(outputs.dump, "dump", cancel, failure);
  if (!failure.Succeeded()) return failure;

  std::optional<BoardTrace> trace;
  if (traceFile) trace.emplace(BoardTrace{*traceFile, TraceFormatOf(*outputs.trace), {}});
  DownloadOutcome outcome = action(trace ? &*trace : nullptr);
  // A run that opened no port leaves the name as it was: there is no
  // trace of it to give.
  if (trace && trace->reachedPort) {
    // A trace whose writing failed is not put in place, and goes before the
    // dump is written: on a full disk its room lets the dump fit.
    std::string error = trace->error;
    if (error.empty()) traceFile->Commit(error);
    if (!error.empty()) {
      traceFile->Discard();
      AddProblem(outcome, "trace", *outputs.trace, error);
    }
  }
  if (std::string error; dumpFile && !WriteDump(board, *dumpFile, error)) {
    AddProblem(outcome, "dump", *outputs.dump, error);
  }
  return outcome;
}

}  // namespace

DownloadOutcome RunOnBoard(Board& board, const Settings& settings, const RunOutputs& outputs,
                           const DownloadOptions& options) {
  const bool fromSource = options.dataSource != nullptr;
  if (DownloadOutcome checked = CheckRun(board, outputs, settings, fromSource ? options.dataSource->Descriptor() : -1,
                                         fromSource ? options.dataFormat : DataFormat::kUnknown);
      !checked.Succeeded()) {
    return checked;
  }
  return WithOutputs(board, outputs, options.cancel,
                     [&](BoardTrace* trace) { return board.Run(settings, options, trace); });
}

ProbeVerdict ProbeOnBoard(Board& board, const Settings& settings, const RunOutputs& outputs,
                          const DownloadOptions& options) {
  if (outputs.dump) return {Refused("--dump is for a download, not a probe"), {}, {}};
  if (DownloadOutcome checked = CheckOutputs(board, outputs, settings); !checked.Succeeded()) return {checked, {}, {}};
  ProbeVerdict verdict;
  verdict.outcome = WithOutputs(board, outputs, options.cancel, [&](BoardTrace* trace) {
    verdict = board.Probe(settings, options, trace);
    return verdict.outcome;
  });
  return verdict;
}

}  // namespace tavrenk
