// The table of board kinds: what both programs make of it, the survey's
// one shape, and a kind added through the table alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board_choice/board_choice.h"
#include "ftdi/ftdi_fake.h"
#include "gpio/gpio_fakes.h"
#include "parport/parport_fakes.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using testing::FakeFtdi;
using testing::FakeGpioKernel;
using testing::Port;
using testing::ScratchDir;
using testing::WriteProcTree;

// Checks that choosing, help, error messages, the address question and the survey all follow the
// table of board kinds. The first tests use the built-in table, with BoardSeams putting scratch
// directories and fakes in place of the computer's hardware. WithLoopback then copies that table
// and adds a row, and the last test passes the copy to the same functions and expects the new kind
// in their results. The constant is the line break and indent that BoardHelp(24) puts between its
// lines, so its spaces must match that argument.
constexpr const char* kCliIndent = "\n                        ";

// A computer without a board of any kind.
BoardSeams NoBoards(const ScratchDir& dir) {
  BoardSeams seams;
  // These names are never created inside the scratch directory, so the searches for parallel ports
  // and GPIO chips find nothing, whatever the machine running the test has. The fake FTDI bus
  // stays empty for the same reason.
  seams.parportLocations = {dir.PathOf("no-parport"), dir.PathOf("no-dev")};
  seams.gpioRoot = dir.PathOf("no-gpio");
  seams.ftdi = std::make_shared<FakeFtdi>();
  return seams;
}

TEST(BoardKinds, TheHelpAndTheUnknownBoardMessageNameEveryForm) {
  EXPECT_EQ(BoardHelp(24), std::string("parport (default), parport:/dev/parportN, ioport (root),") + kCliIndent +
                               "gpio[:CHIP][:LINES] (GPIO lines; CHIP a path, name or label, LINES six" + kCliIndent +
                               "offsets: reset,data,frame,clock,clock2,return, default 17,27,22,23,24,25)," +
                               kCliIndent +
                               "ftdi[:DEVICE][,rate=N] (an FTDI USB adapter; DEVICE as libftdi names it:" + kCliIndent +
                               "d:BUS/DEV, i:VID:PID[:INDEX], s:VID:PID:SERIAL; N port accesses a second," +
                               kCliIndent + "1000 to 1000000, default 1000000; no port address needed)," + kCliIndent +
                               "emulator[:256k,absent,stuck-low,miscount,badecho]," + kCliIndent +
                               "ssh:[USER@]HOST[:SPEC] (SPEC on HOST, through ssh; TAVRENK_SSH: another ssh)");
  // The argument is the indent of the continuation lines: 8 gives the eight spaces after each line
  // break.
  EXPECT_EQ(BriefBoardHelp(8),
            "parport (the default), parport:/dev/parportN, ioport (root), gpio[:CHIP][:LINES],\n"
            "        ftdi[:DEVICE][,rate=N] (a USB adapter),\n"
            "        emulator[:256k,absent,stuck-low,miscount,badecho], or ssh:[USER@]HOST[:SPEC] (a board on another "
            "computer)");
  EXPECT_EQ(UnknownBoardMessage("serial"),
            "unknown board \"serial\" (use parport, parport:/dev/parportN, ioport, gpio[:CHIP][:LINES], "
            "ftdi[:DEVICE][,rate=N], emulator[:256k,absent,stuck-low,miscount,badecho] or ssh:[USER@]HOST[:SPEC])");
  // Choosing an unknown board must give exactly this message, so the two functions cannot drift
  // apart in wording.
  EXPECT_EQ(ChooseBoard("serial").error, UnknownBoardMessage("serial"));
  EXPECT_EQ(SurveyedKinds(), "parallel ports, GPIO chips and FTDI USB adapters");
}

