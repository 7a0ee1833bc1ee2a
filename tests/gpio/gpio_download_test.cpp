// Whole downloads through the GPIO backend, with the kernel below the seam
// played by the fake and the emulated board wired to its lines.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "common/settings.h"
#include "engine/download.h"
#include "gpio/gpio_fakes.h"
#include "gpio/gpio_provider.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using testing::EmulatedChip;
using testing::FakeGpioKernel;

const std::string kCommunication = "Error in communication with Simulator";

class GpioDownloadTest : public ::testing::Test {
 protected:
  GpioDownloadTest() {
    SetDefaultSettings(settings);
    data = testing::PatternBytes(3000);
    settings.dataFileName = dir.Write("design.mcs", testing::McsFile(data));
    chip.Wire(board);
  }

  DownloadOutcome Run() {
    GpioProvider provider(GpioWiring{}, FakeGpioKernel::kRoot, kernel);
    return Download(settings, provider);
  }

  std::vector<std::uint8_t> Stored() const {
    const auto memory = board->Memory();
    return {memory.begin(), memory.begin() + board->ByteCounter()};
  }

  testing::ScratchDir dir;
  Settings settings;
  std::vector<std::uint8_t> data;
  std::shared_ptr<FakeGpioKernel> kernel = std::make_shared<FakeGpioKernel>();
  EmulatedChip& chip = kernel->AddChip("gpiochip0", "pinctrl-bcm2835", 54);
  std::shared_ptr<EmulatedBoard> board = std::make_shared<EmulatedBoard>(testing::kChipPort);
};

TEST_F(GpioDownloadTest, LoadsWithThePortAddressUnset) {
  ASSERT_EQ(settings.portAddress, "   ");
  const DownloadOutcome outcome = Run();
  EXPECT_EQ(outcome.status, 0) << outcome.message;
  EXPECT_EQ(Stored(), data);
  EXPECT_TRUE(board->TargetReleased());
  EXPECT_EQ(settings.portAddress, "   ");
  EXPECT_FALSE(chip.Held());
  EXPECT_EQ(kernel->OpenDescriptors(), 0u);
}

TEST_F(GpioDownloadTest, AnAddressThatWouldFailItsCheckIsNotChecked) {
  settings.portAddress = "3FD";
  EXPECT_EQ(Run().status, 0);
  EXPECT_EQ(Stored(), data);
}

TEST_F(GpioDownloadTest, AFailingSetMidRunGives110AndSaysWhy) {
  chip.failSetsFrom = 200000;  // during the data bytes
  const DownloadOutcome outcome = Run();
  EXPECT_EQ(outcome.status, 110);
  EXPECT_EQ(MessageWithHint(outcome.message, outcome.hint),
            kCommunication + "\nSetting lines 17,27,22,23,24 of gpiochip0 failed: No such device");
  EXPECT_FALSE(board->TargetReleased()) << "no control code 2 may reach the board";
  EXPECT_FALSE(chip.Held());
  EXPECT_EQ(kernel->OpenDescriptors(), 0u);
}

TEST_F(GpioDownloadTest, AFailingGetGives110AndSaysWhy) {
  chip.getError = EIO;
  const DownloadOutcome outcome = Run();
  EXPECT_EQ(outcome.status, 110);
  EXPECT_EQ(MessageWithHint(outcome.message, outcome.hint),
            kCommunication + "\nReading line 25 of gpiochip0 failed: Input/output error");
  EXPECT_FALSE(chip.Held());
}

// The board's count matched, but the last writes of control code 2 never
// reached it: that is no success.
TEST_F(GpioDownloadTest, ASetThatFailsAfterTheCheckIsNoSuccess) {
  ASSERT_EQ(Run().status, 0);
  const std::size_t writes = chip.sets.size();
  chip.sets.clear();
  chip.boardWrites.clear();
  board = std::make_shared<EmulatedBoard>(testing::kChipPort);
  chip.Wire(board);
  chip.failSetsFrom = writes - 2;
  const DownloadOutcome outcome = Run();
  EXPECT_EQ(outcome.status, 110);
  EXPECT_EQ(MessageWithHint(outcome.message, outcome.hint),
            kCommunication + "\nSetting lines 17,27,22,23,24 of gpiochip0 failed: No such device");
}

TEST_F(GpioDownloadTest, ABoardThatCannotBeHadIsStatus30AndNothingIsSet) {
  chip.HoldLine(27, "other-program");
  const DownloadOutcome outcome = Run();
  EXPECT_EQ(outcome.status, 30);
  EXPECT_EQ(outcome.message.rfind("Line 27 (GPIO27) of gpiochip0 is in use by \"other-program\".", 0), 0u)
      << outcome.message;
  EXPECT_TRUE(chip.sets.empty());
}

}  // namespace
}  // namespace tavrenk
