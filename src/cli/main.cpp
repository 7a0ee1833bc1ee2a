// tavrenk-cli: the download of the desktop program, for scripts.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "board/emulated_board.h"
#include "cli/cli_options.h"
#include "engine/download.h"
#include "link/tracing_port.h"
#include "settings/settings_file.h"

namespace tavrenk {
namespace {

constexpr int kExitUsage = 64;
constexpr int kExitCantCreate = 73;

// Puts a TracingPort in front of every port the inner provider opens.
class TracingProvider final : public PortProvider {
 public:
  TracingProvider(PortProvider& inner, std::FILE* trace) : inner_(inner), trace_(trace) {}
  ~TracingProvider() override {
    if (trace_) std::fclose(trace_);
  }
  PortOpening Open(std::uint16_t address) override {
    PortOpening opening = inner_.Open(address);
    if (opening.port && trace_) {
      tracer_ = std::make_shared<TracingPort>(opening.port, trace_);
      trace_ = nullptr;
      opening.port = tracer_;
    }
    return opening;
  }
  bool Finish(std::string* error) { return tracer_ ? tracer_->Finish(error) : true; }

 private:
  PortProvider& inner_;
  std::FILE* trace_;
  std::shared_ptr<TracingPort> tracer_;
};

// A one-line progress display that rewrites itself on a terminal.
class ProgressLine {
 public:
  ProgressLine() : enabled_(::isatty(STDERR_FILENO) == 1) {}
  ~ProgressLine() { Clear(); }

  ProgressCallback Callback() {
    if (!enabled_) return {};
    return [this](const DownloadProgress& p) { Show(p); };
  }
  void Clear() {
    if (shown_) std::fprintf(stderr, "\r%*s\r", 60, "");
    shown_ = false;
  }

 private:
  void Show(const DownloadProgress& p) {
    if (p.stage == DownloadStage::kSending && p.totalBytes && *p.totalBytes > 0) {
      std::fprintf(stderr, "\r%-20s %3llu%% of %llu bytes   ", std::string(StageName(p.stage)).c_str(),
                   static_cast<unsigned long long>(p.bytesRead * 100 / *p.totalBytes),
                   static_cast<unsigned long long>(*p.totalBytes));
    } else {
      std::fprintf(stderr, "\r%-40s", (std::string(StageName(p.stage)) + "...").c_str());
    }
    std::fflush(stderr);
    shown_ = true;
  }
  bool enabled_;
  bool shown_ = false;
};

void PrintMessage(std::string_view message) { std::cerr << message << '\n'; }

Settings EffectiveSettings(const CliOptions& options) {
  Settings settings;
  SetDefaultSettings(settings);
  LoadStartupSettings(settings, PrintMessage);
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
  return settings;
}

bool WriteDump(const EmulatedBoard& board, const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const std::size_t length = std::min<std::size_t>(board.ByteCounter(), board.MemorySize());
  const bool written = std::fwrite(board.Memory().data(), 1, length, out) == length;
  return std::fclose(out) == 0 && written;
}

int RunWrite(CliOptions& options) {
  const Settings settings = EffectiveSettings(options);
  BoardChoice& board = options.board;
  std::FILE* trace = nullptr;
  if (options.traceFile) {
    trace = std::fopen(options.traceFile->c_str(), "w");
    if (!trace) {
      std::cerr << "Can't create trace file " << *options.traceFile << ": " << std::strerror(errno) << '\n';
      return kExitCantCreate;
    }
  }
  TracingProvider ports(*board.provider, trace);
  DownloadOutcome outcome;
  {
    ProgressLine progress;
    outcome = Download(settings, ports, progress.Callback());
  }
  if (!outcome.Succeeded()) PrintMessage(outcome.message);
  if (const std::string_view hint = DownloadHint(settings, outcome); !hint.empty()) PrintMessage(hint);

  int status = outcome.status;
  if (std::string error; !ports.Finish(&error)) {
    std::cerr << "Can't write trace file " << *options.traceFile << ": " << error << '\n';
    if (status == 0) status = kExitCantCreate;
  }
  if (options.dumpFile) {
    if (const auto emulated = LastEmulatedBoard(*board.provider);
        emulated && !WriteDump(*emulated, *options.dumpFile)) {
      std::cerr << "Can't write dump file " << *options.dumpFile << ": " << std::strerror(errno) << '\n';
      if (status == 0) status = kExitCantCreate;
    }
  }
  return status;
}

int RunSettings() {
  CliOptions none;
  const std::string text = FormatSettingsFile(EffectiveSettings(none));
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : kExitCantCreate;
}

int Run(const std::vector<std::string>& args) {
  CliParse parsed = ParseCommandLine(args);
  if (!parsed.options) {
    std::cerr << "tavrenk-cli: " << parsed.error << " (see tavrenk-cli --help)\n";
    return kExitUsage;
  }
  switch (parsed.options->command) {
    case CliCommand::kHelp: std::cout << kCliUsage; return 0;
    case CliCommand::kVersion: std::cout << "tavrenk-cli " << TAVRENK_VERSION << '\n'; return 0;
    case CliCommand::kSettings: return RunSettings();
    case CliCommand::kWrite: return RunWrite(*parsed.options);
  }
  return kExitUsage;
}

}  // namespace
}  // namespace tavrenk

int main(int argc, char** argv) { return tavrenk::Run(std::vector<std::string>(argv + 1, argv + argc)); }
