// The real FTDI backend, libftdi calls and all, linked against the stand-in
// libftdi of standin/: the examples load exactly, the adapter's bytes are
// the link's writes, a lost adapter fails the run, and a full 1-Mbit
// download keeps within its bound of USB transfers.
#include <gtest/gtest.h>

#include "board/emulated_board.h"
#include "engine/download.h"
#include "engine/probe.h"
#include "ftdi/ftdi_provider.h"
#include "settings/settings_file.h"
#include "standin/standin_control.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;

const std::string kExamples = TAVRENK_EXAMPLES_DIR;

Settings SettingsFor(const std::string& dataFile) {
  Settings settings;
  SetDefaultSettings(settings);  // no port address: the adapter needs none
  settings.dataFileName = dataFile;
  return settings;
}

// The emulated board, every access noted: the reference for the adapter.
class ReferenceProvider final : public PortProvider {
 public:
  // Given no address, as the adapter is: the board answers where the
  // link's accesses go.
  PortOpening Open(std::optional<std::uint16_t> /*address*/) override {
    board = std::make_shared<EmulatedBoard>(LinkAddress(SettingsFor({})));
    return {std::make_shared<Noting>(*this), {}};
  }
  bool UsesIoAddress() const override { return false; }

  std::shared_ptr<EmulatedBoard> board;
  // What the adapter must put out: each write, and before each status
  // read the last write once more.
  std::vector<std::uint8_t> expected;
  std::uint64_t writes = 0, reads = 0;
  bool keep = true;

 private:
  struct Noting final : PortIo {
    explicit Noting(ReferenceProvider& p) : p(p) {}
    void Out(std::uint16_t a, std::uint8_t v) override {
      ++p.writes;
      if (p.keep) p.expected.push_back(v);
      p.board->Out(a, v);
    }
    std::uint8_t In(std::uint16_t a) override {
      ++p.reads;
      if (p.keep) p.expected.push_back(p.expected.back());
      return p.board->In(a);
    }
    void DisableInterrupts() override {}
    void EnableInterrupts() override {}
    ReferenceProvider& p;
  };
};

DownloadOutcome OnAdapter(const std::string& dataFile, const FtdiOptions& options = {}) {
  FtdiProvider provider(options, SystemFtdi());
  return Download(SettingsFor(dataFile), provider);
}

std::vector<std::uint8_t> Stored() {
  const std::uint8_t* bytes = nullptr;
  const std::size_t n = tavrenk_standin_stored(&bytes);
  return {bytes, bytes + n};
}

class Standin : public ::testing::Test {
 protected:
  void SetUp() override {
    tavrenk_standin_reset();
    tavrenk_standin_plug(0x6001, 1, 5, "A1B2C3D4", 1);
  }
};

TEST_F(Standin, EveryExampleStoresExactlyItsBytesFromTheLinksOwnWrites) {
  for (const char* example : {"blinky.mcs", "blinky.rbt"}) {
    SetUp();
    tavrenk_standin_record(1);
    const std::string file = kExamples + "/" + example;
    const DownloadOutcome outcome = OnAdapter(file);
    ASSERT_TRUE(outcome.Succeeded()) << example << ": " << outcome.message;

    ReferenceProvider reference;
    ASSERT_TRUE(Download(SettingsFor(file), reference).Succeeded()) << example;
    const std::vector<std::uint8_t> stored(reference.board->Memory().begin(),
                                           reference.board->Memory().begin() + reference.board->StoredByteCount());
    EXPECT_FALSE(stored.empty()) << example;
    EXPECT_EQ(Stored(), stored) << example;
    EXPECT_TRUE(tavrenk_standin_released()) << example;

    const std::uint8_t* bytes = nullptr;
    const std::size_t n = tavrenk_standin_written(&bytes);
    EXPECT_TRUE(std::vector<std::uint8_t>(bytes, bytes + n) == reference.expected)
        << example << ": " << n << " bytes put out, " << reference.expected.size() << " expected";
    EXPECT_EQ(tavrenk_standin_baudrate(), 62500) << example;
  }
}

