#include "engine/board.h"

#include <optional>
#include <utility>

#include "engine/remote_download.h"

namespace tavrenk {

namespace {

// Puts a TracingPort in front of the port the inner provider opens.
class TracingProvider final : public PortProvider {
 public:
  // linkAddress: the address the link's accesses carry, which the trace shows.
  TracingProvider(PortProvider& inner, BoardTrace& trace, std::uint16_t linkAddress)
      : inner_(inner), trace_(trace), linkAddress_(linkAddress) {}
  PortOpening Open(std::optional<std::uint16_t> address) override {
    PortOpening opening = inner_.Open(address);
    if (opening.port && !tracer_) {
      trace_.reachedPort = true;
      tracer_ = std::make_shared<TracingPort>(
          opening.port, MakeTraceWriter(trace_.format, trace_.file.ReleaseStream(), linkAddress_));
      opening.port = tracer_;
    }
    return opening;
  }
  bool UsesIoAddress() const override { return inner_.UsesIoAddress(); }
  // Writes the rest of the trace; the run puts the file in place.
  void Finish() {
    if (tracer_) tracer_->Finish(&trace_.error);
  }

 private:
  PortProvider& inner_;
  BoardTrace& trace_;
  std::uint16_t linkAddress_;
  std::shared_ptr<TracingPort> tracer_;
};

class LocalBoard final : public Board {
 public:
  LocalBoard(std::unique_ptr<PortProvider> ports, std::function<std::span<const std::uint8_t>()> storedBytes,
             std::string caption)
      : ports_(std::move(ports)), storedBytes_(std::move(storedBytes)), caption_(std::move(caption)) {}

  bool UsesIoAddress() const override { return ports_->UsesIoAddress(); }
  bool Traces() const override { return true; }
  bool Dumps() const override { return static_cast<bool>(storedBytes_); }
  std::span<const std::uint8_t> StoredBytes() const override {
    return storedBytes_ ? storedBytes_() : std::span<const std::uint8_t>{};
  }
  std::string Caption() const override { return caption_; }

 private:
  // What the action does on the ports, traced when a trace is given.
  template <typename Action>
  auto Traced(const Settings& settings, BoardTrace* trace, const Action& action) {
    if (!trace) return action(*ports_);
    TracingProvider traced(*ports_, *trace, LinkAddress(settings));
    auto result = action(traced);
    traced.Finish();
    return result;
  }

 public:
  DownloadOutcome Run(const Settings& settings, const DownloadOptions& options, BoardTrace* trace) override {
    return Traced(settings, trace, [&](PortProvider& ports) { return Download(settings, ports, options); });
  }
  ProbeVerdict Probe(const Settings& settings, const DownloadOptions& options, BoardTrace* trace) override {
    return Traced(settings, trace, [&](PortProvider& ports) { return ProbeBoard(settings, ports, options); });
  }

 private:
  std::unique_ptr<PortProvider> ports_;
  std::function<std::span<const std::uint8_t>()> storedBytes_;
  std::string caption_;
};

// The ports are on the far side: only its tavrenk-cli can trace or dump them.
class SshBoard final : public Board {
 public:
  SshBoard(SshTarget target, bool usesIoAddress) : target_(std::move(target)), usesIoAddress_(usesIoAddress) {}

  bool UsesIoAddress() const override { return usesIoAddress_; }
  bool Traces() const override { return false; }
  DownloadOutcome Run(const Settings& settings, const DownloadOptions& options, BoardTrace*) override {
    return RemoteDownload(target_, settings, options, usesIoAddress_);
  }
  ProbeVerdict Probe(const Settings& settings, const DownloadOptions& options, BoardTrace*) override {
    return RemoteProbe(target_, settings, options, usesIoAddress_);
  }
  std::string Caption() const override { return "board on " + target_.Destination(); }

 private:
  SshTarget target_;
  bool usesIoAddress_;
};

}  // namespace

std::unique_ptr<Board> MakeLocalBoard(std::unique_ptr<PortProvider> ports,
                                      std::function<std::span<const std::uint8_t>()> storedBytes, std::string caption) {
  return std::make_unique<LocalBoard>(std::move(ports), std::move(storedBytes), std::move(caption));
}

std::unique_ptr<Board> MakeSshBoard(SshTarget target, bool usesIoAddress) {
  return std::make_unique<SshBoard>(std::move(target), usesIoAddress);
}

}  // namespace tavrenk