// The address question is answered from the text: a text a kind does not
// understand counts as one that uses an address, as an unknown text does.
TEST(BoardKinds, WhetherATextUsesAnAddressComesFromTheTextAlone) {
  // An ssh text takes its answer from the SPEC after the host: "ssh:pi:gpio" needs no address,
  // while "ssh:pi" names no SPEC and counts as using one. "gpio:a:b:c" has one part too many and
  // "ftdi:usb0" names no device form, so both count as using an address although their kinds do
  // not.
  const struct {
    const char* text;
    bool usesIoAddress;
  } cases[] = {
      {"parport", true},
      {"parport:/dev/parport1", true},
      {"ioport", true},
      {"emulator:256k", true},
      {"gpio", false},
      {"gpio:gpiochip1:1,2,3,4,5,6", false},
      {"gpio:a:b:c", true},
      {"ftdi", false},
      {"ftdi:d:001/002,rate=1000", false},
      {"ftdi:usb0", true},
      {"ssh:pi", true},
      {"ssh:pi:gpio", false},
      {"ssh:pi:ftdi:usb0", true},
      {"ssh:pi:serial", true},
      {"serial", true},
      {"ioport:378", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BoardTextUsesIoAddress(c.text), c.usesIoAddress) << c.text;
    const BoardChoice choice = ChooseBoard(c.text);
    // A refused text has no board to ask. For the others, the answer from the text and the answer
    // from the board must agree, since callers may ask either one.
    if (choice.Chosen()) {
      EXPECT_EQ(choice.board->UsesIoAddress(), c.usesIoAddress) << c.text;
    }
  }
}

// Every kind that finds boards gives the lines of ports and, for a list of
// boards, each board with the text that chooses it.
TEST(BoardKinds, EachSurveyGivesTheReportAndTheBoardsItFound) {
  ScratchDir dir;
  ASSERT_TRUE(dir.Made());
  dir.Write("dev/parport0", "");
  dir.Write("dev/parport1", "");
  BoardSeams seams;
  // The addresses stand in decimal, as the proc tree lists them: 888 is 378 in hex and 53264 is
  // D010, which the offers below must show. The "lp" entry makes parport0 a port that something
  // else holds.
  seams.parportLocations = {
      WriteProcTree(dir, {Port("parport0", "888\t1912\n", {"lp"}), Port("parport1", "53264\t53248\n")}),
      dir.PathOf("dev")};
  auto gpio = std::make_shared<FakeGpioKernel>();
  gpio->AddChip("gpiochip0", "pinctrl-bcm2711", 58);
  gpio->AddChip("gpiochip1", "", 8);
  seams.gpio = gpio;
  seams.gpioRoot = FakeGpioKernel::kRoot;
  auto usb = std::make_shared<FakeFtdi>();
  usb->Plug(0x6001, 1, 5, "A1B2C3D4");
  // This adapter has no serial number, so its offer has to name it by bus and device, padded to
  // three digits: 3 and 12 become 003/012. The last argument makes it one the user may not open.
  usb->Plug(0x6014, 3, 12, "", false);
  seams.ftdi = usb;

  const std::vector<BoardSurvey> surveys = SurveyBoards(seams);
  // Stops the test before the indexing below if a kind is missing or added.
  ASSERT_EQ(surveys.size(), 3u);
  EXPECT_EQ(surveys[0].kind, "parport");
  EXPECT_EQ(surveys[1].kind, "gpio");
  EXPECT_EQ(surveys[2].kind, "ftdi");
  EXPECT_TRUE(AnyBoardUsable(surveys));
  // The full report is the surveys' own reports joined in table order, with nothing put between
  // them.
  EXPECT_EQ(BoardsReport(surveys), surveys[0].report + surveys[1].report + surveys[2].report);
  for (const BoardSurvey& survey : surveys) {
    EXPECT_TRUE(survey.anyUsable) << survey.kind;
    for (const BoardOffer& offer : survey.offers) {
      // An offered text must lead back to a board through the same seams. This holds for unusable
      // offers too, because choosing a board does not ask whether it can be opened.
      EXPECT_TRUE(ChooseBoard(offer.boardText, seams).Chosen()) << offer.boardText;
      // Problem and fix go together: both are empty for a usable board and both are filled for an
      // unusable one.
      EXPECT_EQ(offer.usable, offer.problem.empty()) << offer.boardText;
      EXPECT_EQ(offer.usable, offer.fix.empty()) << offer.boardText;
    }
  }

  // Flattens an offer into four strings so that one comparison covers it. The last is "usable" or,
  // for an unusable board, its problem. A missing offer makes at() throw instead of reading past
  // the list.
  const auto offer = [](const BoardSurvey& survey, std::size_t index) {
    const BoardOffer& o = survey.offers.at(index);
    return std::vector<std::string>{o.boardText, o.label, o.address, o.usable ? "usable" : o.problem};
  };
  const std::string dev = dir.PathOf("dev");
  ASSERT_EQ(surveys[0].offers.size(), 2u);
  EXPECT_EQ(offer(surveys[0], 0), (std::vector<std::string>{"parport:" + dev + "/parport0", dev + "/parport0 at 378",
                                                            "378", "another driver or program has the port"}));
  EXPECT_EQ(offer(surveys[0], 1),
            (std::vector<std::string>{"parport:" + dev + "/parport1", dev + "/parport1 at D010", "D010", "usable"}));
  ASSERT_EQ(surveys[1].offers.size(), 2u);
  EXPECT_EQ(offer(surveys[1], 0),
            (std::vector<std::string>{"gpio:gpiochip0", "gpiochip0 (pinctrl-bcm2711)", "", "usable"}));
  EXPECT_EQ(offer(surveys[1], 1), (std::vector<std::string>{"gpio:gpiochip1", "gpiochip1", "", "it has no line 27"}));
  ASSERT_EQ(surveys[2].offers.size(), 2u);
  EXPECT_EQ(offer(surveys[2], 0),
            (std::vector<std::string>{"ftdi:s:0x0403:0x6001:A1B2C3D4", "FT232R A1B2C3D4", "", "usable"}));
  EXPECT_EQ(offer(surveys[2], 1),
            (std::vector<std::string>{"ftdi:d:003/012", "FT232H", "", "this user may not open it"}));
}

