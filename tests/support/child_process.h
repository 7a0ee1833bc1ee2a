#pragma once

// A program run with pipes on its standard streams, for tests that talk to
// a running program: feed its input, read its lines as they come, send it
// a signal, collect its exit status.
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

// How a child starts: what it gets on its standard streams and in its
// environment.
struct ChildOptions {
  enum class Streams {
    kPiped,      // pipes, read and written through the ChildProcess
    kDiscarded,  // input and output on /dev/null
    kInherited,  // the test's own
    kClosed,     // descriptors 0, 1 and 2 closed
  };
  std::vector<std::string> env;  // "NAME=value" entries, added to the test's environment
  bool ownEnvironment = false;   // env is the whole environment
  bool searchPath = false;       // argv[0] is looked up on PATH when it has no slash
  Streams streams = Streams::kPiped;
};

// The one child-process launcher of the tests: tavrenk-cli, the desktop
// program, Xvfb, sigrok-cli. Descriptors the test opened without
// O_CLOEXEC stay open in the child (Xvfb's -displayfd). A child still
// running at the end is killed.
class ChildProcess {
 public:
  // Runs argv[0] (a path) in cwd, with env entries ("NAME=value") added.
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
               const std::vector<std::string>& env = {})
      : ChildProcess(argv, cwd, ChildOptions{env}) {}
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& cwd, const ChildOptions& options) {
    using Streams = ChildOptions::Streams;
    const bool piped = options.streams == Streams::kPiped;
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (piped && (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)) return;
    ::signal(SIGPIPE, SIG_IGN);  // a child that has gone must fail a write, not end the test
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : options.env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const std::string where = cwd.string();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::signal(SIGPIPE, SIG_DFL);
      if (piped) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
      } else if (options.streams == Streams::kDiscarded) {
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
      }
      if (!where.empty() && ::chdir(where.c_str()) != 0) ::_exit(127);
      if (options.streams == Streams::kClosed) {
        for (int fd = 0; fd <= 2; ++fd) ::close(fd);
      }
      if (options.ownEnvironment) {
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
      }
      for (const std::string& entry : options.env) ::putenv(const_cast<char*>(entry.c_str()));
      if (options.searchPath) {
        ::execvp(args[0], args.data());
      } else {
        ::execv(args[0], args.data());
      }
      ::_exit(127);
    }
    if (!piped) return;
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    stderr_ = err[0];
  }
  ~ChildProcess() {
    CloseInput();
    if (pid_ > 0 && !waitStatus_) {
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
    if (!waitStatus_) {
      int wstatus = 0;
      ::waitpid(pid_, &wstatus, 0);
      waitStatus_ = wstatus;
    }
    return StatusOf(*waitStatus_);
  }
  // The status as waitpid gives it, once the child has ended.
  int WaitStatus() {
    Wait();
    return *waitStatus_;
  }
  bool Running() {
    if (pid_ <= 0 || waitStatus_) return false;
    int wstatus = 0;
    if (::waitpid(pid_, &wstatus, WNOHANG) == pid_) waitStatus_ = wstatus;
    return !waitStatus_;
  }
  // The status of Wait once the child has ended within the time.
  std::optional<int> WaitFor(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Running() && std::chrono::steady_clock::now() < deadline) {
      ::poll(nullptr, 0, 20);
    }
    if (!waitStatus_) return std::nullopt;
    return StatusOf(*waitStatus_);
  }

  // Closes the input, reads both outputs to their ends at once (so that
  // neither pipe fills while the other is read) and waits for the end.
  void RunToEnd(std::string& out, std::string& err) {
    CloseInput();
    pollfd fds[2] = {{stdout_, POLLIN, 0}, {stderr_, POLLIN, 0}};
    std::string* buffers[2] = {&outBuffer_, &errBuffer_};
    for (int open = (stdout_ >= 0) + (stderr_ >= 0); open > 0;) {
      if (::poll(fds, 2, -1) < 0) break;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char chunk[4096];
        const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
        if (n > 0) {
          buffers[i]->append(chunk, static_cast<std::size_t>(n));
        } else {
          fds[i].fd = -1;
          --open;
        }
      }
    }
    out = std::exchange(outBuffer_, std::string());
    err = std::exchange(errBuffer_, std::string());
    Wait();
  }
  pid_t Pid() const { return pid_; }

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
  std::optional<int> waitStatus_;

  static int StatusOf(int wstatus) { return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus); }
};

}  // namespace tavrenk::testing
