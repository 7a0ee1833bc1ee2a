#include "link/simulator_link.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "link/board_fpga_image.h"
#include "support/recording_port.h"

namespace tavrenk {
namespace {

using testing::RecordingPort;
constexpr std::uint16_t kPort = 0x378;

// "05 2D 05 x3, 03 2B 03" -> the bytes; "xN" repeats the group before it.
std::vector<std::uint8_t> Bytes(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::stringstream groups(text);
  std::string group;
  while (std::getline(groups, group, ',')) {
    std::stringstream words(group);
    std::vector<std::uint8_t> groupBytes;
    int repeat = 1;
    std::string word;
    while (words >> word) {
      if (word[0] == 'x') {
        repeat = std::stoi(word.substr(1));
      } else {
        groupBytes.push_back(static_cast<std::uint8_t>(std::stoi(word, nullptr, 16)));
      }
    }
    for (int i = 0; i < repeat; ++i) bytes.insert(bytes.end(), groupBytes.begin(), groupBytes.end());
  }
  return bytes;
}

struct WriteCase {
  const char* name;
  std::function<void(SimulatorLink&)> run;
  const char* writes;
};

TEST(SimulatorLink, WritesExactlyTheseBytes) {
  const WriteCase cases[] = {
      {"control 1", [](SimulatorLink& l) { l.LinkSendControl(kPort, 1); },
       "05 2D 05 x2, 07 2F 07 x6, 05 2D 05, 03 2B 03"},
      {"control 2", [](SimulatorLink& l) { l.LinkSendControl(kPort, 2); },
       "05 2D 05 x2, 07 2F 07 x5, 05 2D 05, 07 2F 07, 03 2B 03"},
      {"control 17 sends its low four bits", [](SimulatorLink& l) { l.LinkSendControl(kPort, 17); },
       "05 2D 05 x2, 07 2F 07 x6, 05 2D 05, 03 2B 03"},
      {"configuration 5, High", [](SimulatorLink& l) { l.LinkSendConfiguration(kPort, 5, 1); },
       "05 2D 05 x2, 07 2F 07, 05 2D 05, 07 2F 07, 05 2D 05, 07 2F 07, 05 2D 05 x2, 03 2B 03"},
      {"configuration, any nonzero reset is a 1", [](SimulatorLink& l) { l.LinkSendConfiguration(kPort, 0, 7); },
       "05 2D 05 x2, 07 2F 07, 05 2D 05, 07 2F 07 x4, 05 2D 05, 03 2B 03"},
      {"status read", [](SimulatorLink& l) { l.LinkReadStatusBits(kPort); },
       "05 2D 05 x2, 07 2F 07, 05 2D 05 x6, 03 2B 03, 07 2F 07 x24"},
      {"byte 00", [](SimulatorLink& l) { l.LinkWriteByte(kPort, 0x00); },
       "07 2F 07, 05 2D 05 x8, 01 29 01 x2, 03 2B 03"},
      {"byte FF", [](SimulatorLink& l) { l.LinkWriteByte(kPort, 0xFF); },
       "07 2F 07, 07 2F 07 x8, 01 29 01 x2, 03 2B 03"},
      // The data line shows the byte's own bits 1 0 1 0 0 1 0 1.
      {"byte A5", [](SimulatorLink& l) { l.LinkWriteByte(kPort, 0xA5); },
       "07 2F 07, 07 2F 07, 05 2D 05, 07 2F 07, 05 2D 05 x2, 07 2F 07, 05 2D 05, 07 2F 07, 01 29 01 x2, 03 2B 03"},
      {"image bytes FF 04",
       [](SimulatorLink& l) {
         l.LinkShiftOutLsbFirst(kPort, 0xFF, 0);
         l.LinkShiftOutLsbFirst(kPort, 0x04, 0);
       },
       "01 29 01 x8, 03 2B 03 x2, 01 29 01, 03 2B 03 x5"},
      {"reset pulse", [](SimulatorLink& l) { l.LinkResetPulse(kPort, 0); }, "01, 00 x100002, 01 x1002"},
  };
  for (const WriteCase& c : cases) {
    RecordingPort port;
    SimulatorLink link(port);
    c.run(link);
    EXPECT_EQ(port.Writes(), Bytes(c.writes)) << c.name;
    for (const auto& access : port.accesses) {
      using Kind = RecordingPort::Access::Kind;
      if (access.kind == Kind::kOut || access.kind == Kind::kIn) {
        EXPECT_EQ(access.address, access.kind == Kind::kIn ? kPort + 1 : kPort) << c.name;
      }
    }
  }
}

TEST(SimulatorLink, MasksInterruptsAroundEachStrobeOnly) {
  RecordingPort port;
  SimulatorLink link(port);
  link.LinkReadStatusBits(kPort);
  using A = RecordingPort::Access;
  std::vector<A::Kind> kinds;
  for (const A& a : port.accesses) kinds.push_back(a.kind);
  std::vector<A::Kind> strobe{A::kDisable, A::kOut, A::kOut, A::kOut, A::kEnable};
  std::vector<A::Kind> read{A::kIn, A::kOut, A::kOut, A::kOut};
  std::vector<A::Kind> expected;
  for (int i = 0; i < 10; ++i) expected.insert(expected.end(), strobe.begin(), strobe.end());
  for (int i = 0; i < 24; ++i) expected.insert(expected.end(), read.begin(), read.end());
  EXPECT_EQ(kinds, expected);
}

TEST(SimulatorLink, StartBoardIsTheResetPulseThenTheImageLsbFirst) {
  RecordingPort port;
  SimulatorLink link(port);
  link.LinkStartBoard(kPort);
  const std::vector<std::uint8_t> writes = port.Writes();
  ASSERT_EQ(writes.size(), 145501u);
  for (std::size_t bit = 0; bit < kBoardFpgaImageBits; ++bit) {
    const std::size_t at = 101005 + 3 * bit;
    const std::uint8_t v = BoardFpgaImageBit(bit) ? 0x01 : 0x03;
    ASSERT_EQ(writes[at], v) << bit;
    ASSERT_EQ(writes[at + 1], v | 0x28) << bit;
    ASSERT_EQ(writes[at + 2], v) << bit;
  }
}

TEST(SimulatorLink, DecodesTheStatusWord) {
  struct Case {
    std::vector<int> bits;
    SimulatorStatus expected;
  };
  std::vector<int> allOnes(24, 1);
  std::vector<int> count5{1, 0, 1, 1};                                         // type 5, High
  for (int i = 4; i <= 20; ++i) count5.push_back(i == 18 || i == 20 ? 1 : 0);  // count 5
  count5.insert(count5.end(), {0, 1, 1});                                      // flags 1, bit 23 dropped
  const Case cases[] = {
      {{}, {0, 0, 0, 0}},  // the line always reads 1: nothing received
      {allOnes, {131071, 7, 1, 3}},
      {count5, {5, 5, 1, 1}},
  };
  for (const Case& c : cases) {
    RecordingPort port;
    port.QueueReceivedBits(c.bits);
    SimulatorLink link(port);
    const SimulatorStatus s = link.LinkReadStatus(kPort);
    EXPECT_EQ(s.byteCount, c.expected.byteCount);
    EXPECT_EQ(s.memoryTypeEcho, c.expected.memoryTypeEcho);
    EXPECT_EQ(s.resetEcho, c.expected.resetEcho);
    EXPECT_EQ(s.boardFlags, c.expected.boardFlags);
  }
}

TEST(SimulatorLink, ConfigureChecksTheFirstFourBitsOnly) {
  struct Case {
    std::uint8_t memory, reset;
    std::vector<int> bits;
    DownloadResult expected;
  } cases[] = {
      {0, 0, {0, 0, 0, 0, 1, 1, 1, 1, 1, 1}, DownloadResult::kSuccess},
      {5, 1, {1, 0, 1, 1}, DownloadResult::kSuccess},
      {5, 1, {1, 0, 1, 0}, DownloadResult::kCommunication},
      {5, 1, {0, 0, 1, 1}, DownloadResult::kCommunication},
      {5, 0, {}, DownloadResult::kCommunication},
  };
  for (const Case& c : cases) {
    RecordingPort port;
    port.QueueReceivedBits(c.bits);
    SimulatorLink link(port);
    EXPECT_EQ(link.LinkConfigure(kPort, c.memory, c.reset), c.expected) << int(c.memory) << ' ' << int(c.reset);
  }
}

TEST(BoardFpgaImage, HasTheSerialConfigurationStructure) {
  using namespace fpga_format;
  const std::array<std::uint8_t, 8> first{0xFF, 0x04, 0xC0, 0x79, 0xF6, 0xEC, 0xFF, 0xFB};
  const std::array<std::uint8_t, 8> last{0xFD, 0xFD, 0xFF, 0xFF, 0xFD, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(std::equal(first.begin(), first.end(), kBoardFpgaImage.begin()));
  EXPECT_TRUE(std::equal(last.begin(), last.end(), kBoardFpgaImage.end() - 8));

  std::size_t n = 0;
  const auto take = [&](int width) {
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) value = value * 2 + (BoardFpgaImageBit(n++) ? 1 : 0);
    return value;
  };
  EXPECT_EQ(take(8), 0xFFu);
  EXPECT_EQ(take(4), 0b0010u);
  EXPECT_EQ(take(24), 14822u);
  EXPECT_EQ(take(4), 0xFu);
  for (int frame = 0; frame < kFrameCount; ++frame) {
    EXPECT_EQ(take(1), 0u) << "frame " << frame;
    take(kFrameBits - 4);
    EXPECT_EQ(take(3), 0b111u) << "frame " << frame;
  }
  EXPECT_EQ(take(17), 0x1FFFFu);
  EXPECT_EQ(n, kBoardFpgaImageBits);
}

}  // namespace
}  // namespace tavrenk
