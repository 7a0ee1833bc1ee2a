// The probe's verdicts over every kind of board this computer can reach:
// the emulated board and its faults, a parallel port (ppdev fakes), GPIO
// lines and an FTDI adapter, each with the emulated board on its lines.
// What each probe sends is the download's start and first status read,
// then the second configuration and its status read, and nothing else.
#include "engine/probe.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "board/emulated_board.h"
#include "engine/board.h"
#include "engine/run.h"
#include "ftdi/ftdi_fake.h"
#include "ftdi/ftdi_provider.h"
#include "gpio/gpio_fakes.h"
#include "gpio/gpio_provider.h"
#include "parport/parport_fakes.h"
#include "parport/parport_provider.h"
#include "support/data_files.h"
#include "support/recording_port.h"

namespace tavrenk {
namespace {

using namespace testing;

// Runs the probe on boards built from fakes and checks both its verdict and the accesses it makes.
// Each case carries a maker that builds a fresh provider. The table test calls it twice, for a
// probe and for a download, and each run writes its own trace. The probe's trace must equal the
// start of the download's trace followed by the lines of a second configuration, recorded at
// kPort, the same address the settings give as "378". The remaining tests take verdicts through
// JSON and back, and check that a bad address, a missing port or a cancel leaves no readings.
constexpr std::uint16_t kPort = 0x378;

// A provider with the fakes it stands on, made afresh for every run.
class Rig final : public PortProvider {
 public:
  // Takes over the provider and a share of each fake behind it, so a maker can return one object
  // while its local pointers go away.
  Rig(std::unique_ptr<PortProvider> inner, std::vector<std::shared_ptr<void>> keep)
      : inner_(std::move(inner)), keep_(std::move(keep)) {}
  PortOpening Open(std::optional<std::uint16_t> address) override { return inner_->Open(address); }
  bool UsesIoAddress() const override { return inner_->UsesIoAddress(); }

