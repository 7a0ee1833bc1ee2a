#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavrenk {

// What a libftdi call that failed said: its return code and its words.
struct FtdiError {
  int code = 0;  // 0: no error
  std::string reason;

  bool Failed() const { return code != 0; }
};

// One device libftdi finds for a vendor and product id.
struct FtdiFoundDevice {
  std::uint16_t product = 0;
  int bus = 0;
  int address = 0;
  // Reading the strings opens the device: when that fails (no permission,
  // usually), they stay empty and stringsError says why.
  std::string description;
  std::string serial;
  FtdiError stringsError;
};

// An adapter opened through libftdi, on its first interface. Closed when
// the object goes; the lines keep their last levels, as a parallel port's do.
class FtdiSession {
 public:
  virtual ~FtdiSession() = default;

  // ftdi_set_latency_timer, ftdi_set_bitmode, ftdi_set_baudrate,
  // ftdi_tcioflush: 0 or libftdi's code and words.
  virtual FtdiError SetLatencyTimer(std::uint8_t milliseconds) = 0;
  virtual FtdiError SetBitmode(std::uint8_t outputs, std::uint8_t mode) = 0;
  virtual FtdiError SetBaudrate(int baudrate) = 0;
  virtual FtdiError Flush() = 0;

  // Writes count bytes and, at the same time, reads as many back (the
  // synchronous bit-bang answer to each): the read is under way before the
  // write starts, so that the chip's read-back buffer never fills. Returns
  // the bytes read back: count, fewer when the read-back came short, or an
  // error (a short write is one).
  struct Exchanged {
    int read = 0;
    FtdiError error;
  };
  virtual Exchanged Exchange(const std::uint8_t* out, std::uint8_t* in, int count) = 0;
};

// The libftdi calls the FTDI backend makes. Everything above this seam is
// the real code; tests put a USB bus of their own behind it.
class FtdiSystem {
 public:
  virtual ~FtdiSystem() = default;

  // ftdi_usb_find_all for one vendor:product, with each device's place on
  // the bus and its strings; error set when the bus could not be searched.
  virtual std::vector<FtdiFoundDevice> Find(std::uint16_t vendor, std::uint16_t product, FtdiError& error) = 0;
  // ftdi_usb_open_string on interface A; null and the error when it fails.
  virtual std::unique_ptr<FtdiSession> Open(const std::string& device, FtdiError& error) = 0;
};

// libftdi on this computer's USB.
std::shared_ptr<FtdiSystem> SystemFtdi();

}  // namespace tavrenk
