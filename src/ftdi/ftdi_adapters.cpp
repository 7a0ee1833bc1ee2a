#include "ftdi/ftdi_adapters.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "common/device_access.h"
#include "common/text.h"

namespace tavrenk {

namespace {

constexpr std::string_view kRateOption = "rate=";
constexpr std::string_view kDeviceForms = "d:BUS/DEV, i:VID:PID, i:VID:PID:INDEX or s:VID:PID:SERIAL (ids as 0x0403)";
constexpr std::string_view kRuleFile = "60-tavrenk-ftdi.rules";
constexpr std::string_view kSerialDriver = "ftdi_sio";

std::string Hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

std::optional<std::uint32_t> ParseRate(std::string_view text) {
  std::uint32_t factor = 1;
  if (!text.empty() && text.back() == 'k') {
    factor = 1000;
    text.remove_suffix(1);
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value > kFtdiDefaultRate / factor) return std::nullopt;
  value *= factor;
  if (value < kFtdiSlowestRate) return std::nullopt;
  return value;
}

// libftdi's three forms; the rest of the string is libftdi's to judge.
bool HasDeviceForm(std::string_view device) {
  return device.size() > 2 && device[1] == ':' && (device[0] == 'd' || device[0] == 'i' || device[0] == 's');
}

bool Mentions(const FtdiError& error, std::string_view words) { return error.reason.find(words) != std::string::npos; }

}  // namespace

std::optional<FtdiOptions> ParseFtdiOptions(std::string_view text, std::string& error) {
  FtdiOptions options;
  bool deviceSeen = false;
  for (const std::string_view part : text.empty() ? std::vector<std::string_view>{} : Split(text, ',')) {
    if (part.substr(0, kRateOption.size()) == kRateOption) {
      const std::optional<std::uint32_t> rate = ParseRate(part.substr(kRateOption.size()));
      if (!rate) {
        error = "ftdi: rate= takes port accesses per second, " + std::to_string(kFtdiSlowestRate) + " to " +
                std::to_string(kFtdiDefaultRate) + " (or 1k to 1000k), not \"" + std::string(part) + "\"";
        return std::nullopt;
      }
      options.rate = *rate;
    } else if (!deviceSeen && HasDeviceForm(part)) {
      options.device = std::string(part);
      deviceSeen = true;
    } else {
      error = "ftdi: \"" + std::string(part) + "\" is " + (deviceSeen ? "a second device" : "no device") +
              ": name one adapter as libftdi does, " + std::string(kDeviceForms) + ", and the rate as rate=N";
      return std::nullopt;
    }
  }
  return options;
}

namespace {

// "FT232R" for a known product id, else "0403:PPPP".
std::string ProductName(std::uint16_t product) {
  const auto it = std::find_if(kFtdiProducts.begin(), kFtdiProducts.end(),
                               [product](const FtdiProduct& known) { return known.id == product; });
  return it != kFtdiProducts.end() ? std::string(it->name) : Hex4(kFtdiVendor) + ":" + Hex4(product);
}

}  // namespace

std::string ProductAndSerial(const FtdiFoundDevice& device) {
  std::string name = ProductName(device.product);
  if (!device.serial.empty()) name.append(" ").append(Printable(device.serial));
  return name;
}

std::string AdapterName(const FtdiFoundDevice& device) {
  return ProductAndSerial(device) + " at USB bus " + std::to_string(device.bus) + ", device " +
         std::to_string(device.address);
}

std::string BusDeviceString(const FtdiFoundDevice& device) {
  char text[16];
  std::snprintf(text, sizeof text, "d:%03d/%03d", device.bus, device.address);
  return text;
}

std::string DeviceStringOf(const FtdiFoundDevice& device) {
  if (device.serial.empty()) return BusDeviceString(device);
  return "s:0x" + Hex4(kFtdiVendor) + ":0x" + Hex4(device.product) + ":" + device.serial;
}

std::string ProductsLookedFor() {
  std::string text;
  for (std::size_t i = 0; i < kFtdiProducts.size(); ++i) {
    if (i > 0) text += i + 1 == kFtdiProducts.size() ? " and " : ", ";
    text += std::string(kFtdiProducts[i].name) + " (" + Hex4(kFtdiVendor) + ":" + Hex4(kFtdiProducts[i].id) + ")";
  }
  return text;
}

std::vector<FtdiFoundDevice> FindAdapters(FtdiSystem& system, FtdiError& error) {
  std::vector<FtdiFoundDevice> found;
  for (const FtdiProduct& product : kFtdiProducts) {
    std::vector<FtdiFoundDevice> these = system.Find(kFtdiVendor, product.id, error);
    if (error.Failed()) return {};
    found.insert(found.end(), these.begin(), these.end());
  }
  return found;
}

std::string LibftdiLine(const std::string& adapter, const FtdiError& error) {
  return adapter + ": libftdi: " + error.reason + " (" + std::to_string(error.code) + ")";
}

std::string AccessStep() {
  return "install the udev rule that comes with Tavrenk (" + std::string(kRuleFile) +
         "; the package puts it in place, from a source tree copy packaging/" + std::string(kRuleFile) +
         " to /etc/udev/rules.d/), join the plugdev group with " + JoinGroupCommand("plugdev") +
         ", log out and in again and plug the adapter in anew";
}

std::string OpenFailureMessage(const std::string& adapter, const FtdiError& error) {
  std::string first;
  if (Mentions(error, "not found")) {
    first = "No FTDI adapter " + adapter + ": libftdi finds no such device (unplugged, or another id).";
  } else if (error.code == -11) {
    first = adapter + " is not a device string libftdi takes: give " + std::string(kDeviceForms) + ".";
  } else if (error.code == -4 || error.code == -8 || Mentions(error, "permission")) {
    // libftdi reports a refused permission and a device that went away alike.
    first = "Cannot open the FTDI adapter " + adapter +
            ": most likely this user may not use it, else it was unplugged. To give access, " + AccessStep() + ".";
  } else if (error.code == -5 || Mentions(error, "claim") || Mentions(error, "configuration")) {
    first = "The FTDI adapter " + adapter + " is held by another program, or by the serial driver " +
            std::string(kSerialDriver) + ", which libftdi could not detach: close the program, or unload the " +
            "driver with " + Quoted("sudo rmmod " + std::string(kSerialDriver)) + ".";
  } else {
    first = "Cannot open the FTDI adapter " + adapter + ": it does not answer as libftdi expects; plug it in anew.";
  }
  return first + "\n" + LibftdiLine(adapter, error);
}

bool FtdiSurvey::AnyUsable() const {
  return std::any_of(adapters.begin(), adapters.end(),
                     [](const FtdiFoundDevice& device) { return !device.stringsError.Failed(); });
}

FtdiSurvey SurveyFtdi(FtdiSystem& system) {
  FtdiSurvey survey;
  survey.adapters = FindAdapters(system, survey.searchError);
  return survey;
}

std::string FtdiSurveyText(const FtdiSurvey& survey) {
  if (survey.searchError.Failed()) {
    return "FTDI USB adapters cannot be listed: libftdi: " + survey.searchError.reason + ".\n";
  }
  if (survey.adapters.empty()) return "No FTDI USB adapter is plugged in (looked for " + ProductsLookedFor() + ").\n";
  std::string text;
  for (const FtdiFoundDevice& device : survey.adapters) {
    text += "FTDI " + AdapterName(device) + " (--board ftdi:" + DeviceStringOf(device) + "): ";
    if (device.stringsError.Failed()) {
      text += "not usable, this user may not open it; " + AccessStep() + ".\n";
    } else {
      text += survey.adapters.size() == 1 ? "usable, as --board ftdi.\n" : "usable.\n";
    }
  }
  return text;
}

std::vector<std::string> FtdiSurveyItems(const FtdiSurvey& survey) {
  std::vector<std::string> items;
  for (const FtdiFoundDevice& device : survey.adapters) {
    items.push_back(ProductAndSerial(device) + " (--board ftdi:" + DeviceStringOf(device) + ")");
  }
  return items;
}

}  // namespace tavrenk