 private:
  std::unique_ptr<PortProvider> inner_;
  // A shared_ptr<void> still runs the deleter of the type it was made from, so one list can hold
  // fakes of different types.
  std::vector<std::shared_ptr<void>> keep_;
};

using RigMaker = std::function<std::unique_ptr<PortProvider>(const ScratchDir&)>;

std::unique_ptr<PortProvider> Emulator(BoardOptions options) { return std::make_unique<EmulatorProvider>(options); }

// parport0 at 0x378, with or without a board on its lines.
std::unique_ptr<PortProvider> Ppdev(const ScratchDir& dir, bool board) {
  auto kernel = std::make_shared<FakeKernel>();
  // The only reference to the board goes to the kernel, so no Rig is needed here. Without a board
  // the registers have nothing behind them, and PpdevNoBoard expects kNoAnswer.
  if (board) kernel->board = std::make_shared<EmulatedBoard>(FakeKernel::kBoardPort);
  // The proc text gives the base address in decimal: 888 = 3*256 + 7*16 + 8 = 0x378, the address
  // the settings ask for. If the two differed, the probe would find no port at its address.
  const std::string proc = WriteProcTree(dir, {Port("parport0", "888\t0\n")});
  return std::make_unique<ParportProvider>(std::string(), ParportLocations{proc, "/dev"}, kernel);
}

// The header's chip; wiring as the board's lines reach it.
std::unique_ptr<PortProvider> Gpio(std::vector<BoardWire> wiring) {
  auto kernel = std::make_shared<FakeGpioKernel>();
  auto board = std::make_shared<EmulatedBoard>(kChipPort);
  // The chip's name and label come back in the verdict as "gpiochip0 (pinctrl-bcm2835)", so a
  // change here needs the same change in the Gpio cases below.
  kernel->AddChip("gpiochip0", "pinctrl-bcm2835", 54).Wire(board, std::move(wiring));
  return std::make_unique<Rig>(std::make_unique<GpioProvider>(GpioWiring{}, FakeGpioKernel::kRoot, kernel),
                               std::vector<std::shared_ptr<void>>{board});
}

// An FT232R with the board on its pins; unplugAt: the exchange that fails.
std::unique_ptr<PortProvider> Ftdi(std::optional<int> unplugAt) {
  auto bus = std::make_shared<FakeFtdi>();
  auto board = std::make_shared<EmulatedBoard>(FakeFtdi::kModelBase);
  // Bus 1, device 5 and the serial reappear in the verdict text of the Ftdi cases.
  bus->Plug(0x6001, 1, 5, "A1B2C3D4");
  // This is a bare pointer that owns nothing. The Rig returned below holds the board; without it
  // the board would be destroyed when this function returns.
  bus->model = board.get();
  bus->unplugAt = unplugAt;
  return std::make_unique<Rig>(std::make_unique<FtdiProvider>(FtdiOptions{}, bus),
                               std::vector<std::shared_ptr<void>>{board});
}

const std::vector<BoardWire> kDataAndFrameCrossed = {{17, 0x01}, {27, 0x04}, {22, 0x02}, {23, 0x08}, {24, 0x20}};

// One board and the verdict it must give. Status 0 goes with a memory size and an empty hint;
// status 110 goes with no memory and the start of a hint.
struct ProbeCase {
  std::string name;
  // Called twice in each test, so it must build new fakes on every call and not hand out shared
  // ones. The folder is for makers that need files, as Ppdev does.
  RigMaker make;
  int status;
  ProbeDiagnosis diagnosis;
  // In bytes, not bits: 1 MBit is 1048576 / 8 = 131072, and 256 KBit is 262144 / 8 = 32768. A case
  // with status 0 must set it, because the test dereferences it there.
  std::optional<std::uint32_t> memory;
  std::string board;      // where the verdict says the board is
  // Compared as a prefix and only when the status is not 0, so a case may give just the opening
  // words, as PpdevNoBoard does.
  std::string hintStart;  // of the line after the message
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ProbeCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.name; }

// The makers are lambdas, so no fake is built while this table is initialized. Hints for the
// emulator and the parallel port name status bit 5 and pin 12; those for GPIO and FTDI speak of
// the board's return line instead.
const ProbeCase kCases[] = {
    {"EmulatorGood", [](const ScratchDir&) { return Emulator({}); }, 0, ProbeDiagnosis::kAnswers, 131072,
     "the emulated board at 0x378", ""},
    {"Emulator256k", [](const ScratchDir&) { return Emulator({.is256k = true}); }, 0, ProbeDiagnosis::kAnswers, 32768,
     "the emulated board at 0x378", ""},
    {"EmulatorAbsent", [](const ScratchDir&) { return Emulator({.absent = true}); }, 110, ProbeDiagnosis::kNoAnswer,
     std::nullopt, "the emulated board at 0x378",
     "No board answers: the return line (status bit 5, DB-25 pin 12) reads high all the time; the board is off or "
     "not connected, pin 12 or ground is open, or the address is another port's"},
    {"EmulatorStuckLow", [](const ScratchDir&) { return Emulator({.stuckLow = true}); }, 110, ProbeDiagnosis::kStuckLow,
     std::nullopt, "the emulated board at 0x378",
     "The board's answers are lost: the return line (status bit 5, DB-25 pin 12) reads low all the time"},
    {"EmulatorBadEcho", [](const ScratchDir&) { return Emulator({.badEcho = true}); }, 110, ProbeDiagnosis::kNoEcho,
     std::nullopt, "the emulated board at 0x378",
     "The board answers but does not echo what it was told (sent 1 MBit, RESET High, came back XC17256D, RESET High; "
     "sent XC1765D, RESET Low, came back XC17128D, RESET Low): a data, clock or frame line is miswired"},
    {"PpdevGood", [](const ScratchDir& dir) { return Ppdev(dir, true); }, 0, ProbeDiagnosis::kAnswers, 131072,
     "the parallel port /dev/parport0 at 0x378", ""},
    {"PpdevNoBoard", [](const ScratchDir& dir) { return Ppdev(dir, false); }, 110, ProbeDiagnosis::kNoAnswer,
     std::nullopt, "the parallel port /dev/parport0 at 0x378", "No board answers: the return line (status bit 5"},
    {"GpioGood", [](const ScratchDir&) { return Gpio(kHeaderWiring); }, 0, ProbeDiagnosis::kAnswers, 131072,
     "GPIO lines 17,27,22,23,24,25 of gpiochip0 (pinctrl-bcm2835)", ""},
    {"GpioDataAndFrameCrossed", [](const ScratchDir&) { return Gpio(kDataAndFrameCrossed); }, 110,
     ProbeDiagnosis::kNoAnswer, std::nullopt, "GPIO lines 17,27,22,23,24,25 of gpiochip0 (pinctrl-bcm2835)",
     "No board answers: the board's return line reads high all the time; the board is off or not connected, or the "
     "return line or ground is open"},
    {"FtdiGood", [](const ScratchDir&) { return Ftdi(std::nullopt); }, 0, ProbeDiagnosis::kAnswers, 131072,
     "the FTDI adapter FT232R A1B2C3D4 at USB bus 1, device 5", ""},
    {"FtdiUnplugged", [](const ScratchDir&) { return Ftdi(1); }, 110, ProbeDiagnosis::kNoAnswer, std::nullopt,
     "the FTDI adapter FT232R A1B2C3D4 at USB bus 1, device 5", "No board answers: the board's return line"},
};

// A text trace with its runs written out, one access a line.
std::vector<std::string> TraceLines(const std::string& path) {
  // A file that cannot be opened gives an empty list and no error; the test guards against that
  // with ASSERT_FALSE(probed.empty()).
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    std::size_t count = 1;
    if (const std::size_t star = line.find(" *"); star != std::string::npos) {
      count = std::stoul(line.substr(star + 2));
      line.resize(star);
    }
    // What a board answered depends on the board, not on what was sent.
    if (line.starts_with("IN ")) line = line.substr(0, 7) + " ??";
    lines.insert(lines.end(), count, line);
  }
  return lines;
}

// The lines of the second configuration and its status read.
std::vector<std::string> SecondConfigurationLines(std::uint16_t port) {
  // The expected lines come from driving the real link code over a recording port, not from a
  // written list, so they follow any change to how a configuration is sent.
  RecordingPort recording;
  SimulatorLink link(recording);
  link.LinkSendConfiguration(port, kProbeConfigurations[1].memoryIndex, kProbeConfigurations[1].resetIndex);
  link.LinkReadStatusBits(port);
  std::vector<std::string> lines;
  // Reused for each access. The longest text is "OUT 0378 FF", 11 characters and the terminator.
  // The formats must match the trace writer's to the character, since the lines are compared as
  // strings.
  char text[32];
  for (const RecordingPort::Access& access : recording.accesses) {
    switch (access.kind) {
      case RecordingPort::Access::kOut:
        std::snprintf(text, sizeof text, "OUT %04X %02X", access.address, access.value);
        break;
      case RecordingPort::Access::kIn: std::snprintf(text, sizeof text, "IN %04X ??", access.address); break;
      case RecordingPort::Access::kDisable: std::snprintf(text, sizeof text, "DI"); break;
      case RecordingPort::Access::kEnable: std::snprintf(text, sizeof text, "EI"); break;
    }
    lines.emplace_back(text);
  }
  return lines;
}

// The download's lines up to the end of its first status read: the 24th
// read, then its clock.
std::vector<std::string> UpToFirstStatusRead(const std::vector<std::string>& lines) {
  // Only IN lines are counted; the OUT lines between them are passed over but stay in the result.
  int reads = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("IN ") && ++reads == kStatusBits) {
      return {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(lines.size(), i + 4))};
    }
  }
  // A run that ended before its status word was complete is returned whole.
  return lines;
}

