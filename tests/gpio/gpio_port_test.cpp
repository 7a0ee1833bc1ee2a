#include "gpio/gpio_port.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "gpio/gpio_fakes.h"
#include "link/simulator_link.h"

namespace tavrenk {
namespace {

using testing::EmulatedChip;
using testing::FakeGpioKernel;
using SetCall = EmulatedChip::SetCall;

class GpioPortTest : public ::testing::Test {
 protected:
  std::unique_ptr<GpioPort> Claim(const GpioOffsets& offsets = DefaultGpioOffsets()) {
    GpioClaim claim = GpioPort::Claim(kernel, ReadGpioChip(*kernel, chipPath), offsets);
    EXPECT_TRUE(claim.port) << claim.error;
    return std::move(claim.port);
  }

  std::shared_ptr<FakeGpioKernel> kernel = std::make_shared<FakeGpioKernel>();
  EmulatedChip& chip = kernel->AddChip("gpiochip0", "pinctrl-bcm2711", 58);
  std::string chipPath = std::string(FakeGpioKernel::kRoot) + "/gpiochip0";
};

TEST_F(GpioPortTest, RequestsFiveOutputsAndOneInputAsTavrenk) {
  std::unique_ptr<GpioPort> port = Claim();
  ASSERT_EQ(chip.requests.size(), 1u);
  const gpio_v2_line_request& request = chip.requests.front();
  EXPECT_EQ(request.num_lines, 6u);
  EXPECT_EQ(std::vector<std::uint32_t>(request.offsets, request.offsets + 6),
            (std::vector<std::uint32_t>{17, 27, 22, 23, 24, 25}));
  EXPECT_STREQ(request.consumer, "tavrenk");
  for (std::uint32_t offset : {17u, 27u, 22u, 23u, 24u}) {
    EXPECT_TRUE(chip.LineAt(offset).output) << offset;
    EXPECT_EQ(chip.LineAt(offset).consumer, "tavrenk");
  }
  EXPECT_FALSE(chip.LineAt(25).output);
  // Until the first write: out of reset, no clock, no frame.
  EXPECT_TRUE(chip.LineAt(17).level);
  for (std::uint32_t offset : {27u, 22u, 23u, 24u}) EXPECT_FALSE(chip.LineAt(offset).level) << offset;
  // The chip's descriptor is not kept; the request's is.
  EXPECT_EQ(kernel->OpenDescriptors(), 1u);

  port.reset();
  EXPECT_FALSE(chip.Held());
  EXPECT_EQ(chip.releases, 1);
  EXPECT_EQ(kernel->OpenDescriptors(), 0u);
}

TEST_F(GpioPortTest, AControlFrameSetsTheLinesOfEachWrite) {
  std::unique_ptr<GpioPort> port = Claim();
  SimulatorLink link(*port);
  link.LinkSendControl(0x378, 1);
  // Request bits: reset 0, data 1, frame 2, clock 3, clock2 4. 05 2D 05 is
  // reset and frame, then both clocks with them; 07 2F 07 adds the data
  // line; 03 2B 03 is the closing strobe without the frame.
  const SetCall r{0x05, 0x1F}, rc{0x1D, 0x1F}, d{0x07, 0x1F}, dc{0x1F, 0x1F}, z{0x03, 0x1F}, zc{0x1B, 0x1F};
  const std::vector<SetCall> expected{r, rc, r, r, rc, r, d, dc, d, d, dc, d, d, dc, d,
                                      d, dc, d, d, dc, d, d, dc, d, r, rc, r, z, zc, z};
  EXPECT_EQ(chip.sets, expected);
  EXPECT_EQ(chip.gets, 0);
  EXPECT_EQ(port->Flush(), "");

  // The release writes nothing: the lines keep the last write.
  port.reset();
  EXPECT_EQ(chip.sets.size(), expected.size());
  EXPECT_TRUE(chip.LineAt(17).level);
  EXPECT_TRUE(chip.LineAt(27).level);
  EXPECT_FALSE(chip.LineAt(22).level);
  EXPECT_FALSE(chip.LineAt(23).level);
}

TEST_F(GpioPortTest, TheAnswerLineIsStatusBitFive) {
  std::unique_ptr<GpioPort> port = Claim();
  chip.answers = {true, false, true};
  EXPECT_EQ(port->In(0x379), 0x20);
  EXPECT_EQ(port->In(0x379), 0x00);
  EXPECT_EQ(port->In(0x379), 0x20);
  EXPECT_EQ(chip.gets, 3);
  EXPECT_TRUE(chip.sets.empty());
}

TEST_F(GpioPortTest, OtherOffsetsCarryTheSameRoles) {
  std::unique_ptr<GpioPort> port = Claim({5, 6, 13, 19, 26, 21});
  EXPECT_EQ(std::vector<std::uint32_t>(chip.requests.front().offsets, chip.requests.front().offsets + 6),
            (std::vector<std::uint32_t>{5, 6, 13, 19, 26, 21}));
  port->Out(0x378, lines::kClock | lines::kData);
  EXPECT_TRUE(chip.LineAt(19).level);
  EXPECT_TRUE(chip.LineAt(6).level);
  EXPECT_FALSE(chip.LineAt(5).level);
  EXPECT_FALSE(chip.LineAt(26).level);
  EXPECT_FALSE(chip.LineAt(21).output);
}

TEST_F(GpioPortTest, AFailedSetOrGetIsKeptWithTheChipTheLinesAndTheReason) {
  std::unique_ptr<GpioPort> port = Claim();
  chip.failSetsFrom = 1;
  port->Out(0x378, 0x01);
  port->Out(0x378, 0x00);
  port->Out(0x378, 0x01);
  EXPECT_EQ(chip.sets.size(), 3u);
  EXPECT_EQ(port->Flush(), "Setting lines 17,27,22,23,24 of gpiochip0 failed: No such device");

  port.reset();
  std::unique_ptr<GpioPort> other = Claim();
  chip.getError = EIO;
  chip.answers = {false};
  EXPECT_EQ(other->In(0x379), 0x20) << "a read that failed must look like a silent board";
  EXPECT_EQ(other->Flush(), "Reading line 25 of gpiochip0 failed: Input/output error");
  other.reset();
  EXPECT_EQ(kernel->OpenDescriptors(), 0u);
}

TEST_F(GpioPortTest, ABusyLineIsNamedAndNothingIsHeld) {
  chip.HoldLine(22, "spi0 CS0");
  GpioClaim claim = GpioPort::Claim(kernel, ReadGpioChip(*kernel, chipPath), DefaultGpioOffsets());
  EXPECT_FALSE(claim.port);
  EXPECT_EQ(claim.failedStep, GpioStep::kRequest);
  EXPECT_EQ(claim.error, EBUSY);
  ASSERT_TRUE(claim.busyLine);
  EXPECT_EQ(claim.busyLine->offset, 22u);
  EXPECT_EQ(claim.busyLine->consumer, "spi0 CS0");
  EXPECT_EQ(kernel->OpenDescriptors(), 0u);
  EXPECT_FALSE(chip.LineAt(17).output);
}

}  // namespace
}  // namespace tavrenk
