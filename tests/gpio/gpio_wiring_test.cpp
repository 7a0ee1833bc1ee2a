#include "gpio/gpio_wiring.h"

#include <gtest/gtest.h>

#include <string>

#include "board_choice/board_choice.h"

namespace tavrenk {
namespace {

const GpioOffsets kDefaults{17, 27, 22, 23, 24, 25};

struct WiringCase {
  const char* name;
  const char* text;
  bool accepted;
  std::string chip = {};
  GpioOffsets offsets = kDefaults;
  std::string error = {};  // a part of the message
};

void PrintTo(const WiringCase& c, std::ostream* out) { *out << c.name; }

const WiringCase kWiringCases[] = {
    {"Defaults", "gpio", true},
    {"Path", "gpio:/dev/gpiochip4", true, "/dev/gpiochip4"},
    {"Name", "gpio:gpiochip0", true, "gpiochip0"},
    {"Label", "gpio:pinctrl-bcm2711", true, "pinctrl-bcm2711"},
    {"DigitsAloneAreAChip", "gpio:0", true, "0"},
    {"Offsets", "gpio:5,6,13,19,26,21", true, "", {5, 6, 13, 19, 26, 21}},
    {"ChipAndOffsets", "gpio:pinctrl-rp1:2,3,4,14,15,18", true, "pinctrl-rp1", {2, 3, 4, 14, 15, 18}},
    {"PathAndOffsets", "gpio:/dev/gpiochip0:0,1,2,3,4,5", true, "/dev/gpiochip0", {0, 1, 2, 3, 4, 5}},
    {"TooFewOffsets", "gpio:17,27,22,23,24", false, "", kDefaults, "names 5 lines; give six line offsets"},
    {"TooManyOffsets", "gpio:17,27,22,23,24,25,26", false, "", kDefaults, "names 7 lines"},
    {"RepeatedOffset", "gpio:17,27,22,23,24,17", false, "", kDefaults, "line 17 is given twice (reset and return)"},
    {"EmptyOffset", "gpio:17,,22,23,24,25", false, "", kDefaults, "\"\" is not a line offset"},
    {"SignedOffset", "gpio:17,27,-22,23,24,25", false, "", kDefaults, "\"-22\" is not a line offset"},
    {"OffsetTooLarge", "gpio:17,27,22,23,24,99999999999", false, "", kDefaults, "\"99999999999\" is not a line offset"},
    {"LetterInOffsets", "gpio:17,27,x,23,24,25", false, "", kDefaults, "\"x\" is not a line offset"},
    {"BlankInOffsets", "gpio:17, 27,22,23,24,25", false, "", kDefaults, "\" 27\" is not a line offset"},
    {"NothingAfterColon", "gpio:", false, "", kDefaults, "the chip is empty"},
    {"EmptyChipBeforeOffsets", "gpio::17,27,22,23,24,25", false, "", kDefaults, "the chip is empty"},
    {"OffsetsBeforeChip", "gpio:17,27,22,23,24,25:gpiochip0", false, "", kDefaults, "name the chip before the lines"},
    {"SecondPartNoOffsets", "gpio:gpiochip0:gpiochip1", false, "", kDefaults, "no list of six line offsets"},
    {"EmptySecondPart", "gpio:gpiochip0:", false, "", kDefaults, "no list of six line offsets"},
    {"ThreeParts", "gpio:a:b:c", false, "", kDefaults, "takes CHIP, LINES or CHIP:LINES"},
};

class GpioWiringTable : public ::testing::TestWithParam<WiringCase> {};

TEST_P(GpioWiringTable, ParsesAsTheRulesSay) {
  const WiringCase& c = GetParam();
  std::string error;
  const std::optional<GpioWiring> wiring = ParseGpioBoard(c.text, error);
  ASSERT_EQ(wiring.has_value(), c.accepted) << error;
  if (wiring) {
    EXPECT_EQ(wiring->chip, c.chip);
    EXPECT_EQ(wiring->offsets, c.offsets);
  } else {
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // The board choice of both programs takes the same texts.
  const BoardChoice choice = ChooseBoard(c.text);
  EXPECT_EQ(choice.board != nullptr, c.accepted);
  if (!c.accepted) {
    EXPECT_EQ(choice.error, error);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, GpioWiringTable, ::testing::ValuesIn(kWiringCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GpioWiring, OtherBoardTextsAreNotGpio) {
  for (const char* text : {"gpi", "gpios", "gpiox:1", "parport", "GPIO"}) EXPECT_FALSE(NamesGpioBoard(text)) << text;
  EXPECT_TRUE(NamesGpioBoard("gpio"));
  EXPECT_TRUE(NamesGpioBoard("gpio:x"));
}

TEST(GpioWiring, DefaultsAreTheHeaderPinsOfEveryFortyPinPi) {
  EXPECT_EQ(DefaultGpioOffsets(), kDefaults);
  EXPECT_EQ(OffsetsText(DefaultGpioOffsets()), "17,27,22,23,24,25");
}

// One rule tells whether a board text needs the port address checked,
// for a board here and for the board an ssh board names.
TEST(GpioWiring, AGpioBoardNeedsNoAddressHereOrThroughSsh) {
  const struct {
    const char* text;
    bool usesIoAddress;
  } cases[] = {
      {"gpio", false},
      {"gpio:gpiochip0:0,1,2,3,4,5", false},
      {"ssh:pi:gpio", false},
      {"ssh:me@pi:gpio:5,6,13,19,26,21", false},
      {"parport", true},
      {"ioport", true},
      {"emulator", true},
      {"ssh:pi", true},
      {"ssh:pi:parport:/dev/parport0", true},
      {"ssh:pi:nonsense", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BoardTextUsesIoAddress(c.text), c.usesIoAddress) << c.text;
    const BoardChoice choice = ChooseBoard(c.text);
    if (choice.board) {
      EXPECT_EQ(choice.board->UsesIoAddress(), c.usesIoAddress) << c.text;
    }
  }
}

}  // namespace
}  // namespace tavrenk
