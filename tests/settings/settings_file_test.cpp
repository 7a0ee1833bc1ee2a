#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_source.h"
#include "common/text.h"
#include "engine/download.h"
#include "support/case_names.h"
#include "support/child_process.h"
#include "support/data_files.h"
#include "support/port_address_cases.h"
#include "support/sources.h"

namespace tavrenk {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ::tavrenk::testing::TestNameOf;
using testing::EntryPointAddressCases;
using testing::FitsAddressField;
using testing::PortAddressCase;

constexpr std::string_view kDefaultsFile =
    "[Setting]\r\nMemory=5\r\nReset=0\r\nSimFile=NO\r\nPort=LPTx\r\nAddress=   \r\n";
const std::string kNoConfig(kNoConfigurationFileMessage);

// The reader's message for lines that are no settings.
std::string NotASetting(const std::string& file, int firstLine, int count = 1) {
  return kNoConfig + ": line " + std::to_string(firstLine) + " of " + file + " is not a setting" +
         (count > 1 ? " (" + std::to_string(count) + " such lines in all)" : "");
}

using MemoryFlags = std::array<std::uint16_t, kMemoryTypeCount>;
using ResetFlags = std::array<std::uint16_t, kResetPolarityCount>;

// A group with only this flag set; kNone sets none.
constexpr int kNone = -1;
template <typename Flags>
Flags Only(int index) {
  Flags flags{};
  if (index != kNone) flags[static_cast<std::size_t>(index)] = 1;
  return flags;
}

Settings MakeSettings(int memory, int reset, std::string address, std::string name) {
  Settings settings;
  settings.memoryFlags = Only<MemoryFlags>(memory);
  settings.resetFlags = Only<ResetFlags>(reset);
  settings.portAddress = std::move(address);
  settings.dataFileName = std::move(name);
  return settings;
}

Settings Defaults() {
  Settings settings;
  SetDefaultSettings(settings);
  return settings;
}

void ExpectSameStored(const Settings& actual, const Settings& expected) {
  EXPECT_EQ(actual.memoryFlags, expected.memoryFlags);
  EXPECT_EQ(actual.resetFlags, expected.resetFlags);
  EXPECT_EQ(actual.portAddress, expected.portAddress);
  EXPECT_EQ(actual.dataFileName, expected.dataFileName);
  EXPECT_EQ(actual.boardText, expected.boardText);
}

Settings OnBoard(Settings settings, std::string boardText) {
  settings.boardText = std::move(boardText);
  return settings;
}

// Mixed case, 300 characters.
std::string LongMixedCaseName() {
  std::string name = "/Home/Dev/Chips/";
  while (name.size() < 296) name += "AbCdE-fGh_";
  name.resize(296);
  return name + ".Mcs";
}

class SettingsFileTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Made()) << std::strerror(errno);
    directory_ = scratch_.Path();
  }

  std::string PathOf(std::string_view name) const { return (directory_ / name).string(); }
  std::string ConfigPath() const { return PathOf(kSettingsFileName); }

  static void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
  }
  // "" for what is not a regular file.
  static std::string ReadBytes(const std::string& path) {
    if (!fs::is_regular_file(path)) return {};
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::ScratchDir scratch_;
  fs::path directory_;
};

// --- the writer ---------------------------------------------------------

TEST_F(SettingsFileTest, DefaultsWriteTheSixLinesExactly) {
  const Settings settings = Defaults();
  EXPECT_EQ(FormatSettingsFile(settings), kDefaultsFile);
  std::string error;
  ASSERT_TRUE(WriteSettingsFile(settings, &error, ConfigPath())) << error;
  EXPECT_EQ(ReadBytes(ConfigPath()), kDefaultsFile);
  EXPECT_EQ(Entries(), std::vector<std::string>{kSettingsFileName});
}

struct FormatCase {
  const char* name;
  Settings settings;
  std::string_view file;
};

