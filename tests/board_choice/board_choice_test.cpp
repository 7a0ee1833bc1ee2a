// The texts of --board, and the OPTIONS of emulator:OPTIONS.
#include "board_choice/board_choice.h"

#include <gtest/gtest.h>

#include <tuple>

namespace tavrenk {
namespace {

// Checks how a --board text becomes options or a board, and what error a bad text gives. Table
// rows go through ParseBoardOptions, and ChooseBoard is asked for whole texts. Fields turns the
// five flags into a tuple so that EXPECT_EQ can compare options; a flag left out of it would go
// uncompared.
auto Fields(const BoardOptions& o) { return std::tuple(o.is256k, o.absent, o.stuckLow, o.miscount, o.badEcho); }

TEST(ParseBoardOptions, TakesACommaSeparatedList) {
  const struct {
    const char* text;
    BoardOptions expected;
  } cases[] = {
      {"", {}},
      {"256k", {.is256k = true}},
      {"absent,badecho", {.absent = true, .badEcho = true}},
      {"stuck-low", {.stuckLow = true}},
      {"miscount,256k,badecho,absent", {.is256k = true, .absent = true, .miscount = true, .badEcho = true}},
      {"256k,256k", {.is256k = true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<BoardOptions> options = ParseBoardOptions(c.text, error);
    // The assertion ends the test here because the next line dereferences the optional.
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(Fields(*options), Fields(c.expected));
  }
}

TEST(ParseBoardOptions, NamesTheUnknownOption) {
  const struct {
    const char* text;
    const char* unknown;
  } cases[] = {
      {"xyz", "xyz"}, {"256k,xyz", "xyz"}, {"256K", "256K"}, {"256k,", ""}, {",absent", ""}, {" absent", " absent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(ParseBoardOptions(c.text, error).has_value());
    // The message quotes the piece between commas unchanged: "256k," ends in an empty piece, and "
    // absent" keeps its space.
    EXPECT_EQ(error, std::string("unknown board option \"") + c.unknown +
                         "\" (known: 256k, absent, stuck-low, miscount, badecho)");
  }
}

TEST(ChooseBoard, ParsesEveryForm) {
  EXPECT_EQ(ChooseBoard("emulator").board->Caption(), "emulated board");
  EXPECT_TRUE(ChooseBoard("emulator:256k,miscount").board);
  EXPECT_EQ(ChooseBoard("parport").board->Caption(), "");
  EXPECT_TRUE(ChooseBoard("parport:/dev/parport1").board);
  // "emulatorx" and "parportx" show that a text merely beginning with a kind's name is refused.
  for (const char* bad : {"emulator:fast", "serial", "", "emulatorx", "parportx"}) {
    const BoardChoice choice = ChooseBoard(bad);
    EXPECT_FALSE(choice.board) << bad;
    EXPECT_FALSE(choice.error.empty()) << bad;
  }
}

}  // namespace
}  // namespace tavrenk
