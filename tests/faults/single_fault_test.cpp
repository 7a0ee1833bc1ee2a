// One fault on the cable, anywhere in a download: the download must fail
// with a result code, or the board must hold exactly the file's data.
//
// Some faults the protocol cannot see, and the tests say which, count them
// and fail on any other kind of silent damage:
//  - a flipped data line at the write that clocks a data bit stores the
//    complement of that bit; frames carry no check bits, and the board
//    reports only how many bytes it took, so the count still matches;
//  - a fault in the final status read or in the load-complete frame after
//    it can leave the board unable to take that frame (reset, or a status
//    bit still to shift out) while the bits the link reads still give the
//    right count: the word's last bits are zeros, as a reset board's line
//    reads. Nothing is read after the load-complete frame, so the download
//    succeeds with the target still in reset;
//  - a load-start frame with its fourth bit flipped becomes a configuration
//    frame: the board takes another PROM type and polarity after their echo
//    was checked, and the final status word's echo is not compared;
//  - the 256-kbit flag is one unprotected bit of the status word: lost, it
//    lets a file larger than a 256-kbit board pass, cut to the board's size.
// And one fault is seen but too late: the data byte 7D with its start bit
// flipped is the frame of the load-complete code. The count then fails the
// download, but the board has released the target on part of the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "board/emulated_board.h"
#include "common/text.h"
#include "engine/download.h"
#include "link/board_fpga_image.h"
#include "link/simulator_link.h"
#include "support/board_run.h"
#include "support/data_files.h"
#include "support/faulty_port.h"
#include "support/link_frames.h"

namespace tavrenk {
namespace {

using namespace testing;
using Kind = PortFault::Kind;

constexpr std::uint8_t kMemoryIndex = 5;  // 1 MBit: every file below fits
constexpr std::uint8_t kResetIndex = 0;

// The data-register lines the board reads; bits 4, 6 and 7 it never looks at.
constexpr std::uint8_t kDrivenLines[] = {lines::kReset, lines::kData, lines::kFrame, lines::kClock, lines::kClock2};

struct DataFile {
  std::string name;
  Format format;
  std::vector<std::uint8_t> data;
  std::size_t row;  // bytes per MCS record, bits per RBT line
  BoardOptions board;

  std::string Text() const { return format == Format::kMcs ? McsFile(data, row) : RbtFile(data, row); }
  // What the board holds after the load: the data, and the RBT closing byte.
  std::vector<std::uint8_t> Stored() const {
    std::vector<std::uint8_t> stored = data;
    if (format == Format::kRbt) stored.push_back(0xFF);
    return stored;
  }
  std::string FileName() const { return name + (format == Format::kMcs ? ".mcs" : ".rbt"); }
};

void PrintTo(const DataFile& file, std::ostream* os) { *os << file.name; }

std::string Describe(const PortFault& fault) {
  char text[64];
  switch (fault.kind) {
    case Kind::kNone: return "no fault";
    case Kind::kDropWrite:
      std::snprintf(text, sizeof text, "write %llu dropped", static_cast<unsigned long long>(fault.index));
      break;
    case Kind::kFlipWriteBits:
      std::snprintf(text, sizeof text, "write %llu with %02X flipped", static_cast<unsigned long long>(fault.index),
                    fault.mask);
      break;
    case Kind::kFlipReadBits:
      std::snprintf(text, sizeof text, "read %llu with %02X flipped", static_cast<unsigned long long>(fault.index),
                    fault.mask);
      break;
  }
  return text;
}

// Where a clean download put its frames, in writes counted by the faulty
// port from its first access.
struct Layout {
  std::uint64_t loadStartFrames;  // the two load-start frames begin here
  std::uint64_t closing;          // the final status read begins here

  std::uint64_t DataFrames() const { return loadStartFrames + 2 * kFrameWrites; }
};

// A data frame carries the byte's complement: 1000 0010 for 7D. With a 1
// in place of its start bit it reads 1 1000 0010, the load-complete frame.
constexpr std::uint8_t kLoadCompleteInDisguise = 0x7D;

enum class Blindness { kWrongBit, kNotReleased, kReconfigured, k256kFlagLost };

struct Tally {
  int faults = 0;
  int failed = 0;
  int releasedOnFailure = 0;
  int exact = 0;
  int silent[4] = {};

