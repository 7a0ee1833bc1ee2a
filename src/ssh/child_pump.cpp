#include "ssh/child_pump.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <span>

namespace tavrenk {

namespace {

constexpr int kPollMs = 50;  // how soon a stop is seen while waiting on the child

sigset_t PipeOnly() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

class Pump {
 public:
  Pump(ChildPipes& child, ByteSource& data, const PumpHooks& hooks) : child_(child), data_(data), hooks_(hooks) {}

  PumpResult Run() {
    while (child_.Error() >= 0 || child_.Output() >= 0) {
      if (!stopped_ && hooks_.stopAsked && hooks_.stopAsked()) Stop();
      const bool sending = child_.Input() >= 0;
      const bool wantData = sending && Sendable() == 0 && !ended_;
      if (sending && ended_ && Sendable() == 0) child_.CloseInput();  // the whole data is there
      std::array<pollfd, 4> fds{pollfd{sending && Sendable() > 0 ? child_.Input() : -1, POLLOUT, 0},
                                pollfd{wantData ? data_.Descriptor() : -1, POLLIN, 0},
                                pollfd{child_.Error(), POLLIN, 0}, pollfd{child_.Output(), POLLIN, 0}};
      if (wantData && data_.Descriptor() < 0) TakeData();
      const int ready = ::poll(fds.data(), fds.size(), kPollMs);
      // A process the child left behind (an ssh connection master) may hold
      // its pipes open: once the child has ended and they are quiet, all it
      // said is read.
      if (ready == 0 && child_.Ended()) break;
      if (ready <= 0) continue;
      if (fds[1].revents != 0) TakeData();
      if (fds[0].revents != 0) SendSome();
      if (fds[2].revents != 0) ReadErrorStream();
      if (fds[3].revents != 0) DrainOutput();
    }
    if (!errText_.empty()) TakeLine(errText_);
    return result_;
  }

 private:
  // What may go now: all but the held-back last byte until the end is agreed.
  std::size_t Sendable() const {
    const std::size_t pending = filled_ - at_;
    return released_ || pending == 0 ? pending : pending - 1;
  }

  void Stop() {
    stopped_ = true;
    child_.CloseInput();
    child_.Terminate();
  }

  void TakeData() {
    // The held-back byte moves to the front; the next bytes follow it.
    const std::size_t kept = filled_ - at_;
    if (kept > 0) buffer_[0] = buffer_[at_];
    at_ = 0;
    filled_ = kept;
    const ReadChunk chunk = data_.Read(std::span<char>(buffer_).subspan(kept));
    if (chunk.errorNumber != 0) {
      result_.readError = chunk.errorNumber;
      Stop();
      return;
    }
    filled_ += chunk.count;
    if (chunk.count > 0) return;
    ended_ = true;
    if (!hooks_.endAllowed || hooks_.endAllowed()) {
      released_ = true;
      return;
    }
    result_.endRefused = true;
    Stop();
  }

  void SendSome() {
    const ssize_t n = ::write(child_.Input(), buffer_.data() + at_, Sendable());
    if (n > 0) at_ += static_cast<std::size_t>(n);
    if (n < 0 && errno != EAGAIN && errno != EINTR) child_.CloseInput();  // the child has gone; its end tells
  }

  void ReadErrorStream() {
    char chunk[4096];
    const ssize_t n = ::read(child_.Error(), chunk, sizeof chunk);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      child_.CloseError();
      return;
    }
    if (n < 0) return;
    errText_.append(chunk, static_cast<std::size_t>(n));
    for (auto lf = errText_.find('\n'); lf != std::string::npos; lf = errText_.find('\n')) {
      TakeLine(errText_.substr(0, lf));
      errText_.erase(0, lf + 1);
    }
  }

  void DrainOutput() {
    char chunk[4096];
    const ssize_t n = ::read(child_.Output(), chunk, sizeof chunk);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) child_.CloseOutput();
    if (n > 0 && hooks_.output) hooks_.output(std::string_view(chunk, static_cast<std::size_t>(n)));
  }

  void TakeLine(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (hooks_.errorLine) hooks_.errorLine(std::move(line));
  }

  ChildPipes& child_;
  ByteSource& data_;
  const PumpHooks& hooks_;
  std::array<char, 16384> buffer_{};
  std::size_t at_ = 0, filled_ = 0;
  bool ended_ = false;     // the data source said it has no more
  bool released_ = false;  // and the owner agreed: the last byte may go
  bool stopped_ = false;
  std::string errText_;
  PumpResult result_;
};

}  // namespace

SigpipeHeld::SigpipeHeld() {
  const sigset_t pipeOnly = PipeOnly();
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous_);
}

SigpipeHeld::~SigpipeHeld() {
  const sigset_t pipeOnly = PipeOnly();
  const timespec now{0, 0};
  while (sigtimedwait(&pipeOnly, nullptr, &now) == SIGPIPE) {
  }
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

PumpResult PumpChild(ChildPipes& child, ByteSource& data, const PumpHooks& hooks) {
  return Pump(child, data, hooks).Run();
}

}  // namespace tavrenk
