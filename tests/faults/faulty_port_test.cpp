/*
 * Checks the port wrapper that spoils one chosen access, and the function that picks such a fault
 * from a seed. The first test sends one fixed sequence of four writes and three reads through a
 * FaultyPort onto a RecordingPort, then compares what arrived below, what came back and what was
 * counted. The second draws many seeds and checks that each fault repeats, stays within the given
 * ranges and, over all seeds, reaches the three kinds, eight masks and fifty write positions.
 */
#include "support/faulty_port.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "support/recording_port.h"

namespace tavrenk {
namespace {

using Kind = PortFault::Kind;
using testing::RecordingPort;

TEST(FaultyPort, HitsExactlyTheChosenAccess) {
  // Indices count from 0 and a flip inverts the bits of the mask: write 1 is 0x2D, and with 0x02
  // flipped 0x2F arrives. The last field is false where the fault has no access to hit.
  struct Case {
    const char* name;
    PortFault fault;
    std::vector<std::uint8_t> writesThrough;
    std::vector<std::uint8_t> readsBack;
    bool injected = true;
  } cases[] = {
      {"no fault", {}, {0x01, 0x2D, 0x05, 0x07}, {0x00, 0x20, 0x00}, false},
      {"drop write 0", {Kind::kDropWrite, 0}, {0x2D, 0x05, 0x07}, {0x00, 0x20, 0x00}},
      {"drop write 3", {Kind::kDropWrite, 3}, {0x01, 0x2D, 0x05}, {0x00, 0x20, 0x00}},
      {"flip the data line of write 1", {Kind::kFlipWriteBits, 1, 0x02}, {0x01, 0x2F, 0x05, 0x07}, {0x00, 0x20, 0x00}},
      {"flip the reset line of write 2", {Kind::kFlipWriteBits, 2, 0x01}, {0x01, 0x2D, 0x04, 0x07}, {0x00, 0x20, 0x00}},
      {"flip the return line of read 1", {Kind::kFlipReadBits, 1, 0x20}, {0x01, 0x2D, 0x05, 0x07}, {0x00, 0x00, 0x00}},
      {"flip the return line of read 2", {Kind::kFlipReadBits, 2, 0x20}, {0x01, 0x2D, 0x05, 0x07}, {0x00, 0x20, 0x20}},
      {"past the last write", {Kind::kDropWrite, 4}, {0x01, 0x2D, 0x05, 0x07}, {0x00, 0x20, 0x00}, false},
  };
  for (const Case& c : cases) {
    auto inner = std::make_shared<RecordingPort>();
    inner->QueueReceivedBits({1, 0, 1});
    FaultyPort port(inner, c.fault);
    // Writes and reads interleaved, as a status read does: each is counted
    // in its own sequence.
    port.Out(0x378, 0x01);
    std::vector<std::uint8_t> reads{port.In(0x379)};
    port.Out(0x378, 0x2D);
    port.DisableInterrupts();
    port.Out(0x378, 0x05);
    port.EnableInterrupts();
    reads.push_back(port.In(0x379));
    port.Out(0x378, 0x07);
    reads.push_back(port.In(0x379));

    EXPECT_EQ(inner->Writes(), c.writesThrough) << c.name;
    EXPECT_EQ(reads, c.readsBack) << c.name;
    EXPECT_EQ(port.Injected(), c.injected) << c.name;
    EXPECT_EQ(port.Writes(), 4u) << c.name;
    EXPECT_EQ(port.Reads(), 3u) << c.name;
    // The interrupt calls pass through.
    EXPECT_EQ(inner->accesses.size(), 5u + c.writesThrough.size()) << c.name;
  }
}

TEST(SeededFault, IsRepeatableAndStaysInItsSpace) {
  const FaultSpace space{1000, 50, 10, 5};
  std::set<Kind> kinds;
  std::set<std::uint8_t> writeMasks;
  std::set<std::uint64_t> writeIndices;
  for (std::uint64_t seed = 0; seed < 2000; ++seed) {
    const PortFault fault = SeededFault(seed, space);
    ASSERT_EQ(fault, SeededFault(seed, space)) << seed;
    kinds.insert(fault.kind);
    switch (fault.kind) {
      case Kind::kDropWrite: writeIndices.insert(fault.index); [[fallthrough]];
      case Kind::kFlipWriteBits:
        ASSERT_GE(fault.index, 1000u);
        ASSERT_LT(fault.index, 1050u);
        if (fault.kind == Kind::kFlipWriteBits) {
          // Clearing the lowest set bit must leave nothing: 0x20 & 0x1F is 0, but 0x22 & 0x21 is
          // 0x20.
          ASSERT_EQ(fault.mask & (fault.mask - 1), 0) << "one bit only";
          writeMasks.insert(fault.mask);
        }
        break;
      case Kind::kFlipReadBits:
        ASSERT_GE(fault.index, 10u);
        ASSERT_LT(fault.index, 15u);
        ASSERT_EQ(fault.mask, 0x20);
        break;
      case Kind::kNone: FAIL() << "a space with room gave no fault";
    }
  }
  EXPECT_EQ(kinds.size(), 3u);
  EXPECT_EQ(writeMasks.size(), 8u);
  EXPECT_EQ(writeIndices.size(), 50u);

  // No room gives no fault; a space with room on one side only must never yield a fault of the
  // other.
  EXPECT_EQ(SeededFault(7, {}).kind, Kind::kNone);
  for (std::uint64_t seed = 0; seed < 100; ++seed) {
    EXPECT_EQ(SeededFault(seed, FaultSpace{0, 0, 0, 48}).kind, Kind::kFlipReadBits);
    EXPECT_NE(SeededFault(seed, FaultSpace{0, 100, 0, 0}).kind, Kind::kFlipReadBits);
  }
}

}  // namespace
}  // namespace tavrenk