  int Silent(Blindness kind) const { return silent[static_cast<int>(kind)]; }
  std::string Summary() const {
    std::ostringstream text;
    text << faults << " faults: " << failed << " failed (" << releasedOnFailure << " after releasing the target), "
         << exact << " exact; undetected: " << Silent(Blindness::kWrongBit) << " wrong bit, "
         << Silent(Blindness::kNotReleased) << " not released, " << Silent(Blindness::kReconfigured)
         << " reconfigured, " << Silent(Blindness::k256kFlagLost) << " 256-kbit flag lost";
    return text.str();
  }
};

bool IsWriteFault(const PortFault& fault) {
  return fault.kind == Kind::kDropWrite || fault.kind == Kind::kFlipWriteBits;
}

// Differs from the expected bytes in exactly one bit.
bool OneBitApart(std::span<const std::uint8_t> memory, const std::vector<std::uint8_t>& expected) {
  int bits = 0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    bits += std::popcount(static_cast<unsigned>(memory[i] ^ expected[i]));
  return bits == 1;
}

bool Holds(const EmulatedBoard& board, const std::vector<std::uint8_t>& expected) {
  const auto memory = board.Memory();
  const std::size_t held = std::min(expected.size(), memory.size());
  return std::equal(expected.begin(), expected.begin() + held, memory.begin());
}

// The fault flips the start bit of a data frame that sends this byte.
bool IsStartBitOf(std::uint8_t byte, const DataFile& file, const PortFault& fault, const Layout& layout) {
  if (fault.kind != Kind::kFlipWriteBits || fault.mask != lines::kData || fault.index < layout.DataFrames())
    return false;
  const std::uint64_t offset = fault.index - layout.DataFrames();
  const std::vector<std::uint8_t> stored = file.Stored();
  const std::uint64_t frame = offset / kDataFrameWrites;
  return offset % kDataFrameWrites == 1 && frame < stored.size() && stored[frame] == byte;
}

// Which blind spot explains a success with a board that does not hold
// exactly the file, if any.
std::optional<Blindness> Explain(const EmulatedBoard& board, const DataFile& file, const PortFault& fault,
                                 const Layout& layout) {
  const std::vector<std::uint8_t> stored = file.Stored();
  const bool counted = board.ByteCounter() == stored.size() % 131072;
  const bool released = board.Configured() && board.TargetReleased();
  const bool configurationKept = board.MemoryType() == kMemoryIndex && board.ResetPolarity() == kResetIndex;
  if (fault.kind == Kind::kFlipWriteBits && fault.mask == lines::kData && counted && released && configurationKept &&
      OneBitApart(board.Memory(), stored)) {
    return Blindness::kWrongBit;
  }
  if (IsWriteFault(fault) && fault.index >= layout.closing && !released && Holds(board, stored)) {
    return Blindness::kNotReleased;
  }
  if (IsWriteFault(fault) && fault.index >= layout.loadStartFrames &&
      fault.index < layout.loadStartFrames + 2 * kFrameWrites && counted && released && Holds(board, stored) &&
      !configurationKept) {
    return Blindness::kReconfigured;
  }
  if (fault.kind == Kind::kFlipReadBits && fault.index == k256kFlagRead && file.board.is256k && counted && released &&
      stored.size() > board.MemorySize() && Holds(board, stored)) {
    return Blindness::k256kFlagLost;
  }
  return std::nullopt;
}

void Count(Tally& tally, DownloadResult result, const EmulatedBoard& board, const DataFile& file,
           const PortFault& fault, const Layout& layout) {
  ++tally.faults;
  if (result != DownloadResult::kSuccess) {
    ++tally.failed;
    if (board.TargetReleased()) {
      ++tally.releasedOnFailure;
      EXPECT_TRUE(IsStartBitOf(kLoadCompleteInDisguise, file, fault, layout))
          << file.name << ", " << Describe(fault) << ": a failed load released the target";
    }
    return;
  }
  const std::vector<std::uint8_t> stored = file.Stored();
  if (board.Configured() && board.TargetReleased() && board.MemoryType() == kMemoryIndex &&
      board.ResetPolarity() == kResetIndex && board.ByteCounter() == stored.size() &&
      stored.size() <= board.MemorySize() && Holds(board, stored)) {
    ++tally.exact;
    return;
  }
  const std::optional<Blindness> blindness = Explain(board, file, fault, layout);
  if (!blindness) {
    ADD_FAILURE() << file.name << ", " << Describe(fault) << ": success, but the board holds " << board.ByteCounter()
                  << " bytes (" << stored.size() << " sent), configured " << board.Configured() << ", released "
                  << board.TargetReleased() << ", type " << int(board.MemoryType()) << ", polarity "
                  << int(board.ResetPolarity());
    return;
  }
  ++tally.silent[static_cast<int>(*blindness)];
}

// Shared by the tests: the files on disk, and boards already started, from
// which each run copies its own.
class FaultRig : public ::testing::Test {
 protected:
  struct Run {
    DownloadResult result;
    std::shared_ptr<EmulatedBoard> board;
    std::uint64_t writes;
  };

