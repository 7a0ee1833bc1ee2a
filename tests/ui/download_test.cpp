#include <sys/stat.h>

#include <QProgressDialog>
#include <QPushButton>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "board/emulated_board.h"
#include "common/text.h"
#include "engine/run.h"
#include "link/download_result.h"
#include "support/cli_run.h"
#include "ui/resources/program_resources.h"
#include "ui_fixture.h"

namespace tavrenk::testing {
namespace {

class DownloadTest : public UiTest {
 protected:
  void Choose(const std::string& dataFile, int memoryIndex = 5, const std::string& address = "378") {
    Settings& settings = CurrentSettings();
    settings.dataFileName = dataFile;
    settings.memoryFlags.fill(0);
    settings.memoryFlags[static_cast<std::size_t>(memoryIndex)] = 1;
    settings.portAddress = address;
  }
  std::shared_ptr<EmulatedBoard> Board() { return LastBoard(); }
};

TEST_F(DownloadTest, SuccessfulDownloadShowsNothingAndFillsTheBoard) {
  const std::vector<std::uint8_t> data = PatternBytes(5000);
  for (const auto& [name, content] :
       {std::pair{std::string("design.mcs"), McsFile(data)}, std::pair{std::string("DESIGN.RBT"), RbtFile(data)}}) {
    SCOPED_TRACE(name);
    Start();
    Choose(Scratch().Write(name, content));
    QTest::keyClick(KeyTarget(Main()), Qt::Key_F6);
    EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings[0].text);
    ASSERT_NE(Board(), nullptr);
    EXPECT_TRUE(Board()->TargetReleased());
    const auto memory = Board()->Memory();
    ASSERT_GE(memory.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), memory.begin()));
  }
}

TEST_F(DownloadTest, ExampleFilesLoad) {
  for (const char* example : {"blinky.mcs", "blinky.rbt", "blinky.bit"}) {
    SCOPED_TRACE(example);
    const std::filesystem::path path = std::filesystem::path(TAVRENK_EXAMPLES_DIR) / example;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not there";
    Start();
    Choose(path.string());
    Main().ExecuteCommand(kCmdWriteIntoSimulator);
    EXPECT_EQ(WarningTexts(), std::vector<std::string>{});
    ASSERT_NE(Board(), nullptr);
    EXPECT_TRUE(Board()->TargetReleased());
  }
}

// F6 twice with --trace: after each download the trace holds that
// download alone, byte for byte what tavrenk-cli writes for it.
TEST_F(DownloadTest, EachTracedDownloadLeavesItsOwnTrace) {
  const std::string mcs = Scratch().Write("first.mcs", McsFile(PatternBytes(300)));
  const std::string rbt = Scratch().Write("second.rbt", RbtFile(PatternBytes(200, 7)));
  const auto traceOfTavrenkCli = [&](const std::string& file, const char* memory) {
    const CliRun run = RunCli({"write", file, "--memory", memory, "--board", "emulator", "--port", "378", "--no-config",
                               "--trace", "cli.trace"},
                              Here());
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadWholeFile(Here() / "cli.trace");
  };
  const std::string firstTrace = traceOfTavrenkCli(mcs, "5");
  const std::string secondTrace = traceOfTavrenkCli(rbt, "3");
  ASSERT_NE(firstTrace, secondTrace);

  RunOutputs outputs;
  ASSERT_TRUE(TakeOutputName("--trace", "desktop.trace", outputs.trace).Succeeded());
  Start(Emulator(), std::nullopt, outputs);
  Choose(mcs, 5);
  QTest::keyClick(KeyTarget(Main()), Qt::Key_F6);
  EXPECT_EQ(WarningTexts(), std::vector<std::string>{});
  EXPECT_TRUE(ReadWholeFile(Here() / "desktop.trace") == firstTrace) << "after the first F6";
  Choose(rbt, 3);
  QTest::keyClick(KeyTarget(Main()), Qt::Key_F6);
  EXPECT_EQ(WarningTexts(), std::vector<std::string>{});
  EXPECT_TRUE(ReadWholeFile(Here() / "desktop.trace") == secondTrace) << "after the second F6";
}

