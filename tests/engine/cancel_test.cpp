// A cancel at any point of a download: the run stops within a frame, the
// target is never released, the port is released once, and the user is
// told so.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "board/emulated_board.h"
#include "engine/download.h"
#include "support/data_files.h"
#include "support/sources.h"

namespace tavrenk {
namespace {

using namespace testing;

// The emulated board behind a counter of accesses that asks for a cancel
// at access number cancelAt, and notes when each stage began.
class CancellingProvider final : public PortProvider {
 public:
  CancellingProvider(CancelToken& token, std::uint64_t cancelAt) : token_(token), cancelAt_(cancelAt) {}
  PortOpening Open(std::optional<std::uint16_t> address) override {
    ++opened;
    board = std::make_shared<EmulatedBoard>(*address);
    auto port = std::make_shared<Port>(*this);
    released = port;
    return {port, {}};
  }

  std::shared_ptr<EmulatedBoard> board;
  std::weak_ptr<PortIo> released;
  int opened = 0;
  int closed = 0;
  std::uint64_t accesses = 0;
  std::uint64_t afterCancel = 0;

 private:
  struct Port final : PortIo {
    explicit Port(CancellingProvider& p) : p(p) {}
    ~Port() override { ++p.closed; }
    void Out(std::uint16_t a, std::uint8_t v) override {
      p.Count();
      p.board->Out(a, v);
    }
    std::uint8_t In(std::uint16_t a) override {
      p.Count();
      return p.board->In(a);
    }
    void DisableInterrupts() override { p.Count(); }
    void EnableInterrupts() override { p.Count(); }
    CancellingProvider& p;
  };
  void Count() {
    if (token_.Cancelled()) ++afterCancel;
    if (++accesses == cancelAt_) token_.Cancel();
  }
  CancelToken& token_;
  std::uint64_t cancelAt_;
};

Settings SettingsFor(const std::string& file) {
  Settings settings;
  SetDefaultSettings(settings);
  settings.dataFileName = file;
  settings.portAddress = "378";
  return settings;
}

// The access count at which each stage began, from a run without cancel.
std::map<DownloadStage, std::uint64_t> StageStarts(const std::string& file, std::uint64_t& total) {
  CancelToken never;
  CancellingProvider ports(never, 0);
  std::map<DownloadStage, std::uint64_t> starts;
  DownloadOptions options{[&](const DownloadProgress& p) { starts.emplace(p.stage, ports.accesses); }, &never};
  EXPECT_TRUE(Download(SettingsFor(file), ports, options).Succeeded());
  EXPECT_TRUE(ports.board->TargetReleased());
  total = ports.accesses;
  return starts;
}

// Past the cancel, at most the frame under way and the status read of the
// configuration step are finished.
constexpr std::uint64_t kMostAccessesAfterCancel = 150;

TEST(Cancel, AtEachStageStopsBeforeTheTargetIsReleased) {
  ScratchDir dir;
  const auto data = PatternBytes(4000);
  for (const std::string& file : {dir.Write("c.mcs", McsFile(data)), dir.Write("c.rbt", RbtFile(data))}) {
    std::uint64_t total = 0;
    const auto starts = StageStarts(file, total);
    const std::uint64_t send = starts.at(DownloadStage::kSending);
    const std::uint64_t check = starts.at(DownloadStage::kChecking);
    const struct Case {
      const char* name;
      std::uint64_t at;
    } cases[] = {
        {"reset pulse", 5000},
        {"board image", starts.at(DownloadStage::kConfiguring) - 500},
        {"configuration frame", starts.at(DownloadStage::kConfiguring) + 20},
        {"configuration echo", send - 40},
        {"load start", send + 30},
        {"first data byte", send + 100},
        {"middle of the data", (send + check) / 2},
        {"last data byte", check - 10},
        {"status read", check + 60},
        {"last status bit", total - 52},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(file + ": " + c.name);
      CancelToken token;
      CancellingProvider ports(token, c.at);
      const DownloadOutcome outcome = Download(SettingsFor(file), ports, DownloadOptions{{}, &token});
      EXPECT_EQ(outcome.status, 40);
      EXPECT_EQ(outcome.message, "Download cancelled: the target stays in reset");
      EXPECT_FALSE(ports.board->TargetReleased());
      EXPECT_LE(ports.afterCancel, kMostAccessesAfterCancel);
      EXPECT_EQ(ports.opened, 1);
      EXPECT_EQ(ports.closed, 1);
      EXPECT_TRUE(ports.released.expired());
    }
  }
}

TEST(Cancel, AskedOnceControlCode2IsUnderWayLetsTheLoadComplete) {
  ScratchDir dir;
  const std::string file = dir.Write("c.mcs", McsFile(PatternBytes(100)));
  std::uint64_t total = 0;
  StageStarts(file, total);
  CancelToken token;
  CancellingProvider ports(token, total - 20);
  EXPECT_TRUE(Download(SettingsFor(file), ports, DownloadOptions{{}, &token}).Succeeded());
  EXPECT_TRUE(ports.board->TargetReleased());
}

TEST(Cancel, AskedBeforeTheRunTouchesNothingButTheOpenedPort) {
  ScratchDir dir;
  CancelToken token;
  token.Cancel();
  CancellingProvider ports(token, 0);
  const DownloadOutcome outcome =
      Download(SettingsFor(dir.Write("c.mcs", McsFile(PatternBytes(10)))), ports, DownloadOptions{{}, &token});
  EXPECT_EQ(outcome.status, 40);
  EXPECT_LE(ports.accesses, 1u);
  EXPECT_EQ(ports.closed, 1);
}

// Stretches that send nothing (blanks, blank lines) of an input with no
// end in sight: the read itself must see the cancel.
TEST(Cancel, WhileTheDataSendsNothingStopsTheRead) {
  constexpr std::uint64_t kCancelAtByte = 1 << 20;
  constexpr std::uint64_t kInputBytes = std::uint64_t{64} << 20;
  const struct Case {
    const char* name;
    DataFormat format;
    std::string head;
    std::string blank;
  } cases[] = {
      {"NUL bytes between MCS records", DataFormat::kMcs, ":020000020000FC\r\n", std::string(1, '\0')},
      {"blanks between MCS records", DataFormat::kMcs, ":020000020000FC\r\n", " "},
      {"an MCS line of digits that never ends", DataFormat::kMcs, ":020000020000FC\r\n:00", "0"},
      {"blank lines of an RBT file", DataFormat::kRbt, "", "\n"},
      {"NUL bytes of an RBT file", DataFormat::kRbt, "", std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CancelToken token;
    CancellingProvider ports(token, 0);
    testing::RepeatedSource input(c.head, c.blank, kInputBytes / c.blank.size(), "");
    std::uint64_t lastRead = 0;
    DownloadOptions options{[&](const DownloadProgress& p) {
                              lastRead = p.bytesRead;
                              if (p.bytesRead >= kCancelAtByte) token.Cancel();
                            },
                            &token, &input, c.format};
    const DownloadOutcome outcome = Download(SettingsFor("-"), ports, options);
    EXPECT_EQ(outcome.status, 40);
    EXPECT_LT(lastRead, 2 * kCancelAtByte);
    EXPECT_FALSE(ports.board->TargetReleased());
  }
}

TEST(Cancel, ACheckFailureStaysAFailureWithoutACancel) {
  ScratchDir dir;
  CancelToken token;
  CancellingProvider ports(token, 0);
  const DownloadOutcome outcome = Download(SettingsFor(dir.Write("c.txt", "x")), ports, DownloadOptions{{}, &token});
  EXPECT_EQ(outcome.status, 21);
  EXPECT_EQ(ports.opened, 0);
}

}  // namespace
}  // namespace tavrenk
