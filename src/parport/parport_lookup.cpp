#include "parport/parport_lookup.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace tavrenk {

namespace {

constexpr std::string_view kEntryPrefix = "parport";
constexpr std::string_view kBaseFile = "/base-addr";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// N of "parportN"; other names (the "default" folder) are not ports.
std::optional<int> EntryNumber(std::string_view name) {
  if (name.substr(0, kEntryPrefix.size()) != kEntryPrefix) return std::nullopt;
  const std::string_view digits = name.substr(kEntryPrefix.size());
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit)) return std::nullopt;
  int number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

// The first of the decimal numbers in a base-addr file.
std::optional<std::uint64_t> BaseOf(std::string_view text) {
  std::uint64_t base = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), base);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  if (end != text.data() + text.size() && !IsBlank(*end)) return std::nullopt;
  return base;
}

}  // namespace

std::string ParportName(int number) { return std::string(kEntryPrefix) + std::to_string(number); }

std::string DevicePath(const ParportLocations& locations, int number) {
  return locations.deviceRoot + "/" + ParportName(number);
}

ParportListing ListParports(ParportSystem& system, const std::string& procRoot) {
  ParportListing listing;
  const std::optional<std::vector<std::string>> names = system.ListFolder(procRoot);
  if (!names) return listing;
  for (const std::string& name : *names) {
    const std::optional<int> number = EntryNumber(name);
    if (!number) continue;
    const std::optional<std::string> text = system.ReadFile(procRoot + "/" + name + std::string(kBaseFile));
    const std::optional<std::uint64_t> base = text ? BaseOf(*text) : std::nullopt;
    if (base) {
      listing.ports.push_back({*number, *base});
    } else {
      listing.unreadable.push_back(*number);
    }
  }
  std::sort(listing.ports.begin(), listing.ports.end(),
            [](const ParportEntry& a, const ParportEntry& b) { return a.number < b.number; });
  std::sort(listing.unreadable.begin(), listing.unreadable.end());
  return listing;
}

const ParportEntry* FindParport(const ParportListing& listing, std::uint64_t address) {
  const auto it = std::find_if(listing.ports.begin(), listing.ports.end(),
                               [address](const ParportEntry& entry) { return entry.base == address; });
  return it == listing.ports.end() ? nullptr : &*it;
}

}  // namespace tavrenk