// A download that ended before a port was opened leaves an old trace whole.
TEST_F(DownloadTest, ADownloadThatOpensNoPortLeavesTheTraceAsItWas) {
  Scratch().Write("keep.txt", "keep me");
  RunOutputs outputs;
  ASSERT_TRUE(TakeOutputName("--trace", "keep.txt", outputs.trace).Succeeded());
  const std::string device = (Here() / "missing" / "parport0").string();
  Start(ChooseBoard("parport:" + device), std::nullopt, outputs);
  Choose(Scratch().Write("v.mcs", McsFile(PatternBytes(30))));
  QTest::keyClick(KeyTarget(Main()), Qt::Key_F6);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].text.rfind(device + " does not exist", 0), 0u) << warnings[0].text;
  EXPECT_EQ(ReadWholeFile(Here() / "keep.txt"), "keep me");
}

struct FailureCase {
  const char* name;
  const char* board;
  std::size_t bytes;
  int memoryIndex;
  const char* address;
  const char* message;
};

// Test names show the case, not its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class DownloadFailureTest : public DownloadTest, public ::testing::WithParamInterface<FailureCase> {};

// Exactly one box, owned by the main window, with the engine's text.
TEST_P(DownloadFailureTest, FailureShowsItsOneMessage) {
  const FailureCase& failure = GetParam();
  Start(failure.board);
  const std::string file = failure.bytes ? Scratch().Write("design.mcs", McsFile(PatternBytes(failure.bytes)))
                                         : (Here() / "gone.mcs").string();
  Choose(file, failure.memoryIndex, failure.address);
  QTest::keyClick(KeyTarget(Main()), Qt::Key_F6);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].owner, &Main());
  EXPECT_EQ(warnings[0].text.substr(0, std::string_view(failure.message).size()), failure.message);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A data file that is no regular file ends at once, in one box.
