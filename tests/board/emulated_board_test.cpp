#include "board/emulated_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/board_fpga_image.h"
#include "link/simulator_link.h"

namespace tavrenk {
namespace {

constexpr std::uint16_t kPort = 0x378;
constexpr std::uint16_t kStatusPort = kPort + 1;
constexpr std::uint8_t kReturnBitOne = 0x00;
constexpr std::uint8_t kReturnBitZero = 0x20;

using Bits = std::vector<int>;
using Image = std::array<std::uint8_t, kBoardFpgaImageSize>;

// The board driven by the real link, with the few steps the tests combine.
struct Rig {
  explicit Rig(BoardOptions options = {}) : board(kPort, options) {}

  void Start() { link.LinkStartBoard(kPort); }
  void StartAndConfigure(std::uint8_t memoryIndex, std::uint8_t resetIndex) {
    Start();
    ASSERT_EQ(link.LinkConfigure(kPort, memoryIndex, resetIndex), DownloadResult::kSuccess);
  }
  void BeginLoad() {
    link.LinkSendControl(kPort, 1);
    link.LinkSendControl(kPort, 1);
  }
  void Write(const std::vector<std::uint8_t>& bytes) {
    for (std::uint8_t byte : bytes) link.LinkWriteByte(kPort, byte);
  }
  void SendImage(const Image& image) {
    for (std::uint8_t byte : image) link.LinkShiftOutLsbFirst(kPort, byte, 0x00);
  }
  // Frame bits with the frame line high, then the closing strobe, as the
  // link frames its commands; the bit at oddIndex is clocked with
  // oddClockWrites (ORed into the strobe's level) instead of a clean pulse.
  void SendFrame(const Bits& bits, std::size_t oddIndex = SIZE_MAX,
                 const std::vector<std::uint8_t>& oddClockWrites = {}) {
    for (std::size_t i = 0; i < bits.size(); ++i) {
      if (i != oddIndex) {
        link.LinkStrobeBit(kPort, static_cast<std::uint8_t>(bits[i]), lines::kFrameSet);
        continue;
      }
      const std::uint8_t level = (bits[i] == 0 ? lines::kData : 0) | lines::kFrameSet;
      for (std::uint8_t extra : oddClockWrites) board.Out(kPort, level | extra);
    }
    link.LinkStrobeBit(kPort, 0, lines::kPlainSet);
  }
  SimulatorStatus Status() { return link.LinkReadStatus(kPort); }

  EmulatedBoard board;
  SimulatorLink link{board};
};

std::vector<std::uint8_t> Pattern(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  return bytes;
}

bool StartsWith(std::span<const std::uint8_t> memory, const std::vector<std::uint8_t>& bytes) {
  return memory.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), memory.begin());
}

Image BuiltInImage() {
  Image image{};
  std::copy(kBoardFpgaImage.begin(), kBoardFpgaImage.end(), image.begin());
  return image;
}

TEST(EmulatedBoard, StartUpConfiguresItAfterOneReset) {
  Rig rig;
  EXPECT_FALSE(rig.board.Configured());
  rig.Start();
  EXPECT_TRUE(rig.board.Configured());
  EXPECT_EQ(rig.board.ResetsSeen(), 1u);
  EXPECT_EQ(rig.board.ProtocolErrors(), 0u);
  EXPECT_FALSE(rig.board.TargetReleased());
  EXPECT_EQ(rig.board.In(kStatusPort), kReturnBitZero);
}

