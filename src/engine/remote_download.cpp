#include "engine/remote_download.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <memory>

#include "common/byte_source.h"
#include "common/memory_type.h"
#include "common/sigpipe_held.h"
#include "common/text.h"
#include "engine/data_file_info.h"
#include "engine/progress_lines.h"
#include "engine/run.h"
#include "engine/write_options.h"
#include "ssh/child_pump.h"
#include "ssh/ssh_process.h"

namespace tavrenk {

namespace {

constexpr int kSshFailed = 255;          // ssh's own status for its failures
constexpr int kCommandNotFound = 127;    // the remote shell's
constexpr int kFirstSignalStatus = 129;  // a shell's 128 + N for a command ended by signal N
constexpr int kLastSignalStatus = 128 + 64;
constexpr std::size_t kCodeShown = 24;  // characters of a code that came back, at most

std::string Joined(const std::vector<std::string>& lines) { return Join(lines, "\n"); }

DownloadOutcome Failure(DownloadResult result, const std::string& detail) {
  std::string message = DownloadMessage(result);
  if (!detail.empty()) message += " (" + detail + ")";
  return {CodeOf(result), message};
}

DownloadOutcome Dropped(const std::string& detail) { return Failure(DownloadResult::kRemoteConnection, detail); }

// ssh's own last words, with the destination once.
std::string SshSaid(const SshTarget& target, const std::string& said) {
  const std::string destination = target.Destination();
  return said.rfind(destination, 0) == 0 ? said : destination + ": " + said;
}

std::optional<int> CodeNumber(std::string_view text) {
  int code = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return code;
}

// "result 256" as it came back, cut when long.
std::string ResultShown(std::string_view code) {
  std::string shown = "\"result " + Printable(code.substr(0, kCodeShown));
  return shown + (code.size() > kCodeShown ? "...\"" : "\"");
}

// What the run here knows of the data file, for the hint made here.
struct LocalFile {
  const Settings& settings;
  bool named;  // read from its name here, so it can be read again
};

// A code of the far side with its message, or the code's own when it said
// none. Its message comes first; then the hint by the rule of a run here,
// from the place it gave and the file as it is named here; then the far
// side's other hint lines.
DownloadOutcome FarOutcome(int code, const ProgressLineReader& far, const LocalFile& local) {
  const auto result = static_cast<DownloadResult>(code);
  const std::vector<std::string> lines = far.MessageLines();
  DownloadOutcome outcome{code, lines.empty() ? DownloadMessage(result) : lines.front()};
  if (far.Place() && IsFileFault(result)) outcome.place = *far.Place();
  const std::optional<std::uint8_t> memoryIndex =
      local.named ? std::optional<std::uint8_t>(MemoryIndexOf(local.settings)) : std::nullopt;
  outcome.hint = FailureHint(result, outcome.place, local.settings.dataFileName, memoryIndex);
  for (std::size_t i = 1; i < lines.size(); ++i) AddHintLine(outcome, lines[i]);
  return outcome;
}

// The far side's result line, checked: only a code a run gives is taken,
// and a success only with the status that goes with it. The far side's own
// cancel is no cancel here.
DownloadOutcome FarResult(std::string_view codeText, int status, const ProgressLineReader& far, const SshTarget& target,
                          const LocalFile& local) {
  const std::optional<int> code = CodeNumber(codeText);
  if (!code || !IsRunOutcome(*code)) {
    return Dropped(target.Destination() + ": the far side answered " + ResultShown(codeText) +
                   ", which is no result code");
  }
  if (*code == CodeOf(DownloadResult::kCancelled)) return Dropped("the download was cancelled on " + target.host);
  if (*code == kStatusSuccess && status != kStatusSuccess) {
    return Dropped(target.Destination() + ": the far side answered \"result 0\" but ended with status " +
                   std::to_string(status));
  }
  return *code == kStatusSuccess ? DownloadOutcome{} : FarOutcome(*code, far, local);
}

// What the end of ssh means: the far side's result when it gave one and
// ssh did not fail, else what ssh's own status tells.
DownloadOutcome OutcomeOf(const ChildPipes::Exit& exit, const ProgressLineReader& far, const SshTarget& target,
                          const LocalFile& local) {
  const std::vector<std::string> lines = far.MessageLines();
  if (!exit.exited) return Dropped("ssh ended by signal " + std::to_string(exit.status));
  // A link that failed may have cut the stream short: what the far side
  // made of the rest is no result of the download.
  if (exit.status == kSshFailed) {
    const bool refused = Joined(lines).find("Permission denied") != std::string::npos;
    return Failure(refused ? DownloadResult::kRemoteLoginRefused : DownloadResult::kRemoteConnection,
                   SshSaid(target, lines.empty() ? std::string() : lines.back()));
  }
  if (far.Result()) return FarResult(*far.Result(), exit.status, far, target, local);
  if (exit.status == kCommandNotFound) return Failure(DownloadResult::kRemoteCliMissing, target.Destination());
  // A success is believed only with its result line.
  if (exit.status == kStatusSuccess) return Dropped(target.Destination() + ": the run ended without its result");
  // Ended before any run (its command line refused): its status and words.
  if (exit.status == kStatusUsage) return FarOutcome(exit.status, far, local);
  if (exit.status >= kFirstSignalStatus && exit.status <= kLastSignalStatus) {
    return Dropped(target.Destination() + ": tavrenk-cli there was ended by signal " +
                   std::to_string(exit.status - 128));
  }
  return Dropped(target.Destination() + ": the run there ended with status " + std::to_string(exit.status) +
                 " and no result");
}

// The far side's standard output, kept up to a bound: a verdict is small.
constexpr std::size_t kFarOutputKept = 1 << 20;

// One command of the far side's tavrenk-cli through ssh, data on its
// standard input: what it says on its standard error goes to far (and its
// standard output, when kept, to output), and how ssh ended.
struct FarRun {
  std::string startError;  // ssh could not be started
  PumpResult pumped;
  ChildPipes::Exit exit;
};

FarRun RunFar(const SshTarget& target, const std::vector<std::string>& words, ByteSource& data,
              const DownloadOptions& options, ProgressLineReader& far, std::function<bool()> endAllowed,
              std::string* output = nullptr) {
  const SigpipeHeld sigpipeHeld;
  FarRun run;
  const std::unique_ptr<ChildPipes> ssh =
      ChildPipes::Start(SshProgram(), SshArguments(target, words, !options.mayPrompt), run.startError);
  if (!ssh) return run;
  PumpHooks hooks{[&options] { return CancelAsked(options.cancel); },
                  [&far](std::string_view bytes) { far.Take(bytes); },
                  std::move(endAllowed),
                  {}};
  if (output) {
    hooks.output = [output](std::string_view chunk) {
      output->append(chunk.substr(0, kFarOutputKept - std::min(output->size(), kFarOutputKept)));
    };
  }
  run.pumped = PumpChild(*ssh, data, hooks);
  run.exit = ssh->Wait();
  far.End();
  return run;
}

}  // namespace

std::vector<std::string> RemoteCommandWords(const SshTarget& target, const Settings& settings, DataFormat format,
                                            bool usesIoAddress, std::optional<std::uint64_t> size) {
  std::vector<std::string> words{
      "tavrenk-cli",
      "write",
      "-",
      OptionWord(kFormatOption, FormatName(format)),
      std::string(kNoConfigOption),
      OptionWord(kMemoryOption, std::to_string(MemoryIndexOf(settings))),
      OptionWord(kResetOption, kResetPolarityLabels[ResetIndexOf(settings)]),
  };
  // A board there without an address gets none, whatever this side holds.
  if (usesIoAddress) words.push_back(OptionWord(kPortOption, settings.portAddress));
  words.push_back(OptionWord(kBoardOption, target.board));
  words.push_back(OptionWord(kProgressOption, kProgressLinesValue));
  if (size) words.push_back(OptionWord(kSizeOption, std::to_string(*size)));
  return words;
}

std::vector<std::string> SshArguments(const SshTarget& target, const std::vector<std::string>& remoteWords,
                                      bool batchMode) {
  // No terminal and no escape character: the data passes as it is. Keep-
  // alives let a dropped link end the run instead of hanging it.
  std::vector<std::string> args{"-T", "-e", "none", "-o", "ServerAliveInterval=10", "-o", "ServerAliveCountMax=3"};
  if (batchMode) args.insert(args.end(), {"-o", "BatchMode=yes"});
  args.insert(args.end(), {"--", target.Destination(), ShellCommand(remoteWords)});
  return args;
}

DownloadOutcome RemoteDownload(const SshTarget& target, const Settings& settings, const DownloadOptions& options,
                               bool usesIoAddress) {
  const DataFormat format = options.dataSource ? options.dataFormat : FormatOf(settings.dataFileName);
  if (DownloadOutcome checked = CheckBeforePort(settings, format, usesIoAddress); !checked.Succeeded()) return checked;
  std::unique_ptr<FileSource> file;
  ByteSource* data = options.dataSource;
  if (!data) {
    FileOpenError openError;
    file = FileSource::Open(settings.dataFileName, openError);
    if (!file) {
      return {CodeOf(DownloadResult::kCannotOpenFile),
              DownloadMessage(DownloadResult::kCannotOpenFile, settings.dataFileName, openError.Reason())};
    }
    data = file.get();
  }
  // A named file's size tells the far side how much makes the whole file:
  // a stream that ends short of it gets no control code 2 there.
  const std::optional<std::uint64_t> size = file ? data->Size() : std::nullopt;
  ProgressLineReader far(options.progress, data->Size());
  // The same check as a local run's, before the far side may finish.
  const FarRun run = RunFar(target, RemoteCommandWords(target, settings, format, usesIoAddress, size), *data, options,
                            far, [data] { return !data->ChangedSinceOpen(); });
  if (!run.startError.empty()) return Failure(DownloadResult::kSshUnavailable, run.startError);
  const PumpResult& pumped = run.pumped;
  const ChildPipes::Exit& exit = run.exit;
  if (CancelAsked(options.cancel)) return CancelledOutcome();
  if (pumped.readError != 0) {
    return {CodeOf(DownloadResult::kReadError),
            DownloadMessage(DownloadResult::kReadError, settings.dataFileName, pumped.readError)};
  }
  if (pumped.endRefused) {
    return {CodeOf(DownloadResult::kDataFileChanged),
            DownloadMessage(DownloadResult::kDataFileChanged, settings.dataFileName)};
  }
  return OutcomeOf(exit, far, target, LocalFile{settings, file != nullptr});
}

ProbeVerdict RemoteProbe(const SshTarget& target, const Settings& settings, const DownloadOptions& options,
                         bool usesIoAddress) {
  if (DownloadOutcome checked = CheckAddressOf(settings, usesIoAddress); !checked.Succeeded()) {
    return {std::move(checked), {}, {}};
  }
  std::vector<std::string> words{"tavrenk-cli", "probe", OptionWord(kFormatOption, "json"),
                                 std::string(kNoConfigOption)};
  // A board there without an address gets none, whatever this side holds.
  if (usesIoAddress) words.push_back(OptionWord(kPortOption, settings.portAddress));
  words.push_back(OptionWord(kBoardOption, target.board));
  words.push_back(OptionWord(kProgressOption, kProgressLinesValue));
  MemorySource nothing({});
  ProgressLineReader far(options.progress, std::nullopt);
  std::string output;
  const FarRun run = RunFar(target, words, nothing, options, far, {}, &output);
  if (!run.startError.empty()) return {Failure(DownloadResult::kSshUnavailable, run.startError), {}, {}};
  if (CancelAsked(options.cancel)) return {CancelledOutcome(), {}, {}};
  const DownloadOutcome outcome = OutcomeOf(run.exit, far, target, LocalFile{settings, false});
  std::optional<ProbeVerdict> verdict = ProbeFromJson(output);
  // Without the far side's verdict, what ssh or the far side said is all.
  if (!verdict) {
    if (!outcome.Succeeded()) return {outcome, {}, {}};
    return {Failure(DownloadResult::kRemoteConnection, target.Destination() + ": the probe gave no verdict"), {}, {}};
  }
  if (!verdict->board.empty()) verdict->board += " on " + target.Destination();
  return std::move(*verdict);
}

}  // namespace tavrenk
