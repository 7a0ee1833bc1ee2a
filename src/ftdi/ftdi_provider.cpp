#include "ftdi/ftdi_provider.h"

#include <optional>
#include <utility>

#include "common/text.h"
#include "ftdi/ftdi_port.h"

namespace tavrenk {

namespace {

constexpr int kBytesPerBaud = 16;
// The chip sends what it read back once this many milliseconds passed
// without a full packet; the least it takes keeps a status read short.
constexpr std::uint8_t kLatencyMs = 1;

struct Chosen {
  std::string device;  // for libftdi
  std::string name;    // for the user
  std::string error;   // set when there is none to open
};

std::string NamedList(const std::vector<FtdiFoundDevice>& adapters) {
  return Join(adapters, ", ", [](const FtdiFoundDevice& device) {
    return AdapterName(device) + " (ftdi:" + DeviceStringOf(device) + ")";
  });
}

Chosen ChooseAdapter(FtdiSystem& system, const FtdiOptions& options) {
  if (!options.device.empty()) return {options.device, "ftdi:" + Printable(options.device), {}};
  FtdiError error;
  const std::vector<FtdiFoundDevice> found = FindAdapters(system, error);
  const std::string lookedFor = "looked for " + ProductsLookedFor() + " on USB";
  if (error.Failed()) {
    return {{},
            {},
            "No FTDI adapter found: " + lookedFor + ", but the bus cannot be searched.\n" + LibftdiLine("USB", error)};
  }
  if (found.empty()) {
    return {{},
            {},
            "No FTDI adapter found: " + lookedFor + ".\n" +
                "Plug the adapter in (lsusb lists it), or name it with --board ftdi:DEVICE."};
  }
  if (found.size() > 1) {
    return {{},
            {},
            "More than one FTDI adapter: " + NamedList(found) + ".\n" +
                "Name the one the board hangs on, for example --board ftdi:" + DeviceStringOf(found.front()) + "."};
  }
  return {BusDeviceString(found.front()), AdapterName(found.front()), {}};
}

// The adapter set up for the board: the lines, the rate and empty buffers.
FtdiError Prepare(FtdiSession& session, std::uint32_t rate) {
  if (FtdiError error = session.SetLatencyTimer(kLatencyMs); error.Failed()) return error;
  // Before the rate: libftdi scales the baud rate for bit-bang mode only once it is on.
  if (FtdiError error = session.SetBitmode(ftdi_wiring::kOutputs, kSynchronousBitbang); error.Failed()) return error;
  if (FtdiError error = session.SetBaudrate(FtdiBaudrateFor(rate)); error.Failed()) return error;
  return session.Flush();
}

}  // namespace

int FtdiBaudrateFor(std::uint32_t rate) { return static_cast<int>((rate + kBytesPerBaud / 2) / kBytesPerBaud); }

FtdiProvider::FtdiProvider(FtdiOptions options, std::shared_ptr<FtdiSystem> system)
    : options_(std::move(options)), system_(std::move(system)) {}

PortOpening FtdiProvider::Open(std::optional<std::uint16_t> /*address*/) {
  const Chosen chosen = ChooseAdapter(*system_, options_);
  if (!chosen.error.empty()) return {nullptr, chosen.error};
  FtdiError error;
  std::unique_ptr<FtdiSession> session = system_->Open(chosen.device, error);
  if (!session) return {nullptr, OpenFailureMessage(chosen.name, error)};
  if (error = Prepare(*session, options_.rate); error.Failed()) {
    return {nullptr, "The FTDI adapter " + chosen.name + " does not take synchronous bit-bang mode at " +
                         std::to_string(options_.rate) + " accesses per second; plug it in anew.\n" +
                         LibftdiLine(chosen.name, error)};
  }
  return {std::make_shared<FtdiPort>(std::move(session), chosen.name), {}, "the FTDI adapter " + chosen.name};
}

std::unique_ptr<PortProvider> MakeFtdiProvider(FtdiOptions options) {
  return std::make_unique<FtdiProvider>(std::move(options), SystemFtdi());
}

}  // namespace tavrenk
