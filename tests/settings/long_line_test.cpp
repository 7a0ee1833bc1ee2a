#include <gtest/gtest.h>

#include <string>

#include "settings/settings_file.h"
#include "support/memory_cap.h"
#include "support/sources.h"

namespace tavrenk {
namespace {

using namespace testing;

// 128 MB on one line, made as it is read, with room for 16 MB more memory:
// holding the line would run out.
constexpr std::uint64_t kPieceLength = 8192;
constexpr std::uint64_t kPieces = (std::uint64_t{1} << 27) / kPieceLength;
constexpr std::size_t kHeadroom = std::size_t{16} << 20;

// What reading the file made of the defaults, as a bounded run reports it.
std::string ReadLongLine(const std::string& head, char fill, const std::string& tail) {
  RepeatedSource source(head, std::string(kPieceLength, fill), kPieces, tail);
  Settings settings;
  SetDefaultSettings(settings);
  int messages = 0;
  const bool read = ReadSettingsFrom(
      source, settings, [&](std::string_view) { ++messages; }, "tavrenk.cfg");
  return std::string(read ? "read" : "failed") + ", memory " + std::to_string(MemoryIndexOf(settings)) + ", name of " +
         std::to_string(settings.dataFileName.size()) + " " +
         (settings.dataFileName.find_first_not_of(fill) == std::string::npos ? "fill" : "other") + " characters, " +
         std::to_string(messages) + " messages";
}

TEST(SettingsLongLine, IsReadInBoundedMemory) {
  // A name longer than the writer could write is refused with a message
  // (the name stays "Not read"); the rest of its line is passed over, and
  // the lines after it count.
  EXPECT_EQ(RunInBoundedMemory(kHeadroom, [] { return ReadLongLine("SimFile=", 'n', "\r\nMemory=2\r\n"); }),
            "read, memory 2, name of 8 other characters, 1 messages");
  // A line without "=" is one message, however long.
  EXPECT_EQ(RunInBoundedMemory(kHeadroom, [] { return ReadLongLine("", 'x', "\nMemory=3"); }),
            "read, memory 3, name of 8 other characters, 1 messages");
}

}  // namespace
}  // namespace tavrenk
