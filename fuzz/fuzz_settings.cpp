// Arbitrary bytes as tavrenk.cfg: read, write, read again. What the writer
// makes of what the reader took must read back as the same settings.
#include <string>

#include "common/settings.h"
#include "fuzz_support.h"
#include "settings/settings_file.h"

namespace tavrenk::fuzz {
namespace {

struct Read {
  Settings settings;
  int messages = 0;
};

Read ReadFrom(ByteSource& source, Settings start) {
  Read read{std::move(start)};
  FUZZ_CHECK(ReadSettingsFrom(
      source, read.settings, [&read](std::string_view) { ++read.messages; }, "input"));
  return read;
}

bool SameFileFields(const Settings& a, const Settings& b) {
  return a.memoryFlags == b.memoryFlags && a.resetFlags == b.resetFlags && a.portAddress == b.portAddress &&
         a.dataFileName == b.dataFileName;
}

// A start that shares no value with what a file gives, except a group that
// the file leaves without a set flag (and so without a line).
Settings Blank() {
  Settings settings;
  settings.portAddress = "blank address";
  settings.dataFileName = "blank name";
  return settings;
}

}  // namespace
}  // namespace tavrenk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavrenk;
  using namespace tavrenk::fuzz;
  const std::string_view text = AsText(data, size);
  Settings defaults;
  SetDefaultSettings(defaults);

  MemorySource whole(text);
  const Read first = ReadFrom(whole, defaults);
  ChunkedSource trickle(text, 1);
  const Read trickled = ReadFrom(trickle, defaults);
  FUZZ_CHECK(SameFileFields(first.settings, trickled.settings) && first.messages == trickled.messages);

  // Whatever the reader takes, the writer can keep.
  FUZZ_CHECK(SettingsFileProblem(first.settings).empty());
  const std::string written = FormatSettingsFile(first.settings);
  MemorySource again(written);
  const Read second = ReadFrom(again, Blank());
  FUZZ_CHECK(second.messages == 0);
  FUZZ_CHECK(SameFileFields(second.settings, first.settings));
  FUZZ_CHECK(FormatSettingsFile(second.settings) == written);
  return 0;
}
