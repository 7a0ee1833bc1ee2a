#include "engine/remote_download.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "common/byte_source.h"
#include "ssh/ssh_process.h"

namespace tavrenk {

namespace {

constexpr int kSshFailed = 255;        // ssh's own status for its failures
constexpr int kCommandNotFound = 127;  // the remote shell's
constexpr int kPollMs = 50;            // how soon a cancel is seen while waiting on ssh

// A write to a pipe whose reader has gone must fail, not end the program:
// SIGPIPE is held for this thread while the run lasts.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous_);
  }
  ~SigpipeHeld() {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    const timespec now{0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &now) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t previous_;
};

// Streams the data file into ssh and reads what comes back, until ssh ends.
class RemoteRun {
 public:
  RemoteRun(ChildPipes& ssh, ByteSource& data, const DownloadOptions& options)
      : ssh_(ssh), data_(data), options_(options), total_(data.Size()) {}

  void Run() {
    while (ssh_.Error() >= 0 || ssh_.Output() >= 0) {
      if (CancelAsked(options_.cancel) && !stopped_) Stop();
      // Data is read only once it is there, so that a slow source (a pipe)
      // never holds up what ssh says.
      const bool holding = at_ < filled_;
      const bool sending = ssh_.Input() >= 0;
      std::array<pollfd, 4> fds{pollfd{sending && holding ? ssh_.Input() : -1, POLLOUT, 0},
                                pollfd{sending && !holding ? data_.Descriptor() : -1, POLLIN, 0},
                                pollfd{ssh_.Error(), POLLIN, 0}, pollfd{ssh_.Output(), POLLIN, 0}};
      if (sending && !holding && data_.Descriptor() < 0) TakeData();
      const int ready = ::poll(fds.data(), fds.size(), kPollMs);
      // A process ssh left behind (a connection master) may hold its pipes
      // open: once ssh has ended and they are quiet, all it said is read.
      if (ready == 0 && ssh_.Ended()) break;
      if (ready <= 0) continue;
      if (fds[1].revents != 0) TakeData();
      if (fds[0].revents != 0) SendSome();
      if (fds[2].revents != 0) ReadErrorStream();
      if (fds[3].revents != 0) DrainOutput();
    }
    if (!errText_.empty()) TakeLine(errText_);
  }

  bool sawCheck = false;
  int readError = 0;  // errno of a failed read of the data file
  std::vector<std::string> messageLines;

 private:
  void Stop() {
    stopped_ = true;
    ssh_.CloseInput();
    ssh_.Terminate();
  }

  void TakeData() {
    const ReadChunk chunk = data_.Read(buffer_);
    if (chunk.errorNumber != 0) {
      readError = chunk.errorNumber;
      Stop();
      return;
    }
    if (chunk.count == 0) {
      ssh_.CloseInput();  // the end of the data
      return;
    }
    at_ = 0;
    filled_ = chunk.count;
  }

  void SendSome() {
    const ssize_t n = ::write(ssh_.Input(), buffer_.data() + at_, filled_ - at_);
    if (n > 0) at_ += static_cast<std::size_t>(n);
    if (n < 0 && errno != EAGAIN && errno != EINTR) ssh_.CloseInput();  // the far end has gone; its status tells
  }

  void ReadErrorStream() {
    char chunk[4096];
    const ssize_t n = ::read(ssh_.Error(), chunk, sizeof chunk);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      ssh_.CloseError();
      return;
    }
    if (n < 0) return;
    errText_.append(chunk, static_cast<std::size_t>(n));
    for (auto lf = errText_.find('\n'); lf != std::string::npos; lf = errText_.find('\n')) {
      TakeLine(errText_.substr(0, lf));
      errText_.erase(0, lf + 1);
    }
  }

  void DrainOutput() {
    char chunk[4096];
    const ssize_t n = ::read(ssh_.Output(), chunk, sizeof chunk);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) ssh_.CloseOutput();
  }

  // "progress STAGE BYTES TOTAL" is relayed; any other line is the message.
  void TakeLine(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    char stage[16] = {}, total[24] = {};
    unsigned long long bytes = 0;
    if (std::sscanf(line.c_str(), "progress %15s %llu %23s", stage, &bytes, total) == 3) {
      if (const std::optional<DownloadStage> known = StageOfKeyword(stage)) {
        if (*known == DownloadStage::kChecking) sawCheck = true;
        std::optional<std::uint64_t> size = total_;
        if (std::string_view(total) != "-") size = std::strtoull(total, nullptr, 10);
        if (options_.progress) options_.progress(DownloadProgress{*known, bytes, size});
        return;
      }
    }
    if (!line.empty()) messageLines.push_back(std::move(line));
  }

  ChildPipes& ssh_;
  ByteSource& data_;
  const DownloadOptions& options_;
  std::optional<std::uint64_t> total_;
  std::array<char, 16384> buffer_{};
  std::size_t at_ = 0, filled_ = 0;
  bool stopped_ = false;
  std::string errText_;
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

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

// What the end of ssh means.
DownloadOutcome OutcomeOf(const ChildPipes::Exit& exit, const RemoteRun& run, const SshTarget& target) {
  const std::string said = run.messageLines.empty() ? std::string() : run.messageLines.back();
  if (!exit.exited)
    return Failure(DownloadResult::kRemoteConnection, "ssh ended by signal " + std::to_string(exit.status));
  if (exit.status == kSshFailed) {
    const bool refused = Joined(run.messageLines).find("Permission denied") != std::string::npos;
    return Failure(refused ? DownloadResult::kRemoteLoginRefused : DownloadResult::kRemoteConnection,
                   SshSaid(target, said));
  }
  if (exit.status == kCommandNotFound) return Failure(DownloadResult::kRemoteCliMissing, target.Destination());
  if (exit.status == kStatusSuccess) {
    // A success is believed only with the board's check seen on the way.
    if (run.sawCheck) return {};
    return Failure(DownloadResult::kRemoteConnection, target.Destination() + ": the run ended without its result");
  }
  std::string message = Joined(run.messageLines);
  if (message.empty()) message = DownloadMessage(static_cast<DownloadResult>(exit.status));
  return {exit.status, message};
}

}  // namespace

std::vector<std::string> RemoteCommandWords(const SshTarget& target, const Settings& settings, DataFormat format) {
  return {"tavrenk-cli",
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
                               bool batchMode) {
  const DataFormat format = options.dataSource ? options.dataFormat : FormatOf(settings.dataFileName);
  if (DownloadOutcome checked = CheckBeforePort(settings, format, target.usesIoAddress); !checked.Succeeded()) {
    return checked;
  }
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
  const SigpipeHeld sigpipeHeld;
  std::string error;
  const std::unique_ptr<ChildPipes> ssh = ChildPipes::Start(
      SshProgram(), SshArguments(target, RemoteCommandWords(target, settings, format), batchMode), error);
  if (!ssh) return Failure(DownloadResult::kSshUnavailable, error);
  RemoteRun run(*ssh, *data, options);
  run.Run();
  const ChildPipes::Exit exit = ssh->Wait();
  if (CancelAsked(options.cancel)) return CancelledOutcome();
  if (run.readError != 0) {
    return {CodeOf(DownloadResult::kReadError),
            DownloadMessage(DownloadResult::kReadError, settings.dataFileName, run.readError)};
  }
  return OutcomeOf(exit, run, target);
}

}  // namespace tavrenk