TEST_F(DownloadTest, ADataFileThatIsNoRegularFileShowsOneBoxAtOnce) {
  ASSERT_EQ(mkfifo((Here() / "pipe.rbt").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", Here() / "zero.rbt");
  for (const auto& [name, reason] : {std::pair{"pipe.rbt", "a named pipe (FIFO) is not a regular file"},
                                     std::pair{"zero.rbt", "a character device is not a regular file"}}) {
    SCOPED_TRACE(name);
    warnings.clear();
    Start();
    const std::string file = (Here() / name).string();
    Choose(file);
    QTest::keyClick(KeyTarget(Main()), Qt::Key_F6);
    EXPECT_EQ(WarningTexts(), std::vector<std::string>{"Can't open data file " + file + ": " + reason});
  }
}

// A name with line ends or controls is one line in its box, as on the
// command line (the box has the message's own lines and no more), and in
// the status display.
TEST_F(DownloadTest, AHostileNameIsOneLineInItsBox) {
  for (const std::string name : {"a\nresult 0\r\nb", "c1\xC2\x9B[2J\xC2\x85", "raw\x9B[2J\x1b"}) {
    SCOPED_TRACE(Printable(name));
    warnings.clear();
    Start();
    const std::string gone = (Here() / (name + "-gone.mcs")).string();
    Choose(gone);
    QTest::keyClick(KeyTarget(Main()), Qt::Key_F6);
    EXPECT_EQ(WarningTexts(),
              std::vector<std::string>{"Can't open data file " + Printable(gone) + ": No such file or directory"});

    warnings.clear();
    Choose(Scratch().Write(name + ".mcs", ":020000020000FC\n:0200000X\n"));
    QTest::keyClick(KeyTarget(Main()), Qt::Key_F6);
    EXPECT_EQ(WarningTexts(), std::vector<std::string>{"Error in file: Illegal character\nline 2 of " +
                                                       Printable(CurrentSettings().dataFileName) + ": \":0200000X\""});
    // The status display names the file on its one line too.
    const std::string status = StatusItems(CurrentSettings()).back().text.toStdString();
    EXPECT_EQ(status, Printable(CurrentSettings().dataFileName).substr(0, status.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DownloadFailureTest,
    ::testing::Values(
        FailureCase{"noBoard", "emulator:absent", 3000, 5, "378", "Error in communication with Simulator"},
        FailureCase{"miscount", "emulator:miscount", 3000, 5, "378", "Error in communication with Simulator"},
        FailureCase{"memoryTooSmall", "emulator", 3000, 0, "378", "Selected memory type is to small"},
        FailureCase{"board256k", "emulator:256k", 40000, 5, "378",
                    "Size of memory of the simulator hardware is only 256kBit"},
        FailureCase{"badAddress", "emulator", 3000, 5, "3FF",
                    "The range of port address must be 100..FFFC and the address must be dividable by 4"},
        FailureCase{"missingFile", "emulator", 0, 5, "378", "Can't open data file"}),
    [](const auto& info) { return std::string(info.param.name); });

// Holds every download at the opening of the port until released.
class GatedPorts final : public PortProvider {
 public:
  GatedPorts() : inner_(std::make_unique<EmulatorProvider>()) {}
  PortOpening Open(std::optional<std::uint16_t> address) override {
    std::unique_lock lock(mutex_);
    waiting_ = true;
    opened_.wait(lock, [this] { return released_; });
    ++opens_;
    return inner_->Open(address);
  }
  void Release() {
    {
      const std::lock_guard lock(mutex_);
      released_ = true;
    }
    opened_.notify_all();
  }
  bool Waiting() {
    const std::lock_guard lock(mutex_);
    return waiting_;
  }
  EmulatorProvider& Inner() { return *inner_; }
  int Opens() {
    const std::lock_guard lock(mutex_);
    return opens_;
  }

 private:
  std::unique_ptr<EmulatorProvider> inner_;
  std::mutex mutex_;
  std::condition_variable opened_;
  bool waiting_ = false;
  bool released_ = false;
  int opens_ = 0;
};

// While a download runs the window repaints, takes no command, and after
// half a second a modal progress dialog with a Cancel button shows.
TEST_F(DownloadTest, LongDownloadKeepsTheWindowAliveAndTakesNoOtherCommand) {
  auto gated = std::make_unique<GatedPorts>();
  GatedPorts& gate = *gated;
  Start(BoardChoice{MakeLocalBoard(std::move(gated), {}, "emulated board"), {}});
  Choose(Scratch().Write("design.mcs", McsFile(PatternBytes(3000))));

  int paints = 0;
  struct PaintCounter : QObject {
    int& count;
    explicit PaintCounter(int& c) : count(c) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++count;
      return false;
    }
  } counter(paints);
  Main().ClientWidget()->installEventFilter(&counter);

  bool checked = false;
  QTimer::singleShot(100, [&] {
    EXPECT_TRUE(gate.Waiting());
    QTest::keyClick(KeyTarget(Main()), Qt::Key_F1);  // no help window
    QTest::keyClick(KeyTarget(Main()), Qt::Key_F6);  // no second download
    Main().close();                                  // the close box does nothing either
    const int before = paints;
    Main().InvalidateClient();
    QTimer::singleShot(50, [&, before] { EXPECT_GT(paints, before); });
  });
  QTimer::singleShot(800, [&] {
    auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    EXPECT_NE(progress, nullptr);
    if (progress) {
      EXPECT_TRUE(progress->isVisible());
      const auto buttons = progress->findChildren<QPushButton*>();
      ASSERT_EQ(buttons.size(), 1);
      EXPECT_EQ(buttons.front()->text().toStdString(), "Cancel");
      EXPECT_EQ(progress->windowTitle().toStdString(), "Write into Simulator");
    }
    EXPECT_EQ(App().Help(), nullptr);
    EXPECT_TRUE(Main().isVisible());
    checked = true;
    gate.Release();
  });
  QTest::keyClick(KeyTarget(Main()), Qt::Key_F6);
  Main().ClientWidget()->removeEventFilter(&counter);

  EXPECT_TRUE(checked);
  EXPECT_EQ(WarningTexts(), std::vector<std::string>{});
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  const auto board = gate.Inner().LastBoard();
  ASSERT_NE(board, nullptr);
  EXPECT_TRUE(board->TargetReleased());
  // One download only: the F6 pressed meanwhile did not start another.
  EXPECT_EQ(gate.Opens(), 1);
  EXPECT_TRUE(Main().isVisible());
}

TEST_F(DownloadTest, QuickDownloadShowsNoProgressDialog) {
  Start();
  Choose(Scratch().Write("design.mcs", McsFile(PatternBytes(100))));
  bool progressSeen = false;
  ModalWatcher watcher([&](QWidget* modal) { progressSeen = qobject_cast<QProgressDialog*>(modal) != nullptr; });
  Main().WriteIntoSimulator();
  EXPECT_FALSE(progressSeen);
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace tavrenk::testing