TEST(BoardKinds, AComputerWithoutBoardsHasNoUsableOne) {
  ScratchDir dir;
  ASSERT_TRUE(dir.Made());
  const std::vector<BoardSurvey> surveys = SurveyBoards(NoBoards(dir));
  EXPECT_FALSE(AnyBoardUsable(surveys));
  // With nothing found the surveys still run and still report; they just offer no boards.
  for (const BoardSurvey& survey : surveys) EXPECT_TRUE(survey.offers.empty()) << survey.kind;
  EXPECT_EQ(BoardsReport(surveys),
            "This computer has no parallel port: the system lists none. If the computer has one, enable it in the "
            "firmware setup and load its driver with \"sudo modprobe parport_pc\".\n"
            "No GPIO chip: " +
                dir.PathOf("no-gpio") +
                " has no gpiochipN.\n"
                "No FTDI USB adapter is plugged in (looked for FT232R (0403:6001), FT2232 (0403:6010), FT232H "
                "(0403:6014) and FT231X (0403:6015)).\n");
}

// A test-only kind: the emulated board reached without an address, found
// once by its survey.
class LoopbackProvider final : public PortProvider {
 public:
  PortOpening Open(std::optional<std::uint16_t> address) override { return inner_.Open(address); }
  // This is the one difference from the emulator. It must agree with usesIoAddress in the table
  // row, because the text and the board are asked separately.
  bool UsesIoAddress() const override { return false; }

 private:
  EmulatorProvider inner_;
};

// The table with a row for it after the hardware kinds, where a backend goes.
std::vector<BoardKind> WithLoopback() {
  // Works on a copy, so the built-in table stays as it is and the last test can compare the two.
  std::vector<BoardKind> table(BoardKinds().begin(), BoardKinds().end());
  // The position decides where the new kind stands in the help and the survey: after ftdi and
  // before emulator. Inserting at the found iterator puts the row ahead of it.
  const auto emulator =
      std::find_if(table.begin(), table.end(), [](const BoardKind& kind) { return kind.name == "emulator"; });
  table.insert(emulator, {
                             .name = "loopback",
                             .argument = BoardArgument::kNone,
                             .forms = {{"loopback", "a board for the tests", "a test board"}},
                             .group = BoardGroup::kAdapter,
                             .choose =
                                 [](const BoardText&, const BoardSeams&, BoardTable) {
                                   // The board takes ownership of the provider, and the empty
                                   // second field means no error.
                                   return BoardChoice{MakeLocalBoard(std::make_unique<LoopbackProvider>()), {}};
                                 },
                             .usesIoAddress = [](const BoardText&, BoardTable) { return false; },
                             .surveyed = "loopback boards",
                             .survey =
                                 [](const BoardSeams&) {
                                   // The kind is left empty here. The last test still expects
                                   // "loopback" in it, so SurveyBoards has to fill it from the
                                   // row's name.
                                   return BoardSurvey{{},
                                                      "loopback: usable (--board loopback).\n",
                                                      true,
                                                      {{"loopback", "loopback", "", true, "", ""}},
                                                      {}};
                                 },
                         });
  return table;
}