TEST(EmulatedBoard, StreamsThatDoNotConfigureItLeaveItMute) {
  const struct {
    const char* what;
    std::function<void(Rig&)> send;
  } cases[] = {
      {"nothing sent", [](Rig&) {}},
      {"image without a reset pulse", [](Rig& rig) { rig.SendImage(BuiltInImage()); }},
      {"image one byte short",
       [](Rig& rig) {
         rig.link.LinkResetPulse(kPort, 0);
         for (std::size_t i = 0; i + 1 < kBoardFpgaImageSize; ++i)
           rig.link.LinkShiftOutLsbFirst(kPort, kBoardFpgaImage[i], 0x00);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    c.send(rig);
    EXPECT_FALSE(rig.board.Configured());
    EXPECT_EQ(rig.link.LinkConfigure(kPort, 5, 1), DownloadResult::kCommunication);
    EXPECT_EQ(rig.link.LinkReadStatusBits(kPort), 0u);
    EXPECT_EQ(rig.board.In(kStatusPort), kReturnBitZero);
  }
}

TEST(EmulatedBoard, ImageWithOneBitChangedLeavesItUnconfiguredUntilTheNextReset) {
  using namespace fpga_format;
  constexpr std::size_t kLastFrameEnd = kFirstFrameBit + kFrameCount * kFrameBits - 1;
  const struct {
    const char* where;
    std::size_t bit;
  } cases[] = {
      {"leading ones", 3},
      {"preamble", kLeadingOnes + 2},
      {"length count", kLeadingOnes + kPreambleBits + 20},
      {"separator ones", kFirstFrameBit - 1},
      {"first frame's start bit", kFirstFrameBit},
      {"inside a frame", kFirstFrameBit + 100 * kFrameBits + 30},
      {"last frame's stop bit", kLastFrameEnd},
      {"closing ones", kBoardFpgaImageBits - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    Image image = BuiltInImage();
    image[c.bit / 8] = static_cast<std::uint8_t>(image[c.bit / 8] ^ (1u << (c.bit % 8)));
    Rig rig;
    rig.link.LinkResetPulse(kPort, 0);
    rig.SendImage(image);
    EXPECT_FALSE(rig.board.Configured());
    EXPECT_EQ(rig.link.LinkConfigure(kPort, 5, 1), DownloadResult::kCommunication);

    rig.SendImage(BuiltInImage());  // a good stream is not enough without a reset
    EXPECT_FALSE(rig.board.Configured());
    rig.Start();
    EXPECT_TRUE(rig.board.Configured());
  }
}

TEST(EmulatedBoard, ConfigurationIsEchoedAndReplacedByTheNext) {
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {{5, 1}, {0, 0}, {4, 0}, {3, 1}, {1, 1}};
  Rig rig;
  rig.Start();
  for (const auto& [memoryIndex, resetIndex] : cases) {
    SCOPED_TRACE(testing::Message() << "memory " << int{memoryIndex} << " reset " << int{resetIndex});
    EXPECT_EQ(rig.link.LinkConfigure(kPort, memoryIndex, resetIndex), DownloadResult::kSuccess);
    EXPECT_EQ(rig.board.MemoryType(), memoryIndex);
    EXPECT_EQ(rig.board.ResetPolarity(), resetIndex);
  }
  EXPECT_EQ(rig.board.ProtocolErrors(), 0u);
}

TEST(EmulatedBoard, StatusWordGoesOutInItsBitOrder) {
  const auto bit = [](int i) { return 1u << i; };
  const struct {
    const char* what;
    BoardOptions options;
    std::uint8_t memoryIndex, resetIndex;
    std::size_t bytes;
    std::uint32_t expected;  // bit i: the i-th bit received
  } cases[] = {
      {"memory type 4", {}, 4, 0, 0, bit(0)},
      {"type 3, reset high, count 6", {}, 3, 1, 6, bit(1) | bit(2) | bit(3) | bit(18) | bit(19)},
      {"256k board, count 1", {.is256k = true}, 0, 0, 1, bit(20) | bit(22)},
      {"bad echo of type 5", {.badEcho = true}, 5, 1, 0, bit(0) | bit(3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.options);
    rig.Start();
    rig.link.LinkSendConfiguration(kPort, c.memoryIndex, c.resetIndex);
    rig.BeginLoad();
    rig.Write(Pattern(c.bytes));
    EXPECT_EQ(rig.link.LinkReadStatusBits(kPort), c.expected);
    EXPECT_EQ(rig.board.In(kStatusPort), kReturnBitZero);
  }
}

TEST(EmulatedBoard, ReturnLineShowsOnlyTheLatchedWord) {
  Rig rig;
  rig.StartAndConfigure(4, 0);  // the word's first bit is 1
  EXPECT_EQ(rig.board.In(kStatusPort), kReturnBitZero);
  rig.SendFrame({1, 1, 0, 1, 1, 1, 1, 1, 1});
  std::vector<std::uint8_t> seen;
  for (int i = 0; i < kStatusBits; ++i) {
    seen.push_back(rig.board.In(kStatusPort));
    rig.link.LinkReadBit(kPort, lines::kFrameSet);
  }
  std::vector<std::uint8_t> expected(kStatusBits, kReturnBitZero);
  expected[0] = kReturnBitOne;
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(rig.board.In(kStatusPort), kReturnBitZero);
}

TEST(EmulatedBoard, DataBytesLandInMemoryAndAreCounted) {
  const std::vector<std::uint8_t> first{0x00, 0xFF, 0xA5, 0x5A, 0x01, 0x80, 0x7E};
  const std::vector<std::uint8_t> second{0x3C, 0xC3};
  Rig rig;
  rig.StartAndConfigure(5, 1);
  rig.BeginLoad();
  rig.Write(first);
  const SimulatorStatus status = rig.Status();
  EXPECT_EQ(status.byteCount, 7);
  EXPECT_EQ(status.memoryTypeEcho, 5);
  EXPECT_EQ(status.resetEcho, 1);
  EXPECT_EQ(status.boardFlags, 0);
  // The read clocks of the status word must not leak into the next frame.
  rig.Write(second);
  std::vector<std::uint8_t> all = first;
  all.insert(all.end(), second.begin(), second.end());
  EXPECT_TRUE(StartsWith(rig.board.Memory(), all));
  EXPECT_EQ(rig.board.ByteCounter(), 9u);
  EXPECT_EQ(rig.Status().byteCount, 9);
  EXPECT_EQ(rig.board.ProtocolErrors(), 0u);
}

TEST(EmulatedBoard, ControlCodesStartAndCompleteALoad) {
  Rig rig;
  rig.StartAndConfigure(2, 0);
  rig.BeginLoad();
  rig.Write({0x11, 0x22, 0x33});
  rig.link.LinkSendControl(kPort, 2);
  EXPECT_TRUE(rig.board.TargetReleased());

  for (std::uint8_t ignored : {0, 3, 4, 15}) rig.link.LinkSendControl(kPort, ignored);
  EXPECT_TRUE(rig.board.TargetReleased());
  EXPECT_EQ(rig.board.ByteCounter(), 3u);

  rig.link.LinkSendControl(kPort, 1);
  EXPECT_FALSE(rig.board.TargetReleased());
  EXPECT_EQ(rig.Status().byteCount, 0);
  rig.Write({0x44, 0x55});
  EXPECT_TRUE(StartsWith(rig.board.Memory(), {0x44, 0x55, 0x33}));
  EXPECT_EQ(rig.board.ByteCounter(), 2u);
  EXPECT_EQ(rig.board.ProtocolErrors(), 0u);
}

TEST(EmulatedBoard, OptionsShowInTheConfigurationEcho) {
  const struct {
    const char* what;
    BoardOptions options;
    DownloadResult configure;
    std::uint8_t memoryEcho;
    std::uint8_t flags;
  } cases[] = {
      {"plain", {}, DownloadResult::kSuccess, 5, 0},
      {"256k", {.is256k = true}, DownloadResult::kSuccess, 5, 1},
      {"miscount", {.miscount = true}, DownloadResult::kSuccess, 5, 0},
      {"badecho", {.badEcho = true}, DownloadResult::kCommunication, 4, 0},
      {"absent", {.absent = true}, DownloadResult::kCommunication, 0, 0},
      {"stuck-low", {.stuckLow = true}, DownloadResult::kCommunication, 7, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.options);
    rig.Start();
    EXPECT_EQ(rig.link.LinkConfigure(kPort, 5, 1), c.configure);
    const SimulatorStatus status = rig.Status();
    EXPECT_EQ(status.memoryTypeEcho, c.memoryEcho);
    EXPECT_EQ(status.boardFlags, c.flags);
  }
}

TEST(EmulatedBoard, AbsentBoardReceivesNothing) {
  Rig rig({.absent = true});
  rig.Start();
  rig.BeginLoad();
  rig.Write({0x12});
  EXPECT_FALSE(rig.board.Configured());
  EXPECT_EQ(rig.board.ResetsSeen(), 0u);
  EXPECT_EQ(rig.board.ByteCounter(), 0u);
  EXPECT_EQ(rig.board.Memory()[0], 0xFF);
  EXPECT_EQ(rig.board.In(kStatusPort), kReturnBitZero);
}

// The board works; only its answers never reach the port.
TEST(EmulatedBoard, StuckLowReturnLineHidesAWorkingBoard) {
  Rig rig({.stuckLow = true});
  rig.Start();
  EXPECT_EQ(rig.link.LinkConfigure(kPort, 5, 0), DownloadResult::kCommunication);
  EXPECT_TRUE(rig.board.Configured());
  EXPECT_EQ(rig.board.MemoryType(), 5);
  EXPECT_EQ(rig.board.In(kStatusPort), kReturnBitOne);
}

TEST(EmulatedBoard, MiscountMissesTheFirstByteOfEachLoad) {
  Rig rig({.miscount = true});
  rig.StartAndConfigure(5, 0);
  rig.BeginLoad();
  rig.Write({1, 2, 3});
  EXPECT_EQ(rig.Status().byteCount, 2);
  EXPECT_TRUE(StartsWith(rig.board.Memory(), {1, 2, 3}));
  rig.BeginLoad();
  rig.Write({4, 5});
  EXPECT_EQ(rig.Status().byteCount, 1);
  EXPECT_TRUE(StartsWith(rig.board.Memory(), {4, 5, 3}));
}

TEST(EmulatedBoard, BytesBeyondTheMemoryAreCountedButNotStored) {
  const struct {
    const char* what;
    BoardOptions options;
    std::uint32_t size;
  } cases[] = {
      {"1 Mbit", {}, 131072},
      {"256k", {.is256k = true}, 32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.options);
    rig.StartAndConfigure(5, 0);
    rig.BeginLoad();
    const std::vector<std::uint8_t> bytes = Pattern(c.size + 4);
    rig.Write(bytes);
    ASSERT_EQ(rig.board.MemorySize(), c.size);
    ASSERT_EQ(rig.board.Memory().size(), c.size);
    // The excess neither wraps over the start nor goes uncounted; the
    // counter itself wraps at 17 bits.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + c.size, rig.board.Memory().begin()));
    const std::uint32_t count = (c.size + 4) % 131072;
    EXPECT_EQ(rig.board.ByteCounter(), count);
    EXPECT_EQ(rig.Status().byteCount, static_cast<std::int32_t>(count));
    EXPECT_EQ(rig.board.ProtocolErrors(), 0u);
  }
}

TEST(EmulatedBoard, MalformedFramesAreCountedAndOtherwiseIgnored) {
  Bits longFrame(256, 1);  // enough to wrap a narrow bit count back to nine
  const Bits configuration{1, 1, 0, 1, 0, 1, 1, 1, 1};
  longFrame.insert(longFrame.end(), configuration.begin(), configuration.end());
  const struct {
    const char* what;
    Bits bits;
  } cases[] = {
      {"eight bits", {0, 1, 0, 1, 0, 1, 0, 1}},
      {"ten bits", {0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
      {"starts 1 0", {1, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"starts 1 1 1", {1, 1, 1, 0, 0, 0, 0, 0, 1}},
      {"selector 0 1", {1, 1, 0, 0, 1, 0, 0, 0, 1}},
      {"status read with operand not all ones", {1, 1, 0, 1, 1, 1, 1, 1, 0}},
      {"265 bits ending in a configuration", longFrame},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.StartAndConfigure(2, 1);
    rig.BeginLoad();
    rig.Write({0xAB});
    rig.SendFrame(c.bits);
    EXPECT_EQ(rig.board.ProtocolErrors(), 1u);
    EXPECT_EQ(rig.board.MemoryType(), 2);
    EXPECT_EQ(rig.board.ByteCounter(), 1u);
    EXPECT_EQ(rig.board.In(kStatusPort), kReturnBitZero);
    EXPECT_EQ(rig.link.LinkConfigure(kPort, 5, 0), DownloadResult::kSuccess);
  }
}

TEST(EmulatedBoard, TellsItsListenerEachFrameAsDecoded) {
  Rig rig({.badEcho = true});
  std::vector<BoardFrame> frames;
  rig.board.SetFrameListener([&frames](const BoardFrame& frame) { frames.push_back(frame); });
  rig.Start();
  rig.link.LinkConfigure(kPort, 5, 1);
  rig.BeginLoad();
  rig.Write({0xA5});
  rig.SendFrame({0, 1, 0, 1});
  rig.SendFrame({1, 1, 0, 0, 1, 0, 0, 0, 1});
  rig.link.LinkSendControl(kPort, 2);
  // Memory type 4 (5 echoed with its lowest bit inverted), polarity High:
  // bits 1 0 0 1, then the count of one byte in bit 20.
  const std::uint32_t status = 0b1001 | 1u << 20;
  using Kind = BoardFrame::Kind;
  EXPECT_EQ(frames, (std::vector<BoardFrame>{{Kind::kConfiguration, 5 << 1 | 1},
                                             {Kind::kStatusRead, 0b1001},
                                             {Kind::kControl, 1},
                                             {Kind::kControl, 1},
                                             {Kind::kData, 0xA5},
                                             {Kind::kRejected, 4},
                                             {Kind::kRejected, 9},
                                             {Kind::kControl, 2}}));
  frames.clear();
  rig.link.LinkReadStatus(kPort);
  EXPECT_EQ(frames, (std::vector<BoardFrame>{{Kind::kStatusRead, status}}));
}

TEST(EmulatedBoard, HeldResetClearsItsRegisters) {
  Rig rig;
  rig.StartAndConfigure(4, 1);
  rig.BeginLoad();
  rig.Write({0x42, 0x43});
  rig.link.LinkSendControl(kPort, 2);
  rig.SendFrame({1, 1, 0, 1, 1, 1, 1, 1, 1});  // status shift-out under way, first bit 1
  ASSERT_EQ(rig.board.In(kStatusPort), kReturnBitOne);

  // Clocks while the reset is held are not taken, neither before nor after release.
  rig.board.Out(kPort, 0x00);
  for (int i = 0; i < 5; ++i) {
    rig.board.Out(kPort, 0x28);
    rig.board.Out(kPort, 0x00);
  }
  EXPECT_EQ(rig.board.ResetsSeen(), 2u);
  EXPECT_FALSE(rig.board.Configured());
  EXPECT_FALSE(rig.board.TargetReleased());
  EXPECT_EQ(rig.board.ByteCounter(), 0u);
  EXPECT_EQ(rig.board.MemoryType(), 0);
  EXPECT_EQ(rig.board.ResetPolarity(), 0);
  EXPECT_EQ(rig.board.In(kStatusPort), kReturnBitZero);
  EXPECT_TRUE(StartsWith(rig.board.Memory(), {0x42, 0x43}));  // memory is no register

  rig.board.Out(kPort, 0x01);
  rig.SendImage(BuiltInImage());
  EXPECT_TRUE(rig.board.Configured());
  EXPECT_EQ(rig.Status().byteCount, 0);
  EXPECT_EQ(rig.board.ProtocolErrors(), 0u);
}

TEST(EmulatedBoard, ClockLinesThatDisagreeMoveNoClockAndCountAnError) {
  // Configuration 6 / high, its fifth bit clocked oddly.
  const Bits frame{1, 1, 0, 1, 0, 1, 1, 0, 1};
  const struct {
    const char* what;
    std::vector<std::uint8_t> clockWrites;
    std::uint32_t errors;
    bool taken;  // the frame still has its nine bits
  } cases[] = {
      {"bit 3 alone before the pulse", {0x00, 0x08, 0x28, 0x00}, 1, true},
      {"bit 5 alone before the pulse", {0x00, 0x20, 0x28, 0x00}, 1, true},
      {"bit 3 alone after the pulse", {0x00, 0x28, 0x08, 0x00}, 1, true},
      {"bit 3 alone instead of the pulse", {0x00, 0x08, 0x00}, 2, false},
      {"bit 5 alone instead of the pulse", {0x00, 0x20, 0x00}, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.StartAndConfigure(2, 0);
    rig.SendFrame(frame, 4, c.clockWrites);
    EXPECT_EQ(rig.board.ProtocolErrors(), c.errors);
    EXPECT_EQ(rig.board.MemoryType(), c.taken ? 6 : 2);
    EXPECT_EQ(rig.board.ResetPolarity(), c.taken ? 1 : 0);
  }
}

}  // namespace
}  // namespace tavrenk
