#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace tavrenk {

// A child program with pipes on its standard input, output and error, as
// the ssh client runs for a remote download.
class ChildPipes {
 public:
  // Runs program (searched on PATH when it has no "/") with args; nullptr
  // and errno's text in error when it cannot be started.
  static std::unique_ptr<ChildPipes> Start(const std::string& program, const std::vector<std::string>& args,
                                           std::string& error);
  ~ChildPipes();
  ChildPipes(const ChildPipes&) = delete;
  ChildPipes& operator=(const ChildPipes&) = delete;

  int Input() const { return input_; }    // non-blocking; -1 once closed
  int Output() const { return output_; }  // non-blocking
  int Error() const { return error_; }    // non-blocking
  void CloseInput();
  void CloseOutput();
  void CloseError();

  void Terminate() const;  // SIGTERM
  void Kill() const;       // SIGKILL
  struct Exit {
    bool exited = false;  // false: a signal ended it
    int status = 0;       // the exit status, or the signal
  };
  Exit Wait();
  // Without blocking: whether it has ended (then Wait returns at once).
  bool Ended();

 private:
  ChildPipes() = default;
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1, error_ = -1;
  bool waited_ = false;
  Exit exit_;
  void Keep(int wstatus);
};

// The ssh client to run: TAVRENK_SSH when set (for a stand-in), else "ssh"
// from PATH.
std::string SshProgram();

}  // namespace tavrenk
