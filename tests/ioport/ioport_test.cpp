#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/emulated_board.h"
#include "board_choice/board_choice.h"
#include "engine/download.h"
#include "ioport/ioport_port.h"
#include "ioport/ioport_provider.h"

namespace tavrenk {
namespace {

// A processor for tests: records every ioperm, outb and inb, and puts an
// emulated board behind the port, so that no real I/O instruction runs.
class FakeProcessor final : public IoportSystem {
 public:
  struct Call {
    enum Kind { kIoperm, kOutb, kInb } kind;
    std::uint16_t port = 0;
    unsigned count = 0;  // ioperm
    bool on = false;     // ioperm
    std::uint8_t value = 0;
    bool operator==(const Call&) const = default;
  };

  int Ioperm(std::uint16_t from, unsigned count, bool on) override {
    calls.push_back({Call::kIoperm, from, count, on});
    if (on && error == 0) board = std::make_unique<EmulatedBoard>(from);
    return on ? error : 0;
  }
  void Outb(std::uint16_t port, std::uint8_t value) override {
    calls.push_back({Call::kOutb, port, 0, false, value});
    if (board) board->Out(port, value);
  }
  std::uint8_t Inb(std::uint16_t port) override {
    const std::uint8_t value = board ? board->In(port) : 0xFF;
    calls.push_back({Call::kInb, port, 0, false, value});
    return value;
  }

  // The registers touched by outb and inb.
  std::set<std::pair<Call::Kind, std::uint16_t>> Touched() const {
    std::set<std::pair<Call::Kind, std::uint16_t>> touched;
    for (const Call& call : calls) {
      if (call.kind != Call::kIoperm) touched.insert({call.kind, call.port});
    }
    return touched;
  }

  int error = 0;  // what ioperm answers when access is asked for
  std::unique_ptr<EmulatedBoard> board;
  std::vector<Call> calls;
};

using Call = FakeProcessor::Call;

Call Ioperm(std::uint16_t from, bool on) { return {Call::kIoperm, from, 3, on}; }

Settings SettingsFor(const std::string& address) {
  Settings settings;
  SetDefaultSettings(settings);
  settings.dataFileName = TAVRENK_EXAMPLES_DIR "/blinky.mcs";
  settings.portAddress = address;
  return settings;
}

TEST(IoportProvider, DownloadAsksForExactlyTheThreeRegistersAndTouchesTwo) {
  for (const char* address : {"378", "D010", "FFFC"}) {
    SCOPED_TRACE(address);
    const std::uint16_t base = *CheckPortAddress(address);
    auto processor = std::make_shared<FakeProcessor>();
    IoportProvider provider(processor);

    const DownloadOutcome outcome = Download(SettingsFor(address), provider);

    EXPECT_TRUE(outcome.Succeeded()) << outcome.message;
    ASSERT_TRUE(processor->board);
    EXPECT_TRUE(processor->board->TargetReleased());
    ASSERT_GE(processor->calls.size(), 2u);
    EXPECT_EQ(processor->calls.front(), Ioperm(base, true));
    EXPECT_EQ(processor->calls.back(), Ioperm(base, false)) << "the grant is given back at the end";
    const std::set<std::pair<Call::Kind, std::uint16_t>> twoRegisters{
        {Call::kOutb, base}, {Call::kInb, static_cast<std::uint16_t>(base + 1)}};
    EXPECT_EQ(processor->Touched(), twoRegisters);
  }
}

TEST(IoportPort, OtherRegistersAndInterruptCallsReachNothing) {
  auto processor = std::make_shared<FakeProcessor>();
  int error = -1;
  std::unique_ptr<IoportPort> port = IoportPort::Claim(processor, 0xD010, error);
  ASSERT_TRUE(port);
  EXPECT_EQ(error, 0);

  port->Out(0xD012, 0x04);  // the control register
  port->Out(0xD011, 0x00);
  EXPECT_EQ(port->In(0xD010), 0x20) << "a dropped read answers as a silent board";
  EXPECT_EQ(port->In(0xD012), 0x20);
  port->DisableInterrupts();
  port->EnableInterrupts();

  EXPECT_EQ(processor->calls, std::vector<Call>{Ioperm(0xD010, true)});
  EXPECT_EQ(port->Flush(), "write to 0xD012 refused: only the data register is used");
}

struct Refusal {
  const char* label;
  int error;
  std::vector<std::string> says;
};

void PrintTo(const Refusal& c, std::ostream* out) { *out << c.label; }

const Refusal kRefusals[] = {
    {"NotRoot",
     EPERM,
     {"No permission for direct access to the port at 0xD010..0xD012", "root", "CAP_SYS_RAWIO", "--board parport"}},
    {"NoIopermHere", ENOSYS, {"is not available here", "x86", "ioperm", "--board parport"}},
    {"OtherReason",
     EINVAL,
     {"Cannot get direct access to the port at 0xD010..0xD012: Invalid argument", "--board parport"}},
};

class IoportRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(IoportRefusal, NamesTheWayWithoutPrivilegesAndTouchesNothing) {
  const Refusal& c = GetParam();
  auto processor = std::make_shared<FakeProcessor>();
  processor->error = c.error;
  IoportProvider provider(processor);

  const DownloadOutcome outcome = Download(SettingsFor("D010"), provider);

  EXPECT_EQ(outcome.status, kStatusPortUnavailable);
  for (const std::string& text : c.says) EXPECT_NE(outcome.message.find(text), std::string::npos) << outcome.message;
  EXPECT_EQ(processor->calls, std::vector<Call>{Ioperm(0xD010, true)}) << "nothing to give back, nothing touched";
}

INSTANTIATE_TEST_SUITE_P(Errors, IoportRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.label; });

TEST(IoportBoardChoice, IoportIsABoardOfItsOwn) {
  const BoardChoice ioport = ChooseBoard("ioport");
  ASSERT_TRUE(ioport.board);
  EXPECT_EQ(ioport.board->Caption(), "");
  const BoardChoice unknown = ChooseBoard("ioport:378");
  EXPECT_FALSE(unknown.board);
  EXPECT_NE(unknown.error.find("ioport"), std::string::npos) << unknown.error;
}

// The real kernel refuses an ordinary user; the refusal comes before any
// I/O instruction could run.
TEST(IoportRealSystem, WithoutPermissionTheKernelRefuses) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may be granted the ports";
  const PortOpening opening = MakeIoportProvider()->Open(0xD010);
  EXPECT_FALSE(opening.port);
  EXPECT_NE(opening.error.find("--board parport"), std::string::npos) << opening.error;
}

}  // namespace
}  // namespace tavrenk
