// tavrenk-cli: the download of the desktop program, for scripts.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "board/emulated_board.h"
#include "cli/cancel_signals.h"
#include "cli/cli_options.h"
#include "cli/info_report.h"
#include "cli/progress_display.h"
#include "cli/watch_loop.h"
#include "common/output_file.h"
#include "engine/download.h"
#include "engine/remote_download.h"
#include "ftdi/ftdi_adapters.h"
#include "link/tracing_port.h"
#include "parport/parport_survey.h"
#include "settings/settings_file.h"

namespace tavrenk {
namespace {

constexpr int kExitUsage = 64;
constexpr int kExitCantCreate = 73;
constexpr const char* kStandardInputLabel = "standard input";

// Puts a TracingPort in front of every port the inner provider opens.
class TracingProvider final : public PortProvider {
 public:
  TracingProvider(PortProvider& inner, OutputFile* trace, TraceFormat format)
      : inner_(inner), trace_(trace), format_(format) {}
  PortOpening Open(std::uint16_t address) override {
    PortOpening opening = inner_.Open(address);
    if (opening.port && trace_ && !tracer_) {
      tracer_ = std::make_shared<TracingPort>(opening.port, MakeTraceWriter(format_, trace_->ReleaseStream(), address));
      opening.port = tracer_;
    }
    return opening;
  }
  bool UsesIoAddress() const override { return inner_.UsesIoAddress(); }
  // Writes the rest of the trace and puts the file in place.
  bool Finish(std::string& error) {
    if (!trace_) return true;
    if (tracer_ && !tracer_->Finish(&error)) return false;
    return trace_->Commit(error);
  }

