#include "loaders/bit_loader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/board_run.h"
#include "support/data_files.h"
#include "support/memory_cap.h"
#include "support/real_files.h"
#include "support/sources.h"

namespace tavrenk {
namespace {

using namespace testing;
using namespace std::string_literals;
using Bytes = std::vector<std::uint8_t>;

std::string AsString(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// What the board must hold after a .bit file: each bitstream byte with its
// bits in the opposite order, then the closing byte.
Bytes Received(const std::string& bitstream) {
  Bytes bytes;
  for (const char c : bitstream) {
    unsigned reversed = 0;
    for (int i = 0; i < 8; ++i) reversed |= ((static_cast<unsigned char>(c) >> i) & 1u) << (7 - i);
    bytes.push_back(static_cast<std::uint8_t>(reversed));
  }
  bytes.push_back(0xFF);
  return bytes;
}

// The stored bytes of an RBT file and of a .bit file of its bitstream.
void ExpectBitStoresWhatRbtStores(const std::vector<std::filesystem::path>& files) {
  for (const std::filesystem::path& file : files) {
    const std::string rbt = ReadWholeFile(file);
    const BoardRun fromRbt = LoadOnBoard(Format::kRbt, rbt);
    const BoardRun fromBit = LoadOnBoard(Format::kBit, BitFile(RbtBitstream(rbt)));
    ASSERT_EQ(fromRbt.result, DownloadResult::kSuccess) << file;
    EXPECT_EQ(fromBit.result, DownloadResult::kSuccess) << file;
    EXPECT_EQ(fromBit.Stored(), fromRbt.Stored()) << file;
    EXPECT_GT(fromBit.Stored().size(), 1u) << file;
    EXPECT_TRUE(fromBit.board->TargetReleased()) << file;
  }
}

TEST(BitLoader, StoresWhatTheRbtFileOfTheSameBitstreamStores) {
  ExpectBitStoresWhatRbtStores({std::filesystem::path(TAVRENK_EXAMPLES_DIR) / "blinky.rbt"});
}

TEST(BitLoader, StoresWhatTheRealRbtFilesOfTheSameBitstreamsStore) {
  std::vector<std::filesystem::path> files;
  for (const char* name : {"shirriff_TEST1.RBT", "lazardjurovic_TEST1.RBT", "dahdi_pciradio.rbt"}) {
    files.push_back(RealFilePath(name));
    if (!std::filesystem::exists(files.back())) GTEST_SKIP() << RealFileMissing(files.back());
  }
  ExpectBitStoresWhatRbtStores(files);
}

struct BitCase {
  const char* name;
  std::string file;
  DownloadResult expected;
  std::size_t stored;  // bytes the board counted before the outcome
  std::uint8_t memoryIndex = 5;
  BoardOptions board = {};
};

TEST(BitLoader, ChecksHeaderBitstreamAndCapacity) {
  const std::string bitstream = AsString(PatternBytes(100));
  const std::string good = BitFile(bitstream);
  const std::size_t bitstreamAt = good.size() - bitstream.size();
  std::string wrongMagic = good;
  wrongMagic[5] = '\x0E';
  std::string magicOfAnotherLength = good;
  magicOfAnotherLength[1] = '\x08';
  const std::string withoutE = good.substr(0, bitstreamAt - 5);
  std::string unknownField = good;
  unknownField[bitstreamAt - 5] = 'f';
  const std::uint32_t smallest = kMemoryTypes[0].capacity;
  const auto sized = [](std::size_t n) { return BitFile(AsString(PatternBytes(n))); };
  const BitCase cases[] = {
      {"empty file", "", DownloadResult::kBitHeaderCut, 0},
      {"cut within the magic field", good.substr(0, 6), DownloadResult::kBitHeaderCut, 0},
      {"cut after the magic field", good.substr(0, 12), DownloadResult::kBitHeaderCut, 0},
      {"cut within a text field", good.substr(0, 20), DownloadResult::kBitHeaderCut, 0},
      {"cut within the bitstream length", good.substr(0, bitstreamAt - 2), DownloadResult::kBitHeaderCut, 0},
      {"wrong magic", wrongMagic, DownloadResult::kBitNotABitstream, 0},
      {"magic field of another length", magicOfAnotherLength, DownloadResult::kBitNotABitstream, 0},
      {"an RBT file by the name", RbtFile(PatternBytes(10)), DownloadResult::kBitNotABitstream, 0},
      {"no 'e' field", withoutE, DownloadResult::kBitNoBitstream, 0},
      {"an unknown field", unknownField, DownloadResult::kBitUnknownField, 0},
      {"bitstream cut short", good.substr(0, good.size() - 1), DownloadResult::kBitDataCut, 99},
      {"bitstream cut after its length", good.substr(0, bitstreamAt), DownloadResult::kBitDataCut, 0},
      {"what follows the bitstream is not read", good + "garbage", DownloadResult::kSuccess, 101},
      {"empty bitstream", BitFile(""), DownloadResult::kSuccess, 1},
      {"Ctrl-Z bytes are data", BitFile(std::string(10, '\x1A'), {"\x1A", "", "", ""}), DownloadResult::kSuccess, 11},
      {"fields without NUL, twice, or left out",
       std::string(good.substr(0, 13)) + "a\x00\x02xyb\x00\x01p"s + "a\x00\x01z"s + good.substr(bitstreamAt - 5),
       DownloadResult::kSuccess, 101},
      {"smallest type, capacity - 2 bytes", sized(smallest - 2), DownloadResult::kSuccess, smallest - 1, 0},
      {"smallest type, capacity - 1 bytes", sized(smallest - 1), DownloadResult::kRbtMemoryTooSmall, smallest, 0},
      {"smallest type, capacity bytes", sized(smallest), DownloadResult::kMemoryTooSmall, smallest, 0},
      {"too large for the type, cut short too", sized(smallest + 1000).substr(0, 3000), DownloadResult::kMemoryTooSmall,
       smallest, 0},
      {"256-kbit board, 32767 bytes", sized(32767), DownloadResult::kSuccess, 32768, 5, {.is256k = true}},
      {"256-kbit board, 32768 bytes", sized(32768), DownloadResult::kRbtOnly256k, 32769, 5, {.is256k = true}},
      {"miscounting board", good, DownloadResult::kRbtCommunication, 100, 5, {.miscount = true}},
  };
  for (const BitCase& c : cases) {
    const BoardRun run = LoadOnBoard(Format::kBit, c.file, c.memoryIndex, c.board);
    EXPECT_EQ(run.result, c.expected) << c.name;
    EXPECT_EQ(run.board->ByteCounter(), c.stored) << c.name;
    EXPECT_EQ(run.board->TargetReleased(), c.expected == DownloadResult::kSuccess) << c.name;
    EXPECT_EQ(run.board->ProtocolErrors(), 0u) << c.name;
  }
}

TEST(BitLoader, SendsEachByteBitReversedThenTheClosingByte) {
  const std::string bitstream("\x01\x80\xAA\x99\x55\x66\x00\xFF\x1A\x0F", 10);
  const BoardRun run = LoadOnBoard(Format::kBit, BitFile(bitstream));
  ASSERT_EQ(run.result, DownloadResult::kSuccess);
  EXPECT_EQ(run.Stored(), (Bytes{0x80, 0x01, 0x55, 0x99, 0xAA, 0x66, 0x00, 0xFF, 0x58, 0xF0, 0xFF}));
  EXPECT_EQ(run.Stored(), Received(bitstream));
}

struct HeaderRead {
  DownloadResult result;
  BitHeader header;
  int next;  // the byte after the header
};

HeaderRead ReadHeaderOf(const std::string& bit) {
  MemorySource source(bit);
  TextReader file(source);
  file.ReadAsBinary();
  HeaderRead read{};
  read.result = ReadBitHeader(file, read.header);
  read.next = file.Get();
  return read;
}

TEST(BitLoader, ReadsTheHeaderFields) {
  const std::string bit = BitFile("xy", {"top.ncd;UserID=0xFFFFFFFF", "xc3s50an-tqg144", "2026/12/23", "19:30:00"});
  const HeaderRead read = ReadHeaderOf(bit);
  ASSERT_EQ(read.result, DownloadResult::kSuccess);
  EXPECT_EQ(read.header.design.designName, "top.ncd;UserID=0xFFFFFFFF");
  EXPECT_EQ(read.header.design.part, "xc3s50an-tqg144");
  EXPECT_EQ(read.header.design.date, "2026/12/23");
  EXPECT_EQ(read.header.design.time, "19:30:00");
  EXPECT_EQ(read.header.bitstreamLength, 2u);
  EXPECT_EQ(read.next, 'x');

  // A field the file cuts short gives no text.
  const HeaderRead cut = ReadHeaderOf(bit.substr(0, bit.find("xc3s") + 4));
  EXPECT_EQ(cut.result, DownloadResult::kBitHeaderCut);
  EXPECT_EQ(cut.header.design.designName, "top.ncd;UserID=0xFFFFFFFF");
  EXPECT_EQ(cut.header.design.part, "");
}

TEST(BitLoader, AReadErrorNeverPassesAsACompleteLoad) {
  const std::string bit = BitFile(AsString(PatternBytes(3000)));
  for (std::size_t good : {std::size_t{0}, std::size_t{5}, std::size_t{30}, bit.size() / 2, bit.size() - 1}) {
    FailingAfter source(bit, good);
    const BoardRun run = LoadOnBoard(Format::kBit, source);
    EXPECT_EQ(run.result, DownloadResult::kReadError) << good;
    EXPECT_FALSE(run.board->TargetReleased()) << good;
  }
  // The bitstream's length tells when the file is complete: nothing past it is read.
  FailingAfter complete(bit, bit.size());
  EXPECT_EQ(LoadOnBoard(Format::kBit, complete).result, DownloadResult::kSuccess);
}

TEST(BitLoader, ACancelStopsBeforeTheNextByte) {
  auto board = std::make_shared<EmulatedBoard>(kTestPort);
  CancelToken cancel;
  SimulatorLink link(*board, &cancel);
  ASSERT_EQ(link.LinkStartBoard(kTestPort), DownloadResult::kSuccess);
  ASSERT_EQ(link.LinkConfigure(kTestPort, 5, 0), DownloadResult::kSuccess);
  const std::string bit = BitFile(AsString(PatternBytes(100)));
  MemorySource source(bit);
  TextReader file(source);
  cancel.Cancel();
  EXPECT_EQ(BitTransfer(TransferTarget{link, kTestPort, 5}, file), DownloadResult::kCancelled);
  EXPECT_EQ(board->ByteCounter(), 0u);
  EXPECT_FALSE(board->TargetReleased());
}

TEST(BitLoader, StreamsALargeFileInBoundedMemory) {
  // A bitstream of 64 MB, made as it is read, with room for 16 MB more
  // memory: the load stops at the capacity without holding the file.
  constexpr std::uint64_t kPieces = 64 * 1024;
  const std::string piece = AsString(PatternBytes(1024));
  const std::string report = RunInBoundedMemory(std::size_t{16} << 20, [&piece] {
    const std::string head = BitFile("").substr(0, BitFile("").size() - 4) + BigEndian(0xFFFFFFFFu, 4);
    RepeatedSource source(head, piece, kPieces, "");
    const BoardRun run = LoadOnBoard(Format::kBit, source);
    return "result " + std::to_string(CodeOf(run.result));
  });
  EXPECT_EQ(report, "result " + std::to_string(CodeOf(DownloadResult::kMemoryTooSmall)));
}

}  // namespace
}  // namespace tavrenk

namespace tavrenk {
namespace {

using namespace testing;

// The longest bitstream a .bit file can name, 2^32 - 1 bytes, and its
// closing byte are 2^32 bytes: a count of what no PROM takes gets there
// without wrapping at 32 bits (which said 4294967295).
TEST(BitLoaderCount, TheLongestBitstreamAndItsClosingByteCount4294967296Bytes) {
  auto board = std::make_shared<EmulatedBoard>(kTestPort);
  SimulatorLink link(*board);
  TransferReport report;
  report.countPastCapacity = true;
  const TransferTarget target{link, kTestPort, 5, &report};
  std::uint32_t bytesSent = 0xFFFFFFFE;
  EXPECT_EQ(SendCountedByte(target, 0x5A, bytesSent), DownloadResult::kSuccess);  // the last bitstream byte
  EXPECT_EQ(report.bytesSent, 0xFFFFFFFFu);
  EXPECT_EQ(SendCountedByte(target, 0xFF, bytesSent), DownloadResult::kSuccess);  // the closing byte
  EXPECT_EQ(report.bytesSent, 4294967296u);
  EXPECT_EQ(report.designBytes, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace tavrenk
