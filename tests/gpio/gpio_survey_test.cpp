#include "gpio/gpio_survey.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "gpio/gpio_fakes.h"

namespace tavrenk {
namespace {

using testing::FakeGpioKernel;

TEST(GpioSurvey, EachChipSaysWhetherTheDefaultLinesCanBeHad) {
  FakeGpioKernel kernel;
  kernel.AddChip("gpiochip0", "pinctrl-bcm2711", 58);
  kernel.AddChip("gpiochip1", "raspberrypi-exp-gpio", 8);
  kernel.AddChip("gpiochip2", "mcp23017", 32).HoldLine(22, "");
  kernel.AddChip("gpiochip3", "gpio-sim", 64);
  const std::vector<GpioChipReport> reports = SurveyGpioChips(kernel, FakeGpioKernel::kRoot);
  EXPECT_TRUE(AnyGpioUsable(reports));
  EXPECT_EQ(GpioSurveyText(reports, FakeGpioKernel::kRoot),
            "gpiochip0 (pinctrl-bcm2711, 58 lines, /fake/dev/gpiochip0), the Raspberry Pi header, lines "
            "17,27,22,23,24,25 free: usable (--board gpio).\n"
            "gpiochip1 (raspberrypi-exp-gpio, 8 lines, /fake/dev/gpiochip1), lines 17,27,22,23,24,25: not usable, it "
            "has no line 27; name the lines it has with --board gpio:gpiochip1:LINES.\n"
            "gpiochip2 (mcp23017, 32 lines, /fake/dev/gpiochip2), lines 17,27,22,23,24,25: not usable, line 22 "
            "(GPIO22) is in use by another program or driver; stop the program that holds it.\n"
            "gpiochip3 (gpio-sim, 64 lines, /fake/dev/gpiochip3), lines 17,27,22,23,24,25 free: not the Raspberry Pi "
            "header; if the board is wired to it, use --board gpio:gpiochip3.\n"
            "GPIO: the Raspberry Pi header can be used (--board gpio).\n");
  EXPECT_EQ(GpioChipsLine(reports),
            "GPIO chips: gpiochip0 (pinctrl-bcm2711), gpiochip1 (raspberrypi-exp-gpio), gpiochip2 (mcp23017), "
            "gpiochip3 (gpio-sim)");
  // Looking requested nothing and left nothing open.
  EXPECT_TRUE(kernel.Chip("gpiochip0").requests.empty());
  EXPECT_EQ(kernel.OpenDescriptors(), 0u);
}

TEST(GpioSurvey, AHeaderThatCannotBeHadTellsTheStep) {
  FakeGpioKernel kernel;
  kernel.AddChip("gpiochip0", "pinctrl-rp1", 54).HoldLine(17, "spi0 CS1");
  std::vector<GpioChipReport> reports = SurveyGpioChips(kernel, FakeGpioKernel::kRoot);
  EXPECT_FALSE(AnyGpioUsable(reports));
  EXPECT_EQ(GpioSurveyText(reports, FakeGpioKernel::kRoot),
            "gpiochip0 (pinctrl-rp1, 54 lines, /fake/dev/gpiochip0), lines 17,27,22,23,24,25: not usable, line 17 "
            "(GPIO17) is in use by \"spi0 CS1\"; stop the program that holds it.\n"
            "GPIO: the Raspberry Pi header cannot be used yet.\n");

  kernel.openErrors[std::string(FakeGpioKernel::kRoot) + "/gpiochip0"] = EACCES;
  reports = SurveyGpioChips(kernel, FakeGpioKernel::kRoot);
  EXPECT_FALSE(AnyGpioUsable(reports));
  EXPECT_EQ(GpioSurveyText(reports, FakeGpioKernel::kRoot),
            "gpiochip0 (/fake/dev/gpiochip0), lines 17,27,22,23,24,25: not usable, no permission to open "
            "/fake/dev/gpiochip0 (group gpio); join its group gpio with \"sudo usermod -aG gpio $USER\", then log "
            "out and in again.\n"
            "GPIO: none of these is a Raspberry Pi header; --board gpio:CHIP names one.\n");
  EXPECT_EQ(GpioChipsLine(reports), "GPIO chips: gpiochip0");
}

TEST(GpioSurvey, NoChipIsOneLineAndNoDialogText) {
  FakeGpioKernel kernel;
  const std::vector<GpioChipReport> reports = SurveyGpioChips(kernel, FakeGpioKernel::kRoot);
  EXPECT_FALSE(AnyGpioUsable(reports));
  EXPECT_EQ(GpioSurveyText(reports, FakeGpioKernel::kRoot), "No GPIO chip: /fake/dev has no gpiochipN.\n");
  EXPECT_EQ(GpioChipsLine(reports), "");
}

}  // namespace
}  // namespace tavrenk
