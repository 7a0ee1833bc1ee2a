#include "loaders/mcs_loader.h"

#include <gtest/gtest.h>

#include "support/board_run.h"
#include "support/data_files.h"
#include "support/memory_cap.h"
#include "support/sources.h"

namespace tavrenk {
namespace {

using namespace testing;

const std::string kFirst = McsRecord(0, 2, {0, 0});
const std::string kEnd = McsRecord(0, 1, {});

std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

struct ContentCase {
  const char* name;
  std::string text;
  DownloadResult expected;
  std::size_t bytesStored;  // what the board received before the outcome
};

TEST(McsLoader, ChecksRecordsAndFileLayoutInOrder) {
  const std::string data16 = McsRecord(0, 0, PatternBytes(16));
  const ContentCase cases[] = {
      {"empty file", "", DownloadResult::kMcsLineLength, 0},
      {"empty line before the first record", "\r\n" + Lines({kFirst, kEnd}), DownloadResult::kMcsLineLength, 0},
      {"blank before the first mark", " " + Lines({kFirst, kEnd}), DownloadResult::kMcsIllegalCharacter, 0},
      {"trailing blank", Lines({kFirst, data16 + " ", kEnd}), DownloadResult::kMcsIllegalCharacter, 0},
      {"lower-case digit", Lines({kFirst, ":020000020000fc"}), DownloadResult::kMcsIllegalCharacter, 0},
      {"checksum before length", Lines({":FF"}), DownloadResult::kMcsChecksum, 0},
      {"short line", Lines({":0000"}), DownloadResult::kMcsLineLength, 0},
      {"no start mark", Lines({"X00000001FF"}), DownloadResult::kMcsLineHeader, 0},
      {"length field disagrees", Lines({kFirst, ":0200000000FE"}), DownloadResult::kMcsData, 0},
      {"bad checksum", Lines({kFirst, ":00000001FE"}), DownloadResult::kMcsChecksum, 0},
      {"type 06", Lines({kFirst, McsRecord(0, 6, {}), kEnd}), DownloadResult::kMcsKeyword, 0},
      {"type FF", Lines({kFirst, McsRecord(0, 0xFF, {1, 2}), kEnd}), DownloadResult::kMcsKeyword, 0},
      {"first record is data", Lines({data16, kEnd}), DownloadResult::kMcsFirstLine, 0},
      {"only the first record", Lines({kFirst}), DownloadResult::kMcsLastLine, 0},
      {"no end record", Lines({kFirst, data16}), DownloadResult::kMcsLastLine, 16},
      {"first data at 0010", Lines({kFirst, McsRecord(0x10, 0, {1, 2}), kEnd}), DownloadResult::kMcsAddress, 0},
      {"gap", Lines({kFirst, data16, McsRecord(0x11, 0, {1}), kEnd}), DownloadResult::kMcsAddress, 16},
      {"overlap", Lines({kFirst, data16, McsRecord(0x0F, 0, {1}), kEnd}), DownloadResult::kMcsAddress, 16},
      {"a later segment record of three bytes", Lines({kFirst, data16, McsRecord(0, 2, {0, 0, 0}), kEnd}),
       DownloadResult::kMcsData, 16},
      {"a segment record that does not continue the data",
       Lines({kFirst, data16, McsRecord(0, 2, {0, 0}), McsRecord(0, 0, {1}), kEnd}), DownloadResult::kMcsAddress, 16},
      {"end record in the middle does not end the file",
       Lines({kFirst, McsRecord(0, 0, {1, 2}), kEnd, McsRecord(2, 0, {3}), kEnd}), DownloadResult::kSuccess, 3},
      {"end record with data is sent and counted", Lines({kFirst, McsRecord(0, 0, {1}), McsRecord(0, 1, {2, 3})}),
       DownloadResult::kSuccess, 3},
      {"blank lines, tabs and Ctrl-Z after the records",
       Lines({kFirst, "", "\t " + data16, kEnd}) + "\r\n  \r\n\x1Agarbage", DownloadResult::kSuccess, 16},
      {"lines ended by LF alone", kFirst + "\n" + data16 + "\n" + kEnd + "\n", DownloadResult::kSuccess, 16},
      {"no line end after the last record", kFirst + "\r\n" + kEnd, DownloadResult::kSuccess, 0},
  };
  for (const ContentCase& c : cases) {
    const BoardRun run = LoadOnBoard(Format::kMcs, c.text);
    EXPECT_EQ(run.result, c.expected) << c.name;
    EXPECT_EQ(run.board->ByteCounter(), c.bytesStored) << c.name;
    EXPECT_EQ(run.board->TargetReleased(), c.expected == DownloadResult::kSuccess) << c.name;
    EXPECT_EQ(run.board->ProtocolErrors(), 0u) << c.name;
  }
}

// A record that fits in 255 characters is read as lines always were, cut
// included; a longer one is read whole, and its line must end with it.
TEST(McsLoader, RecordLinesUpTo521Characters) {
  const std::string r122 = McsRecord(0, 0, PatternBytes(122));  // 255 characters
  const std::string r123 = McsRecord(0, 0, PatternBytes(123));  // 257
  const std::string r128 = McsRecord(0, 0, PatternBytes(128));  // 267
  const std::string r255 = McsRecord(0, 0, PatternBytes(255));  // 521
  const std::string second128 = McsRecord(128, 0, PatternBytes(128, 2));
  const struct {
    const char* name;
    std::string line;
    DownloadResult expected;
    std::size_t bytesStored;
  } cases[] = {
      {"255: the longest record that fits", r122, DownloadResult::kSuccess, 122},
      {"256: one character of a 123-byte record missing", r123.substr(0, 256), DownloadResult::kMcsChecksum, 0},
      {"257: a 123-byte record", r123, DownloadResult::kSuccess, 123},
      {"266: one character of a 128-byte record missing", r128.substr(0, 266), DownloadResult::kMcsChecksum, 0},
      {"267: a 128-byte record", r128, DownloadResult::kSuccess, 128},
      {"521: a 255-byte record", r255, DownloadResult::kSuccess, 255},
      {"522: a 255-byte record and one more digit", r255 + "0", DownloadResult::kMcsData, 0},
      {"longer: a 255-byte record and a thousand zeros", r255 + std::string(1000, '0'), DownloadResult::kMcsData, 0},
      {"longer: a 128-byte record and a wrong pair", r128 + "01", DownloadResult::kMcsChecksum, 0},
      {"a 122-byte record, then characters past 255 as before", r122 + "junk", DownloadResult::kSuccess, 122},
      {"a 122-byte record cut short before 255 characters", r122.substr(0, 200) + std::string(100, 'x'),
       DownloadResult::kMcsIllegalCharacter, 0},
      {"two 128-byte records on one line", r128 + second128, DownloadResult::kMcsIllegalCharacter, 0},
      {"a 255-byte record with a lower-case digit at 300", r255.substr(0, 299) + "a" + r255.substr(300),
       DownloadResult::kMcsIllegalCharacter, 0},
  };
  for (const auto& c : cases) {
    const BoardRun run = LoadOnBoard(Format::kMcs, Lines({kFirst, c.line, kEnd}));
    EXPECT_EQ(run.result, c.expected) << c.name;
    EXPECT_EQ(run.board->ByteCounter(), c.bytesStored) << c.name;
    if (c.expected == DownloadResult::kSuccess) {
      const auto data = c.line.substr(9, 2 * c.bytesStored);
      std::vector<std::uint8_t> expected;
      for (std::size_t i = 0; i < data.size(); i += 2) {
        expected.push_back(static_cast<std::uint8_t>(std::stoi(data.substr(i, 2), nullptr, 16)));
      }
      EXPECT_EQ(run.Stored(), expected) << c.name;
    }
  }
}

// Once a line holds an illegal character in its first 255 characters, the
// file can never load: the rest of it is not read, however long it is.
TEST(McsLoader, RefusesALineAtItsFirstIllegalCharacterWithoutReadingOn) {
  constexpr std::uint64_t kFourGigabytes = std::uint64_t{4} << 30;
  constexpr std::uint64_t kOneReadAhead = 2 * 16384;
  const struct {
    const char* name;
    std::string head;
    std::string body;
    std::string tail;
  } cases[] = {
      {"4 GB of NUL bytes", "", std::string(1, '\0'), ""},
      {"a record, then a line of 4 GB of letters", kFirst + "\r\n", "G", "\r\n" + kEnd},
      {"a long record with a blank past 255, then 4 GB of digits",
       kFirst + "\r\n:80000000" + std::string(300, '0') + " ", "0", "\r\n" + kEnd},
  };
  for (const auto& c : cases) {
    RepeatedSource source(c.head, c.body, kFourGigabytes / c.body.size(), c.tail);
    const BoardRun run = LoadOnBoard(Format::kMcs, source);
    EXPECT_EQ(run.result, DownloadResult::kMcsIllegalCharacter) << c.name;
    EXPECT_LE(source.Served(), c.head.size() + kOneReadAhead) << c.name;
  }
}

TEST(McsLoader, StoresExactlyTheFileData) {
  for (std::size_t recordSize : {1u, 16u, 32u, 122u}) {
    const auto data = PatternBytes(5000, static_cast<std::uint32_t>(recordSize));
    const BoardRun run = LoadOnBoard(Format::kMcs, McsFile(data, recordSize));
    ASSERT_EQ(run.result, DownloadResult::kSuccess) << recordSize;
    EXPECT_EQ(run.Stored(), data) << recordSize;
    EXPECT_TRUE(run.board->TargetReleased());
  }
}

TEST(McsLoader, DataBeyond64KbFollowsTheSegmentRecords) {
  const auto data = PatternBytes(131071);
  const BoardRun run = LoadOnBoard(Format::kMcs, McsFile(data, 32));
  ASSERT_EQ(run.result, DownloadResult::kSuccess);
  EXPECT_EQ(run.Stored(), data);
  // Without a segment record the 16-bit addresses cannot go on past FFFF.
  std::string flat = Lines({kFirst});
  for (std::size_t offset = 0; offset < 0x10010; offset += 16) {
    flat += McsRecord(static_cast<std::uint16_t>(offset), 0, PatternBytes(16)) + "\r\n";
  }
  EXPECT_EQ(LoadOnBoard(Format::kMcs, flat + kEnd).result, DownloadResult::kMcsAddress);

  // A last record that runs past FFFF is still accepted.
  std::string runsPast = Lines({kFirst});
  for (std::size_t offset = 0; offset < 0xFFF0; offset += 16) {
    runsPast += McsRecord(static_cast<std::uint16_t>(offset), 0, PatternBytes(16)) + "\r\n";
  }
  runsPast += McsRecord(0xFFF0, 0, PatternBytes(32)) + "\r\n";
  const BoardRun past = LoadOnBoard(Format::kMcs, runsPast + kEnd);
  EXPECT_EQ(past.result, DownloadResult::kSuccess);
  EXPECT_EQ(past.board->ByteCounter(), 0x10010u);
}

struct AddressRecordCase {
  const char* name;
  std::string text;
  DownloadResult expected;
  std::vector<std::uint8_t> stored;  // what the board holds afterwards
};

// 64 KB of data under one address record, the rest under another.
std::string TwoSections(const std::vector<std::uint8_t>& data, const std::string& first, const std::string& second) {
  const std::string whole = McsFile(data, 32);
  const std::string boundary = McsAddressRecord(McsAddressing::kSegment, 0x10000);
  const std::size_t at = whole.find(boundary, kFirst.size());
  return first + whole.substr(kFirst.size(), at - kFirst.size()) + second + whole.substr(at + boundary.size());
}

TEST(McsLoader, LinearAddressAndStartAddressRecords) {
  const auto data = PatternBytes(16);
  const std::string data16 = McsRecord(0, 0, data);
  const std::string linearFirst = McsRecord(0, 4, {0, 0});
  const std::string start03 = McsRecord(0, 3, {0x12, 0x34, 0x56, 0x78});
  const std::string start05 = McsRecord(0, 5, {0x00, 0x00, 0x12, 0x34});
  const auto big = PatternBytes(131071, 7);
  const std::string segment1 = McsAddressRecord(McsAddressing::kSegment, 0x10000);
  const std::string linear1 = McsAddressRecord(McsAddressing::kLinear, 0x10000);
  const AddressRecordCase cases[] = {
      {"linear first record, nothing after it", Lines({linearFirst, kEnd}), DownloadResult::kSuccess, {}},
      {"linear first record, data after it", Lines({linearFirst, data16, kEnd}), DownloadResult::kSuccess, data},
      {"linear first record's content is not used", Lines({McsRecord(0, 4, {0x12, 0x34, 0x56}), data16, kEnd}),
       DownloadResult::kSuccess, data},
      {"linear record at each 64 KB boundary", McsFile(big, 32, "\r\n", McsAddressing::kLinear),
       DownloadResult::kSuccess, big},
      {"linear record whose base leaves a gap",
       Lines({kFirst, data16, McsRecord(0, 4, {0, 1}), McsRecord(0x10, 0, {1}), kEnd}), DownloadResult::kMcsAddress,
       data},
      {"linear record of one byte", Lines({kFirst, data16, McsRecord(0, 4, {0}), kEnd}), DownloadResult::kMcsData,
       data},
      {"linear record of four bytes", Lines({kFirst, data16, McsRecord(0, 4, {0, 0, 0, 0}), kEnd}),
       DownloadResult::kMcsData, data},
      {"start records before the data", Lines({kFirst, start03, start05, data16, kEnd}), DownloadResult::kSuccess,
       data},
      {"start records after the data", Lines({kFirst, data16, start05, start03, kEnd}), DownloadResult::kSuccess, data},
      {"start record between data records advances nothing",
       Lines({kFirst, McsRecord(0, 0, {1, 2}), start05, McsRecord(2, 0, {3}), kEnd}),
       DownloadResult::kSuccess,
       {1, 2, 3}},
      {"start record without data", Lines({kFirst, McsRecord(0, 5, {}), data16, kEnd}), DownloadResult::kSuccess, data},
      {"start record 03 as the first record", Lines({start03, data16, kEnd}), DownloadResult::kMcsKeyword, {}},
      {"start record 05 as the first record", Lines({start05, data16, kEnd}), DownloadResult::kMcsKeyword, {}},
      {"start record last", Lines({kFirst, data16, kEnd, start05}), DownloadResult::kMcsLastLine, data},
      {"segment first, linear at 64 KB", TwoSections(big, kFirst, linear1), DownloadResult::kSuccess, big},
      {"linear first, segment at 64 KB", TwoSections(big, linearFirst, segment1), DownloadResult::kSuccess, big},
      {"linear record of the wrong 64 KB", TwoSections(big, kFirst, McsAddressRecord(McsAddressing::kLinear, 0x20000)),
       DownloadResult::kMcsAddress, std::vector<std::uint8_t>(big.begin(), big.begin() + 0x10000)},
  };
  for (const AddressRecordCase& c : cases) {
    const BoardRun run = LoadOnBoard(Format::kMcs, c.text);
    EXPECT_EQ(run.result, c.expected) << c.name;
    EXPECT_EQ(run.Stored(), c.stored) << c.name;
    EXPECT_EQ(run.board->TargetReleased(), c.expected == DownloadResult::kSuccess) << c.name;
    EXPECT_EQ(run.board->ProtocolErrors(), 0u) << c.name;
  }
}

TEST(McsLoader, LinearAndSegmentFilesOfTheSameDataStoreTheSameBytes) {
  for (std::size_t size : {std::size_t{0}, std::size_t{5000}, std::size_t{0x10000}, std::size_t{100000}}) {
    const auto data = PatternBytes(size, 3);
    const BoardRun segment = LoadOnBoard(Format::kMcs, McsFile(data, 64, "\n", McsAddressing::kSegment));
    const BoardRun linear = LoadOnBoard(Format::kMcs, McsFile(data, 64, "\n", McsAddressing::kLinear));
    ASSERT_EQ(segment.result, DownloadResult::kSuccess) << size;
    EXPECT_EQ(linear.result, DownloadResult::kSuccess) << size;
    EXPECT_EQ(linear.Stored(), segment.Stored()) << size;
    EXPECT_EQ(linear.Stored(), data) << size;
  }
}

TEST(McsLoader, StopsAtEachPromCapacity) {
  for (std::uint8_t index = 0; index < kMemoryTypeCount; ++index) {
    const std::uint32_t capacity = kMemoryTypes[index].capacity;
    EXPECT_EQ(LoadOnBoard(Format::kMcs, McsFile(PatternBytes(capacity - 1), 64), index).result,
              DownloadResult::kSuccess)
        << int(index);
    const BoardRun full = LoadOnBoard(Format::kMcs, McsFile(PatternBytes(capacity), 64), index);
    EXPECT_EQ(full.result, DownloadResult::kMemoryTooSmall) << int(index);
    // The byte that reached the capacity was sent (the board's counter has 17 bits).
    EXPECT_EQ(full.board->ByteCounter(), capacity % 131072) << int(index);
    EXPECT_FALSE(full.board->TargetReleased());
  }
}

TEST(McsLoader, StreamsAFileOfAnySizeInBoundedMemory) {
  // Data records, then 5 million records without data: 64 MB made as they
  // are read, with room for 16 MB more memory: holding the file would run
  // out.
  constexpr std::uint64_t kRecordsPerPiece = 256;
  constexpr std::uint64_t kPieces = 5'000'000 / kRecordsPerPiece;
  constexpr std::size_t kHeadroom = std::size_t{16} << 20;
  const std::vector<std::uint8_t> data = PatternBytes(1024);
  const std::string report = RunInBoundedMemory(kHeadroom, [&data] {
    const std::string withData = McsFile(data);
    const std::string withoutData = McsRecord(static_cast<std::uint16_t>(data.size()), 0, {}) + "\r\n";
    std::string piece;
    for (std::uint64_t i = 0; i < kRecordsPerPiece; ++i) piece += withoutData;
    // The end record of the file with data closes the whole.
    const std::size_t end = withData.rfind(':');
    RepeatedSource source(withData.substr(0, end), piece, kPieces, withData.substr(end));
    const BoardRun run = LoadOnBoard(Format::kMcs, source);
    return "result " + std::to_string(CodeOf(run.result)) + (run.Stored() == data ? ", data held" : ", data lost");
  });
  EXPECT_EQ(report, "result 0, data held");
}

}  // namespace
}  // namespace tavrenk