TEST(SettingsFormat, WritesOneLinePerSetFlagAndTheNameAsHeld) {
  Settings severalFlags = MakeSettings(1, 0, "2F8", "Not read");
  severalFlags.memoryFlags[4] = 1;
  severalFlags.resetFlags[1] = 2;
  const FormatCase cases[] = {
      {"several flags of a group, each written", severalFlags,
       "[Setting]\r\nMemory=1\r\nMemory=4\r\nReset=0\r\nReset=1\r\nSimFile=NO\r\nPort=LPTx\r\nAddress=2F8\r\n"},
      {"a group without a flag has no line", MakeSettings(kNone, kNone, "", ""),
       "[Setting]\r\nSimFile=\r\nPort=LPTx\r\nAddress=\r\n"},
      {"only \"Not read\" exactly is NO", MakeSettings(0, 1, "3bc", "not read"),
       "[Setting]\r\nMemory=0\r\nReset=1\r\nSimFile=not read\r\nPort=LPTx\r\nAddress=3bc\r\n"},
      {"a four-digit address as held", MakeSettings(5, 0, "d010", "/p/Chip.rbt"),
       "[Setting]\r\nMemory=5\r\nReset=0\r\nSimFile=/p/Chip.rbt\r\nPort=LPTx\r\nAddress=d010\r\n"},
      {"the address ends at its NUL", MakeSettings(5, 0, "2\0F"s, "/p/Chip.rbt"),
       "[Setting]\r\nMemory=5\r\nReset=0\r\nSimFile=/p/Chip.rbt\r\nPort=LPTx\r\nAddress=2\r\n"},
      {"another board adds its line after the others, as written",
       OnBoard(MakeSettings(5, 0, "", "/p/Chip.rbt"), "ftdi:s:0x0403:0x6001:A1b2C3,rate=250000"),
       "[Setting]\r\nMemory=5\r\nReset=0\r\nSimFile=/p/Chip.rbt\r\nPort=LPTx\r\nAddress=\r\n"
       "Board=ftdi:s:0x0403:0x6001:A1b2C3,rate=250000\r\n"},
      {"the default board adds none: the file older versions wrote",
       OnBoard(MakeSettings(5, 0, "378", "/p/Chip.rbt"), "parport"),
       "[Setting]\r\nMemory=5\r\nReset=0\r\nSimFile=/p/Chip.rbt\r\nPort=LPTx\r\nAddress=378\r\n"},
      {"a parallel port named by its device is another board", OnBoard(MakeSettings(5, 0, "", "NO"), "parport:"),
       "[Setting]\r\nMemory=5\r\nReset=0\r\nSimFile=NO\r\nPort=LPTx\r\nAddress=\r\nBoard=parport:\r\n"},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(FormatSettingsFile(c.settings), c.file) << c.name;
}

// --- save, then open ----------------------------------------------------

struct RoundTripCase {
  const char* name;
  Settings saved;
  Settings expected;  // read into MakeSettings(3, 1, "FFF", "before")
};

TEST_F(SettingsFileTest, SaveThenOpenGivesTheSettingsBack) {
  const std::string longName = LongMixedCaseName();
  ASSERT_EQ(longName.size(), 300u);
  const std::string longestName(kMaxDataFileNameLength, 'Q');
  const RoundTripCase cases[] = {
      {"300-character mixed-case name, address upper-cased", MakeSettings(2, 1, "2f8", longName),
       MakeSettings(2, 1, "2F8", longName)},
      {"defaults", Defaults(), Defaults()},
      {"a four-digit address, upper-cased", MakeSettings(1, 0, "e00c", "a.mcs"), MakeSettings(1, 0, "E00C", "a.mcs")},
      {"longest name", MakeSettings(0, 0, "3BC", longestName), MakeSettings(0, 0, "3BC", longestName)},
      {"empty groups keep what the record had", MakeSettings(kNone, kNone, "", ""), MakeSettings(3, 1, "", "")},
      {"a name with blanks at both ends", MakeSettings(4, 0, "1", " My Chip.MCS "),
       MakeSettings(4, 0, "1", " My Chip.MCS ")},
      {"a board's text kept as written", OnBoard(MakeSettings(5, 0, "", "a.mcs"), "ssh:Anna@Lab-PC:gpio:Pi Header"),
       OnBoard(MakeSettings(5, 0, "", "a.mcs"), "ssh:Anna@Lab-PC:gpio:Pi Header")},
      {"the default board back as the default", OnBoard(Defaults(), "parport"), Defaults()},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    ASSERT_TRUE(WriteSettingsFile(c.saved, &error, ConfigPath())) << error;
    Settings read = MakeSettings(3, 1, "FFF", "before");
    std::vector<std::string> messages;
    EXPECT_TRUE(ReadSettingsFile(
        read, [&](std::string_view m) { messages.emplace_back(m); }, ConfigPath()));
    ExpectSameStored(read, c.expected);
    EXPECT_TRUE(messages.empty());
  }
}

TEST_F(SettingsFileTest, OutOfRangeValueClearsTheGroupAndTheSaveWritesNoLineForIt) {
  WriteBytes(ConfigPath(), "Memory=6\r\nReset=-1\r\n");
  Settings settings = Defaults();
  ASSERT_TRUE(ReadSettingsFile(settings, {}, ConfigPath()));
  EXPECT_EQ(settings.memoryFlags, Only<MemoryFlags>(kNone));
  EXPECT_EQ(settings.resetFlags, Only<ResetFlags>(kNone));
  ASSERT_TRUE(WriteSettingsFile(settings, nullptr, ConfigPath()));
  EXPECT_EQ(ReadBytes(ConfigPath()), "[Setting]\r\nSimFile=NO\r\nPort=LPTx\r\nAddress=   \r\n");
}

// --- the reader ---------------------------------------------------------

struct ReaderCase {
  const char* name;
  std::string file;
  int memory;  // the flag set afterwards, or kNone
  int reset;
  std::string address;
  std::string dataFile;
  std::string message = "";  // the reader's one message, "@" standing for the file's name
  std::string board = std::string(kDefaultBoardText);
};

// What every case starts from.
const int kBaseMemory = 5;
const int kBaseReset = 1;
const char* const kBaseAddress = "378";
const char* const kBaseName = "/old/Chip.mcs";

const std::string kLongestName(kMaxDataFileNameLength, 'n');

const ReaderCase kReaderCases[] = {
    {"keys in any letter case", "memory=2\r\nReSeT=0\r\nsimFILE=/a/B.mcs\r\naddress=2f8\r\n", 2, 0, "2F8", "/a/B.mcs"},
    {"leading white space, control bytes, empty lines", "\r\n \t\0\x01\r\n\n   Memory=3\r\n\t\tReset=0"s, 3, 0,
     kBaseAddress, kBaseName},
    {"a blank before = makes the key unknown", "Memory =2\r\nReset\t=0\r\n", kBaseMemory, kBaseReset, kBaseAddress,
     kBaseName},
    {"blanks between = and the number are skipped", "Memory=   4\r\n", 4, kBaseReset, kBaseAddress, kBaseName},
    {"a blank or tab after the number chooses index 0", "Memory=4 \r\nReset=1\t\r\n", 0, 0, kBaseAddress, kBaseName},
    {"$ reads hexadecimal, + is allowed", "Memory=$3\r\nReset=+0\r\n", 3, 0, kBaseAddress, kBaseName},
    {"an empty value or letters choose index 0", "Memory=\r\nReset=High\r\n", 0, 0, kBaseAddress, kBaseName},
    {"6 clears the memory group", "Memory=6\r\n", kNone, kBaseReset, kBaseAddress, kBaseName},
    {"-1 and 2 clear their groups", "Memory=-1\r\nReset=2\r\n", kNone, kNone, kBaseAddress, kBaseName},
    {"the low 16 bits count, signed", "Memory=65538\r\nReset=$FFFF\r\n", 2, kNone, kBaseAddress, kBaseName},
    {"values other than the name keep 50 characters",
     "Memory=" + std::string(49, ' ') + "12\r\nReset=" + std::string(50, ' ') + "1\r\n", 1, 0, kBaseAddress, kBaseName},
    {"the later of two lines decides", "Memory=1\r\nAddress=2F8\r\nMemory=3\r\naddress=3bc\r\n", 3, kBaseReset, "3BC",
     kBaseName},
    {"NO means no file", "SimFile=NO\r\n", kBaseMemory, kBaseReset, kBaseAddress, kNoDataFile},
    {"no in lower case", "SimFile=no", kBaseMemory, kBaseReset, kBaseAddress, kNoDataFile},
    {"nO in mixed case", "SimFile=nO\r\n", kBaseMemory, kBaseReset, kBaseAddress, kNoDataFile},
    {"NO with a blank is a name", "SimFile=NO \r\n", kBaseMemory, kBaseReset, kBaseAddress, "NO "},
    {"an empty name", "SimFile=\r\n", kBaseMemory, kBaseReset, kBaseAddress, ""},
    {"the name as written, = inside it", "SimFile=C:\\Work\\a=b\\Chip.Mcs\r\n", kBaseMemory, kBaseReset, kBaseAddress,
     "C:\\Work\\a=b\\Chip.Mcs"},
    {"the longest name is kept whole", "SimFile=" + kLongestName + "\r\nMemory=1\r\n", 1, kBaseReset, kBaseAddress,
     kLongestName},
    {"a longer name is refused, not cut, and the lines after it count",
     "Memory=2\r\nSimFile=" + kLongestName + "tail\r\nMemory=1\r\n", 1, kBaseReset, kBaseAddress, kBaseName,
     "SimFile= on line 2 of @ is longer than 4095 characters; the data file name is left as it was"},
    {"the address upper-cased, blanks kept", "Address=1a \r\n", kBaseMemory, kBaseReset, "1A ", kBaseName},
    {"an empty address", "Address=\r\n", kBaseMemory, kBaseReset, "", kBaseName},
    {"an address of four characters, upper-cased", "Address=d010\r\n", kBaseMemory, kBaseReset, "D010", kBaseName},
    {"an address of five characters is refused", "Address=2F8A0\r\n", kBaseMemory, kBaseReset, kBaseAddress, kBaseName},
    {"an address ends at a NUL, as the writer ends it",
     "Address=\xd3\0"
     "9\r\n"s,
     kBaseMemory, kBaseReset, "\xd3", kBaseName},
    {"five characters with a NUL among them are refused", "Address=2\0F8A\r\n"s, kBaseMemory, kBaseReset, kBaseAddress,
     kBaseName},
    {"unknown keys and the Port line are ignored silently", "Port=LPT2\r\nColor=red\r\n=5\r\n", kBaseMemory, kBaseReset,
     kBaseAddress, kBaseName},
    {"lines without =: [ and ; silent, the others one message for all",
     "[Setting]\r\n;comment\r\n\r\n  hello\r\nMemory=1\r\n9lives\r\n#x\r\n[x\r\n", 1, kBaseReset, kBaseAddress,
     kBaseName, "No configuration file: line 4 of @ is not a setting (3 such lines in all)"},
    {"one line that is no setting", "Memory=1\nReset=0\n\n\nnonsense\n", 1, 0, kBaseAddress, kBaseName,
     "No configuration file: line 5 of @ is not a setting"},
    {"both findings in one message", "junk\r\nSimFile=" + kLongestName + "x\r\n", kBaseMemory, kBaseReset, kBaseAddress,
     kBaseName,
     "No configuration file: line 1 of @ is not a setting\n"
     "SimFile= on line 2 of @ is longer than 4095 characters; the data file name is left as it was"},
    {"a section line holding = is an unknown key", "[Setting] Memory=2\r\n", kBaseMemory, kBaseReset, kBaseAddress,
     kBaseName},
    {"lines ended by LF alone", "[Setting]\nMemory=2\nReset=0\nSimFile=/tmp/x.rbt\nPort=LPTx\nAddress=2bc\n", 2, 0,
     "2BC", "/tmp/x.rbt"},
    {"lines ended by CR alone", "Memory=4\rReset=0\r", 4, 0, kBaseAddress, kBaseName},
    {"Ctrl-Z ends the file, the text before it on its line counts",
     "Memory=1\r\nAddress=2F\x1a"
     "8\r\nMemory=3\r\nbad line\r\n",
     1, kBaseReset, "2F", kBaseName},
    {"Ctrl-Z at the start of a line", "Reset=0\r\n\x1aMemory=2\r\n", kBaseMemory, 0, kBaseAddress, kBaseName},
    {"an empty file", "", kBaseMemory, kBaseReset, kBaseAddress, kBaseName},
    {"Board= in any letter case, its value as written", "bOaRd=ftdi:s:0x0403:0x6001:A1b2\r\n", kBaseMemory, kBaseReset,
     kBaseAddress, kBaseName, "", "ftdi:s:0x0403:0x6001:A1b2"},
    {"a board text longer than 50 characters is kept whole",
     "Board=ssh:someone@a-rather-long-host-name.lab.example:ftdi:s:0x0403:0x6001:SERIAL\r\n", kBaseMemory, kBaseReset,
     kBaseAddress, kBaseName, "", "ssh:someone@a-rather-long-host-name.lab.example:ftdi:s:0x0403:0x6001:SERIAL"},
    {"an unknown board text is kept for the program to judge", "Board=Serial Port \r\n", kBaseMemory, kBaseReset,
     kBaseAddress, kBaseName, "", "Serial Port "},
    {"the later Board= line decides", "Board=emulator\r\nMemory=2\r\nBOARD=gpio\r\n", 2, kBaseReset, kBaseAddress,
     kBaseName, "", "gpio"},
    {"a blank before = leaves the board", "Board =emulator\r\n", kBaseMemory, kBaseReset, kBaseAddress, kBaseName},
};

void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

class ReaderTest : public SettingsFileTest, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(ReaderTest, AppliesWhatTheFileSays) {
  const ReaderCase& c = GetParam();
  WriteBytes(ConfigPath(), c.file);
  Settings settings = MakeSettings(kBaseMemory, kBaseReset, kBaseAddress, kBaseName);
  std::vector<std::string> messages;
  EXPECT_TRUE(ReadSettingsFile(
      settings, [&](std::string_view m) { messages.emplace_back(m); }, ConfigPath()));
  ExpectSameStored(settings, OnBoard(MakeSettings(c.memory, c.reset, c.address, c.dataFile), c.board));
  std::string expected = c.message;
  for (std::size_t at = expected.find('@'); at != std::string::npos; at = expected.find('@')) {
    expected.replace(at, 1, ConfigPath());
  }
  EXPECT_EQ(messages, expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderTest, ::testing::ValuesIn(kReaderCases),
                         [](const auto& info) { return TestNameOf(info.param.name); });

// Address= through the reader, then the download's check on what it kept.
class AddressLineTest : public SettingsFileTest, public ::testing::WithParamInterface<PortAddressCase> {};

TEST_P(AddressLineTest, MeansWhatTheCheckSays) {
  const PortAddressCase& c = GetParam();
  WriteBytes(ConfigPath(), "[Setting]\r\nAddress=" + c.text + "\r\n");
  Settings settings = Defaults();
  ASSERT_TRUE(ReadSettingsFile(settings, {}, ConfigPath()));
  EXPECT_EQ(settings.portAddress, FitsAddressField(c) ? UpperCased(c.text) : Defaults().portAddress);
  EXPECT_EQ(CheckPortAddress(settings.portAddress), c.port);
  // A text too long leaves the defaults' blanks, which were never set.
  EXPECT_EQ(PortAddressHint(settings.portAddress), FitsAddressField(c) && !c.unsetHint ? "" : kNoPortAddressHint);
}

INSTANTIATE_TEST_SUITE_P(Addresses, AddressLineTest, ::testing::ValuesIn(EntryPointAddressCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsReadError, IsReportedAfterTheLineMessagesAndChangesNothing) {
  ::tavrenk::testing::FailingAfter source("bad line\r\nMemory=1\r\nSimFile=/new/Chip.mcs\r\nAddr");
  Settings settings = Defaults();
  std::vector<std::string> messages;
  EXPECT_FALSE(ReadSettingsFrom(
      source, settings, [&](std::string_view m) { messages.emplace_back(m); }, "tavrenk.cfg"));
  ExpectSameStored(settings, Defaults());
  EXPECT_EQ(messages,
            (std::vector<std::string>{NotASetting("tavrenk.cfg", 1) +
                                      "\nError reading configuration file tavrenk.cfg: " + std::strerror(EIO)}));
}

TEST_F(SettingsFileTest, OpenOfAFileThatFailsToReadReportsItAndGoesOn) {
  // Reading this process's memory at offset 0 fails with an I/O error.
  const std::string path = "/proc/self/mem";
  FileOpenError openError;
  const auto probe = FileSource::Open(path, openError);
  std::array<char, 1> byte{};
  if (!probe || probe->Read(byte).errorNumber == 0) GTEST_SKIP() << path << " does not fail to read here";

  Settings settings = Defaults();
  const SettingCommandOutcome outcome = OpenSettingCommand(settings, path);
  ExpectSameStored(settings, Defaults());
  ASSERT_EQ(outcome.messages.size(), 1u);
  EXPECT_EQ(outcome.messages[0].rfind(kSettingsReadErrorMessage, 0), 0u) << outcome.messages[0];
}

// --- failed saves ---------------------------------------------------------

const std::string kOldFile = "[Setting]\r\nMemory=2\r\nAddress=2F8\r\n";

class SaveFailureTest;

struct SaveFailureCase {
  const char* name;
  // Prepares the failure; returns the path to save to.
  std::function<std::string(SaveFailureTest&)> arrange;
  int expectedError;
  bool permissionBits = false;  // root writes regardless of them
};

void PrintTo(const SaveFailureCase& c, std::ostream* out) { *out << c.name; }

class SaveFailureTest : public SettingsFileTest, public ::testing::WithParamInterface<SaveFailureCase> {
 public:
  std::string ExistingConfig() {
    WriteBytes(ConfigPath(), kOldFile);
    return ConfigPath();
  }
  // A full disk as far as this process can tell: writes past a few bytes fail.
  void LimitFileSize(rlim_t bytes) {
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &savedLimit_.emplace()), 0);
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = *savedLimit_;
    limit.rlim_cur = bytes;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  void RestoreFileSize() {
    if (savedLimit_) ::setrlimit(RLIMIT_FSIZE, &*savedLimit_);
    savedLimit_.reset();
  }
  void TearDown() override {
    RestoreFileSize();
    SettingsFileTest::TearDown();
  }

 private:
  std::optional<rlimit> savedLimit_;
};

const SaveFailureCase kSaveFailureCases[] = {
    {"directory does not exist", [](SaveFailureTest& t) { return t.PathOf("missing/tavrenk.cfg"); }, ENOENT},
    {"disk full",
     [](SaveFailureTest& t) {
       const std::string path = t.ExistingConfig();
       t.LimitFileSize(10);
       return path;
     },
     EFBIG},
    {"a directory where the file should be",
     [](SaveFailureTest& t) {
       fs::create_directory(t.ConfigPath());
       return t.ConfigPath();
     },
     EISDIR},
    {"directory without write permission",
     [](SaveFailureTest& t) {
       const std::string path = t.ExistingConfig();
       fs::permissions(t.directory_, fs::perms::owner_read | fs::perms::owner_exec);
       return path;
     },
     EACCES, true},
    {"file without write permission",
     [](SaveFailureTest& t) {
       const std::string path = t.ExistingConfig();
       fs::permissions(path, fs::perms::owner_read);
       return path;
     },
     EACCES, true},
};

TEST_P(SaveFailureTest, LeavesTheOldFileWholeAndReportsTheReason) {
  const SaveFailureCase& c = GetParam();
  if (c.permissionBits && ::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  const std::string path = c.arrange(*this);
  const std::vector<std::string> before = Entries();
  const std::string oldContent = ReadBytes(ConfigPath());

  std::string error;
  EXPECT_FALSE(WriteSettingsFile(Defaults(), &error, path));
  EXPECT_EQ(error, std::strerror(c.expectedError));
  const SettingCommandOutcome outcome = SaveSettingCommand(Defaults(), path);
  RestoreFileSize();

  EXPECT_FALSE(outcome.settingsChanged);
  EXPECT_EQ(outcome.messages,
            std::vector<std::string>{"File can't open\n" + path + ": " + std::strerror(c.expectedError)});
  EXPECT_EQ(ReadBytes(ConfigPath()), oldContent);
  EXPECT_EQ(Entries(), before) << "no new file is left behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveFailureTest, ::testing::ValuesIn(kSaveFailureCases),
                         [](const auto& info) { return TestNameOf(info.param.name); });

TEST_F(SettingsFileTest, SettingsTheFileCannotHoldAreRefusedBeforeTouchingIt) {
  WriteBytes(ConfigPath(), kOldFile);
  const std::pair<Settings, std::string_view> cases[] = {
      {MakeSettings(5, 0, "", "/p/a\nb.mcs"), "line break or Ctrl-Z"},
      {MakeSettings(5, 0, "", "/p/a\rb.mcs"), "line break or Ctrl-Z"},
      {MakeSettings(5, 0, "", "/p/a\x1a.mcs"), "line break or Ctrl-Z"},
      {MakeSettings(5, 0, "", std::string(kMaxDataFileNameLength + 1, 'x')), "longer than 4095"},
      {MakeSettings(5, 0, "2F8A0", "a.mcs"), "longer than 4"},
      {OnBoard(MakeSettings(5, 0, "", "a.mcs"), "ssh:lab\r\nMemory=0"), "line break or Ctrl-Z"},
  };
  for (const auto& [settings, reason] : cases) {
    std::string error;
    EXPECT_FALSE(WriteSettingsFile(settings, &error, ConfigPath()));
    EXPECT_NE(error.find(reason), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(ConfigPath()), kOldFile);
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{kSettingsFileName});
}

// --- what a save keeps ----------------------------------------------------

TEST_F(SettingsFileTest, SaveKeepsTheOldFilesPermissionsAndGivesANewOneTheUsualOnes) {
  const mode_t oldMask = ::umask(022);
  ASSERT_TRUE(WriteSettingsFile(Defaults(), nullptr, ConfigPath()));
  EXPECT_EQ(fs::status(ConfigPath()).permissions(), static_cast<fs::perms>(0644));
  fs::permissions(ConfigPath(), static_cast<fs::perms>(0600));
  ASSERT_TRUE(WriteSettingsFile(MakeSettings(1, 1, "2F8", "x.mcs"), nullptr, ConfigPath()));
  EXPECT_EQ(fs::status(ConfigPath()).permissions(), static_cast<fs::perms>(0600));
  ::umask(oldMask);
}

// A live link and a dangling one alike (the rule of trace and dump too):
// the file it names is written, and the link stays.
TEST_F(SettingsFileTest, SaveThroughASymbolicLinkUpdatesTheFileItNames) {
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling" : "live");
    const std::string real = PathOf("real.cfg");
    fs::remove(real);
    fs::remove(ConfigPath());
    if (!dangling) WriteBytes(real, kOldFile);
    fs::create_symlink("real.cfg", ConfigPath());
    ASSERT_TRUE(WriteSettingsFile(Defaults(), nullptr, ConfigPath()));
    EXPECT_TRUE(fs::is_symlink(ConfigPath()));
    EXPECT_EQ(ReadBytes(real), kDefaultsFile);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"real.cfg", kSettingsFileName}));
  }
}

