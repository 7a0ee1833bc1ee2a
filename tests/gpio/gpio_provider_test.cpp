#include "gpio/gpio_provider.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>

#include "gpio/gpio_fakes.h"

namespace tavrenk {
namespace {

using testing::FakeGpioKernel;

const std::string kRoot = FakeGpioKernel::kRoot;
const std::string kNameStep = "Name the chip with --board gpio:CHIP (its path, name or label).";

struct OpenCase {
  const char* name;
  const char* boardText;
  std::function<void(FakeGpioKernel&)> setUp;
  std::string opened;        // the chip whose lines were requested; empty when none
  std::string message = {};  // when none was
};

void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.name; }

void Pi4(FakeGpioKernel& kernel) {
  kernel.AddChip("gpiochip0", "pinctrl-bcm2711", 58);
  kernel.AddChip("gpiochip1", "raspberrypi-exp-gpio", 8);
}

void Pi5(FakeGpioKernel& kernel) {
  for (const char* name : {"gpiochip0", "gpiochip1", "gpiochip2", "gpiochip3"})
    kernel.AddChip(name, "gpio-brcmstb@107d508500", 32);
  kernel.AddChip("gpiochip4", "pinctrl-rp1", 54);
}

const OpenCase kOpenCases[] = {
    {"Pi4Default", "gpio", Pi4, "gpiochip0"},
    {"Pi5DefaultIsTheRp1", "gpio", Pi5, "gpiochip4"},
    {"ByName", "gpio:gpiochip4", Pi5, "gpiochip4"},
    {"ByLabel", "gpio:pinctrl-rp1", Pi5, "gpiochip4"},
    {"ByPath", "gpio:/fake/dev/gpiochip4", Pi5, "gpiochip4"},
    {"OtherChipByNameWithItsLines", "gpio:gpiochip1:0,1,2,3,4,5", Pi4, "gpiochip1"},
    {"NoChipAtAll", "gpio", [](FakeGpioKernel&) {}, "",
     "No GPIO chip on this computer: /fake/dev has no gpiochipN. Run the download on a computer with GPIO lines, "
     "such as a Raspberry Pi (from here: --board ssh:HOST:gpio)."},
    {"NoHeaderChip", "gpio", [](FakeGpioKernel& k) { k.AddChip("gpiochip0", "INT34C5:00", 463); }, "",
     "No Raspberry Pi header among the GPIO chips (labels pinctrl-bcm2835, pinctrl-bcm2711 or pinctrl-rp1); this "
     "computer has gpiochip0 (INT34C5:00, 463 lines). " +
         kNameStep},
    {"NamedChipNotThere", "gpio:pinctrl-bcm2835", Pi4, "",
     "No GPIO chip \"pinctrl-bcm2835\"; this computer has gpiochip0 (pinctrl-bcm2711, 58 lines), gpiochip1 "
     "(raspberrypi-exp-gpio, 8 lines). " +
         kNameStep},
    {"PathNotThere", "gpio:/fake/dev/gpiochip9", Pi4, "",
     "/fake/dev/gpiochip9 does not exist; this computer has gpiochip0 (pinctrl-bcm2711, 58 lines), gpiochip1 "
     "(raspberrypi-exp-gpio, 8 lines). " +
         kNameStep},
    {"NoPermission", "gpio",
     [](FakeGpioKernel& k) {
       Pi4(k);
       k.openErrors[kRoot + "/gpiochip0"] = EACCES;
       k.openErrors[kRoot + "/gpiochip1"] = EACCES;
     },
     "",
     "No permission to use /fake/dev/gpiochip0 (group gpio). Join its group gpio with \"sudo usermod -aG gpio "
     "$USER\", then log out and in again."},
    {"NoPermissionRootsGroup", "gpio:gpiochip0",
     [](FakeGpioKernel& k) {
       Pi4(k);
       k.openErrors[kRoot + "/gpiochip0"] = EACCES;
       k.group = FileGroup{0, "root"};
     },
     "",
     "No permission to use /fake/dev/gpiochip0 (group root). Have its group set to gpio (by a udev rule), then "
     "join that group with \"sudo usermod -aG gpio $USER\"."},
    {"BusyLine", "gpio",
     [](FakeGpioKernel& k) {
       Pi4(k);
       k.Chip("gpiochip0").HoldLine(24, "onewire@0");
     },
     "",
     "Line 24 (GPIO24) of gpiochip0 is in use by \"onewire@0\". Stop the program that holds it (for a kernel "
     "driver: remove the overlay or setting that claims it), then try again."},
    {"BusyLineWithoutAName", "gpio",
     [](FakeGpioKernel& k) {
       Pi4(k);
       k.Chip("gpiochip0").HoldLine(17, "");
     },
     "",
     "Line 17 (GPIO17) of gpiochip0 is in use by another program or driver (it gave no name). Stop the program "
     "that holds it (for a kernel driver: remove the overlay or setting that claims it), then try again."},
    {"ChipTooSmall", "gpio:raspberrypi-exp-gpio", Pi4, "",
     "gpiochip1 (raspberrypi-exp-gpio, 8 lines) has no line 27: its lines are 0 to 7. Name the chip the board is "
     "wired to, or the lines it is wired to with --board gpio:CHIP:LINES."},
    {"OpenFailsOtherwise", "gpio:gpiochip0",
     [](FakeGpioKernel& k) {
       Pi4(k);
       k.openErrors[kRoot + "/gpiochip0"] = EIO;
     },
     "", "Cannot open /fake/dev/gpiochip0: Input/output error."},
    {"NamedNodeOfAnotherSubsystem", "gpio:/fake/dev/watchdog",
     [](FakeGpioKernel& k) {
       Pi4(k);
       k.nodes[kRoot + "/watchdog"] = {DeviceNode::Kind::kCharacterDevice, 0, 10, 130, "misc"};
     },
     "", "/fake/dev/watchdog is a character device that is no GPIO chip. " + kNameStep},
    {"NamedRegularFile", "gpio:/fake/dev/gpiochip7",
     [](FakeGpioKernel& k) {
       Pi4(k);
       k.nodes[kRoot + "/gpiochip7"] = {DeviceNode::Kind::kRegularFile};
     },
     "", "/fake/dev/gpiochip7 is a regular file, not a GPIO chip. " + kNameStep},
    {"SwappedAfterTheLook", "gpio:/fake/dev/gpiochip0",
     [](FakeGpioKernel& k) {
       Pi4(k);
       k.openedNode = DeviceNode{DeviceNode::Kind::kCharacterDevice, 0, 4, 1, "tty"};
     },
     "", "/fake/dev/gpiochip0 is a character device that is no GPIO chip. " + kNameStep},
};

class GpioOpenTable : public ::testing::TestWithParam<OpenCase> {};

TEST_P(GpioOpenTable, FindsTheChipOrSaysWhatToDo) {
  const OpenCase& c = GetParam();
  auto kernel = std::make_shared<FakeGpioKernel>();
  c.setUp(*kernel);
  std::string error;
  const std::optional<GpioWiring> wiring = ParseGpioBoard(c.boardText, error);
  ASSERT_TRUE(wiring) << error;
  GpioProvider provider(*wiring, kRoot, kernel);
  EXPECT_FALSE(provider.UsesIoAddress());

  PortOpening opening = provider.Open(0x378);
  if (c.opened.empty()) {
    EXPECT_FALSE(opening.port);
    EXPECT_EQ(opening.error, c.message);
  } else {
    ASSERT_TRUE(opening.port) << opening.error;
    EXPECT_TRUE(kernel->Chip(c.opened).Held());
    opening.port.reset();
    EXPECT_FALSE(kernel->Chip(c.opened).Held());
  }
  // Whatever happened, only a granted request's descriptor stays open, and
  // only while the port lives.
  EXPECT_EQ(kernel->OpenDescriptors(), 0u);
  // A node that is no chip's is never opened.
  for (const auto& [path, node] : kernel->nodes) {
    EXPECT_EQ(std::count(kernel->opened.begin(), kernel->opened.end(), path), 0) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(Chips, GpioOpenTable, ::testing::ValuesIn(kOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrenk
