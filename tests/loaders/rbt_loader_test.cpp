#include "loaders/rbt_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "support/board_run.h"
#include "support/data_files.h"
#include "support/memory_cap.h"
#include "support/real_files.h"
#include "support/sources.h"

namespace tavrenk {
namespace {

using namespace testing;
using Bytes = std::vector<std::uint8_t>;

// "Bits:" without a number: no count to check.
const std::string kHeader = "Xilinx ASCII Bitstream\r\nby a tool\r\nDesign: x\r\nArch\r\nPart\r\nDate\r\nBits: any\r\n";

std::string Rows(std::initializer_list<std::string> rows) {
  std::string text = kHeader;
  for (const std::string& row : rows) text += row + "\r\n";
  return text;
}

TEST(RbtPackBit, FirstBitIsLeastSignificant) {
  std::uint8_t accumulator = 0xAA;
  std::uint8_t count = 0;
  const int bits[] = {1, 0, 0, 0, 0, 0, 0, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(RbtPackBit(static_cast<std::uint8_t>(bits[i]), accumulator, count), i == 7);
  EXPECT_EQ(accumulator, 0x81);
  EXPECT_EQ(count, 0);
}

struct ContentCase {
  const char* name;
  std::string text;
  DownloadResult expected;
  Bytes received;  // every byte the board stored, the closing FF included
};

TEST(RbtLoader, ReadsHeaderAndBitLinesByTheLengthRule) {
  const ContentCase cases[] = {
      {"six lines", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", DownloadResult::kRbtLastLine, {}},
      {"seventh line without line end", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7", DownloadResult::kSuccess, {0xFF}},
      {"header of any characters",
       "\t x\r\n\x01\r\n\r\n#!\r\n5\r\n6\r\n7\r\n10000000\r\n",
       DownloadResult::kSuccess,
       {0x01, 0xFF}},
      {"first bit least significant",
       Rows({"10000000", "00000001", "11111111"}),
       DownloadResult::kSuccess,
       {0x01, 0x80, 0xFF, 0xFF}},
      {"groups run across line ends", Rows({"1000", "0001"}), DownloadResult::kSuccess, {0x81, 0xFF}},
      {"a last partial group is dropped", Rows({"11110000", "1111"}), DownloadResult::kSuccess, {0x0F, 0xFF}},
      {"first line may differ from the frame",
       Rows({"1", "0000000", "11111111", "00000000"}),
       DownloadResult::kSuccess,
       {0x01, 0xFF, 0xFF}},
      {"a shorter last line ends the data",
       Rows({"00000000", "11111111", "10000000", "0000", "xyz"}),
       DownloadResult::kSuccess,
       {0x00, 0xFF, 0x01, 0xFF}},
      {"a longer last line ends the data",
       Rows({"00000000", "1111", "1111", "100000000000", "xyz"}),
       DownloadResult::kSuccess,
       {0x00, 0xFF, 0x01, 0xFF}},
      {"an empty line ends the data",
       Rows({"00000000", "11111111", "", "10000000"}),
       DownloadResult::kSuccess,
       {0x00, 0xFF, 0xFF}},
      {"Ctrl-Z ends the data",
       Rows({"00000000", "11111111"}) + "\x1A"
                                        "10000000\r\n",
       DownloadResult::kSuccess,
       {0x00, 0xFF, 0xFF}},
      {"a blank", Rows({"0000 000"}), DownloadResult::kRbtIllegalCharacter, {}},
      {"a tab", Rows({"00000000", "0000000\t"}), DownloadResult::kRbtIllegalCharacter, {0x00}},
      {"a letter stops before the line's bits are sent",
       Rows({"00000000", "11111111x"}),
       DownloadResult::kRbtIllegalCharacter,
       {0x00}},
      {"lines ended by LF alone", kHeader + "10000000\n00000001\n", DownloadResult::kSuccess, {0x01, 0x80, 0xFF}},
      {"nothing after the header", kHeader, DownloadResult::kSuccess, {0xFF}},
      {"an empty frame line, then the end", Rows({"10000000", ""}), DownloadResult::kSuccess, {0x01, 0xFF}},
      {"an empty frame line, then more empty lines and data",
       Rows({"10000000", "", "", "", "00000001"}),
       DownloadResult::kSuccess,
       {0x01, 0x80, 0xFF}},
  };
  for (const ContentCase& c : cases) {
    const BoardRun run = LoadOnBoard(Format::kRbt, c.text);
    EXPECT_EQ(run.result, c.expected) << c.name;
    EXPECT_EQ(run.Stored(), c.received) << c.name;
    EXPECT_EQ(run.board->TargetReleased(), c.expected == DownloadResult::kSuccess) << c.name;
  }
}

TEST(RbtLoader, StoresExactlyTheFileData) {
  for (std::size_t rowBits : {8u, 32u, 75u, 1000u, 3000u}) {
    const Bytes data = PatternBytes(4000, static_cast<std::uint32_t>(rowBits));
    const BoardRun run = LoadOnBoard(Format::kRbt, RbtFile(data, rowBits));
    ASSERT_EQ(run.result, DownloadResult::kSuccess) << rowBits;
    Bytes expected = data;
    expected.push_back(0xFF);
    EXPECT_EQ(run.Stored(), expected) << rowBits;
  }
}

TEST(RbtLoader, StopsAtEachPromCapacityCountingTheClosingByte) {
  for (std::uint8_t index = 0; index < kMemoryTypeCount; ++index) {
    const std::uint32_t capacity = kMemoryTypes[index].capacity;
    const struct {
      std::uint32_t dataBytes;
      DownloadResult expected;
    } limits[] = {{capacity - 2, DownloadResult::kSuccess},
                  {capacity - 1, DownloadResult::kRbtMemoryTooSmall},
                  {capacity, DownloadResult::kMemoryTooSmall}};
    for (const auto& limit : limits) {
      const BoardRun run = LoadOnBoard(Format::kRbt, RbtFile(PatternBytes(limit.dataBytes), 256), index);
      EXPECT_EQ(run.result, limit.expected) << int(index) << ": " << limit.dataBytes;
      // Every byte up to the one that reached the capacity was sent; the
      // board's counter has 17 bits.
      EXPECT_EQ(run.board->ByteCounter(), std::min(limit.dataBytes + 1, capacity) % 131072);
    }
  }
}

// What a load left on the board, in a line that a bounded run can report.
std::string Outcome(const BoardRun& run) {
  char text[64];
  std::snprintf(text, sizeof text, "result %d, counter %u, last byte %02X", CodeOf(run.result),
                run.board->ByteCounter(), run.board->Memory()[131071]);
  return text;
}

TEST(RbtLoader, ABitLineOfAnyLengthGivesTheRulesResultInBoundedMemory) {
  // 128 MB on one line, made as it is read, with room for 16 MB more
  // memory: holding the line would run out.
  constexpr std::uint64_t kPairsPerPiece = 4096;
  constexpr std::uint64_t kPieces = (std::uint64_t{1} << 27) / (2 * kPairsPerPiece);
  constexpr std::size_t kHeadroom = std::size_t{16} << 20;
  const auto load = [](char last) {
    return [last] {
      std::string pairs;
      for (std::uint64_t i = 0; i < kPairsPerPiece; ++i) pairs += "10";
      RepeatedSource source(kHeader, pairs, kPieces, {'1', last});
      return Outcome(LoadOnBoard(Format::kRbt, source));
    };
  };
  // All 131072 bytes were sent; the counter has 17 bits.
  EXPECT_EQ(RunInBoundedMemory(kHeadroom, load('1')), "result 111, counter 0, last byte 55");
  // The bad character at its end is found before any of the line is sent.
  EXPECT_EQ(RunInBoundedMemory(kHeadroom, load('x')), "result 201, counter 0, last byte FF");
  // A run that counts what no PROM takes reads the same line in the same
  // memory: 2^27 + 2 bits are 2^24 whole bytes, then the closing byte.
  const auto count = [] {
    std::string pairs;
    for (std::uint64_t i = 0; i < kPairsPerPiece; ++i) pairs += "10";
    RepeatedSource source(kHeader, pairs, kPieces, "11");
    auto board = std::make_shared<EmulatedBoard>(kTestPort);
    SimulatorLink link(*board);
    link.LinkStartBoard(kTestPort);
    link.LinkConfigure(kTestPort, 5, 0);
    TextReader file(source);
    TransferReport report;
    report.countPastCapacity = true;
    RunLoader(Format::kRbt, link, 5, file, &report);
    return "bytes " + std::to_string(report.bytesSent);
  };
  EXPECT_EQ(RunInBoundedMemory(kHeadroom, count), "bytes " + std::to_string((std::uint64_t{1} << 24) + 1));
}

}  // namespace
}  // namespace tavrenk

namespace tavrenk {
namespace {

using namespace testing;

TEST(RbtHeaderBitCount, ReadsOnlyALineOfBitsAndANumber) {
  const struct {
    const char* name;
    const char* line;
    std::optional<std::uint64_t> count;
  } cases[] = {
      {"blanks and a tab, as the tools write it", "Bits:        \t336768", 336768},
      {"nothing between", "Bits:12", 12},
      {"blanks after the number", "Bits: 12 \t", 12},
      {"zero", "Bits: 0", 0},
      {"a number too large to matter", "Bits: 123456789012345678901234567890", kRbtBitCountLimit},
      {"no number", "Bits:", std::nullopt},
      {"a word", "Bits: any", std::nullopt},
      {"a number and a word", "Bits: 12 bits", std::nullopt},
      {"a sign", "Bits: +12", std::nullopt},
      {"another case", "bits: 12", std::nullopt},
      {"a blank before the key", " Bits: 12", std::nullopt},
      {"another key", "Bytes: 12", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(RbtHeaderBitCount(c.line), c.count) << c.name;
}

std::string WithBitsLine(const std::string& count, const std::string& rows) {
  return "Xilinx ASCII Bitstream\nCreated by a tool\nDesign name:\tx.ncd\nArchitecture:\tspartan2\nPart:\t2s30\n"
         "Date:\ttoday\nBits:        \t" +
         count + "\n" + rows;
}

TEST(RbtLoader, TheBitCountOfTheHeaderMustBeMet) {
  const std::string rows = "11110000111100001111000011110000\n10101010101010101010101010101010\n11001100\n";
  const struct {
    const char* name;
    std::string text;
    DownloadResult expected;
  } cases[] = {
      {"the count of the bits", WithBitsLine("72", rows), DownloadResult::kSuccess},
      {"one bit fewer in the file", WithBitsLine("73", rows), DownloadResult::kRbtBitCount},
      {"one bit more in the file", WithBitsLine("71", rows), DownloadResult::kRbtBitCount},
      {"a file cut within its bit lines", WithBitsLine("72", rows.substr(0, 40)), DownloadResult::kRbtBitCount},
      {"a header line longer than a Bits: line", WithBitsLine("72" + std::string(80, ' ') + "1", rows),
       DownloadResult::kSuccess},
  };
  for (const auto& c : cases) {
    const BoardRun run = LoadOnBoard(Format::kRbt, c.text);
    EXPECT_EQ(run.result, c.expected) << c.name;
    EXPECT_EQ(run.board->TargetReleased(), c.expected == DownloadResult::kSuccess) << c.name;
    if (c.expected == DownloadResult::kRbtBitCount) {
      EXPECT_EQ(DownloadMessage(c.expected), "Error in file: Number of bits differs from the Bits: line");
    }
  }
}

TEST(RbtLoader, RealFileWithOneBitMoreOrLessFailsItsBitCount) {
  const std::filesystem::path file = RealFilePath("dahdi_pciradio.rbt");
  if (!std::filesystem::exists(file)) GTEST_SKIP() << RealFileMissing(file);
  const std::string text = ReadWholeFile(file);
  ASSERT_NE(text.find("Bits:        \t336768\n"), std::string::npos);
  const std::size_t lastBit = text.find_last_of("01");
  const struct {
    const char* name;
    std::string text;
    DownloadResult expected;
  } cases[] = {
      {"as made", text, DownloadResult::kSuccess},
      {"its last bit removed", text.substr(0, lastBit) + text.substr(lastBit + 1), DownloadResult::kRbtBitCount},
      {"a bit added to its last line", text.substr(0, lastBit + 1) + "1" + text.substr(lastBit + 1),
       DownloadResult::kRbtBitCount},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadOnBoard(Format::kRbt, c.text).result, c.expected) << c.name;
}

}  // namespace
}  // namespace tavrenk