 private:
  PortProvider& inner_;
  OutputFile* trace_;
  TraceFormat format_;
  std::shared_ptr<TracingPort> tracer_;
};

void PrintMessage(std::string_view message) { std::cerr << message << '\n'; }

// An exit status has eight bits: the codes of the .bit reader leave the
// program as 151-159, so that none is cut to another code or to success.
constexpr int kFirstBitCode = CodeOf(DownloadResult::kBitNotABitstream);
constexpr int kBitCodeExitOffset = 150;

int ExitStatusOf(int status) {
  return status >= kFirstBitCode && status < kFirstBitCode + 9 ? status - kBitCodeExitOffset : status;
}

Settings EffectiveSettings(const CliOptions& options) {
  Settings settings;
  SetDefaultSettings(settings);
  if (!options.noConfig) LoadStartupSettings(settings, PrintMessage);
  if (options.memoryIndex) {
    settings.memoryFlags.fill(0);
    settings.memoryFlags[*options.memoryIndex] = 1;
  }
  if (options.resetIndex) {
    settings.resetFlags.fill(0);
    settings.resetFlags[*options.resetIndex] = 1;
  }
  if (options.portAddress) settings.portAddress = *options.portAddress;
  if (options.dataFile) settings.dataFileName = *options.dataFile;
  if (options.FromStandardInput()) settings.dataFileName = kStandardInputLabel;
  return settings;
}

int UsageError(std::string_view problem) {
  std::cerr << "tavrenk-cli: " << problem << " (see tavrenk-cli --help)\n";
  return kExitUsage;
}

bool NoDataFileNamed(const CliOptions& options, const Settings& settings) {
  return !options.dataFile && (settings.dataFileName == kNoDataFile || settings.dataFileName.empty());
}

// A trace or dump must never be written over a file the run reads: named
// directly or through a link, it is refused before anything is written.
std::string OutputClash(const CliOptions& options, const Settings& settings) {
  const struct {
    const std::optional<std::string>& path;
    std::string_view option;
  } outputs[] = {{options.traceFile, "--trace"}, {options.dumpFile, "--dump"}};
  const struct {
    std::string path;
    std::string_view what;
  } inputs[] = {{settings.dataFileName, "the data file"}, {kSettingsFileName, "the configuration file"}};
  for (const auto& output : outputs) {
    if (!output.path) continue;
    // Data from standard input may be a file too: "< design.mcs".
    if (options.FromStandardInput() && IsFileOf(*output.path, STDIN_FILENO)) {
      return std::string(output.option) + " " + *output.path + " is the data file read from standard input; " +
             "name another file";
    }
    for (const auto& input : inputs) {
      if (!SameFile(*output.path, input.path)) continue;
      return std::string(output.option) + " " + *output.path + " is " + std::string(input.what) + " " + input.path +
             "; name another file";
    }
  }
  // Each would be committed over the other.
  if (options.traceFile && options.dumpFile && SameTarget(*options.traceFile, *options.dumpFile)) {
    return "--dump " + *options.dumpFile + " is the trace file " + *options.traceFile + "; name another file";
  }
  return {};
}

std::unique_ptr<OutputFile> CreateOutput(const std::optional<std::string>& path, std::string_view what, bool& failed) {
  if (!path || failed) return nullptr;
  std::string error;
  std::unique_ptr<OutputFile> file = OutputFile::Create(*path, error);
  if (!file) {
    std::cerr << "Can't create " << what << " file " << *path << ": " << error << '\n';
    failed = true;
  }
  return file;
}

// The bytes the board stored since its last load start; none when the run
// ended before the board was reached.
bool WriteDump(const EmulatedBoard* board, OutputFile& dump, std::string& error) {
  const std::size_t length = board ? board->StoredByteCount() : 0;
  if (length > 0 && std::fwrite(board->Memory().data(), 1, length, dump.Stream()) != length) {
    error = std::strerror(errno);
    return false;
  }
  return dump.Commit(error);
}

void ReportOutcome(const Settings& settings, const DownloadOutcome& outcome) {
  if (!outcome.Succeeded()) PrintMessage(outcome.message);
  if (const std::string_view hint = DownloadHint(settings, outcome); !hint.empty()) PrintMessage(hint);
}

struct RunResult {
  int status = 0;
  std::uint64_t bytesRead = 0;  // of the data file
};

// Notes how far the data file was read, then shows the progress.
ProgressCallback CountingBytes(ProgressCallback shown, std::uint64_t& bytesRead) {
  return [shown = std::move(shown), &bytesRead](const DownloadProgress& p) {
    bytesRead = p.bytesRead;
    if (shown) shown(p);
  };
}

// With the data file "-", the data comes from standard input.
std::unique_ptr<FileSource> StandardInputFor(const CliOptions& options, CancelToken& cancel,
                                             DownloadOptions& download) {
  if (!options.FromStandardInput()) return nullptr;
  std::unique_ptr<FileSource> input = FileSource::Borrow(STDIN_FILENO, &cancel);
  download.dataSource = input.get();
  download.dataFormat = *options.format;
  return input;
}

int RunExitStatus(const DownloadOutcome& outcome) {
  return outcome.status == CodeOf(DownloadResult::kCancelled) ? CancelExitStatus() : ExitStatusOf(outcome.status);
}

// Runs one download, local or remote, with the progress display.
DownloadOutcome RunDownload(const CliOptions& options, CancelToken& cancel, std::uint64_t& bytesRead,
                            const std::function<DownloadOutcome(const DownloadOptions&)>& download) {
  ProgressDisplay display(options.progressLines ? ProgressMode::kLines : ProgressMode::kTerminal, CancelAsHangUp);
  DownloadOptions downloadOptions{CountingBytes(display.Callback(), bytesRead), &cancel};
  const std::unique_ptr<FileSource> input = StandardInputFor(options, cancel, downloadOptions);
  return download(downloadOptions);
}

// One download on the computer the board hangs on.
RunResult RunRemote(const CliOptions& options, const Settings& settings, CancelToken& cancel) {
  std::uint64_t bytesRead = 0;
  const DownloadOutcome outcome = RunDownload(options, cancel, bytesRead, [&](const DownloadOptions& download) {
    return RemoteDownload(*options.board.remote, settings, download, false);
  });
  ReportOutcome(settings, outcome);
  return {RunExitStatus(outcome), bytesRead};
}

// One download with its trace and dump, as the run's exit status. A
// cancelled run ends here too, so that its trace and dump are written.
RunResult RunOnce(CliOptions& options, const Settings& settings, CancelToken& cancel) {
  if (options.board.remote) return RunRemote(options, settings, cancel);
  bool outputFailed = false;
  const std::unique_ptr<OutputFile> trace = CreateOutput(options.traceFile, "trace", outputFailed);
  const std::unique_ptr<OutputFile> dump = CreateOutput(options.dumpFile, "dump", outputFailed);
  if (outputFailed) return {kExitCantCreate};

  BoardChoice& board = options.board;
  TracingProvider ports(*board.provider, trace.get(),
                        options.traceFile ? TraceFormatOf(*options.traceFile) : TraceFormat::kText);
  std::uint64_t bytesRead = 0;
  const DownloadOutcome outcome = RunDownload(
      options, cancel, bytesRead, [&](const DownloadOptions& download) { return Download(settings, ports, download); });
  ReportOutcome(settings, outcome);

  int status = RunExitStatus(outcome);
  if (std::string error; !ports.Finish(error)) {
    std::cerr << "Can't write trace file " << *options.traceFile << ": " << error << '\n';
    if (status == 0) status = kExitCantCreate;
  }
  if (std::string error; dump && !WriteDump(LastEmulatedBoard(*board.provider).get(), *dump, error)) {
    std::cerr << "Can't write dump file " << *options.dumpFile << ": " << error << '\n';
    if (status == 0) status = kExitCantCreate;
  }
  return {status, bytesRead};
}

int RunWrite(CliOptions& options) {
  CancelToken cancel;
  InstallCancelSignals(cancel);
  // A reader of the progress lines that goes away cancels the run; it must
  // not kill it before the trace and dump are written.
  if (options.progressLines) std::signal(SIGPIPE, SIG_IGN);
  const Settings settings = EffectiveSettings(options);
  if (NoDataFileNamed(options, settings)) {
    return UsageError("no data file named: give DATAFILE, or set SimFile= in " + std::string(kSettingsFileName));
  }
  if (const std::string clash = OutputClash(options, settings); !clash.empty()) return UsageError(clash);
  if (const DownloadOutcome checked =
          CheckBeforePort(settings, options.format.value_or(DataFormat::kUnknown), options.board.UsesIoAddress());
      !checked.Succeeded()) {
    ReportOutcome(settings, checked);
    return checked.status;
  }
  if (options.watch) {
    const int status = WatchAndLoad(settings.dataFileName, options.settle, cancel, WakeDescriptor(), [&] {
      const RunResult run = RunOnce(options, settings, cancel);
      return WatchedRun{run.status, run.bytesRead};
    });
    return cancel.Cancelled() ? CancelExitStatus() : status;
  }
  return RunOnce(options, settings, cancel).status;
}

int RunSettings() {
  CliOptions none;
  const std::string text = FormatSettingsFile(EffectiveSettings(none));
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : kExitCantCreate;
}

int RunPorts() {
  const ParportLocations locations;
  const PortSurvey survey = SurveyParports(*SystemParport(), locations);
  const FtdiSurvey adapters = SurveyFtdi(*SystemFtdi());
  std::cout << PortSurveyText(survey, locations) << FtdiSurveyText(adapters) << std::flush;
  return survey.AnyUsable() || adapters.AnyUsable() ? 0 : kStatusPortUnavailable;
}

// Touches no port and reads no tavrenk.cfg: only the files named.
int RunInfo(const CliOptions& options) {
  std::vector<InspectedFile> files;
  int status = 0;
  for (const std::string& name : options.infoFiles) {
    files.emplace_back(name, InspectDataFile(name));
    if (status == 0) status = ExitStatusOf(files.back().second.status);
  }
  const std::string report = options.infoJson ? InfoJson(files) : InfoText(files);
  std::fwrite(report.data(), 1, report.size(), stdout);
  return std::fflush(stdout) == 0 ? status : kExitCantCreate;
}

int Run(const std::vector<std::string>& args) {
  CliParse parsed = ParseCommandLine(args);
  if (!parsed.options) {
    return UsageError(parsed.error);
  }
  switch (parsed.options->command) {
    case CliCommand::kHelp: std::cout << kCliUsage; return 0;
    case CliCommand::kWriteHelp: std::cout << kWriteUsage; return 0;
    case CliCommand::kVersion: std::cout << "tavrenk-cli " << TAVRENK_VERSION << '\n'; return 0;
    case CliCommand::kSettings: return RunSettings();
    case CliCommand::kPorts: return RunPorts();
    case CliCommand::kWrite: return RunWrite(*parsed.options);
    case CliCommand::kInfo: return RunInfo(*parsed.options);
  }
  return kExitUsage;
}

}  // namespace
}  // namespace tavrenk

int main(int argc, char** argv) {
  tavrenk::EnsureStandardDescriptors();
  return tavrenk::Run(std::vector<std::string>(argv + 1, argv + argc));
}
