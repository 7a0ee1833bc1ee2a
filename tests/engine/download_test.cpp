#include "engine/download.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>

#include "board/emulated_board.h"
#include "board_choice/board_choice.h"
#include "support/data_files.h"
#include "support/port_address_cases.h"

namespace tavrenk {
namespace {

using namespace testing;

// The emulated board behind a counter of the writes it got.
class CountingBoardProvider final : public PortProvider {
 public:
  explicit CountingBoardProvider(BoardOptions options = {}) : options_(options) {}
  PortOpening Open(std::optional<std::uint16_t> address) override {
    ++opened;
    board = std::make_shared<EmulatedBoard>(*address, options_);
    return {std::make_shared<Counter>(*this), {}};
  }
  std::shared_ptr<EmulatedBoard> board;
  int opened = 0;
  std::uint64_t writes = 0;

 private:
  struct Counter final : PortIo {
    explicit Counter(CountingBoardProvider& p) : p(p) {}
    void Out(std::uint16_t a, std::uint8_t v) override {
      ++p.writes;
      p.board->Out(a, v);
    }
    std::uint8_t In(std::uint16_t a) override { return p.board->In(a); }
    void DisableInterrupts() override {}
    void EnableInterrupts() override {}
    CountingBoardProvider& p;
  };
  BoardOptions options_;
};

Settings SettingsFor(const std::string& file, const std::string& address = "378") {
  Settings settings;
  SetDefaultSettings(settings);
  settings.dataFileName = file;
  settings.portAddress = address;
  return settings;
}

class CheckPortAddressTable : public ::testing::TestWithParam<PortAddressCase> {};

TEST_P(CheckPortAddressTable, AcceptsOnlyAlignedAddressesInRange) {
  EXPECT_EQ(CheckPortAddress(GetParam().text), GetParam().port);
  EXPECT_EQ(PortAddressHint(GetParam().text), GetParam().unsetHint ? kNoPortAddressHint : "");
}

INSTANTIATE_TEST_SUITE_P(Addresses, CheckPortAddressTable, ::testing::ValuesIn(PortAddressCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The board answers only at its own two registers, so a download that
// succeeds shows the address arrived whole.
TEST(CheckPortAddress, AddressesAboveTheSignBitReachThePortUnchanged) {
  for (const char* address : {"D010", "FFFC", "8000"}) {
    SCOPED_TRACE(address);
    CountingBoardProvider ports;
    const DownloadOutcome outcome = Download(SettingsFor(TAVRENK_EXAMPLES_DIR "/blinky.mcs", address), ports);
    EXPECT_TRUE(outcome.Succeeded()) << outcome.message;
    ASSERT_TRUE(ports.board);
    EXPECT_TRUE(ports.board->TargetReleased());
  }
}

TEST(Download, PicksTheLoaderByTheLastThreeCharacters) {
  struct Case {
    const char* name;
    bool accepted;
  } cases[] = {{"design.mcs", true}, {"DESIGN.MCS", true}, {"DESIGNRBT", true}, {"MCS", true},       {"x.Rbt", true},
               {"top.bit", true},    {"TOP.BIT", true},    {"x.Bit", true},     {"DESIGNBIT", true}, {"CS", false},
               {"Not read", false},  {"a.hex", false},     {"", false}};
  for (const Case& c : cases) EXPECT_EQ(IsDataFileName(c.name), c.accepted) << c.name;
}

TEST(Download, RefusesBeforeTouchingThePort) {
  struct Case {
    const char* name;
    Settings settings;
    int status;
    std::string_view message;
  } cases[] = {
      {"no file chosen", SettingsFor("Not read"), 21, kUnexpectedFormatMessage},
      {"another extension", SettingsFor("notes.txt"), 21, kUnexpectedFormatMessage},
      {"extension before address", SettingsFor("notes.txt", "0FF"), 21, kUnexpectedFormatMessage},
      {"default address", SettingsFor("x.mcs", "   "), 22, kPortAddressMessage},
      {"address out of range", SettingsFor("x.rbt", "FFFD"), 22, kPortAddressMessage},
  };
  for (const Case& c : cases) {
    CountingBoardProvider ports;
    const DownloadOutcome outcome = Download(c.settings, ports);
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_EQ(outcome.message, c.message) << c.name;
    EXPECT_EQ(ports.opened, 0) << c.name;
  }
}

TEST(Download, HintsAtTheAddressOnlyWhileItWasNeverSet) {
  const struct Case {
    const char* name;
    const char* address;
    std::string_view hint;
    std::string_view desktopHint;  // the same in the desktop program's own steps
  } cases[] = {
      {"default three blanks", "   ", kNoPortAddressHint, kNoPortAddressDesktopHint},
      {"typed and wrong", "3FD", "", ""},
      {"emptied", "", "", ""},
      {"two blanks", "  ", "", ""},
  };
  for (const Case& c : cases) {
    CountingBoardProvider ports;
    const Settings settings = SettingsFor("x.mcs", c.address);
    const DownloadOutcome outcome = Download(settings, ports);
    EXPECT_EQ(outcome.status, 22) << c.name;
    EXPECT_EQ(outcome.message, kPortAddressMessage) << c.name;
    EXPECT_EQ(DownloadHint(settings, outcome), c.hint) << c.name;
    EXPECT_EQ(PortAddressHint(c.address), c.hint) << c.name;
    EXPECT_EQ(DownloadHint(settings, outcome, HintSteps::kDesktop), c.desktopHint) << c.name;
  }
  EXPECT_EQ(kNoPortAddressDesktopHint, "No port address is set: Simulator \u2192 Setting: enter the port address");
  // Another failure has nothing to hint at, even with the address unset.
  CountingBoardProvider ports;
  const Settings unset = SettingsFor("notes.txt", "   ");
  EXPECT_EQ(DownloadHint(unset, Download(unset, ports)), "");
}

// After every "Error in file" message, the place: the line (and for MCS the
// record as read), or the byte of a .bit file. The message stays as it is.
TEST(Download, AFaultOfTheFileNamesItsPlaceOnTheLineAfterTheMessage) {
  const std::string first = ":020000020000FC\r\n";
  const std::string header = "h1\nh2\nh3\nh4\nh5\nh6\n";
  const std::string magic = BitFile("").substr(0, 13);
  const std::string bit = BitFile(std::string(100, 'b'));
  const struct Case {
    const char* name;
    const char* fileName;
    std::string content;
    DownloadResult result;
    std::string hint;  // FILE stands for the file's path
  } cases[] = {
      {"101", "d.mcs", first + ":00000001ff\r\n", DownloadResult::kMcsIllegalCharacter,
       "line 2 of FILE: \":00000001ff\""},
      {"102", "d.mcs", first + ":0000\r\n", DownloadResult::kMcsLineLength, "line 2 of FILE: \":0000\""},
      {"103", "d.mcs", first + "X00000001FF\r\n", DownloadResult::kMcsLineHeader, "line 2 of FILE: \"X00000001FF\""},
      {"104", "d.mcs", first + ":0200000000FE\r\n", DownloadResult::kMcsData, "line 2 of FILE: \":0200000000FE\""},
      {"105", "d.mcs", first + ":00000006FA\r\n", DownloadResult::kMcsKeyword, "line 2 of FILE: \":00000006FA\""},
      {"106, after blank lines and LF line ends", "d.mcs", ":020000020000FC\n\n  \n:00000001FE\n",
       DownloadResult::kMcsChecksum, "line 4 of FILE: \":00000001FE\""},
      {"107", "d.mcs", ":00000001FF\r\n", DownloadResult::kMcsFirstLine, "line 1 of FILE: \":00000001FF\""},
      {"108", "d.mcs", first + ":01001000AA45\r\n:00000001FF\r\n", DownloadResult::kMcsAddress,
       "line 2 of FILE: \":01001000AA45\""},
      {"109: the last record read", "d.mcs", first + ":01000000AA55\r\n\r\n", DownloadResult::kMcsLastLine,
       "line 2 of FILE: \":01000000AA55\""},
      {"a record cut at 60 characters, control characters shown", "d.mcs",
       first + ":10\x01" + std::string(100, '0') + "\r\n", DownloadResult::kMcsIllegalCharacter,
       "line 2 of FILE: \":10?" + std::string(56, '0') + "\"..."},
      {"201", "d.rbt", header + "h7\n0101\n01x1\n", DownloadResult::kRbtIllegalCharacter, "line 9 of FILE"},
      {"202: the header line that is missing", "d.rbt", "one\ntwo", DownloadResult::kRbtLastLine, "line 3 of FILE"},
      {"206: the Bits: line", "d.rbt", header + "Bits: 16\n01010101\n", DownloadResult::kRbtBitCount, "line 7 of FILE"},
      {"301: the byte that differs", "d.bit", "hello", DownloadResult::kBitNotABitstream, "byte 2 of FILE"},
      {"302: the byte the file ends before", "d.bit", bit.substr(0, 5), DownloadResult::kBitHeaderCut,
       "byte 6 of FILE"},
      {"303", "d.bit", magic, DownloadResult::kBitNoBitstream, "byte 14 of FILE"},
      {"304: the unknown key", "d.bit", magic + "z", DownloadResult::kBitUnknownField, "byte 14 of FILE"},
      {"305", "d.bit", bit.substr(0, bit.size() - 10), DownloadResult::kBitDataCut,
       "byte " + std::to_string(bit.size() - 9) + " of FILE"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write(c.fileName, c.content);
    std::string hint = c.hint;
    hint.replace(hint.find("FILE"), 4, path);
    CountingBoardProvider ports;
    const Settings settings = SettingsFor(path);
    const DownloadOutcome outcome = Download(settings, ports);
    EXPECT_EQ(outcome.status, CodeOf(c.result));
    EXPECT_EQ(outcome.message, DownloadMessage(c.result));
    EXPECT_EQ(DownloadHint(settings, outcome), hint);
  }
}

TEST(Download, NoPlaceFollowsASuccessOrAFailureThatIsNotTheFilesContent) {
  ScratchDir dir;
  const std::string mcs = dir.Write("d.mcs", McsFile(PatternBytes(100)));
  const struct Case {
    const char* name;
    std::string file;
    BoardOptions board;
    int status;
  } cases[] = {
      {"success", mcs, {}, 0},
      {"no board answers", mcs, {.absent = true}, 110},
      {"the board miscounts", dir.Write("d.rbt", RbtFile(PatternBytes(100))), {.miscount = true}, 203},
      {"no such file", (dir.Path() / "none.mcs").string(), {}, 20},
  };
  for (const Case& c : cases) {
    CountingBoardProvider ports(c.board);
    const Settings settings = SettingsFor(c.file);
    const DownloadOutcome outcome = Download(settings, ports);
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_EQ(DownloadHint(settings, outcome), "") << c.name;
  }
}

// A file too big for the PROM type: how big, and what makes it fit.
TEST(Download, AFileTooBigForItsTypeSaysHowBigOnTheLineAfterTheMessage) {
  ScratchDir dir;
  std::vector<std::uint8_t> padded = PatternBytes(3000);
  padded.resize(9000, 0xFF);
  const std::string paddedMcs = dir.Write("padded.mcs", McsFile(padded));
  const struct Case {
    const char* name;
    std::string file;
    std::uint8_t memoryIndex;
    int status;
    std::string hint;
  } cases[] = {
      {"a larger type holds it", dir.Write("d.mcs", McsFile(PatternBytes(3000))), 0, 111,
       "The file sends 3000 bytes; XC1718D takes 2267 at most; the smallest type that holds it is XC1736D"},
      {"an RBT file's closing byte", dir.Write("d.rbt", RbtFile(PatternBytes(2267))), 0, 204,
       "The file sends 2268 bytes, the closing FF byte included; XC1718D takes 2267 at most; the smallest type "
       "that holds it is XC1736D"},
      {"FF padding that makes it too big", paddedMcs, 2, 111,
       "The file sends 9000 bytes; XC1765D takes 8191 at most; it is a design of 3000 bytes followed by 6000 bytes "
       "of FF padding, which srec_cat " +
           paddedMcs + " -intel -crop 0 3000 -o " + (dir.Path() / "padded-cut.mcs").string() + " -intel cuts off"},
  };
  for (const Case& c : cases) {
    CountingBoardProvider ports;
    Settings settings = SettingsFor(c.file);
    settings.memoryFlags = {};
    settings.memoryFlags[c.memoryIndex] = 1;
    const DownloadOutcome outcome = Download(settings, ports);
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_EQ(outcome.message, "Selected memory type is to small") << c.name;
    EXPECT_EQ(DownloadHint(settings, outcome), c.hint) << c.name;
  }
}

TEST(Download, AMissingFileIsFoundAfterStartUpAndConfiguration) {
  CountingBoardProvider ports;
  const DownloadOutcome outcome = Download(SettingsFor("/nonexistent/design.mcs"), ports);
  EXPECT_EQ(outcome.status, 20);
  EXPECT_EQ(outcome.message, "Can't open data file /nonexistent/design.mcs: No such file or directory");
  ASSERT_TRUE(ports.board);
  EXPECT_TRUE(ports.board->Configured());
  EXPECT_EQ(ports.board->MemoryType(), 5);
}

TEST(Download, ANameWithANulIsNotOpenedUnderAShorterName) {
  ScratchDir dir;
  dir.Write("a", McsFile(PatternBytes(10)));
  CountingBoardProvider ports;
  const std::string name = (dir.Path() / "a").string() + std::string("\0.mcs", 5);
  const DownloadOutcome outcome = Download(SettingsFor(name), ports);
  EXPECT_EQ(outcome.status, 20);
  EXPECT_NE(outcome.message.find("Invalid argument"), std::string::npos) << outcome.message;
  EXPECT_EQ(ports.board->ByteCounter(), 0u);
}

TEST(Download, AFailedConfigurationSendsNothingMore) {
  // Start-up, the configuration frame and one status read, then nothing.
  constexpr std::uint64_t kWritesUntilEcho = 145501 + 30 + 30 + 24 * 3;
  for (BoardOptions board : {BoardOptions{.absent = true}, BoardOptions{.badEcho = true}}) {
    CountingBoardProvider ports(board);
    const DownloadOutcome outcome = Download(SettingsFor(TAVRENK_EXAMPLES_DIR "/blinky.mcs"), ports);
    EXPECT_EQ(outcome.status, 110);
    EXPECT_EQ(outcome.message, "Error in communication with Simulator");
    EXPECT_EQ(ports.writes, kWritesUntilEcho);
  }
}

// A port that says at the end that an access never reached the hardware.
class LossyProvider final : public PortProvider {
 public:
  explicit LossyProvider(std::string fault, BoardOptions options = {}) : fault_(std::move(fault)), options_(options) {}
  PortOpening Open(std::optional<std::uint16_t> address) override {
    return {std::make_shared<Lossy>(std::make_shared<EmulatedBoard>(*address, options_), fault_), {}};
  }

 private:
  struct Lossy final : PortIo {
    Lossy(std::shared_ptr<EmulatedBoard> board, std::string fault) : board(std::move(board)), fault(std::move(fault)) {}
    void Out(std::uint16_t a, std::uint8_t v) override { board->Out(a, v); }
    std::uint8_t In(std::uint16_t a) override { return board->In(a); }
    void DisableInterrupts() override {}
    void EnableInterrupts() override {}
    std::string Flush() override { return fault; }
    std::shared_ptr<EmulatedBoard> board;
    std::string fault;
  };
  std::string fault_;
  BoardOptions options_;
};

TEST(Download, SucceedsOnlyWhenEveryAccessReachedThePort) {
  const Settings settings = SettingsFor(TAVRENK_EXAMPLES_DIR "/blinky.mcs");
  LossyProvider fine("");
  EXPECT_TRUE(Download(settings, fine).Succeeded());

  const std::string fault = "PPWDATA on /dev/parport0 failed: Input/output error";
  LossyProvider lost(fault);
  const DownloadOutcome seemedFine = Download(settings, lost);
  EXPECT_EQ(seemedFine.status, 110);
  EXPECT_EQ(seemedFine.message, "Error in communication with Simulator");
  EXPECT_EQ(DownloadHint(settings, seemedFine), fault);

  // A failure keeps its own code and message; the fault is its second line.
  LossyProvider absent(fault, BoardOptions{.absent = true});
  const DownloadOutcome failed = Download(settings, absent);
  EXPECT_EQ(failed.status, 110);
  EXPECT_EQ(failed.message, "Error in communication with Simulator");
  EXPECT_EQ(DownloadHint(settings, failed), fault);
  const DownloadOutcome missing = Download(SettingsFor("/no/such/file.mcs"), lost);
  EXPECT_EQ(missing.status, 20);
  EXPECT_EQ(missing.message, "Can't open data file /no/such/file.mcs: No such file or directory");
  EXPECT_EQ(missing.hint, fault);
}

TEST(Download, LoadsTheExamplesAndReportsProgress) {
  for (const char* name : {"blinky.mcs", "blinky.rbt"}) {
    const std::string path = std::string(TAVRENK_EXAMPLES_DIR) + "/" + name;
    std::vector<DownloadProgress> reports;
    CountingBoardProvider ports;
    Settings settings = SettingsFor(path, "3bc");
    settings.memoryFlags = {0, 1, 0, 0, 0, 0};
    settings.resetFlags = {0, 1};
    const DownloadOutcome outcome = Download(settings, ports, [&](const DownloadProgress& p) { reports.push_back(p); });
    EXPECT_TRUE(outcome.Succeeded()) << name << ": " << outcome.message;
    EXPECT_TRUE(ports.board->TargetReleased());
    EXPECT_EQ(ports.board->MemoryType(), 1);
    EXPECT_EQ(ports.board->ResetPolarity(), 1);

    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports.front().stage, DownloadStage::kStartingBoard);
    EXPECT_EQ(reports[1].stage, DownloadStage::kConfiguring);
    EXPECT_EQ(reports.back().stage, DownloadStage::kChecking);
    EXPECT_EQ(reports.back().bytesRead, std::filesystem::file_size(path));
    EXPECT_EQ(reports.back().totalBytes, std::filesystem::file_size(path));
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].bytesRead, reports[i - 1].bytesRead);
  }
}

TEST(Download, ProgressStaysRareForLargeFiles) {
  ScratchDir dir;
  const std::string path = dir.Write("big.rbt", RbtFile(PatternBytes(130000), 64));
  int calls = 0;
  CountingBoardProvider ports;
  const DownloadOutcome outcome = Download(SettingsFor(path), ports, [&](const DownloadProgress&) { ++calls; });
  EXPECT_TRUE(outcome.Succeeded()) << outcome.message;
  EXPECT_LT(calls, 200);  // about one per 16 KB of a 1.1 MB file
}

}  // namespace
}  // namespace tavrenk