// GoogleTest builds a new fixture for each case, so the folder and the settings are never shared
// between boards.
class ProbeVerdicts : public ::testing::TestWithParam<ProbeCase> {
 protected:
  ProbeVerdicts() {
    SetDefaultSettings(settings);
    // The defaults alone hold no usable address: ProbeChecks below expects kStatusPortAddress from
    // them.
    settings.portAddress = "378";
  }
  ScratchDir dir;
  Settings settings;
};

// The verdict is checked first and the trace second. Both runs get the same kind of board, but not
// the same object.
TEST_P(ProbeVerdicts, SayWhatTheStatusWordsMeanAndSendOnlyTheStartAndTwoConfigurations) {
  const ProbeCase& c = GetParam();
  RunOutputs outputs;
  outputs.trace = dir.PathOf("probe.trace");
  const std::unique_ptr<Board> board = MakeLocalBoard(c.make(dir));
  const ProbeVerdict verdict = ProbeOnBoard(*board, settings, outputs, {});

  EXPECT_EQ(verdict.outcome.status, c.status) << verdict.outcome.message << "\n" << verdict.outcome.hint;
  EXPECT_EQ(verdict.Answers(), c.status == 0);
  EXPECT_EQ(verdict.Diagnosis(), c.diagnosis);
  EXPECT_EQ(verdict.MemoryBytes(), c.memory);
  EXPECT_EQ(verdict.board, c.board);
  if (c.status == 0) {
    EXPECT_EQ(verdict.outcome.message, "");
    EXPECT_EQ(ProbeHeadline(verdict),
              "The board answers: " + MemoryText(*c.memory) + " of memory, on " + c.board + ".");
  } else {
    // The message is the same for every failing board; what tells them apart is the diagnosis and
    // the hint.
    EXPECT_EQ(verdict.outcome.message, "Error in communication with Simulator");
    EXPECT_TRUE(verdict.outcome.hint.starts_with(c.hintStart)) << verdict.outcome.hint;
  }
  // Boards that never answer must also give two readings, one for each configuration sent.
  ASSERT_EQ(verdict.readings.size(), 2u);
  EXPECT_EQ(ProbeDetailLines(verdict).back(), "The board's reset holds the target now, until the next download.");

  // The same board's download, on the first configuration the probe tells.
  Settings download = settings;
  // Picks memory index 5 and reset index 1. These must agree with the first entry of
  // kProbeConfigurations, or the two traces part ways at the first configuration.
  download.memoryFlags = {0, 0, 0, 0, 0, 1};
  download.resetFlags = {0, 1};
  download.dataFileName = dir.Write("design.mcs", McsFile(PatternBytes(100)));
  // A name of its own, because probe.trace is still to be read below.
  outputs.trace = dir.PathOf("download.trace");
  // A fresh provider starts its fakes from the beginning, so FtdiUnplugged fails at the same
  // exchange in the download as it did in the probe.
  const std::unique_ptr<Board> again = MakeLocalBoard(c.make(dir));
  // The outcome is dropped on purpose: on a faulty board the download fails too, and only the
  // start of its trace matters.
  RunOnBoard(*again, download, outputs, {});

  const std::vector<std::string> probed = TraceLines(dir.PathOf("probe.trace"));
  std::vector<std::string> expected = UpToFirstStatusRead(TraceLines(dir.PathOf("download.trace")));
  const std::vector<std::string> second = SecondConfigurationLines(kPort);
  expected.insert(expected.end(), second.begin(), second.end());
  ASSERT_FALSE(probed.empty());
  EXPECT_EQ(probed.size(), expected.size());
  // Comparing inside EXPECT_TRUE keeps GoogleTest from printing both traces in full; the size
  // check above gives the first clue.
  EXPECT_TRUE(probed == expected) << "the probe's trace is not the download's start and two configurations";
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores, so case
// names must keep to that.
INSTANTIATE_TEST_SUITE_P(Boards, ProbeVerdicts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) { return info.param.name; });

