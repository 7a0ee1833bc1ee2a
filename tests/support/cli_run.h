#pragma once

// Runs the real tavrenk-cli binary (or another program) in a directory, as
// a script would, through the one launcher of child_process.h.
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/data_files.h"

namespace tavrenk::testing {

struct CliRun {
  int status = -1;  // the exit status, or -1 when a signal ended it
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
};

enum class Streams { kCaptured, kClosed };

// A program started and not yet waited for.
struct CliProcess {
  std::unique_ptr<ChildProcess> child;
  pid_t pid = -1;
};

// Starts a program (searched on PATH when the name has no slash); with
// Streams::kClosed it starts with descriptors 0, 1 and 2 closed.
inline CliProcess StartProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::filesystem::path& cwd, Streams streams = Streams::kCaptured) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildOptions options;
  options.searchPath = true;
  options.streams = streams == Streams::kClosed ? ChildOptions::Streams::kClosed : ChildOptions::Streams::kPiped;
  auto child = std::make_unique<ChildProcess>(argv, cwd, options);
  const pid_t pid = child->Pid();
  return CliProcess{std::move(child), pid};
}

// Starts the tavrenk-cli binary.
inline CliProcess StartCli(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                           Streams streams = Streams::kCaptured) {
  return StartProgram(TAVRENK_CLI_PATH, args, cwd, streams);
}

inline CliRun WaitCli(const CliProcess& process) {
  CliRun run;
  process.child->RunToEnd(run.out, run.err);
  const int wstatus = process.child->WaitStatus();
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  run.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  return run;
}

inline CliRun RunCli(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                     Streams streams = Streams::kCaptured) {
  return WaitCli(StartCli(args, cwd, streams));
}

inline CliRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& cwd) {
  return WaitCli(StartProgram(program, args, cwd));
}

}  // namespace tavrenk::testing
