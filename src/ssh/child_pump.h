#pragma once

#include <array>
#include <csignal>
#include <functional>
#include <string>

#include "common/byte_source.h"
#include "ssh/ssh_process.h"

namespace tavrenk {

// A write to a pipe whose reader has gone must fail with EPIPE, not end the
// program: SIGPIPE is held for this thread while the object lives, and one
// that came meanwhile is taken away before the old mask returns.
class SigpipeHeld {
 public:
  SigpipeHeld();
  ~SigpipeHeld();
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t previous_;
};

// What the pump asks of its owner while it runs.
struct PumpHooks {
  std::function<bool()> stopAsked;                  // polled; true ends the child
  std::function<void(std::string line)> errorLine;  // each line of the child's standard error
  std::function<bool()> endAllowed;                 // once the data has ended: false stops the child
  std::function<void(std::string_view)> output;     // what the child writes on its standard output; unread when unset
};

struct PumpResult {
  int readError = 0;        // errno of a failed read of the data
  bool endRefused = false;  // endAllowed said no: the child never saw the end of the data
};

// Streams data into the child's standard input and reads what it says until
// it has ended. Data is read only once it is there, so that a slow source (a
// pipe) never holds up what the child says. The last byte of the data is
// held back until the data has ended and endAllowed agreed, so that the
// child never sees a whole stream that the owner did not accept.
PumpResult PumpChild(ChildPipes& child, ByteSource& data, const PumpHooks& hooks);

}  // namespace tavrenk
