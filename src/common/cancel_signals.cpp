#include "common/cancel_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace tavrenk {

namespace {

CancelToken* gToken = nullptr;
std::atomic<int> gSignal{0};
int gWake[2] = {-1, -1};

extern "C" void OnCancelSignal(int signalNumber) {
  const int savedErrno = errno;
  int none = 0;
  gSignal.compare_exchange_strong(none, signalNumber);
  if (gToken) gToken->Cancel();
  if (gWake[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gWake[1], &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

void InstallCancelSignals(CancelToken& token) {
  gToken = &token;
  if (gWake[0] < 0 && ::pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) gWake[0] = gWake[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnCancelSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocked read of standard input must come back.
  action.sa_flags = SA_RESETHAND;
  for (const int signalNumber : kCancelSignals) ::sigaction(signalNumber, &action, nullptr);
}

int CancelSignal() { return gSignal.load(); }

int WakeDescriptor() { return gWake[0]; }

void CancelAsHangUp() {
  int none = 0;
  gSignal.compare_exchange_strong(none, SIGHUP);
  if (gToken) gToken->Cancel();
}

int CancelExitStatus() {
  const int signalNumber = CancelSignal();
  return kSignalExitBase + (signalNumber != 0 ? signalNumber : SIGINT);
}

}  // namespace tavrenk
