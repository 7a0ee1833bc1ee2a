// A data file named on the command line, selected at start-up as Select
// selects one; and the hint after the port-address message.
#include <cstdlib>

#include "board/emulated_board.h"
#include "engine/download.h"
#include "link/download_result.h"
#include "ui/program_start.h"
#include "ui/resources/program_resources.h"
#include "ui_fixture.h"

namespace tavrenk::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kConfiguredFile = "configured.mcs";

class StartupFileTest : public UiTest {
 protected:
  // tavrenk.cfg names a data file of its own, which the start-up file replaces.
  void SetUp() override {
    UiTest::SetUp();
    Scratch().Write("tavrenk.cfg", std::string("[Setting]\r\nSimFile=") + kConfiguredFile + "\r\nAddress=378\r\n");
  }
  std::string Shown() {
    for (const StatusItem& item : StatusItems(CurrentSettings())) {
      if (item.line == 8) return item.text.toStdString();
    }
    return {};
  }
};

struct StartupCase {
  const char* name;
  const char* file;     // named on the command line, relative to the start directory
  bool exists;          // whether the file is there
  bool selected;        // whether it replaces the configured one
  const char* warning;  // the one message, or none
};

void PrintTo(const StartupCase& c, std::ostream* out) { *out << c.name; }

class StartupFileCases : public StartupFileTest, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(StartupFileCases, SelectsAsSelectWould) {
  const StartupCase& c = GetParam();
  fs::create_directory(Here() / "work");
  const std::string relative = std::string("work/") + c.file;
  if (c.exists) Scratch().Write(relative, McsFile(PatternBytes(100)));
  const std::string stored = (fs::canonical(Here()) / relative).string();

  Start(Emulator(), StartupDataFileName(relative));

  EXPECT_EQ(CurrentSettings().dataFileName, c.selected ? stored : kConfiguredFile);
  EXPECT_EQ(Shown(), CurrentSettings().dataFileName);
  if (c.warning) {
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text, c.warning);
    // Once the window is up, owned by it, as Select's warning is.
    EXPECT_EQ(warnings[0].owner, &Main());
    EXPECT_TRUE(warnings[0].windowShown);
  } else {
    EXPECT_EQ(WarningTexts(), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, StartupFileCases,
    ::testing::Values(StartupCase{"mcs", "design.mcs", true, true, nullptr},
                      StartupCase{"rbtInCapitals", "DESIGN.RBT", true, true, nullptr},
                      StartupCase{"bit", "design.bit", true, true, nullptr},
                      StartupCase{"otherExtension", "notes.txt", true, false, kUnexpectedFormatMessage.data()},
                      StartupCase{"noExtension", "design", true, false, kUnexpectedFormatMessage.data()},
                      StartupCase{"missingMcs", "gone.mcs", false, true, nullptr},
                      StartupCase{"missingOther", "gone.txt", false, false, kUnexpectedFormatMessage.data()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupFileTest, TheFileLoadsAndAMissingOneIsReportedByTheDownload) {
  const std::vector<std::uint8_t> data = PatternBytes(3000);
  Scratch().Write("design.rbt", RbtFile(data));
  Start(Emulator(), StartupDataFileName("design.rbt"));
  Main().ExecuteCommand(kCmdWriteIntoSimulator);
  EXPECT_EQ(WarningTexts(), std::vector<std::string>{});
  const auto board = LastBoard();
  ASSERT_NE(board, nullptr);
  EXPECT_TRUE(board->TargetReleased());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), board->Memory().begin()));

  const std::string gone = (fs::canonical(Here()) / "gone.mcs").string();
  Start(Emulator(), StartupDataFileName("gone.mcs"));
  Main().ExecuteCommand(kCmdWriteIntoSimulator);
  EXPECT_EQ(WarningTexts(), std::vector<std::string>{"Can't open data file " + gone + ": No such file or directory"});
}

TEST(StartupDataFileName, TakesTheNameFromTheCurrentDirectory) {
  ScratchDir dir;
  fs::create_directories(dir.Path() / "a" / "b");
  const fs::path previous = fs::current_path();
  fs::current_path(dir.Path() / "a");
  const fs::path real = fs::canonical(dir.Path());
  EXPECT_EQ(StartupDataFileName("x.mcs"), (real / "a" / "x.mcs").string());
  EXPECT_EQ(StartupDataFileName("b/../b/x.rbt"), (real / "a" / "b" / "x.rbt").string());
  EXPECT_EQ(StartupDataFileName("missing/x.mcs"), (real / "a" / "missing" / "x.mcs").string());
  EXPECT_EQ(StartupDataFileName((real / "a" / "B.MCS").string()), (real / "a" / "B.MCS").string());
  fs::current_path(previous);
}

// --home: the settings are those of the home directory.
TEST_F(StartupFileTest, HomeDirectoryGivesItsOwnSettings) {
  const fs::path home = Here() / "home";
  fs::create_directory(home);
  Scratch().Write("home/tavrenk.cfg", "[Setting]\r\nSimFile=/designs/home.rbt\r\n");
  const char* previous = std::getenv("HOME");
  const std::string previousHome = previous ? previous : "";
  ::setenv("HOME", home.c_str(), 1);
  std::string error;
  EXPECT_TRUE(EnterHomeDirectory(error)) << error;
  EXPECT_EQ(fs::current_path(), fs::canonical(home));
  Start();
  EXPECT_EQ(CurrentSettings().dataFileName, "/designs/home.rbt");

  ::setenv("HOME", (Here() / "nowhere").c_str(), 1);
  EXPECT_FALSE(EnterHomeDirectory(error));
  EXPECT_EQ(error,
            "cannot change to the home directory " + (Here() / "nowhere").string() + ": No such file or directory");
  EXPECT_EQ(fs::current_path(), fs::canonical(home));
  if (previous) {
    ::setenv("HOME", previousHome.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

// The download's box: the hint on a second line only while the address
// is the default.
TEST_F(StartupFileTest, DownloadBoxHintsAtAnAddressNeverSet) {
  const std::string message(kPortAddressMessage);
  const struct {
    const char* address;
    std::string shown;
  } cases[] = {
      {"   ", message + "\n" + std::string(kNoPortAddressDesktopHint)},
      {"3FD", message},
      {"", message},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.address + "\"");
    Start();
    warnings.clear();
    CurrentSettings().dataFileName = Scratch().Write("design.mcs", McsFile(PatternBytes(10)));
    CurrentSettings().portAddress = c.address;
    QTest::keyClick(KeyTarget(Main()), Qt::Key_F6);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text, c.shown);
    EXPECT_EQ(warnings[0].owner, &Main());
  }
}

}  // namespace
}  // namespace tavrenk::testing