TEST_F(Standin, AnAdapterUnpluggedAfterSomeTransfersFailsTheRunAndReleasesNothing) {
  ASSERT_TRUE(OnAdapter(kExamples + "/blinky.mcs").Succeeded());
  const long transfers = tavrenk_standin_counts().writeTransfers;
  ASSERT_GT(transfers, 3);
  for (long after : {0L, 1L, transfers / 2, transfers - 1}) {
    SetUp();
    tavrenk_standin_unplug_after(after);
    const DownloadOutcome outcome = OnAdapter(kExamples + "/blinky.mcs");
    EXPECT_EQ(outcome.status, 110) << after;
    EXPECT_EQ(outcome.message, "Error in communication with Simulator") << after;
    EXPECT_EQ(outcome.hint.rfind("FT232R A1B2C3D4 at USB bus 1, device 5: libftdi: ", 0), 0u)
        << after << ": " << outcome.hint;
    EXPECT_FALSE(tavrenk_standin_released()) << after;
  }
}

TEST_F(Standin, OpeningFailuresSayWhatToDo) {
  tavrenk_standin_reset();
  const DownloadOutcome none = OnAdapter(kExamples + "/blinky.mcs");
  EXPECT_EQ(none.status, 30);
  EXPECT_EQ(none.message.rfind("No FTDI adapter found: looked for FT232R (0403:6001)", 0), 0u) << none.message;

  tavrenk_standin_plug(0x6014, 2, 3, "", 0);
  const DownloadOutcome refused = OnAdapter(kExamples + "/blinky.mcs");
  EXPECT_EQ(refused.status, 30);
  EXPECT_NE(refused.message.find("plugdev"), std::string::npos) << refused.message;
  EXPECT_NE(refused.message.find("\nFT232H at USB bus 2, device 3: libftdi: libusb_open() failed (-4)"),
            std::string::npos)
      << refused.message;
}

TEST_F(Standin, AFullOneMbitDownloadKeepsWithinItsTransfers) {
  // The most a 1-Mbit PROM file holds.
  ScratchDir dir;
  const std::string file = dir.Write("full.mcs", McsFile(PatternBytes(131071)));
  const DownloadOutcome outcome = OnAdapter(file);
  ASSERT_TRUE(outcome.Succeeded()) << outcome.message;
  EXPECT_EQ(Stored().size(), 131071u);

  ReferenceProvider reference;
  reference.keep = false;
  ASSERT_TRUE(Download(SettingsFor(file), reference).Succeeded());
  const TavrenkStandinCounts counts = tavrenk_standin_counts();
  EXPECT_EQ(static_cast<std::uint64_t>(counts.bytesWritten), reference.writes + reference.reads);
  EXPECT_LE(static_cast<std::uint64_t>(counts.writeTransfers), reference.writes / 4096 + reference.reads + 10)
      << reference.writes << " writes, " << reference.reads << " reads";
}

// The probe through the real libftdi calls: the board on the adapter
// answers, and one that goes away mid-probe fails it with the adapter's
// reason; the target is released neither time.
TEST_F(Standin, AProbeFindsTheBoardOnTheAdapterAndTellsALostOne) {
  FtdiProvider provider({}, SystemFtdi());
  const ProbeVerdict verdict = ProbeBoard(SettingsFor("unused.mcs"), provider, {});
  EXPECT_TRUE(verdict.Answers()) << verdict.outcome.message << "\n" << verdict.outcome.hint;
  EXPECT_EQ(verdict.board, "the FTDI adapter FT232R A1B2C3D4 at USB bus 1, device 5");
  EXPECT_EQ(verdict.MemoryBytes(), 131072u);
  EXPECT_FALSE(tavrenk_standin_released());

  SetUp();
  tavrenk_standin_unplug_after(1);
  FtdiProvider lost({}, SystemFtdi());
  const ProbeVerdict unplugged = ProbeBoard(SettingsFor("unused.mcs"), lost, {});
  EXPECT_EQ(unplugged.outcome.status, 110);
  EXPECT_EQ(unplugged.Diagnosis(), ProbeDiagnosis::kNoAnswer);
  EXPECT_NE(unplugged.outcome.hint.find("\nFT232R A1B2C3D4 at USB bus 1, device 5: libftdi: "), std::string::npos)
      << unplugged.outcome.hint;
  EXPECT_FALSE(tavrenk_standin_released());
}

}  // namespace
}  // namespace tavrenk
