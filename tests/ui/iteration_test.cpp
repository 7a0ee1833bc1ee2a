// The desktop program in a developer's loop: Cancel in the progress
// dialog, "Write on change", a data file dropped on the window, and a board
// reached through ssh.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "board/emulated_board.h"
#include "ui/resources/program_resources.h"
#include "ui_fixture.h"

namespace tavrenk::testing {
namespace {

class IterationTest : public UiTest {
 protected:
  void Choose(const std::string& dataFile) {
    Settings& settings = CurrentSettings();
    settings.dataFileName = dataFile;
    settings.portAddress = "378";
  }
  QAction* Action(int command) {
    for (QAction* action : Main().menuBar()->findChildren<QAction*>()) {
      if (action->data().toInt() == command) return action;
    }
    return nullptr;
  }
  std::string Stored(const std::shared_ptr<EmulatedBoard>& board) {
    if (!board) return {};
    const auto memory = board->Memory();
    return std::string(memory.begin(), memory.begin() + board->StoredByteCount());
  }
};

// Holds the download at the opening of the port until released.
class HeldPorts final : public PortProvider {
 public:
  HeldPorts() : inner_(std::make_unique<EmulatorProvider>()) {}
  PortOpening Open(std::optional<std::uint16_t> address) override {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return go_; });
    return inner_->Open(address);
  }
  void Release() {
    {
      const std::lock_guard lock(mutex_);
      go_ = true;
    }
    released_.notify_all();
  }
  EmulatorProvider& Inner() { return *inner_; }

 private:
  std::unique_ptr<EmulatorProvider> inner_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool go_ = false;
};

TEST_F(IterationTest, CancelInTheProgressDialogStopsTheDownloadWithoutABox) {
  auto held = std::make_unique<HeldPorts>();
  HeldPorts& ports = *held;
  Start(BoardChoice{MakeLocalBoard(std::move(held), {}, "emulated board"), {}});
  Choose(Scratch().Write("big.rbt", RbtFile(PatternBytes(120000))));
  bool clicked = false;
  QTimer::singleShot(800, [&] {
    auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(progress, nullptr);
    const auto buttons = progress->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    QTest::mouseClick(buttons.front(), Qt::LeftButton);
    clicked = true;
    ports.Release();
  });
  Main().WriteIntoSimulator();
  ASSERT_TRUE(clicked);
  EXPECT_EQ(WarningTexts(), std::vector<std::string>{});
  EXPECT_EQ(Main().windowTitle().toStdString(),
            "Tavrenk (emulated board) - Download cancelled: the target stays in reset");
  const auto board = ports.Inner().LastBoard();
  ASSERT_NE(board, nullptr);
  EXPECT_FALSE(board->TargetReleased());

  // The next download that ends clears the title again.
  Choose(Scratch().Write("small.mcs", McsFile(PatternBytes(100))));
  ports.Release();
  Main().WriteIntoSimulator();
  EXPECT_EQ(Main().windowTitle().toStdString(), "Tavrenk (emulated board)");
}

TEST_F(IterationTest, WriteOnChangeLoadsAfterTheFileIsReplaced) {
  Start();
  const auto first = PatternBytes(3000, 1), second = PatternBytes(4000, 2);
  const std::string file = Scratch().Write("design.mcs", McsFile(first));
  Choose(file);
  QAction* item = Action(kCmdWriteOnChange);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isCheckable());
  item->trigger();
  EXPECT_TRUE(item->isChecked());
  EXPECT_EQ(Main().windowTitle().toStdString(), "Tavrenk (emulated board) - watching design.mcs");
  // Switched on, it loads at once, as write --watch does.
  const std::string loaded(first.begin(), first.end());
  EXPECT_TRUE(QTest::qWaitFor([&] { return Stored(LastBoard()) == loaded; }, 10000));

  Scratch().Write("design.mcs.new", McsFile(second));
  std::filesystem::rename(Scratch().Path() / "design.mcs.new", file);
  const std::string expected(second.begin(), second.end());
  EXPECT_TRUE(QTest::qWaitFor([&] { return Stored(LastBoard()) == expected; }, 10000));
  EXPECT_EQ(WarningTexts(), std::vector<std::string>{});

  // A failure shows its box as usual, and the watch goes on.
  Scratch().Write("design.mcs", ":02000002000X\n:00000001FF\n");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !warnings.empty(); }, 10000));
  EXPECT_EQ(WarningTexts(),
            std::vector<std::string>{"Error in file: Illegal character\nline 1 of " + file + ": \":02000002000X\""});
  EXPECT_TRUE(Main().WatchingDataFile());

  item->trigger();
  EXPECT_FALSE(item->isChecked());
  EXPECT_FALSE(Main().WatchingDataFile());
  EXPECT_EQ(Main().windowTitle().toStdString(), "Tavrenk (emulated board)");
}

