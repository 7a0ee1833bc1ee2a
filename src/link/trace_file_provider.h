#pragma once

#include <functional>
#include <memory>
#include <string>

#include "link/port_provider.h"

namespace tavrenk {

// Traces every download into one file, made anew for each: in the format
// its name asks for (TraceFormatOf), written beside it and put in place when
// the download lets the port go, whatever its outcome, so the file holds
// the last download whole. A trace file that cannot be made fails the
// opening: nothing is sent untraced.
class TraceFileProvider final : public PortProvider {
 public:
  // report is told when a finished trace could not be written.
  TraceFileProvider(std::unique_ptr<PortProvider> inner, std::string path,
                    std::function<void(const std::string&)> report);

  PortOpening Open(std::uint16_t address) override;
  bool UsesIoAddress() const override { return inner_->UsesIoAddress(); }
  // The provider traced, for whoever needs to look behind it.
  PortProvider& Inner() { return *inner_; }

 private:
  std::unique_ptr<PortProvider> inner_;
  std::string path_;
  std::function<void(const std::string&)> report_;
};

}  // namespace tavrenk
