#pragma once

// Runs the real tavrenk-cli binary in a directory, as a script would.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/data_files.h"

namespace tavrenk::testing {

struct CliRun {
  int status = -1;  // the exit status, or -1 when a signal ended it
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
};

enum class Streams { kCaptured, kClosed };

struct CliProcess {
  pid_t pid = -1;
  std::filesystem::path cwd;
};

inline std::filesystem::path CapturePath(const std::filesystem::path& cwd, pid_t pid, const char* stream) {
  return cwd / (".std" + std::string(stream) + "-" + std::to_string(pid));
}

// Starts a program (searched on PATH when the name has no slash); with
// Streams::kClosed it starts with descriptors 0, 1 and 2 closed.
inline CliProcess StartProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::filesystem::path& cwd, Streams streams = Streams::kCaptured) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    if (streams == Streams::kClosed) {
      for (int fd = 0; fd <= 2; ++fd) close(fd);
    } else if (!freopen(CapturePath(".", getpid(), "out").c_str(), "w", stdout) ||
               !freopen(CapturePath(".", getpid(), "err").c_str(), "w", stderr)) {
      _exit(127);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(program.c_str(), argv.data());
    _exit(127);
  }
  return CliProcess{pid, cwd};
}

// Starts the tavrenk-cli binary.
inline CliProcess StartCli(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                           Streams streams = Streams::kCaptured) {
  return StartProgram(TAVRENK_CLI_PATH, args, cwd, streams);
}

inline CliRun WaitCli(const CliProcess& process) {
  int wstatus = 0;
  waitpid(process.pid, &wstatus, 0);
  const auto out = CapturePath(process.cwd, process.pid, "out");
  const auto err = CapturePath(process.cwd, process.pid, "err");
  CliRun run{WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0,
             ReadWholeFile(out), ReadWholeFile(err)};
  std::filesystem::remove(out);
  std::filesystem::remove(err);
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
