#include <sys/stat.h>

#include <QFontMetrics>
#include <QIcon>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <functional>

#include "ui/resources/program_resources.h"
#include "ui_fixture.h"

namespace tavrenk::testing {
namespace {

const QColor kGrey(100, 100, 100);
const QColor kBlack(0, 0, 0);

struct Expected {
  const char* text;
  int column;
  int line;
  QColor color;
};

class MainWindowTest : public UiTest {
 protected:
  RecordingPainter PaintedStatus() {
    RecordingPainter painter;
    Main().PaintStatus(painter);
    return painter;
  }

  // The eight texts at their places in layout units, and the text colour
  // put back afterwards.
  void ExpectStatus(const std::vector<Expected>& expected) {
    RecordingPainter painter = PaintedStatus();
    const int w = Units().charWidth;
    const int h = Units().lineHeight;
    ASSERT_EQ(painter.drawn.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("item " + std::to_string(i + 1));
      EXPECT_EQ(painter.drawn[i].text.toStdString(), expected[i].text);
      EXPECT_EQ(painter.drawn[i].x, expected[i].column * w);
      EXPECT_EQ(painter.drawn[i].y, expected[i].line * h);
      EXPECT_EQ(painter.drawn[i].color, expected[i].color);
    }
    EXPECT_EQ(painter.TextColor(), QColor(1, 2, 3));
  }
};

// The eight status items after a start, with and without a tavrenk.cfg:
// the grey labels, and the values they name in black.
TEST_F(MainWindowTest, StartShowsTheSettingsInEffect) {
  const struct {
    const char* name;
    const char* config;  // none: no tavrenk.cfg
    const char* memory;
    const char* reset;
    const char* address;
    const char* dataFile;
  } cases[] = {
      {"first start, no tavrenk.cfg", nullptr, " 1 MBit", "Low", "port address    $   ", "Not read"},
      {"tavrenk.cfg", "[Setting]\r\nMemory=2\r\nReset=1\r\nSimFile=/work/Design.mcs\r\nPort=LPTx\r\nAddress=3bc\r\n",
       "XC1765D", "High", "port address    $3BC", "/work/Design.mcs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Scratch().Path() / "tavrenk.cfg");
    if (c.config) Scratch().Write("tavrenk.cfg", c.config);
    Start();
    EXPECT_TRUE(warnings.empty());
    ExpectStatus({
        {"Memory:", 3, 1, kGrey},
        {c.memory, 3, 2, kBlack},
        {"RESET polarity:", 25, 1, kGrey},
        {c.reset, 25, 2, kBlack},
        {"Parallel port:", 3, 4, kGrey},
        {c.address, 3, 5, kBlack},
        {"Configuration file:", 3, 7, kGrey},
        {c.dataFile, 3, 8, kBlack},
    });
  }
}

TEST_F(MainWindowTest, StartUpMessagesHaveNoOwnerAndComeBeforeTheWindow) {
  Scratch().Write("tavrenk.cfg", "[Setting]\r\nnonsense\r\nMemory=1\r\n");
  Start();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].text, "No configuration file: line 2 of tavrenk.cfg is not a setting");
  EXPECT_EQ(warnings[0].owner, nullptr);
  EXPECT_FALSE(warnings[0].windowShown);
  EXPECT_EQ(CurrentSettings().memoryFlags[1], 1);
  EXPECT_TRUE(Main().isVisible());
}

// What stands at tavrenk.cfg, and the one box the start shows for it.
struct StartConfigCase {
  const char* name;
  std::function<void(const std::filesystem::path& config)> make;
  std::string message;
};

void PrintTo(const StartConfigCase& c, std::ostream* out) { *out << c.name; }

const StartConfigCase kStartConfigCases[] = {
    {"junkLines",
     [](const std::filesystem::path& config) {
       std::string text;
       for (int i = 0; i < 24; ++i) text += "junk line\r\n";
       std::ofstream(config, std::ios::binary) << text;
     },
     "No configuration file: line 1 of tavrenk.cfg is not a setting (24 such lines in all)"},
    {"fifo", [](const std::filesystem::path& config) { ASSERT_EQ(mkfifo(config.c_str(), 0600), 0); },
     "Error reading configuration file tavrenk.cfg: a named pipe (FIFO) is not a regular file"},
    {"characterDevice",
     [](const std::filesystem::path& config) { std::filesystem::create_symlink("/dev/zero", config); },
     "Error reading configuration file tavrenk.cfg: a character device is not a regular file"},
    {"directory", [](const std::filesystem::path& config) { std::filesystem::create_directory(config); },
     "Error reading configuration file tavrenk.cfg: a directory is not a regular file"},
};

class StartConfigTest : public MainWindowTest, public ::testing::WithParamInterface<StartConfigCase> {};

TEST_P(StartConfigTest, ShowsOneBoxAndGoesOnWithTheDefaults) {
  GetParam().make(Here() / "tavrenk.cfg");
  Start();
  EXPECT_EQ(WarningTexts(), std::vector<std::string>{GetParam().message});
  EXPECT_EQ(CurrentSettings().memoryFlags[5], 1);
  EXPECT_TRUE(Main().isVisible());
}

INSTANTIATE_TEST_SUITE_P(Configs, StartConfigTest, ::testing::ValuesIn(kStartConfigCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct FlagCase {
  const char* name;
  std::array<std::uint16_t, 6> memory;
  std::array<std::uint16_t, 2> reset;
  Expected memoryItem;
  Expected resetItem;
};

// Test names show the case, not its bytes.
void PrintTo(const FlagCase& c, std::ostream* out) { *out << c.name; }

class StatusFlagsTest : public MainWindowTest, public ::testing::WithParamInterface<FlagCase> {};

// The display names the highest flag that is not 0; with none, the label
// is drawn again, in black.
TEST_P(StatusFlagsTest, LabelsFollowTheFlags) {
  Start();
  CurrentSettings().memoryFlags = GetParam().memory;
  CurrentSettings().resetFlags = GetParam().reset;
  RecordingPainter painter = PaintedStatus();
  ASSERT_EQ(painter.drawn.size(), 8u);
  for (const auto& [drawn, expected] :
       {std::pair{painter.drawn[1], GetParam().memoryItem}, std::pair{painter.drawn[3], GetParam().resetItem}}) {
    EXPECT_EQ(drawn.text.toStdString(), expected.text);
    EXPECT_EQ(drawn.color, expected.color);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Flags, StatusFlagsTest,
    ::testing::Values(
        FlagCase{"none", {0, 0, 0, 0, 0, 0}, {0, 0}, {"Memory:", 3, 2, kBlack}, {"RESET polarity:", 25, 2, kBlack}},
        FlagCase{"several", {0, 0, 1, 0, 1, 0}, {1, 1}, {"XC17256D", 3, 2, kBlack}, {"High", 25, 2, kBlack}},
        FlagCase{"notOne", {0, 2, 0, 0, 0, 0}, {3, 0}, {"XC1736D", 3, 2, kBlack}, {"Low", 25, 2, kBlack}},
        FlagCase{"first", {1, 0, 0, 0, 0, 0}, {1, 0}, {"XC1718D", 3, 2, kBlack}, {"Low", 25, 2, kBlack}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, LongTextsAreCutTo80CharactersAndTheAddressIsShownUnchecked) {
  Start();
  const std::string longName = "/" + std::string(120, 'a') + ".mcs";
  CurrentSettings().dataFileName = longName;
  CurrentSettings().portAddress = "z?";
  RecordingPainter painter = PaintedStatus();
  ASSERT_EQ(painter.drawn.size(), 8u);
  EXPECT_EQ(painter.drawn[7].text.toStdString(), longName.substr(0, 80));
  EXPECT_EQ(painter.drawn[5].text.toStdString(), "port address    $z?");
}

TEST_F(MainWindowTest, WindowFollowsTheMeasuredFont) {
  Start();
  const QFontMetrics metrics(QApplication::font());
  const int w = metrics.averageCharWidth() + 1;
  const int h = metrics.height() + metrics.leading();
  EXPECT_EQ(Units().charWidth, w);
  EXPECT_EQ(Units().lineHeight, h);
  EXPECT_EQ(Main().pos(), QPoint(50, 100));
  EXPECT_EQ(Main().size(), QSize(41 * w, 13 * h));
  EXPECT_FALSE(Main().windowIcon().isNull());
  EXPECT_EQ(Main().windowIcon().pixmap(32, 32).size(), QSize(32, 32));
}

TEST_F(MainWindowTest, TitleSaysWhenTheBoardIsEmulated) {
  Start("emulator:256k");
  EXPECT_EQ(Main().windowTitle().toStdString(), "Tavrenk (emulated board)");
  Start("parport");
  EXPECT_EQ(Main().windowTitle().toStdString(), "Tavrenk");
}

TEST_F(MainWindowTest, ProgramIconIs32By32InSixteenColoursAtMost) {
  const IconTemplate* icon = &kProgramIcon;
  EXPECT_EQ(icon->name, "TAVRENKI");
  int width = 0, height = 0, colours = 0, charsPerPixel = 0;
  ASSERT_EQ(std::sscanf(icon->xpm[0], "%d %d %d %d", &width, &height, &colours, &charsPerPixel), 4);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
  EXPECT_LE(colours, 17);  // sixteen colours and the transparent background
  ASSERT_EQ(icon->xpm.size(), static_cast<std::size_t>(1 + colours + height));
  for (int row = 0; row < height; ++row) EXPECT_EQ(std::strlen(icon->xpm[1 + colours + row]), 32u);
}

// What Qt keeps between runs (the file dialog's QtProject.conf, caches)
// goes to the tests' own home in the build tree, not the real one.
TEST(UiTestHome, QtKeepsItsFilesBelowTheTestsOwnHome) {
  const std::string home = TAVRENK_UI_TEST_HOME;
  EXPECT_EQ(qEnvironmentVariable("HOME").toStdString(), home);
  for (const auto location : {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericCacheLocation,
                              QStandardPaths::GenericDataLocation}) {
    const std::string path = QStandardPaths::writableLocation(location).toStdString();
    EXPECT_EQ(path.rfind(home + "/", 0), 0u) << path;
  }
}

}  // namespace
}  // namespace tavrenk::testing
