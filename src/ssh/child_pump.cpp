#include "ssh/child_pump.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <span>
#include <thread>

namespace tavrenk {

namespace {

constexpr int kPollMs = 50;  // how soon a stop is seen while waiting on the child
// How long a child asked to end (SIGTERM) may take before it is killed.
constexpr std::chrono::milliseconds kEndGrace{1000};

class Pump {
 public:
  Pump(ChildPipes& child, ByteSource& data, const PumpHooks& hooks) : child_(child), data_(data), hooks_(hooks) {}

  PumpResult Run() {
    while (!result_.stopped && (child_.Error() >= 0 || child_.Output() >= 0)) {
      if (hooks_.stopAsked && hooks_.stopAsked()) {
        Stop();
        break;
      }
      const bool sending = child_.Input() >= 0;
      const bool wantData = sending && Sendable() == 0 && !ended_;
      if (sending && ended_ && Sendable() == 0) child_.CloseInput();  // the whole data is there
      std::array<pollfd, 4> fds{pollfd{sending && Sendable() > 0 ? child_.Input() : -1, POLLOUT, 0},
                                pollfd{wantData ? data_.Descriptor() : -1, POLLIN, 0},
                                pollfd{child_.Error(), POLLIN, 0}, pollfd{child_.Output(), POLLIN, 0}};
      if (wantData && data_.Descriptor() < 0) TakeData();
      if (result_.stopped) break;
      const int ready = ::poll(fds.data(), fds.size(), kPollMs);
      // A process the child left behind (an ssh connection master) may hold
      // its pipes open: once the child has ended and they are quiet, all it
      // said is read.
      if (ready == 0 && child_.Ended()) break;
      if (ready <= 0) continue;
      if (fds[1].revents != 0) TakeData();
      if (result_.stopped) break;
      if (fds[0].revents != 0) SendSome();
      if (fds[2].revents != 0) ReadErrorStream();
      if (fds[3].revents != 0) DrainOutput();
    }
    return result_;
  }

 private:
  // What may go now: all but the held-back last byte until the end is agreed.
  std::size_t Sendable() const {
    const std::size_t pending = filled_ - at_;
    return released_ || pending == 0 ? pending : pending - 1;
  }

  // Whatever the child still says would only be drained: it is asked to
  // end, killed when it does not, and reaped; its pipes close here.
  void Stop() {
    result_.stopped = true;
    child_.CloseInput();
    child_.Terminate();
    for (auto waited = std::chrono::milliseconds(0); !child_.Ended() && waited < kEndGrace;
         waited += std::chrono::milliseconds(kPollMs)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    if (!child_.Ended()) child_.Kill();
    child_.Wait();
    child_.CloseOutput();
    child_.CloseError();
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
    const ssize_t n = ::read(child_.Error(), chunk_.data(), chunk_.size());
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      child_.CloseError();
      return;
    }
    if (n > 0 && hooks_.error) hooks_.error(std::string_view(chunk_.data(), static_cast<std::size_t>(n)));
  }

  // The child's standard output, for an owner that asks for it.
  void DrainOutput() {
    const ssize_t n = ::read(child_.Output(), chunk_.data(), chunk_.size());
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) child_.CloseOutput();
    if (n > 0 && hooks_.output) hooks_.output(std::string_view(chunk_.data(), static_cast<std::size_t>(n)));
  }

  ChildPipes& child_;
  ByteSource& data_;
  const PumpHooks& hooks_;
  std::array<char, 16384> buffer_{};
  std::size_t at_ = 0, filled_ = 0;
  bool ended_ = false;               // the data source said it has no more
  bool released_ = false;            // and the owner agreed: the last byte may go
  std::array<char, 16384> chunk_{};  // what the child said, one read
  PumpResult result_;
};

}  // namespace

PumpResult PumpChild(ChildPipes& child, ByteSource& data, const PumpHooks& hooks) {
  return Pump(child, data, hooks).Run();
}

}  // namespace tavrenk
