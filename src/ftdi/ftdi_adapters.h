#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ftdi/ftdi_system.h"

namespace tavrenk {

inline constexpr std::uint16_t kFtdiVendor = 0x0403;

// The adapters --board ftdi looks for when none is named; the udev rule of
// the package (packaging/60-tavrenk-ftdi.rules) gives access to these ids.
struct FtdiProduct {
  std::uint16_t id;
  std::string_view name;
};
inline constexpr std::array kFtdiProducts{
    FtdiProduct{0x6001, "FT232R"},
    FtdiProduct{0x6010, "FT2232"},  // interface A
    FtdiProduct{0x6014, "FT232H"},
    FtdiProduct{0x6015, "FT231X"},
};

// Port accesses per second: one a microsecond, as on the ISA port the board
// was built for, and slower for boards that need more time.
inline constexpr std::uint32_t kFtdiDefaultRate = 1000000;
inline constexpr std::uint32_t kFtdiSlowestRate = 1000;

// What follows "ftdi:": libftdi's device string and the rate, comma-separated.
struct FtdiOptions {
  std::string device;  // empty: the one adapter found
  std::uint32_t rate = kFtdiDefaultRate;
};

// "d:1/5,rate=250k": null and the reason in error when it is not understood.
std::optional<FtdiOptions> ParseFtdiOptions(std::string_view text, std::string& error);

// "FT232R A1B2C3D4": the product and, when it has one, the serial.
std::string ProductAndSerial(const FtdiFoundDevice& device);
// The adapter as the user knows it: "FT232R A1B2C3D4 at USB bus 1, device 5".
std::string AdapterName(const FtdiFoundDevice& device);

// The device string that names it for --board ftdi:DEVICE: by its serial
// when it has one (it stays when the adapter moves to another socket),
// else by its place on the bus ("d:001/005").
std::string DeviceStringOf(const FtdiFoundDevice& device);
// "d:001/005" always: the one libftdi opens without reading any string.
std::string BusDeviceString(const FtdiFoundDevice& device);

// What --board ftdi looks for: "FT232R (0403:6001), ..., FT231X (0403:6015)".
std::string ProductsLookedFor();

// Every adapter of the known products on the bus, in the order of the
// product table; error set when the bus could not be searched.
std::vector<FtdiFoundDevice> FindAdapters(FtdiSystem& system, FtdiError& error);

// "FT232R A1B2C3D4 at USB bus 1, device 5: libftdi: usb_open() failed (-4)":
// the second line of a failure.
std::string LibftdiLine(const std::string& adapter, const FtdiError& error);

// Why an adapter cannot be opened and what to do, for the error libftdi
// gave (its first line), with the adapter and libftdi's reason after it.
std::string OpenFailureMessage(const std::string& adapter, const FtdiError& error);

// The steps that give this user access to the adapters.
std::string AccessStep();

// The lines tavrenk-cli ports shows for the FTDI adapters, and whether one
// of them can be used.
struct FtdiSurvey {
  std::vector<FtdiFoundDevice> adapters;
  FtdiError searchError;

  bool AnyUsable() const;
};
FtdiSurvey SurveyFtdi(FtdiSystem& system);
std::string FtdiSurveyText(const FtdiSurvey& survey);
// One item per adapter, for the settings dialog's port line.
std::vector<std::string> FtdiSurveyItems(const FtdiSurvey& survey);

}  // namespace tavrenk
