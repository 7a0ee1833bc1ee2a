#include "ftdi/ftdi_system.h"

#include <libftdi1/ftdi.h>
#include <libusb-1.0/libusb.h>
#include <sys/time.h>

#include <algorithm>
#include <array>

namespace tavrenk {

namespace {

using Context = std::unique_ptr<ftdi_context, decltype(&ftdi_free)>;

// Long enough for every string an FTDI chip's EEPROM holds.
constexpr int kStringLength = 128;
// How long a transfer that is given up may take to come back.
constexpr timeval kCancelWait{1, 0};

FtdiError ErrorOf(ftdi_context* ftdi, int code) {
  if (code >= 0) return {};
  const char* text = ftdi_get_error_string(ftdi);
  return {code, text != nullptr && *text != '\0' ? text : "error " + std::to_string(code)};
}

Context NewContext(FtdiError& error) {
  Context ftdi(ftdi_new(), &ftdi_free);
  if (!ftdi) error = {-1, "ftdi_new() failed: libusb could not be started (this computer shows no USB)"};
  return ftdi;
}

void GiveUp(ftdi_transfer_control* transfer) {
  timeval wait = kCancelWait;
  ftdi_transfer_data_cancel(transfer, &wait);
}

class RealFtdiSession final : public FtdiSession {
 public:
  explicit RealFtdiSession(Context ftdi) : ftdi_(std::move(ftdi)) {}
  ~RealFtdiSession() override { ftdi_usb_close(ftdi_.get()); }
  RealFtdiSession(const RealFtdiSession&) = delete;
  RealFtdiSession& operator=(const RealFtdiSession&) = delete;

  FtdiError SetLatencyTimer(std::uint8_t milliseconds) override {
    return ErrorOf(ftdi_.get(), ftdi_set_latency_timer(ftdi_.get(), milliseconds));
  }
  FtdiError SetBitmode(std::uint8_t outputs, std::uint8_t mode) override {
    return ErrorOf(ftdi_.get(), ftdi_set_bitmode(ftdi_.get(), outputs, mode));
  }
  FtdiError SetBaudrate(int baudrate) override {
    return ErrorOf(ftdi_.get(), ftdi_set_baudrate(ftdi_.get(), baudrate));
  }
  FtdiError Flush() override { return ErrorOf(ftdi_.get(), ftdi_tcioflush(ftdi_.get())); }

  Exchanged Exchange(const std::uint8_t* out, std::uint8_t* in, int count) override {
    ftdi_transfer_control* reading = ftdi_read_data_submit(ftdi_.get(), in, count);
    if (reading == nullptr) return {0, {-1, "ftdi_read_data_submit() failed: the adapter takes no transfer"}};
    // libftdi only reads the buffer it is given to write.
    ftdi_transfer_control* writing = ftdi_write_data_submit(ftdi_.get(), const_cast<std::uint8_t*>(out), count);
    if (writing == nullptr) {
      GiveUp(reading);
      return {0, {-1, "ftdi_write_data_submit() failed: the adapter takes no transfer"}};
    }
    const int written = ftdi_transfer_data_done(writing);
    if (written != count) {
      GiveUp(reading);
      if (written < 0)
        return {0, {written, "the write transfer failed (ftdi_transfer_data_done: " + std::to_string(written) + ")"}};
      return {0,
              {-1, "a short write: " + std::to_string(written) + " of " + std::to_string(count) +
                       " bytes reached the adapter"}};
    }
    const int read = ftdi_transfer_data_done(reading);
    if (read < 0) {
      return {0, {read, "the read-back transfer failed (ftdi_transfer_data_done: " + std::to_string(read) + ")"}};
    }
    return {read, {}};
  }

 private:
  Context ftdi_;
};

class RealFtdiSystem final : public FtdiSystem {
 public:
  std::vector<FtdiFoundDevice> Find(std::uint16_t vendor, std::uint16_t product, FtdiError& error) override {
    Context ftdi = NewContext(error);
    if (!ftdi) return {};
    ftdi_device_list* list = nullptr;
    const int count = ftdi_usb_find_all(ftdi.get(), &list, vendor, product);
    if (count < 0) {
      error = ErrorOf(ftdi.get(), count);
      return {};
    }
    std::vector<FtdiFoundDevice> found;
    for (ftdi_device_list* at = list; at != nullptr; at = at->next) {
      FtdiFoundDevice device;
      device.product = product;
      device.bus = libusb_get_bus_number(at->dev);
      device.address = libusb_get_device_address(at->dev);
      std::array<char, kStringLength> description{}, serial{};
      const int result = ftdi_usb_get_strings2(ftdi.get(), at->dev, nullptr, 0, description.data(), kStringLength,
                                               serial.data(), kStringLength);
      if (result < 0) {
        device.stringsError = ErrorOf(ftdi.get(), result);
      } else {
        device.description = description.data();
        device.serial = serial.data();
      }
      found.push_back(std::move(device));
    }
    ftdi_list_free(&list);
    return found;
  }

  std::unique_ptr<FtdiSession> Open(const std::string& device, FtdiError& error) override {
    Context ftdi = NewContext(error);
    if (!ftdi) return nullptr;
    // The first interface is the one on an FT2232's pins AD0-AD7.
    if (error = ErrorOf(ftdi.get(), ftdi_set_interface(ftdi.get(), INTERFACE_A)); error.Failed()) return nullptr;
    if (error = ErrorOf(ftdi.get(), ftdi_usb_open_string(ftdi.get(), device.c_str())); error.Failed()) return nullptr;
    return std::make_unique<RealFtdiSession>(std::move(ftdi));
  }
};

}  // namespace

std::shared_ptr<FtdiSystem> SystemFtdi() {
  static const std::shared_ptr<FtdiSystem> system = std::make_shared<RealFtdiSystem>();
  return system;
}

}  // namespace tavrenk