  // The download from its configuration on. The start-up is nine tenths of
  // every download's writes but sends no data; its faults are sampled by
  // the test of whole downloads.
  Run DownloadAfterStartUp(const DataFile& file, const PortFault& fault) {
    auto board = std::make_shared<EmulatedBoard>(Started(file.board));
    FaultyPort port(board, fault);
    SimulatorLink link(port);
    DownloadResult result = link.LinkConfigure(kTestPort, kMemoryIndex, kResetIndex);
    if (result == DownloadResult::kSuccess) result = SendDataFile(link, kTestPort, PathOf(file), kMemoryIndex);
    return {result, board, port.Writes()};
  }

 private:
  static const EmulatedBoard& Started(const BoardOptions& options) {
    static const EmulatedBoard full = StartedBoard({});
    static const EmulatedBoard small = StartedBoard({.is256k = true});
    return options.is256k ? small : full;
  }
  static EmulatedBoard StartedBoard(const BoardOptions& options) {
    EmulatedBoard board(kTestPort, options);
    SimulatorLink(board).LinkStartBoard(kTestPort);
    return board;
  }
  std::string PathOf(const DataFile& file) {
    const std::string path = (dir_.Path() / file.FileName()).string();
    if (!std::filesystem::exists(path)) dir_.Write(file.FileName(), file.Text());
    return path;
  }

  ScratchDir dir_;
};

class SingleFault : public FaultRig, public ::testing::WithParamInterface<DataFile> {};

// Every single fault after the start-up: each write dropped, each line the
// board reads flipped in each write, the return line flipped in each read.
TEST_P(SingleFault, EveryFaultAfterStartUpFailsOrHitsAKnownBlindSpot) {
  const DataFile& file = GetParam();
  const Run clean = DownloadAfterStartUp(file, {});
  ASSERT_EQ(clean.result, DownloadResult::kSuccess);
  const std::uint64_t writes = clean.writes;
  const Layout layout{kConfigureWrites, writes - kClosingWrites};
  Tally tally;
  const auto run = [&](const PortFault& fault) {
    const Run r = DownloadAfterStartUp(file, fault);
    Count(tally, r.result, *r.board, file, fault, layout);
  };
  for (std::uint64_t index = 0; index < writes; ++index) {
    run({Kind::kDropWrite, index});
    for (std::uint8_t line : kDrivenLines) run({Kind::kFlipWriteBits, index, line});
  }
  for (std::uint64_t index = 0; index < kStatusReads; ++index) run({Kind::kFlipReadBits, index, lines::kReturnLine});

  RecordProperty("faults", tally.Summary());
  std::printf("%s: %s\n", file.name.c_str(), tally.Summary().c_str());
  // Exactly one write clocks each bit the board stores; every other flip of
  // the data line is either harmless or seen.
  EXPECT_EQ(tally.Silent(Blindness::kWrongBit), static_cast<int>(8 * file.Stored().size()));
  // One flip in each load-start frame makes a configuration frame of it.
  EXPECT_EQ(tally.Silent(Blindness::kReconfigured), 2);
  EXPECT_GT(tally.Silent(Blindness::kNotReleased), 0);
  EXPECT_EQ(tally.Silent(Blindness::k256kFlagLost), 0);
}

const DataFile kSmallFiles[] = {
    {"mcs_20_bytes", Format::kMcs, PatternBytes(20, 7), 16, {}},
    {"rbt_20_bytes", Format::kRbt, PatternBytes(20, 9), 48, {}},
};
INSTANTIATE_TEST_SUITE_P(Files, SingleFault, ::testing::ValuesIn(kSmallFiles),
                         [](const auto& info) { return info.param.name; });

// Seeded faults over whole downloads, start-up included, through the
// download command as both programs run it.
class FaultyBoardProvider final : public PortProvider {
 public:
  explicit FaultyBoardProvider(PortFault fault) : fault_(fault) {}
  PortOpening Open(std::optional<std::uint16_t> address) override {
    board = std::make_shared<EmulatedBoard>(*address);
    port = std::make_shared<FaultyPort>(board, fault_);
    return {port, {}};
  }
  std::shared_ptr<EmulatedBoard> board;
  std::shared_ptr<FaultyPort> port;

