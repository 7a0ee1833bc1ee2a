#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

#include "ui/resources/program_resources.h"
#include "ui_fixture.h"

namespace tavrenk::testing {
namespace {

// Drives the file-open dialog by typing into its name field and pressing
// Enter, as a user does.
class DataFileSelectionTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Start();
  }

  // Runs Select; each step types a name and presses Enter (an empty name
  // cancels); returns what the dialog showed at the start.
  struct Opening {
    std::string directory;
    std::string filter;
    std::string defaultSuffix;
    std::vector<std::string> filters;
  };
  Opening Select(const std::vector<std::string>& typed) {
    Opening opening;
    ModalWatcher watcher([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      opening = {dialog->directory().absolutePath().toStdString(),
                 dialog->selectedNameFilter().toStdString(),
                 dialog->defaultSuffix().toStdString(),
                 {}};
      for (const QString& filter : dialog->nameFilters()) opening.filters.push_back(filter.toStdString());
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      for (const std::string& text : typed) {
        if (text.empty()) {
          dialog->reject();
          break;
        }
        name->setText(QString::fromStdString(text));
        QTest::keyClick(name, Qt::Key_Return);
        if (!dialog->isVisible()) break;
      }
      if (dialog->isVisible()) dialog->reject();
    });
    Main().ExecuteCommand(kCmdSelectDataFile);
    SettleWindows();
    EXPECT_TRUE(watcher.Seen());
    return opening;
  }

  std::string Shown() {
    RecordingPainter painter;
    Main().PaintStatus(painter);
    return painter.drawn.at(7).text.toStdString();
  }
};

TEST_F(DataFileSelectionTest, OpensWithTheMcsPatternInTheCurrentDirectory) {
  const Opening opening = Select({""});
  EXPECT_EQ(opening.directory, std::filesystem::canonical(Here()).string());
  EXPECT_EQ(opening.filter, "*.MCS");
  EXPECT_EQ(opening.defaultSuffix, "mcs");
  EXPECT_EQ(CurrentSettings().dataFileName, "Not read");
}

TEST_F(DataFileSelectionTest, OffersEveryDataFileKindAndTakesABitFile) {
  const std::string file = Scratch().Write("top.bit", BitFile("\x01"));
  const Opening opening = Select({"top.bit"});
  EXPECT_EQ(opening.filters, (std::vector<std::string>{"*.MCS", "*.RBT", "*.BIT", "All files (*)"}));
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(CurrentSettings().dataFileName, std::filesystem::canonical(file).string());
}

TEST_F(DataFileSelectionTest, ChosenFileIsStoredAsTheFileSystemSpellsIt) {
  std::filesystem::create_directory(Here() / "Work");
  const std::string file = Scratch().Write("Work/DESIGN.MCS", McsFile(PatternBytes(10)));
  Select({"Work", "DESIGN.MCS"});
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(CurrentSettings().dataFileName, std::filesystem::canonical(file).string());
  EXPECT_EQ(Shown(), CurrentSettings().dataFileName);
}

TEST_F(DataFileSelectionTest, NameWithoutExtensionGetsTheMcsOneAndNeedNotExist) {
  Select({"design"});
  EXPECT_EQ(CurrentSettings().dataFileName, (std::filesystem::canonical(Here()) / "design.mcs").string());
}

TEST_F(DataFileSelectionTest, TypedWildcardBecomesThePatternAndRbtFilesAreTaken) {
  Scratch().Write("image.rbt", RbtFile(PatternBytes(10)));
  std::string filterAfterPattern;
  ModalWatcher watcher([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    name->setText(QStringLiteral("*.rbt"));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    filterAfterPattern = dialog->selectedNameFilter().toStdString();
    name->setText(QStringLiteral("image.rbt"));
    QTest::keyClick(name, Qt::Key_Return);
  });
  Main().SelectDataFile();
  EXPECT_EQ(filterAfterPattern, "*.rbt");
  EXPECT_EQ(CurrentSettings().dataFileName, (std::filesystem::canonical(Here()) / "image.rbt").string());
}

TEST_F(DataFileSelectionTest, FileOfAnotherExtensionIsRefusedAndTheNameKept) {
  Scratch().Write("notes.txt", "not a data file");
  Select({"notes.txt"});
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].text, "Can't open this file - unexpected format");
  EXPECT_EQ(warnings[0].owner, &Main());
  EXPECT_EQ(CurrentSettings().dataFileName, "Not read");

  const std::string chosen = Scratch().Write("a.mcs", McsFile(PatternBytes(10)));
  Select({"a.mcs"});
  Select({"notes.txt"});
  EXPECT_EQ(CurrentSettings().dataFileName, std::filesystem::canonical(chosen).string());
}