TEST(BoardKinds, AKindAddedToTheTableIsChosenHelpedListedAndSurveyed) {
  const std::vector<BoardKind> table = WithLoopback();
  const BoardChoice chosen = ChooseBoard("loopback", {}, table);
  ASSERT_TRUE(chosen.Chosen()) << chosen.error;
  EXPECT_FALSE(chosen.board->UsesIoAddress());
  EXPECT_FALSE(ChooseBoard("loopback").Chosen()) << "the built-in table has no such kind";
  // The row is declared with BoardArgument::kNone, so a text with anything after a colon is
  // refused.
  EXPECT_FALSE(ChooseBoard("loopback:1", {}, table).Chosen());
  // A board on another computer asks the same table.
  EXPECT_FALSE(BoardTextUsesIoAddress("ssh:pi:loopback", table));
  // Without the extended table the remote SPEC is unknown, and an unknown text counts as using an
  // address.
  EXPECT_TRUE(BoardTextUsesIoAddress("ssh:pi:loopback"));
  ASSERT_TRUE(ChooseBoard("ssh:pi:loopback", {}, table).Chosen());
  EXPECT_FALSE(ChooseBoard("ssh:pi:loopback", {}, table).board->UsesIoAddress());

  EXPECT_EQ(BoardHelp(24, table),
            std::string("parport (default), parport:/dev/parportN, ioport (root),") + kCliIndent +
                "gpio[:CHIP][:LINES] (GPIO lines; CHIP a path, name or label, LINES six" + kCliIndent +
                "offsets: reset,data,frame,clock,clock2,return, default 17,27,22,23,24,25)," + kCliIndent +
                "ftdi[:DEVICE][,rate=N] (an FTDI USB adapter; DEVICE as libftdi names it:" + kCliIndent +
                "d:BUS/DEV, i:VID:PID[:INDEX], s:VID:PID:SERIAL; N port accesses a second," + kCliIndent +
                "1000 to 1000000, default 1000000; no port address needed)," + kCliIndent +
                "loopback (a board for the tests)," + kCliIndent +
                "emulator[:256k,absent,stuck-low,miscount,badecho]," + kCliIndent +
                "ssh:[USER@]HOST[:SPEC] (SPEC on HOST, through ssh; TAVRENK_SSH: another ssh)");
  // In the brief help the new form joins the line of ftdi, and the emulator keeps its own line.
  EXPECT_EQ(BriefBoardHelp(8, table),
            "parport (the default), parport:/dev/parportN, ioport (root), gpio[:CHIP][:LINES],\n"
            "        ftdi[:DEVICE][,rate=N] (a USB adapter), loopback (a test board),\n"
            "        emulator[:256k,absent,stuck-low,miscount,badecho], or ssh:[USER@]HOST[:SPEC] (a board on another "
            "computer)");
  EXPECT_EQ(
      UnknownBoardMessage("serial", table),
      "unknown board \"serial\" (use parport, parport:/dev/parportN, ioport, gpio[:CHIP][:LINES], "
      "ftdi[:DEVICE][,rate=N], loopback, emulator[:256k,absent,stuck-low,miscount,badecho] or ssh:[USER@]HOST[:SPEC])");
  EXPECT_EQ(ChooseBoard("serial", {}, table).error, UnknownBoardMessage("serial", table));
  // The "and" moves on to the new last name, and "FTDI USB adapters" now follows a comma.
  EXPECT_EQ(SurveyedKinds(table), "parallel ports, GPIO chips, FTDI USB adapters and loopback boards");

  ScratchDir dir;
  ASSERT_TRUE(dir.Made());
  const std::vector<BoardSurvey> surveys = SurveyBoards(NoBoards(dir), table);
  // Three hardware kinds and the added one; emulator and ssh are in the table but give no survey.
  ASSERT_EQ(surveys.size(), 4u);
  EXPECT_EQ(surveys[3].kind, "loopback");
  EXPECT_EQ(BoardsReport(surveys),
            BoardsReport(SurveyBoards(NoBoards(dir))) + "loopback: usable (--board loopback).\n");
  // The hardware seams are empty in both calls, so the difference in the two answers comes from
  // the loopback row alone.
  EXPECT_TRUE(AnyBoardUsable(surveys));
  EXPECT_FALSE(AnyBoardUsable(SurveyBoards(NoBoards(dir))));
}

}  // namespace
}  // namespace tavrenk
