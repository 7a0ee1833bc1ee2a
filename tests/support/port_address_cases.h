#pragma once

// One table of port address texts: in full through the check itself, and
// the rows a person is likely to type through every place that takes an
// address (Address= of tavrenk.cfg, --port and the settings dialog's field),
// so that none of them reads a text its own way before the check.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/settings.h"

namespace tavrenk::testing {

struct PortAddressCase {
  const char* name;
  std::string text;
  std::optional<std::uint16_t> port;  // the address it means, or none when refused
  bool unsetHint = false;             // refused with the line that says no address was ever set
};

inline void PrintTo(const PortAddressCase& c, std::ostream* out) { *out << c.name << " \"" << c.text << '"'; }

// Whether the text fits the address field at all; a longer one never
// reaches the check (the file keeps its old address, --port is a usage
// error, the dialog's field takes no more).
inline bool FitsAddressField(const PortAddressCase& c) { return c.text.size() <= kPortAddressLength; }

inline const std::vector<PortAddressCase>& PortAddressCases() {
  static const std::vector<PortAddressCase> cases = {
      {"Lowest", "100", 0x100},
      {"BelowLowest", "0FF", std::nullopt},
      {"AlignedBelowLowest", "0FC", std::nullopt},
      {"AboveLowestNotAligned", "101", std::nullopt},
      {"AboveLowestAligned", "104", 0x104},
      {"AboveLowestHalfAligned", "102", std::nullopt},
      {"Usual378", "378", 0x378},
      {"Usual278", "278", 0x278},
      {"Usual3BC", "3BC", 0x3BC},
      {"LowerCase", "3bc", 0x3BC},
      {"HighestOfThreeDigitsBefore", "3FC", 0x3FC},
      {"JustAboveItNotAligned", "3FD", std::nullopt},
      {"LastBeforeFourDigits", "3FF", std::nullopt},
      {"FirstOfFourDigits", "400", 0x400},
      {"HighestThreeDigits", "FFC", 0xFFC},
      {"ThreeDigitsNotAligned", "FFF", std::nullopt},
      {"FourDigitsLowest", "0100", 0x100},
      {"FourDigitsBelowLowest", "00FF", std::nullopt},
      {"FourDigitsLeadingZero", "0378", 0x378},
      {"PciCard", "D010", 0xD010},
      {"PciCardLowerCase", "d010", 0xD010},
      {"PciCardNotAligned", "D012", std::nullopt},
      {"Highest", "FFFC", 0xFFFC},
      {"BelowHighest", "FFF8", 0xFFF8},
      {"AboveHighest", "FFFD", std::nullopt},
      {"AboveHighestAligned", "FFFF", std::nullopt},
      {"FiveDigits", "10000", std::nullopt},
      {"FiveDigitsLeadingZero", "0D010", std::nullopt},
      {"Empty", "", std::nullopt},
      {"OneBlank", " ", std::nullopt},
      {"DefaultBlanks", "   ", std::nullopt, true},
      {"FourBlanks", "    ", std::nullopt},
      {"LeadingBlank", " 378", std::nullopt},
      {"TrailingBlank", "378 ", std::nullopt},
      {"BlankInside", "D0 0", std::nullopt},
      {"Sign", "+378", std::nullopt},
      {"Minus", "-378", std::nullopt},
      {"Dollar", "$378", std::nullopt},
      {"NotHexadecimal", "D01G", std::nullopt},
  };
  return cases;
}

// The rows an entry point runs: an address it must take (lower case, above
// the ISA range), one it must refuse (in range, not divisible by 4), one too
// long for the field whose first four characters would be taken, and the
// texts an entry point could be tempted to read its own way: nothing,
// blanks, the defaults' blanks (with their hint), a sign, "$" and a leading
// blank.
inline std::vector<PortAddressCase> EntryPointAddressCases() {
  std::vector<PortAddressCase> rows;
  for (const char* name : {"PciCardLowerCase", "JustAboveItNotAligned", "FiveDigits", "Empty", "OneBlank",
                           "DefaultBlanks", "FourBlanks", "Sign", "Minus", "Dollar", "LeadingBlank"}) {
    for (const PortAddressCase& c : PortAddressCases()) {
      if (std::string_view(c.name) == name) rows.push_back(c);
    }
  }
  return rows;
}

}  // namespace tavrenk::testing