TEST_F(DataFileSelectionTest, CancelKeepsTheNameButTheDirectoryFollowsTheWalk) {
  std::filesystem::create_directory(Here() / "sub");
  Select({"sub", ""});
  EXPECT_EQ(CurrentSettings().dataFileName, "Not read");
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(Here() / "sub"));

  // Save setting now writes the configuration file of that directory, and
  // the next Select starts there.
  Main().ExecuteCommand(kCmdSaveSetting);
  EXPECT_TRUE(std::filesystem::exists(Here() / "sub" / "tavrenk.cfg"));
  EXPECT_FALSE(std::filesystem::exists(Here() / "tavrenk.cfg"));
  EXPECT_EQ(Select({""}).directory, std::filesystem::canonical(Here() / "sub").string());
}

// The rule of the engine, through the desktop program: a trace over the data
// file is refused before the window opens, and at F6 when Select made the
// trace's name the data file.
TEST_F(DataFileSelectionTest, ATraceOverTheDataFileIsRefused) {
  const std::string data = Scratch().Write("v.mcs", McsFile(PatternBytes(10)));
  RunOutputs outputs;
  ASSERT_TRUE(TakeOutputName("--trace", "v.mcs", outputs.trace).Succeeded());
  SimulatorApp app(Emulator(), data, outputs);
  std::string problem;
  EXPECT_FALSE(app.InitInstance(&problem));
  EXPECT_EQ(problem, "--trace " + *outputs.trace + " is the data file " + data + "; name another file");
  EXPECT_EQ(app.Main(), nullptr);

  Start(Emulator(), std::nullopt, outputs);
  Select({"v.mcs"});
  Main().ExecuteCommand(kCmdWriteIntoSimulator);
  ASSERT_EQ(WarningTexts().size(), 1u);
  EXPECT_EQ(WarningTexts()[0].rfind("--trace ", 0), 0u) << WarningTexts()[0];
  EXPECT_EQ(ReadWholeFile(data), McsFile(PatternBytes(10)));
  EXPECT_EQ(LastBoard(), nullptr) << "no download";
}

// Names taken at the start stay where they were taken: a relative trace
// and a relative SimFile= after a look into another folder.
TEST_F(DataFileSelectionTest, AWalkInTheDialogMovesNoNameTakenBefore) {
  const std::vector<std::uint8_t> bytes = PatternBytes(50);
  Scratch().Write("w.mcs", McsFile(bytes));
  Scratch().Write("tavrenk.cfg", "[Setting]\r\nAddress=378\r\nSimFile=w.mcs\r\n");
  std::filesystem::create_directory(Here() / "sub");
  Scratch().Write("sub/w.mcs", McsFile(PatternBytes(60, 9)));
  Scratch().Write("sub/notes.txt", "keep");
  RunOutputs outputs;
  ASSERT_TRUE(TakeOutputName("--trace", "notes.txt", outputs.trace).Succeeded());
  Start(Emulator(), std::nullopt, outputs);
  Select({"sub", ""});
  ASSERT_EQ(std::filesystem::current_path(), std::filesystem::canonical(Here() / "sub"));
  Main().ExecuteCommand(kCmdWriteIntoSimulator);
  EXPECT_EQ(WarningTexts(), std::vector<std::string>{});
  EXPECT_EQ(ReadWholeFile(Here() / "sub" / "notes.txt"), "keep");
  EXPECT_FALSE(ReadWholeFile(Here() / "notes.txt").empty());
  ASSERT_NE(LastBoard(), nullptr);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), LastBoard()->Memory().begin())) << "the start folder's w.mcs";
  EXPECT_EQ(CurrentSettings().dataFileName, "w.mcs") << "shown and saved as it was read";

  // Write on change watches that file too, and loads it on a change.
  Main().ExecuteCommand(kCmdWriteOnChange);
  ASSERT_TRUE(Main().WatchingDataFile());
  const std::vector<std::uint8_t> changed = PatternBytes(70, 3);
  Scratch().Write("w.mcs", McsFile(changed));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return LastBoard() && LastBoard()->StoredByteCount() == changed.size() &&
               std::equal(changed.begin(), changed.end(), LastBoard()->Memory().begin());
      },
      10000));
  EXPECT_EQ(WarningTexts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tavrenk::testing
