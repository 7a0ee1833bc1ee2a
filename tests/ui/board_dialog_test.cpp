// The board as the desktop program lets a user find, choose and check it:
// the Board dialog over a survey of the test's own, Board= of tavrenk.cfg,
// and the main window's port lines for a board without an address.
#include "ui/board_dialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <fstream>

#include "gpio/gpio_fakes.h"
#include "settings/settings_file.h"
#include "ui/main_window.h"
#include "ui/resources/program_resources.h"
#include "ui_fixture.h"

namespace tavrenk::testing {
namespace {

// A computer with a board of each kind, one of each kind not usable yet.
std::vector<BoardSurvey> FakeSurvey() {
  // The second text of a device is its row in the list. The last text follows after "to use it:"
  // when the device is not usable yet, while "no permission" shows in no expected row. One entry
  // per kind is left unusable where the tests need both looks, as /dev/parport1 beside
  // /dev/parport0.
  return {
      {"parport",
       "",
       true,
       {{"parport:/dev/parport0", "/dev/parport0 at 378", "378", true, "", ""},
        {"parport:/dev/parport1", "/dev/parport1 at D010", "D010", false, "no permission",
         "join group lp: sudo adduser $USER lp, then log in again"}},
       {}},
      // A chip label is the kernel's text: a line end in it stays in its row.
      {"gpio", "", true, {{"gpio:gpiochip0", "gpiochip0 (pinctrl\nbcm2711)", "", true, "", ""}}, {}},
      {"ftdi",
       "",
       false,
       {{"ftdi:s:0x0403:0x6001:A1B2C3D4", "FT232R A1B2C3D4", "", false, "no permission",
         "install the package's udev rule"}},
       {}},
  };
}

// Leading blanks are kept, so a comparison with these rows also checks the indentation that sets
// boards apart from headings.
std::vector<std::string> Rows(const QListWidget& list) {
  std::vector<std::string> rows;
  for (int row = 0; row < list.count(); ++row) rows.push_back(list.item(row)->text().toStdString());
  return rows;
}

// Binary mode keeps each \r\n as written, so the tests compare the exact bytes. A file that is not
// there reads as an empty string.
std::string Cfg(const std::filesystem::path& folder) {
  std::ifstream in(folder / "tavrenk.cfg", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class BoardDialogTest : public UiTest {
 protected:
  // The default board, which Board= of tavrenk.cfg may replace.
  void StartOnDefault() { Start(ChooseBoard(kDefaultBoardText, NoBoards())); }
  // kIdBoardList must name a QListWidget and kIdSshDestination a QLineEdit, since both helpers
  // turn the result of the cast into a reference.
  QListWidget& List(BoardDialog& dialog) { return *qobject_cast<QListWidget*>(dialog.Control(kIdBoardList)); }
  QLineEdit& Field(BoardDialog& dialog) { return *qobject_cast<QLineEdit*>(dialog.Control(kIdSshDestination)); }
  // Takes the first row whose text, without its indentation, starts with the given words. Headings
  // are searched too, and "/dev/parport" alone would stop at /dev/parport0, so a caller gives
  // enough of the row to single it out.
  void Choose(BoardDialog& dialog, const std::string& start) {
    for (int row = 0; row < List(dialog).count(); ++row) {
      if (List(dialog).item(row)->text().trimmed().toStdString().starts_with(start)) {
        List(dialog).setCurrentRow(row);
        return;
      }
    }
    // Reached only when no row matched, as a match returns from the loop. The selection is then
    // still the earlier one.
    ADD_FAILURE() << "no row " << start;
  }
};

TEST_F(BoardDialogTest, ListsEachKindWithTheStepThatMakesABoardUsableAndSelectsTheBoardInEffect) {
  Start("emulator");
  BoardDialog dialog(&Main(), App(), FakeSurvey());
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Tavrenk - board");
  // The whole list is compared, so order, headings and indentation count. The line end in the chip
  // label shows as "?", which keeps "pinctrl?bcm2711" in one row.
  EXPECT_EQ(Rows(List(dialog)),
            (std::vector<std::string>{
                "Parallel ports:",
                "    the one at the port address (parport)",
                "    /dev/parport0 at 378",
                "    /dev/parport1 at D010 \u2014 to use it: join group lp: sudo adduser $USER lp, then log in again",
                "GPIO chips:",
                "    gpiochip0 (pinctrl?bcm2711)",
                "FTDI USB adapters:",
                "    FT232R A1B2C3D4 \u2014 to use it: install the package's udev rule",
                "Other boards:",
                "    the emulated board, to try the program without hardware",
                "    a board on another computer, by ssh (USER@HOST below)",
            }));
  // Nothing has been chosen in the dialog yet, so this text can only come from the board in
  // effect.
  EXPECT_EQ(dialog.ChosenText(), "emulator");
  EXPECT_FALSE(List(dialog).item(0)->flags() & Qt::ItemIsSelectable) << "a heading is no board";

  // The start of a row and the board text it must give. /dev/parport1 and FT232R are not usable
  // yet, and still they can be chosen.
  const std::pair<const char*, const char*> rows[] = {
      {"the one at", "parport"},
      {"/dev/parport1", "parport:/dev/parport1"},
      {"gpiochip0", "gpio:gpiochip0"},
      {"FT232R", "ftdi:s:0x0403:0x6001:A1B2C3D4"},
  };
  for (const auto& [row, text] : rows) {
    Choose(dialog, row);
    EXPECT_EQ(dialog.ChosenText(), text);
  }
  // Typing a computer chooses the ssh row.
  QTest::keyClicks(&Field(dialog), "anna@lab-pc");
  // The loop left the FT232R row chosen, so an ssh text here shows that typing moved the choice.
  EXPECT_EQ(dialog.ChosenText(), "ssh:anna@lab-pc");
}

TEST_F(BoardDialogTest, ABoardNoRowOffersIsListedAsTheOneInEffect) {
  Start("ssh:pi@lab:gpio");
  {
    // The dialog is given Main() as its parent, so the block ends its life before Start runs
    // again.
    BoardDialog far(&Main(), App(), FakeSurvey());
    EXPECT_EQ(far.ChosenText(), "ssh:pi@lab:gpio");
    // The field holds all that follows "ssh:", the board on the far side included:
    // "ssh:pi@lab:gpio" gives "pi@lab:gpio".
    EXPECT_EQ(Field(far).text().toStdString(), "pi@lab:gpio");
  }

  Start("emulator:stuck-low");
  BoardDialog dialog(&Main(), App(), FakeSurvey());
  // The extra row stands before the first heading, and only because no surveyed or fixed row gives
  // this text.
  EXPECT_EQ(Rows(List(dialog)).front(), "    emulator:stuck-low (in effect)");
  EXPECT_EQ(dialog.ChosenText(), "emulator:stuck-low");
}

TEST_F(BoardDialogTest, TestShowsTheVerdictOfTheChosenBoard) {
  Start("emulator:stuck-low");
  // A usable address has to be set first, because the test of a board checks it. The verdict on
  // the emulated board below names it as 0x378.
  CurrentSettings().portAddress = "378";
  BoardDialog dialog(&Main(), App(), FakeSurvey());
  // The first test goes through the button, which proves that it is connected; the later ones call
  // TestPressed directly.
  QTest::mouseClick(qobject_cast<QPushButton*>(dialog.Control(kIdBoardTest)), Qt::LeftButton);
  EXPECT_TRUE(dialog.Verdict().startsWith(
      "Error in communication with Simulator\nThe board's answers are lost: the return line (status bit 5, DB-25 pin "
      "12) reads low all the time"))
      << dialog.Verdict().toStdString();
  EXPECT_TRUE(dialog.Verdict().endsWith("The board's reset holds the target now, until the next download."));

  Choose(dialog, "the emulated board");
  dialog.TestPressed();
  EXPECT_TRUE(dialog.Verdict().startsWith("The board answers: 1 Mbit of memory, on the emulated board at 0x378.\n"))
      << dialog.Verdict().toStdString();

  // The address is checked as a download checks it, and the hint is the
  // desktop program's own step.
  CurrentSettings().portAddress = kDefaultPortAddress;
  // The dialog was made while the address was 378. That the verdict changes now shows that each
  // press reads the current settings and not a copy from when the dialog opened.
  dialog.TestPressed();
  EXPECT_EQ(dialog.Verdict().toStdString(),
            std::string(kPortAddressMessage) + "\n" + std::string(kNoPortAddressDesktopHint));

  Choose(dialog, "a board on another computer");
  dialog.TestPressed();
  // The destination field is still empty here. The reason is told in the verdict, and the next
  // check holds that no warning comes up beside it.
  EXPECT_TRUE(dialog.Verdict().startsWith("ssh:")) << dialog.Verdict().toStdString();
  EXPECT_TRUE(WarningTexts().empty());
  EXPECT_EQ(App().BoardText(), "emulator:stuck-low") << "Test chooses nothing";
}

TEST_F(BoardDialogTest, OkTakesTheBoardForTheSessionAndForSaveSetting) {
  StartOnDefault();
  // The survey of a Raspberry Pi's header chip.
  BoardSeams seams = NoBoards();
  // The command below opens a dialog with a survey of its own, not FakeSurvey(), so the fake chip
  // has to be in the application's seams before the command runs.
  auto kernel = std::make_shared<FakeGpioKernel>();
  kernel->AddChip("gpiochip0", "pinctrl-bcm2711", 58);
  seams.gpio = kernel;
  seams.gpioRoot = FakeGpioKernel::kRoot;
  App().SetBoardSeams(seams);
  // The watcher must stand before the command, since it acts on the dialog while that is open.
  // ASSERT_NE inside it leaves only the lambda, not the test.
  ModalWatcher watcher([this](QWidget* modal) {
    auto* dialog = qobject_cast<BoardDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    Choose(*dialog, "gpiochip0");
    dialog->accept();
  });
  Main().ExecuteCommand(kCmdBoard);
  SettleWindows();
  ASSERT_TRUE(watcher.Seen());
  EXPECT_EQ(App().BoardText(), "gpio:gpiochip0");
  EXPECT_FALSE(App().UsesIoAddress());
  EXPECT_EQ(Main().windowTitle().toStdString(), "Tavrenk");
  // Items 4 and 5 are the label and value of the board. They read "Parallel port:" and the address
  // only for a board that uses an I/O address.
  const auto items = StatusItems(CurrentSettings(), App().UsesIoAddress());
  EXPECT_EQ(items[4].text.toStdString(), "Board:");
  EXPECT_EQ(items[5].text.toStdString(), "gpio:gpiochip0");

  Main().ExecuteCommand(kCmdSaveSetting);
  // Board= comes last, after the keys that the default board writes too, and Address= holds three
  // blanks because no address was set.
  EXPECT_EQ(Cfg(Here()),
            "[Setting]\r\nMemory=5\r\nReset=0\r\nSimFile=NO\r\nPort=LPTx\r\nAddress=   \r\nBoard=gpio:gpiochip0\r\n");

  ModalWatcher emulated([this](QWidget* modal) {
    auto* dialog = qobject_cast<BoardDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    Choose(*dialog, "the emulated board");
    // This round presses the OK button where the first called accept(), so both ways to confirm
    // are covered.
    QTest::mouseClick(qobject_cast<QPushButton*>(dialog->Control(kIdOk)), Qt::LeftButton);
  });
  Main().ExecuteCommand(kCmdBoard);
  SettleWindows();
  EXPECT_EQ(Main().windowTitle().toStdString(), "Tavrenk (emulated board)");
  EXPECT_TRUE(WarningTexts().empty());
}

TEST_F(BoardDialogTest, CancelEscAndARefusedTextChangeNothing) {
  Start("emulator");
  for (const bool escape : {false, true}) {
    ModalWatcher watcher([this, escape](QWidget* modal) {
      auto* dialog = qobject_cast<BoardDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      // Another board is chosen before leaving, so a dialog that applied a row as soon as it was
      // selected would fail here.
      Choose(*dialog, "the one at the port address");
      if (escape) {
        QTest::keyClick(dialog, Qt::Key_Escape);
      } else {
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog->Control(kIdCancel)), Qt::LeftButton);
      }
    });
    Main().ExecuteCommand(kCmdBoard);
    SettleWindows();
    // Without this a command that opened no dialog would pass, as the board would be unchanged
    // then too.
    ASSERT_TRUE(watcher.Seen());
    EXPECT_EQ(App().BoardText(), "emulator");
  }

  // Another computer without a name: the reason, and the dialog stays.
  BoardDialog dialog(&Main(), App(), FakeSurvey());
  Choose(dialog, "a board on another computer");
  dialog.accept();
  EXPECT_EQ(WarningTexts().size(), 1u);
  // A QDialog's result starts at 0 and becomes 1 once it is accepted, so 0 shows that accept() was
  // turned down.
  EXPECT_EQ(dialog.result(), 0) << "the dialog is still open";
  EXPECT_EQ(App().BoardText(), "emulator");
  EXPECT_EQ(Main().windowTitle().toStdString(), "Tavrenk (emulated board)");
}

// Board= of tavrenk.cfg: read at start-up and by Open setting unless the
// command line named a board; a text that names none is told.
TEST_F(BoardDialogTest, BoardSettingChoosesTheBoardWithoutACommandLineBoard) {
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // program starts and reads it. The key is spelled bOARD to show that the case of a key does not
  // matter.
  std::ofstream(Here() / "tavrenk.cfg", std::ios::binary) << "[Setting]\r\nAddress=378\r\nbOARD=emulator:256k\r\n";
  StartOnDefault();
  EXPECT_TRUE(WarningTexts().empty());
  EXPECT_EQ(App().BoardText(), "emulator:256k");
  EXPECT_EQ(Main().windowTitle().toStdString(), "Tavrenk (emulated board)");

  // The file still says emulator:256k, so the two sources really disagree here.
  Start("emulator:absent");
  EXPECT_EQ(App().BoardText(), "emulator:absent") << "--board overrides Board=";
  EXPECT_EQ(CurrentSettings().boardText, "emulator:absent");

  // The case of the value does matter, unlike that of the key: "Emulator" names no board.
  std::ofstream(Here() / "tavrenk.cfg", std::ios::binary) << "[Setting]\r\nBoard=Emulator\r\n";
  StartOnDefault();
  ASSERT_EQ(warnings.size(), 1u);
  // The warning at start-up has no owner window.
  EXPECT_EQ(warnings[0].owner, nullptr);
  EXPECT_TRUE(warnings[0].text.starts_with("Board=Emulator in tavrenk.cfg: unknown board \"Emulator\""))
      << warnings[0].text;
  EXPECT_TRUE(warnings[0].text.ends_with("\nThe board parport is used instead.")) << warnings[0].text;
  EXPECT_EQ(App().BoardText(), "parport");
  EXPECT_EQ(Main().windowTitle().toStdString(), "Tavrenk");

  // Open setting takes the file's Board= as the other keys.
  warnings.clear();
  // The file changes while the program runs, so only the command below can bring in the new board.
  std::ofstream(Here() / "tavrenk.cfg", std::ios::binary) << "[Setting]\r\nBoard=ssh:lab:ftdi\r\n";
  Main().ExecuteCommand(kCmdOpenSetting);
  EXPECT_TRUE(WarningTexts().empty());
  EXPECT_EQ(App().BoardText(), "ssh:lab:ftdi");
  // The title names only the computer: "ssh:lab:ftdi" gives "board on lab", while the status line
  // keeps the whole text.
  EXPECT_EQ(Main().windowTitle().toStdString(), "Tavrenk (board on lab)");
  const auto items = StatusItems(CurrentSettings(), App().UsesIoAddress());
  EXPECT_EQ(items[4].text.toStdString(), "Board:");
  EXPECT_EQ(items[5].text.toStdString(), "ssh:lab:ftdi");
}

// A file saved on the default board is the file older versions wrote.
TEST_F(BoardDialogTest, SaveSettingOnTheDefaultBoardWritesTodaysFile) {
  StartOnDefault();
  Main().ExecuteCommand(kCmdSaveSetting);
  // The same bytes as a save on another board, but without the Board= line.
  EXPECT_EQ(Cfg(Here()), "[Setting]\r\nMemory=5\r\nReset=0\r\nSimFile=NO\r\nPort=LPTx\r\nAddress=   \r\n");
  const auto items = StatusItems(CurrentSettings(), App().UsesIoAddress());
  EXPECT_EQ(items[4].text.toStdString(), "Parallel port:");
  // The blanks after "$" are the address that is not set.
  EXPECT_EQ(items[5].text.toStdString(), "port address    $   ");
}

}  // namespace
}  // namespace tavrenk::testing