// The verdict goes through JSON to another computer and comes back whole.
TEST(ProbeJson, GivesBackTheVerdictItWasMadeFrom) {
  for (const BoardOptions options : {BoardOptions{}, BoardOptions{.is256k = true}, BoardOptions{.absent = true},
                                     BoardOptions{.stuckLow = true}, BoardOptions{.badEcho = true}}) {
    Settings settings;
    SetDefaultSettings(settings);
    settings.portAddress = "378";
    EmulatorProvider ports(options);
    const ProbeVerdict verdict = ProbeBoard(settings, ports, {});
    const std::string json = ProbeJson(verdict);
    const std::optional<ProbeVerdict> back = ProbeFromJson(json);
    // Stops the test here, since the lines below dereference the result.
    ASSERT_TRUE(back) << json;
    EXPECT_EQ(back->outcome.status, verdict.outcome.status);
    EXPECT_EQ(back->outcome.message, verdict.outcome.message);
    EXPECT_EQ(back->outcome.hint, verdict.outcome.hint);
    EXPECT_EQ(back->board, verdict.board);
    EXPECT_EQ(back->Diagnosis(), verdict.Diagnosis());
    EXPECT_EQ(back->MemoryBytes(), verdict.MemoryBytes());
    EXPECT_EQ(ProbeDetailLines(*back), ProbeDetailLines(verdict));

    // The keys are checked by name as well. A round trip alone would still pass if writer and
    // reader both renamed a key, though another computer could no longer read it.
    const nlohmann::json value = nlohmann::json::parse(json);
    EXPECT_EQ(value["answers"], verdict.Answers());
    EXPECT_EQ(value["diagnosis"], std::string(DiagnosisKeyword(*verdict.Diagnosis())));
    EXPECT_EQ(value["statusWords"].size(), 2u);
  }
}

