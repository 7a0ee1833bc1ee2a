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

}  // namespace
}  // namespace tavrenk::testing
