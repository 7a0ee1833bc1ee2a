#pragma once

// A program run with pipes on its standard streams, for tests that talk to
// a running tavrenk-cli: feed its input, read its lines as they come, send
// it a signal, collect its exit status.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrenk::testing {

// A process id that no process has any more.
inline pid_t GonePid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

class ChildProcess {
 public:
  // Runs argv[0] (a path) in cwd, with env entries ("NAME=value") added.
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
               const std::vector<std::string>& env = {}) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    ::signal(SIGPIPE, SIG_IGN);  // a child that has gone must fail a write, not end the test
    pid_ = ::fork();
    if (pid_ == 0) {
      ::signal(SIGPIPE, SIG_DFL);
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      if (::chdir(cwd.c_str()) != 0) ::_exit(127);
      for (const std::string& entry : env) ::putenv(const_cast<char*>(entry.c_str()));
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    stderr_ = err[0];
  }
  ~ChildProcess() {
    CloseInput();
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    for (int fd : {stdout_, stderr_}) {
      if (fd >= 0) ::close(fd);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Write(const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::write(stdin_, data.data() + done, data.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  void CloseInput() {
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
  }

  // The next line (without its LF) of standard output or error; nullopt at
  // the end or after the timeout.
  std::optional<std::string> OutLine(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return NextLine(stdout_, outBuffer_, timeout);
  }
  std::optional<std::string> ErrLine(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return NextLine(stderr_, errBuffer_, timeout);
  }
  // Reads standard error up to the first line that starts with prefix.
  std::optional<std::string> ErrLineStartingWith(const std::string& prefix) {
    while (auto line = ErrLine()) {
      if (line->rfind(prefix, 0) == 0) return line;
    }
    return std::nullopt;
  }
  // The rest of a stream, up to its end.
  std::string RestOfErr() { return Rest(stderr_, errBuffer_); }
  std::string RestOfOut() { return Rest(stdout_, outBuffer_); }

  void Signal(int signalNumber) const { ::kill(pid_, signalNumber); }

  // The exit status, or 128 + the signal that ended it.
  int Wait() {
    if (!status_) {
      int wstatus = 0;
      ::waitpid(pid_, &wstatus, 0);
      status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    return *status_;
  }

 private:
  static bool Fill(int fd, std::string& buffer, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  static std::optional<std::string> NextLine(int fd, std::string& buffer, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (const auto lf = buffer.find('\n'); lf != std::string::npos) {
        std::string line = buffer.substr(0, lf);
        buffer.erase(0, lf + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0 || !Fill(fd, buffer, static_cast<int>(left))) return std::nullopt;
    }
  }
  static std::string Rest(int fd, std::string& buffer) {
    while (Fill(fd, buffer, 20000)) {
    }
    return std::exchange(buffer, std::string());
  }

  pid_t pid_ = -1;
  int stdin_ = -1, stdout_ = -1, stderr_ = -1;
  std::string outBuffer_, errBuffer_;
  std::optional<int> status_;
};

}  // namespace tavrenk::testing
