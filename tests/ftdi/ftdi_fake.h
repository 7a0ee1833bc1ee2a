#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ftdi/ftdi_port.h"
#include "ftdi/ftdi_system.h"
#include "link/port_io.h"

namespace tavrenk::testing {

// A USB bus with FTDI adapters behind the libftdi seam. The adapter that is
// opened drives a device model: each byte sent sets its pins, and the byte
// read back for it is the pins just before, with bit 7 the model's answer
// (the return line a status read of the model gives).
class FakeFtdi final : public FtdiSystem {
 public:
  // The address the device model answers on.
  static constexpr std::uint16_t kModelBase = 0x378;

  struct Adapter {
    FtdiFoundDevice found;
    bool mayOpen = true;  // false: libftdi's open fails as for a refused permission
  };

  std::vector<Adapter> adapters;
  FtdiError searchError;
  // What the pins drive; null: the answer line stays high (nothing on it).
  PortIo* model = nullptr;
  // Exchange number (from 0) that fails as an unplugged adapter does; the
  // bytes of that exchange do not arrive, nor does anything after it.
  std::optional<int> unplugAt;
  std::optional<int> shortAt;  // exchange number whose write only half arrives
  std::optional<FtdiError> bitmodeError;

  std::vector<std::string> calls;      // every call through the seam, in order
  std::vector<std::uint8_t> sent;      // every byte that reached the pins
  std::vector<std::size_t> exchanges;  // the size of each exchange

  void Plug(std::uint16_t product, int bus, int address, std::string serial, bool mayOpen = true) {
    FtdiFoundDevice device;
    device.product = product;
    device.bus = bus;
    device.address = address;
    device.serial = std::move(serial);
    device.description = "USB Serial";
    if (!mayOpen) {
      device.serial.clear();
      device.description.clear();
      device.stringsError = {-4, "libusb_open() failed"};
    }
    adapters.push_back({device, mayOpen});
  }

  std::vector<FtdiFoundDevice> Find(std::uint16_t vendor, std::uint16_t product, FtdiError& error) override {
    calls.push_back("find " + Hex(vendor) + ":" + Hex(product));
    error = searchError;
    std::vector<FtdiFoundDevice> found;
    for (const Adapter& adapter : adapters) {
      if (vendor == kVendor && adapter.found.product == product) found.push_back(adapter.found);
    }
    return found;
  }

  std::unique_ptr<FtdiSession> Open(const std::string& device, FtdiError& error) override {
    calls.push_back("open " + device);
    const Adapter* adapter = Resolve(device, error);
    if (adapter == nullptr) return nullptr;
    if (!adapter->mayOpen) {
      error = {-4, "usb_open() failed"};
      return nullptr;
    }
    return std::make_unique<Session>(*this);
  }

 private:
  static constexpr std::uint16_t kVendor = 0x0403;

  static std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
  }

  // libftdi's device strings, as far as the tests name devices.
  const Adapter* Resolve(const std::string& device, FtdiError& error) const {
    for (const Adapter& adapter : adapters) {
      char bus[16];
      std::snprintf(bus, sizeof bus, "d:%03d/%03d", adapter.found.bus, adapter.found.address);
      const std::string serial = "s:0x0403:0x" + Hex(adapter.found.product) + ":" + adapter.found.serial;
      const std::string first = "i:0x0403:0x" + Hex(adapter.found.product);
      if (device == bus || device == serial || device == first) return &adapter;
    }
    const bool known = device.rfind("d:", 0) == 0 || device.rfind("i:0x", 0) == 0 || device.rfind("s:0x", 0) == 0;
    error = known ? FtdiError{-3, "device not found"} : FtdiError{-11, "illegal description format"};
    return nullptr;
  }

  class Session final : public FtdiSession {
   public:
    explicit Session(FakeFtdi& bus) : bus_(bus) {}
    ~Session() override { bus_.calls.push_back("close"); }

    FtdiError SetLatencyTimer(std::uint8_t ms) override { return Note("latency " + std::to_string(ms)); }
    FtdiError SetBitmode(std::uint8_t outputs, std::uint8_t mode) override {
      Note("bitmode " + Hex(outputs) + " " + Hex(mode));
      return bus_.bitmodeError.value_or(FtdiError{});
    }
    FtdiError SetBaudrate(int baudrate) override { return Note("baudrate " + std::to_string(baudrate)); }
    FtdiError Flush() override { return Note("flush"); }

    Exchanged Exchange(const std::uint8_t* out, std::uint8_t* in, int count) override {
      const int number = static_cast<int>(bus_.exchanges.size());
      bus_.exchanges.push_back(static_cast<std::size_t>(count));
      if (unplugged_ || (bus_.unplugAt && number >= *bus_.unplugAt)) {
        unplugged_ = true;
        return {0, {-1, "ftdi_read_data_submit() failed: the adapter takes no transfer"}};
      }
      const int arriving = bus_.shortAt && number == *bus_.shortAt ? count / 2 : count;
      for (int i = 0; i < arriving; ++i) {
        in[i] = Pins();
        latch_ = out[i];
        bus_.sent.push_back(out[i]);
        if (bus_.model) bus_.model->Out(kModelBase, out[i] & ftdi_wiring::kOutputs);
      }
      if (arriving < count) return {0, {-1, "a short write: " + std::to_string(arriving) + " bytes"}};
      return {count, {}};
    }

   private:
    FtdiError Note(std::string call) {
      bus_.calls.push_back(std::move(call));
      return {};
    }
    std::uint8_t Pins() const {
      const bool answer = bus_.model == nullptr || (bus_.model->In(kModelBase + 1) & 0x20) != 0;
      return static_cast<std::uint8_t>((latch_ & ftdi_wiring::kOutputs) | (answer ? ftdi_wiring::kAnswer : 0));
    }

    FakeFtdi& bus_;
    std::uint8_t latch_ = 0;
    bool unplugged_ = false;
  };
};

}  // namespace tavrenk::testing