 private:
  PortFault fault_;
};

class SeededFaults : public ::testing::TestWithParam<const char*> {};

TEST_P(SeededFaults, InWholeDownloadsFailOrHitAKnownBlindSpot) {
  const std::string path = std::string(TAVRENK_EXAMPLES_DIR) + "/" + GetParam();
  const Format format = ExtensionKey(path) == "MCS" ? Format::kMcs : Format::kRbt;
  Settings settings;
  SetDefaultSettings(settings);
  settings.dataFileName = path;
  settings.portAddress = "378";
  ASSERT_EQ(MemoryIndexOf(settings), kMemoryIndex);

  FaultyBoardProvider clean({});
  ASSERT_TRUE(Download(settings, clean).Succeeded());
  // The board's own record of the clean load is the file's data.
  const std::uint32_t stored = clean.board->ByteCounter();
  DataFile file{GetParam(),
                format,
                std::vector<std::uint8_t>(clean.board->Memory().begin(), clean.board->Memory().begin() + stored),
                0,
                {}};
  if (format == Format::kRbt) file.data.pop_back();
  const std::uint64_t writes = clean.port->Writes();
  const Layout layout{kStartUpWrites + kConfigureWrites, writes - kClosingWrites};

  // Nine writes in ten belong to the start-up: half the seeds aim past it.
  const FaultSpace whole{0, writes, 0, kStatusReads};
  const FaultSpace afterStartUp{kStartUpWrites, writes - kStartUpWrites, 0, kStatusReads};
  Tally tally;
  for (std::uint64_t seed = 0; seed < 300; ++seed) {
    const PortFault fault = SeededFault(seed, seed % 2 == 0 ? whole : afterStartUp);
    FaultyBoardProvider provider(fault);
    const DownloadOutcome outcome = Download(settings, provider);
    ASSERT_TRUE(provider.port->Injected()) << Describe(fault);
    EXPECT_EQ(outcome.Succeeded(), outcome.message.empty()) << Describe(fault);
    Count(tally, outcome.Succeeded() ? DownloadResult::kSuccess : static_cast<DownloadResult>(outcome.status),
          *provider.board, file, fault, layout);
  }
  RecordProperty("faults", tally.Summary());
  std::printf("%s: %s\n", GetParam(), tally.Summary().c_str());
}

INSTANTIATE_TEST_SUITE_P(Examples, SeededFaults, ::testing::Values("blinky.mcs", "blinky.rbt"), [](const auto& info) {
  return std::string(info.param).substr(0, 6) + "_" + std::string(info.param).substr(7);
});

// A file larger than a 256-kbit board, on such a board: only the lost flag
// lets it pass.
using TooLargeFor256kBoard = FaultRig;

TEST_F(TooLargeFor256kBoard, OnlyALostFlagLetsItPass) {
  for (const DataFile& file :
       {DataFile{"mcs_256k_plus_1", Format::kMcs, PatternBytes(32769, 3), 64, {.is256k = true}},
        DataFile{"rbt_256k_plus_1", Format::kRbt, PatternBytes(32768, 5), 256, {.is256k = true}}}) {
    const Run clean = DownloadAfterStartUp(file, {});
    EXPECT_EQ(clean.result, file.format == Format::kMcs ? DownloadResult::kMcsOnly256k : DownloadResult::kRbtOnly256k);
    const Layout layout{kConfigureWrites, clean.writes};
    Tally tally;
    // The configuration echo does not depend on the file: the small files
    // cover it.
    for (std::uint64_t index = kStatusBits; index < kStatusReads; ++index) {
      const PortFault fault{Kind::kFlipReadBits, index, lines::kReturnLine};
      const Run r = DownloadAfterStartUp(file, fault);
      Count(tally, r.result, *r.board, file, fault, layout);
    }
    std::printf("%s: %s\n", file.name.c_str(), tally.Summary().c_str());
    EXPECT_EQ(tally.Silent(Blindness::k256kFlagLost), 1) << file.name;
    EXPECT_EQ(tally.failed + tally.Silent(Blindness::k256kFlagLost), tally.faults) << file.name;
  }
}

}  // namespace
}  // namespace tavrenk