// --- the two commands and the start-up load ---------------------------------

TEST_F(SettingsFileTest, OpenWithoutAFileSaysSoAndChangesNothing) {
  Settings settings = MakeSettings(2, 1, "2F8", "/p/Chip.mcs");
  const SettingCommandOutcome outcome = OpenSettingCommand(settings, ConfigPath());
  EXPECT_FALSE(outcome.settingsChanged);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{"File can't open"});
  ExpectSameStored(settings, MakeSettings(2, 1, "2F8", "/p/Chip.mcs"));
}

TEST_F(SettingsFileTest, OpenAppliesTheFileAndPassesTheReadersMessages) {
  WriteBytes(ConfigPath(), "junk\r\nMemory=1\r\nmore junk\r\n");
  Settings settings = Defaults();
  const SettingCommandOutcome outcome = OpenSettingCommand(settings, ConfigPath());
  EXPECT_TRUE(outcome.settingsChanged);
  EXPECT_EQ(outcome.messages, (std::vector<std::string>{NotASetting(ConfigPath(), 1, 2)}));
  EXPECT_EQ(settings.memoryFlags, Only<MemoryFlags>(1));
}

TEST_F(SettingsFileTest, SaveSucceedsSilently) {
  const SettingCommandOutcome outcome = SaveSettingCommand(Defaults(), ConfigPath());
  EXPECT_FALSE(outcome.settingsChanged);
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_EQ(ReadBytes(ConfigPath()), kDefaultsFile);
}