TEST_F(IterationTest, WriteOnChangeNeedsADataFile) {
  Start();
  Main().ExecuteCommand(kCmdWriteOnChange);
  EXPECT_EQ(WarningTexts(), std::vector<std::string>{"Can't open this file - unexpected format"});
  EXPECT_FALSE(Action(kCmdWriteOnChange)->isChecked());
  EXPECT_FALSE(Main().WatchingDataFile());
}

// Sends a drag of these files onto the window and drops it; whether the
// window took the drag.
bool DropOn(QWidget& window, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  const QPoint at(10, 10);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  return true;
}

TEST_F(IterationTest, ADroppedFileBecomesTheDataFile) {
  Start();
  const std::string rbt = Scratch().Write("Dropped Design.rbt", RbtFile(PatternBytes(100)));
  ASSERT_TRUE(DropOn(Main(), {QUrl::fromLocalFile(QString::fromStdString(rbt))}));
  EXPECT_EQ(CurrentSettings().dataFileName, rbt);
  EXPECT_TRUE(warnings.empty());

  // Refused as Select refuses it: the old name stays.
  const std::string notes = Scratch().Write("notes.txt", "x");
  ASSERT_TRUE(DropOn(Main(), {QUrl::fromLocalFile(QString::fromStdString(notes))}));
  EXPECT_EQ(CurrentSettings().dataFileName, rbt);
  EXPECT_EQ(WarningTexts(), std::vector<std::string>{"Can't open this file - unexpected format"});

  EXPECT_FALSE(DropOn(Main(), {QUrl("https://example.org/design.mcs")}));
}

TEST_F(IterationTest, ABoardThroughSshIsAskedWithoutAPasswordPrompt) {
  // A stand-in for ssh that notes its arguments and runs the command here.
  const std::string standIn = Scratch().Write("ssh-standin",
                                              "#!/bin/sh\n"
                                              "printf '%s\\n' \"$@\" > ssh-args\n"
                                              "while [ \"$1\" != \"--\" ]; do shift; done\n"
                                              "exec sh -c \"$3\"\n");
  ::chmod(standIn.c_str(), 0755);
  const std::string cliFolder = std::filesystem::path(TAVRENK_CLI_PATH).parent_path().string();
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("TAVRENK_SSH", standIn.c_str(), 1);
  ::setenv("PATH", (cliFolder + ":" + oldPath).c_str(), 1);
  Start("ssh:lab:emulator:absent");
  EXPECT_EQ(Main().windowTitle().toStdString(), "Tavrenk (board on lab)");
  Choose(Scratch().Write("design.mcs", McsFile(PatternBytes(100))));
  Main().WriteIntoSimulator();
  ::setenv("PATH", oldPath.c_str(), 1);
  ::unsetenv("TAVRENK_SSH");
  EXPECT_EQ(WarningTexts(), std::vector<std::string>{"Error in communication with Simulator"});
  const std::string args = ReadWholeFile(Scratch().Path() / "ssh-args");
  EXPECT_NE(args.find("-o\nBatchMode=yes\n--\nlab\n"), std::string::npos) << args;
}

// A trace on a named pipe holds no window: without a reader it fails at
// once with a box; with one that never reads, Cancel ends the run, and the
// progress dialog stays on the screen until it has ended.
TEST_F(IterationTest, ATraceOnAPipeNeverHoldsTheWindow) {
  const std::string fifo = (Here() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  RunOutputs outputs;
  ASSERT_TRUE(TakeOutputName("--trace", fifo, outputs.trace).Succeeded());
  Start(Emulator(), std::nullopt, outputs);
  Choose(Scratch().Write("big.rbt", RbtFile(PatternBytes(120000))));
  Main().WriteIntoSimulator();
  EXPECT_EQ(WarningTexts(),
            std::vector<std::string>{"Can't create trace file " + fifo + ": " + std::string(kNoReaderReason)});

  warnings.clear();
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // and never reads
  ASSERT_GE(reader, 0);
  bool clicked = false;
  bool shownAfterCancel = false;
  QTimer::singleShot(800, [&] {
    auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(progress, nullptr);
    QTest::mouseClick(progress->findChildren<QPushButton*>().front(), Qt::LeftButton);
    clicked = true;
    shownAfterCancel = progress->isVisible();
  });
  Main().WriteIntoSimulator();
  ::close(reader);
  ASSERT_TRUE(clicked);
  EXPECT_TRUE(shownAfterCancel);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(WarningTexts(), std::vector<std::string>{});
  EXPECT_EQ(Main().windowTitle().toStdString(),
            "Tavrenk (emulated board) - Download cancelled: the target stays in reset");
}

}  // namespace
}  // namespace tavrenk::testing