TEST(ProbeJson, RefusesWhatIsNoVerdict) {
  // The literals after the sixth text join into one, which pairs a memoryType of 9 with entries
  // that are otherwise filled in. Each text must give an empty optional; an exception would fail
  // the test too.
  for (const char* text : {"", "[]", "{}", R"({"status": "0"})", R"({"status": 0, "statusWords": [{}]})",
                           R"({"status": 0, "statusWords": [{"sent": {"memoryType": 5, "reset": 1}, "bits": "10"}]})",
                           R"({"status": 0, "statusWords": [{"sent": {"memoryType": 9, "reset": 1},)"
                           R"( "bits": "101100000000000000000000"}, {"sent": {"memoryType": 2, "reset": 0},)"
                           R"( "bits": "010000000000000000000000"}]})"}) {
    EXPECT_FALSE(ProbeFromJson(text)) << text;
  }
}

// The probe stops at the checks a download makes before its port.
TEST(ProbeChecks, AnAddressOrPortThatFailsStopsBeforeAnyAccess) {
  Settings settings;
  SetDefaultSettings(settings);
  EmulatorProvider emulator;
  const ProbeVerdict unset = ProbeBoard(settings, emulator, {});
  EXPECT_EQ(unset.outcome.status, kStatusPortAddress);
  EXPECT_TRUE(unset.readings.empty());
  // No board was ever made, which shows that the address is checked before the provider is opened.
  EXPECT_FALSE(emulator.LastBoard());

  settings.portAddress = "378";
  ScratchDir dir;
  auto kernel = std::make_shared<FakeKernel>();
  // An empty proc tree lists no port at all. The test keeps its own pointer to the kernel so it
  // can ask afterwards whether a register was touched.
  ParportProvider none({}, {WriteProcTree(dir, {}), "/dev"}, kernel);
  const ProbeVerdict noPort = ProbeBoard(settings, none, {});
  EXPECT_EQ(noPort.outcome.status, kStatusPortUnavailable);
  EXPECT_TRUE(noPort.outcome.message.starts_with("No parallel port at 0x378")) << noPort.outcome.message;
  EXPECT_FALSE(kernel->TouchedRegisters());
}

TEST(ProbeChecks, ACancelEndsTheProbeBeforeItsVerdict) {
  Settings settings;
  SetDefaultSettings(settings);
  settings.portAddress = "378";
  CancelToken cancel;
  // Cancelled before the probe starts, on a board without faults, so only the token can explain
  // the result. The token is passed by address and must outlive the call.
  cancel.Cancel();
  EmulatorProvider emulator;
  const ProbeVerdict verdict = ProbeBoard(settings, emulator, {{}, &cancel});
  EXPECT_EQ(verdict.outcome.status, CodeOf(DownloadResult::kCancelled));
  EXPECT_TRUE(verdict.readings.empty());
}

}  // namespace
}  // namespace tavrenk