TEST_F(SettingsFileTest, SaveRemovesTheNewFilesOfInterruptedSaves) {
  const pid_t gone = testing::GonePid();
  const std::string stale = ConfigPath() + ".new-" + std::to_string(gone) + "-0";
  const std::string running = ConfigPath() + ".new-" + std::to_string(getppid()) + "-0";
  const std::string foreign = PathOf("notes.new-" + std::to_string(gone) + "-0");
  for (const std::string& path : {stale, running, foreign}) WriteBytes(path, "[Setting]\r\n");
  EXPECT_TRUE(SaveSettingCommand(Defaults(), ConfigPath()).messages.empty());
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(running)) << "a save still running keeps its file";
  EXPECT_TRUE(fs::exists(foreign)) << "another file's name is not ours";
  EXPECT_EQ(ReadBytes(ConfigPath()), kDefaultsFile);
}

// What stands at the name tavrenk.cfg, made in the test's directory.
struct ConfigOddity {
  const char* name;
  std::function<void(const std::string& path)> make;
  std::string reason;
  bool permissionBits = false;
};

const ConfigOddity kConfigOddities[] = {
    {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
     "a named pipe (FIFO) is not a regular file"},
    {"a character device", [](const std::string& path) { fs::create_symlink("/dev/zero", path); },
     "a character device is not a regular file"},
    {"a directory", [](const std::string& path) { fs::create_directory(path); }, "a directory is not a regular file"},
    {"a socket",
     [](const std::string& path) {
       const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       ASSERT_LT(path.size(), sizeof address.sun_path);
       std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
       ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
       ::close(fd);
     },
     "a socket is not a regular file"},
    {"a file without read permission",
     [](const std::string& path) {
       SettingsFileTest::WriteBytes(path, "Memory=1\r\n");
       fs::permissions(path, fs::perms::none);
     },
     std::strerror(EACCES), true},
};

