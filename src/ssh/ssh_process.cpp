#include "ssh/ssh_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace tavrenk {

namespace {

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

struct Pipe {
  int read = -1, write = -1;
  bool Open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
  ~Pipe() {
    CloseFd(read);
    CloseFd(write);
  }
};

int Release(int& fd) {
  const int kept = fd;
  fd = -1;
  ::fcntl(kept, F_SETFL, ::fcntl(kept, F_GETFL) | O_NONBLOCK);
  return kept;
}

}  // namespace

std::unique_ptr<ChildPipes> ChildPipes::Start(const std::string& program, const std::vector<std::string>& args,
                                              std::string& error) {
  Pipe in, out, err;
  if (!in.Open() || !out.Open() || !err.Open()) {
    error = std::strerror(errno);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
  // The child starts with the signals as a fresh program has them, whatever
  // this process blocks or ignores.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    error = program + ": " + std::strerror(spawned);
    return nullptr;
  }
  std::unique_ptr<ChildPipes> child(new ChildPipes());
  child->pid_ = pid;
  child->input_ = Release(in.write);
  child->output_ = Release(out.read);
  child->error_ = Release(err.read);
  return child;
}

ChildPipes::~ChildPipes() {
  CloseInput();
  CloseOutput();
  CloseError();
  if (!waited_) {
    Terminate();
    Wait();
  }
}

void ChildPipes::CloseInput() { CloseFd(input_); }
void ChildPipes::CloseOutput() { CloseFd(output_); }
void ChildPipes::CloseError() { CloseFd(error_); }

void ChildPipes::Terminate() const {
  if (!waited_) ::kill(pid_, SIGTERM);
}

void ChildPipes::Kill() const {
  if (!waited_) ::kill(pid_, SIGKILL);
}

ChildPipes::Exit ChildPipes::Wait() {
  if (waited_) return exit_;
  int wstatus = 0;
  while (::waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
  }
  Keep(wstatus);
  return exit_;
}

bool ChildPipes::Ended() {
  int wstatus = 0;
  if (!waited_ && ::waitpid(pid_, &wstatus, WNOHANG) == pid_) Keep(wstatus);
  return waited_;
}

void ChildPipes::Keep(int wstatus) {
  waited_ = true;
  exit_ = WIFEXITED(wstatus) ? Exit{true, WEXITSTATUS(wstatus)} : Exit{false, WTERMSIG(wstatus)};
}

std::string SshProgram() {
  const char* standIn = std::getenv("TAVRENK_SSH");
  return standIn && *standIn ? standIn : "ssh";
}

}  // namespace tavrenk
