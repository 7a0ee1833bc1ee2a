// tavrenk-cli: the download of the desktop program, for scripts.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "board_choice/board_choice.h"
#include "cli/cli_options.h"
#include "cli/info_report.h"
#include "cli/progress_display.h"
#include "cli/watch_loop.h"
#include "common/cancel_signals.h"
#include "common/output_file.h"
#include "common/text.h"
#include "engine/download.h"
#include "engine/probe.h"
#include "engine/run.h"
#include "engine/write_options.h"
#include "settings/settings_file.h"

namespace tavrenk {
namespace {

constexpr int kExitUsage = kStatusUsage;
constexpr int kExitCantCreate = kStatusOutputNotWritten;

// Every text that names a file or comes from the far side of ssh reaches
// the terminal in printable form.
void PrintMessage(std::string_view message) { std::cerr << PrintableLines(message) << '\n'; }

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
  if (options.FromStandardInput()) settings.dataFileName = std::string(kStandardInputLabel);
  return settings;
}

// What a command prints, all of it, or 73 and why not: a help or report
// that did not reach its reader is no success.
int Printed(std::string_view text, int status = 0) {
  const std::string error = WriteStandardOutput(text);
  if (error.empty()) return status;
  std::cerr << "tavrenk-cli: standard output cannot be written: " << error << '\n';
  return kExitCantCreate;
}

int UsageError(std::string_view problem) {
  std::cerr << "tavrenk-cli: " << Printable(problem) << " (see tavrenk-cli --help)\n";
  return kExitUsage;
}

// The board in effect: --board, else Board= of tavrenk.cfg, else the
// default. An unknown text in the file is a usage error that names it.
std::string TakeBoard(CliOptions& options, Settings& settings) {
  if (options.boardGiven) {
    settings.boardText = options.boardText;
    return {};
  }
  if (settings.boardText == options.boardText) return {};
  BoardChoice choice = ChooseBoard(settings.boardText);
  if (!choice.Chosen()) {
    return "Board=" + settings.boardText + " in " + std::string(kSettingsFileName) + ": " + choice.error;
  }
  options.boardText = settings.boardText;
  options.board = std::move(choice);
  return {};
}

bool NoDataFileNamed(const CliOptions& options, const Settings& settings) {
  return !options.dataFile && (settings.dataFileName == kNoDataFile || settings.dataFileName.empty());
}

// The trace and dump names, each made absolute as it is taken.
std::string TakeOutputs(const CliOptions& options, RunOutputs& outputs) {
  for (const auto& [option, given, name] : {std::tuple{kTraceOption, &options.traceFile, &outputs.trace},
                                            std::tuple{kDumpOption, &options.dumpFile, &outputs.dump}}) {
    if (!*given) continue;
    if (const DownloadOutcome taken = TakeOutputName(option, **given, *name); !taken.Succeeded()) return taken.message;
  }
  return {};
}

// With progress lines, the place of a fault of the file comes as a line of
// its own just before the hint that says it in words.
void ReportOutcome(const Settings& settings, const DownloadOutcome& outcome, ProgressDisplay* display = nullptr) {
  if (!outcome.Succeeded()) PrintMessage(outcome.message);
  if (display) display->WritePlace(outcome.place);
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
// With --size, the stream must be that long.
struct StandardInput {
  std::unique_ptr<FileSource> file;
  std::optional<SizedSource> sized;
};

std::unique_ptr<StandardInput> StandardInputFor(const CliOptions& options, CancelToken& cancel,
                                                DownloadOptions& download) {
  if (!options.FromStandardInput()) return nullptr;
  auto input = std::make_unique<StandardInput>();
  input->file = FileSource::Borrow(STDIN_FILENO, &cancel);
  download.dataSource = input->file.get();
  if (options.size) download.dataSource = &input->sized.emplace(*input->file, *options.size);
  download.dataFormat = *options.format;
  return input;
}

int RunExitStatus(const DownloadOutcome& outcome) {
  const int status = ExitStatusOf(outcome.status);
  return status == kExitBySignal ? CancelExitStatus() : status;
}

// One download with its trace and dump, as the run's exit status. A
// cancelled run ends here too, so that its trace and dump are written.
RunResult RunOnce(const CliOptions& options, const Settings& settings, const RunOutputs& outputs, CancelToken& cancel) {
  std::uint64_t bytesRead = 0;
  ProgressDisplay display(options.progressLines ? ProgressMode::kLines : ProgressMode::kTerminal, CancelAsHangUp);
  DownloadOptions download{CountingBytes(display.Callback(), bytesRead), &cancel};
  const std::unique_ptr<StandardInput> input = StandardInputFor(options, cancel, download);
  const DownloadOutcome outcome = RunOnBoard(*options.board.board, settings, outputs, download);
  display.Clear();
  ReportOutcome(settings, outcome, &display);
  display.WriteResult(outcome.status);
  return {RunExitStatus(outcome), bytesRead};
}

// A run that ends before its download still closes its progress lines.
int Ended(const CliOptions& options, int code) {
  ProgressDisplay(options.progressLines ? ProgressMode::kLines : ProgressMode::kTerminal).WriteResult(code);
  return code;
}

// What write and probe do before their run: the cancel signals, the
// outputs and the board taken; a usage error's status when one is refused.
std::optional<int> StartRun(CliOptions& options, CancelToken& cancel, RunOutputs& outputs, Settings& settings) {
  InstallCancelSignals(cancel);
  // A reader that goes away (of the progress lines, of a trace on a pipe)
  // fails a write; it must not kill the run before its outputs are written.
  std::signal(SIGPIPE, SIG_IGN);
  if (const std::string problem = TakeOutputs(options, outputs); !problem.empty()) {
    return Ended(options, UsageError(problem));
  }
  settings = EffectiveSettings(options);
  if (const std::string problem = TakeBoard(options, settings); !problem.empty()) {
    return Ended(options, UsageError(problem));
  }
  return std::nullopt;
}

int RunWrite(CliOptions& options) {
  CancelToken cancel;
  RunOutputs outputs;
  Settings settings;
  if (const std::optional<int> refused = StartRun(options, cancel, outputs, settings)) return *refused;
  if (NoDataFileNamed(options, settings)) {
    return Ended(options,
                 UsageError("no data file named: give DATAFILE, or set SimFile= in " + std::string(kSettingsFileName)));
  }
  // Once before the first load, so that a watch starts only on a run that can be made.
  if (const DownloadOutcome checked =
          CheckRun(*options.board.board, outputs, settings, options.FromStandardInput() ? STDIN_FILENO : -1,
                   options.format.value_or(DataFormat::kUnknown));
      !checked.Succeeded()) {
    if (checked.status == kStatusUsage) return Ended(options, UsageError(checked.message));
    ReportOutcome(settings, checked);
    return Ended(options, checked.status);
  }
  if (options.watch) {
    const int status = WatchAndLoad(settings.dataFileName, options.settle, cancel, WakeDescriptor(), [&] {
      const RunResult run = RunOnce(options, settings, outputs, cancel);
      return WatchedRun{run.status, run.bytesRead};
    });
    return cancel.Cancelled() ? CancelExitStatus() : status;
  }
  return RunOnce(options, settings, outputs, cancel).status;
}

int RunSettings() {
  CliOptions none;
  Settings settings = EffectiveSettings(none);
  none.boardText = std::string(kDefaultBoardText);
  if (const std::string problem = TakeBoard(none, settings); !problem.empty()) return UsageError(problem);
  return Printed(FormatSettingsFile(settings));
}

int RunPorts() {
  const std::vector<BoardSurvey> surveys = SurveyBoards();
  return Printed(BoardsReport(surveys), AnyBoardUsable(surveys) ? 0 : kStatusPortUnavailable);
}

// The verdict's lines: the message and hint of a failure on standard
// error, as every failure gives them; the rest on standard output.
int ReportProbe(const CliOptions& options, const ProbeVerdict& verdict) {
  std::string out;
  if (options.probeJson) {
    if (!verdict.Answers()) ReportOutcome(Settings{}, verdict.outcome);
    out = ProbeJson(verdict);
  } else {
    if (verdict.Answers()) {
      out += Printable(ProbeHeadline(verdict)) + '\n';
    } else {
      PrintMessage(verdict.outcome.message);
      if (!verdict.outcome.hint.empty()) PrintMessage(verdict.outcome.hint);
    }
    for (const std::string& line : ProbeDetailLines(verdict)) out += Printable(line) + '\n';
  }
  return Printed(out, RunExitStatus(verdict.outcome));
}

int RunProbe(CliOptions& options) {
  CancelToken cancel;
  RunOutputs outputs;
  Settings settings;
  if (const std::optional<int> refused = StartRun(options, cancel, outputs, settings)) return *refused;
  // The trace is judged before the board is reached; a 64 of the far side
  // of ssh is its own, with its own words.
  if (const DownloadOutcome checked = CheckOutputs(*options.board.board, outputs, settings); !checked.Succeeded()) {
    return Ended(options, UsageError(checked.message));
  }
  ProgressDisplay display(options.progressLines ? ProgressMode::kLines : ProgressMode::kTerminal, CancelAsHangUp);
  const DownloadOptions probing{display.Callback(), &cancel};
  ProbeVerdict verdict = ProbeOnBoard(*options.board.board, settings, outputs, probing);
  display.Clear();
  // The address hint of a download, for an address never set.
  if (verdict.outcome.hint.empty()) verdict.outcome.hint = std::string(DownloadHint(settings, verdict.outcome));
  const int status = ReportProbe(options, verdict);
  display.WriteResult(verdict.outcome.status);
  return status;
}

// Touches no port and reads no tavrenk.cfg: only the files named.
int RunInfo(const CliOptions& options) {
  std::vector<InspectedFile> files;
  int status = 0;
  for (const std::string& name : options.infoFiles) {
    files.emplace_back(name, InspectDataFile(name));
    if (status == 0) status = ExitStatusOf(files.back().second.status);
  }
  return Printed(options.infoJson ? InfoJson(files) : InfoText(files), status);
}

int Run(const std::vector<std::string>& args) {
  CliParse parsed = ParseCommandLine(args);
  if (!parsed.options) {
    return UsageError(parsed.error);
  }
  switch (parsed.options->command) {
    case CliCommand::kHelp: return Printed(kCliUsage);
    case CliCommand::kWriteHelp: return Printed(kWriteUsage);
    case CliCommand::kVersion: return Printed("tavrenk-cli " + std::string(TAVRENK_VERSION) + "\n");
    case CliCommand::kSettings: return RunSettings();
    case CliCommand::kPorts: return RunPorts();
    case CliCommand::kWrite: return RunWrite(*parsed.options);
    case CliCommand::kInfo: return RunInfo(*parsed.options);
    case CliCommand::kProbe: return RunProbe(*parsed.options);
  }
  return kExitUsage;
}

}  // namespace
}  // namespace tavrenk

int main(int argc, char** argv) {
  tavrenk::EnsureStandardDescriptors();
  return tavrenk::Run(std::vector<std::string>(argv + 1, argv + argc));
}
