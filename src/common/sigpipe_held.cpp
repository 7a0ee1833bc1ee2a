/*
 * Changes the signal mask of the calling thread, so an object must be destroyed on the thread that
 * made it.
 */
#include "common/sigpipe_held.h"

#include <pthread.h>

#include <ctime>

namespace tavrenk {

namespace {

sigset_t PipeOnly() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

}  // namespace

SigpipeHeld::SigpipeHeld() {
  const sigset_t pipeOnly = PipeOnly();
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous_);
}

SigpipeHeld::~SigpipeHeld() {
  const sigset_t pipeOnly = PipeOnly();
  // A zero timeout polls: with no SIGPIPE pending the loop ends at once.
  const timespec now{0, 0};
  while (sigtimedwait(&pipeOnly, nullptr, &now) == SIGPIPE) {
  }
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace tavrenk
