#include "engine/remote_download.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "common/byte_source.h"
#include "common/text.h"
#include "engine/progress_lines.h"
#include "ssh/child_pump.h"
#include "ssh/ssh_process.h"

namespace tavrenk {

namespace {

constexpr int kSshFailed = 255;        // ssh's own status for its failures
constexpr int kCommandNotFound = 127;  // the remote shell's

// What the far side said: its progress is relayed as it comes, its result
// line gives the whole code, any other line is its message.
class FarSide {
 public:
  FarSide(const DownloadOptions& options, std::optional<std::uint64_t> total) : options_(options), total_(total) {}

  void TakeLine(std::string line) {
    const ProgressLineRead read = ReadProgressLine(line, total_);
    if (read.progress) {
      if (options_.progress) options_.progress(*read.progress);
    } else if (read.result) {
      result = read.result;
    } else if (!line.empty()) {
      messageLines.push_back(std::move(line));
    }
  }

  std::optional<int> result;
  std::vector<std::string> messageLines;

 private:
  const DownloadOptions& options_;
  std::optional<std::uint64_t> total_;
};

std::string Joined(const std::vector<std::string>& lines) { return Join(lines, "\n"); }

DownloadOutcome Failure(DownloadResult result, const std::string& detail) {
  std::string message = DownloadMessage(result);
  if (!detail.empty()) message += " (" + detail + ")";
  return {CodeOf(result), message};
}

// ssh's own last words, with the destination once.
std::string SshSaid(const SshTarget& target, const std::string& said) {
  const std::string destination = target.Destination();
  return said.rfind(destination, 0) == 0 ? said : destination + ": " + said;
}

// A code of the far side with its message, or the code's own when it said
// none. The far side's message comes first, its hint after it, as here.
DownloadOutcome FarOutcome(int code, const FarSide& far) {
  if (far.messageLines.empty()) return {code, DownloadMessage(static_cast<DownloadResult>(code))};
  const std::vector<std::string> after(far.messageLines.begin() + 1, far.messageLines.end());
  return {code, far.messageLines.front(), Joined(after)};
}

// The far side read the data as its standard input; the place it names
// is in the file sent from here.
std::string LocalPlace(std::string hint, std::string_view fileName) {
  const std::string farName = " of " + std::string(kStandardInputLabel);
  const bool place = hint.starts_with("line ") || hint.starts_with("byte ");
  if (const std::size_t at = hint.find(farName); place && at != std::string::npos) {
    hint.replace(at, farName.size(), " of " + Printable(fileName));
  }
  return hint;
}

// What the end of ssh means: the far side's result when it gave one and
// ssh did not fail, else what ssh's own status tells.
DownloadOutcome OutcomeOf(const ChildPipes::Exit& exit, const FarSide& far, const SshTarget& target) {
  // A link that failed may have cut the stream short: what the far side
  // made of the rest is no result of the download.
  const bool sshFailed = !exit.exited || exit.status == kSshFailed;
  if (far.result && !sshFailed) return *far.result == kStatusSuccess ? DownloadOutcome{} : FarOutcome(*far.result, far);
  const std::string said = far.messageLines.empty() ? std::string() : far.messageLines.back();
  if (!exit.exited)
    return Failure(DownloadResult::kRemoteConnection, "ssh ended by signal " + std::to_string(exit.status));
  if (exit.status == kSshFailed) {
    const bool refused = Joined(far.messageLines).find("Permission denied") != std::string::npos;
    return Failure(refused ? DownloadResult::kRemoteLoginRefused : DownloadResult::kRemoteConnection,
                   SshSaid(target, said));
  }
  if (exit.status == kCommandNotFound) return Failure(DownloadResult::kRemoteCliMissing, target.Destination());
  // A success is believed only with its result line.
  if (exit.status == kStatusSuccess) {
    return Failure(DownloadResult::kRemoteConnection, target.Destination() + ": the run ended without its result");
  }
  // Ended before any run (its command line refused): its status and words.
  return FarOutcome(exit.status, far);
}

// The far side's standard output, kept up to a bound: a verdict is small.
constexpr std::size_t kFarOutputKept = 1 << 20;

// One command of the far side's tavrenk-cli through ssh, data on its
// standard input: what it said goes to far (and its standard output, when
// kept, to output), and how ssh ended.
struct FarRun {
  std::string startError;  // ssh could not be started
  PumpResult pumped;
  ChildPipes::Exit exit;
};

FarRun RunFar(const SshTarget& target, const std::vector<std::string>& words, ByteSource& data,
              const DownloadOptions& options, FarSide& far, std::function<bool()> endAllowed,
              std::string* output = nullptr) {
  const SigpipeHeld sigpipeHeld;
  FarRun run;
  const std::unique_ptr<ChildPipes> ssh =
      ChildPipes::Start(SshProgram(), SshArguments(target, words, !options.mayPrompt), run.startError);
  if (!ssh) return run;
  PumpHooks hooks{[&options] { return CancelAsked(options.cancel); },
                  [&far](std::string line) { far.TakeLine(std::move(line)); },
                  std::move(endAllowed),
                  {}};
  if (output) {
    hooks.output = [output](std::string_view chunk) {
      output->append(chunk.substr(0, kFarOutputKept - std::min(output->size(), kFarOutputKept)));
    };
  }
  run.pumped = PumpChild(*ssh, data, hooks);
  run.exit = ssh->Wait();
  return run;
}

}  // namespace

std::vector<std::string> RemoteCommandWords(const SshTarget& target, const Settings& settings, DataFormat format,
                                            std::optional<std::uint64_t> size) {
  std::vector<std::string> words{"tavrenk-cli",
                                 "write",
                                 "-",
                                 "--format",
                                 std::string(FormatName(format)),
                                 "--no-config",
                                 "--memory",
                                 std::to_string(MemoryIndexOf(settings)),
                                 "--reset",
                                 ResetIndexOf(settings) == 0 ? "low" : "high",
                                 "--port",
                                 settings.portAddress,
                                 "--board",
                                 target.board,
                                 "--progress=lines"};
  if (size) words.insert(words.end(), {"--size", std::to_string(*size)});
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
  FarSide far(options, data->Size());
  // The same check as a local run's, before the far side may finish.
  const FarRun run = RunFar(target, RemoteCommandWords(target, settings, format, size), *data, options, far,
                            [data] { return !data->ChangedSinceOpen(); });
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
  DownloadOutcome outcome = OutcomeOf(exit, far, target);
  outcome.hint = LocalPlace(std::move(outcome.hint), settings.dataFileName);
  return outcome;
}

ProbeVerdict RemoteProbe(const SshTarget& target, const Settings& settings, const DownloadOptions& options,
                         bool usesIoAddress) {
  if (usesIoAddress && !CheckPortAddress(settings.portAddress)) {
    return {{kStatusPortAddress, std::string(kPortAddressMessage)}, {}, {}};
  }
  const std::vector<std::string> words{"tavrenk-cli", "probe",           "--format",           "json",
                                       "--no-config", "--port",          settings.portAddress, "--board",
                                       target.board,  "--progress=lines"};
  MemorySource nothing({});
  FarSide far(options, std::nullopt);
  std::string output;
  const FarRun run = RunFar(target, words, nothing, options, far, {}, &output);
  if (!run.startError.empty()) return {Failure(DownloadResult::kSshUnavailable, run.startError), {}, {}};
  if (CancelAsked(options.cancel)) return {CancelledOutcome(), {}, {}};
  const DownloadOutcome outcome = OutcomeOf(run.exit, far, target);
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