void PrintTo(const ConfigOddity& c, std::ostream* out) { *out << c.name; }

class ConfigOddityTest : public SettingsFileTest, public ::testing::WithParamInterface<ConfigOddity> {};

TEST_P(ConfigOddityTest, IsReportedOnceAndTheDefaultsStay) {
  const ConfigOddity& c = GetParam();
  if (c.permissionBits && ::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  c.make(ConfigPath());
  const std::string message = "Error reading configuration file " + ConfigPath() + ": " + c.reason;

  Settings settings = Defaults();
  std::vector<std::string> messages;
  LoadStartupSettings(
      settings, [&](std::string_view m) { messages.emplace_back(m); }, ConfigPath());
  EXPECT_EQ(messages, std::vector<std::string>{message});
  ExpectSameStored(settings, Defaults());

  const SettingCommandOutcome outcome = OpenSettingCommand(settings, ConfigPath());
  EXPECT_EQ(outcome.messages, std::vector<std::string>{"File can't open\n" + message});
  EXPECT_FALSE(outcome.settingsChanged);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigOddityTest, ::testing::ValuesIn(kConfigOddities),
                         [](const auto& info) { return TestNameOf(info.param.name); });

TEST_F(SettingsFileTest, StartupLoadPassesOverAMissingFileSilently) {
  Settings settings = Defaults();
  std::vector<std::string> messages;
  const auto collect = [&](std::string_view m) { messages.emplace_back(m); };
  LoadStartupSettings(settings, collect, ConfigPath());
  EXPECT_TRUE(messages.empty());
  ExpectSameStored(settings, Defaults());

  WriteBytes(ConfigPath(), "Reset=1\r\noops\r\n");
  LoadStartupSettings(settings, collect, ConfigPath());
  EXPECT_EQ(messages, std::vector<std::string>{NotASetting(ConfigPath(), 2)});
  EXPECT_EQ(settings.resetFlags, Only<ResetFlags>(1));
}

}  // namespace
}  // namespace tavrenk
