// The real program on a virtual X display, driven with keys as a person
// would drive it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/child_process.h"
#include "support/data_files.h"

namespace tavrenk::testing {
namespace {

using namespace std::chrono_literals;

std::optional<std::filesystem::path> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string directories = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= directories.size()) {
    const std::size_t end = std::min(directories.find(':', start), directories.size());
    const std::filesystem::path candidate = std::filesystem::path(directories.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// The blank-separated words of a text, as a shell without quotes splits it.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t blank = std::min(text.find(' ', at), text.size());
    if (blank > at) words.push_back(text.substr(at, blank - at));
    at = blank + 1;
  }
  return words;
}

// The desktop program, the command line and Xvfb, with exactly the
// environment given; their output goes nowhere, Xvfb's display number
// comes on an inherited pipe.
class Child : public ChildProcess {
 public:
  Child(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
        const std::filesystem::path& directory = {})
      : ChildProcess(arguments, directory, ChildOptions{environment, true, false, ChildOptions::Streams::kDiscarded}) {}
};

// Generous: a sanitized build on a busy machine takes seconds to show a
// window; only a failure waits this long.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds timeout = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

class DesktopSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = FindProgram("Xvfb");
    xdotool_ = FindProgram("xdotool");
    if (!xvfb_ || !xdotool_) GTEST_SKIP() << "needs Xvfb and xdotool";
    ASSERT_FALSE(scratch_.Path().empty());
  }

  // Starts a virtual display; the server tells its number on a pipe.
  bool StartDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    server_.emplace(std::vector<std::string>{xvfb_->string(), "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                             "1024x768x24", "-nolisten", "tcp"},
                    std::vector<std::string>{}, std::filesystem::path{});
    ::close(fds[1]);
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&ready, 1, 10000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return false;
    display_ = ":" + number;
    return true;
  }

  // What xdotool printed on standard output.
  std::string Xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), xdotool_->string());
    ChildProcess xdotool(arguments, {}, {"DISPLAY=" + display_});
    std::string output, errors;
    xdotool.RunToEnd(output, errors);
    return output;
  }
  std::string VisibleWindow(const std::string& namePattern) {
    const std::string found = Xdotool({"search", "--onlyvisible", "--name", namePattern});
    return found.substr(0, found.find('\n'));
  }
  std::string WaitForWindow(const std::string& namePattern) {
    std::string id;
    Eventually([&] { return !(id = VisibleWindow(namePattern)).empty(); });
    return id;
  }
  void PressOn(const std::string& window, const std::string& keys) {
    Xdotool({"windowfocus", "--sync", window});
    std::this_thread::sleep_for(200ms);
    std::vector<std::string> arguments{"key", "--delay", "100"};
    for (std::string& key : Words(keys)) arguments.push_back(std::move(key));
    Xdotool(arguments);
  }

  std::optional<std::filesystem::path> xvfb_;
  std::optional<std::filesystem::path> xdotool_;
  std::optional<Child> server_;
  std::string display_;
  ScratchDir scratch_;
};

TEST_F(DesktopSessionTest, HelpSaveSettingAndExitByKeys) {
  ASSERT_TRUE(StartDisplay());
  std::vector<std::string> environment{"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb"};
  // The sanitizer settings too, so that a sanitized build runs as its tests do.
  for (const char* name :
       {"PATH", "HOME", "LANG", "XDG_RUNTIME_DIR", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  Child program({TAVRENK_GUI_PATH, "--board", "emulator"}, environment, scratch_.Path());

  const std::string main = WaitForWindow("^Tavrenk");
  ASSERT_FALSE(main.empty()) << "the main window did not appear";

  PressOn(main, "F1");
  const std::string help = WaitForWindow("^Help$");
  ASSERT_FALSE(help.empty()) << "F1 opened no help window";
  PressOn(help, "Escape");
  EXPECT_TRUE(Eventually([&] { return VisibleWindow("^Help$").empty(); })) << "Esc left the help window open";

  const std::filesystem::path configuration = scratch_.Path() / "tavrenk.cfg";
  ASSERT_FALSE(std::filesystem::exists(configuration));
  PressOn(main, "alt+m s");
  EXPECT_TRUE(Eventually([&] { return std::filesystem::exists(configuration); })) << "Save setting wrote nothing";
  EXPECT_EQ(ReadWholeFile(configuration).substr(0, 11), "[Setting]\r\n");

  PressOn(main, "alt+x");
  const std::optional<int> status = program.WaitFor(10s);
  ASSERT_TRUE(status.has_value()) << "Alt+X did not end the program";
  EXPECT_EQ(*status, 0);
}

TEST_F(DesktopSessionTest, TraceHoldsTheDownloadAsTavrenkCliWritesIt) {
  ASSERT_TRUE(StartDisplay());
  scratch_.Write("tavrenk.cfg", "[Setting]\r\nMemory=5\r\nReset=0\r\nSimFile=" + std::string(TAVRENK_EXAMPLES_DIR) +
                                    "/blinky.mcs\r\nPort=LPTx\r\nAddress=378\r\n");
  std::vector<std::string> environment{"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb"};
  for (const char* name :
       {"PATH", "HOME", "LANG", "XDG_RUNTIME_DIR", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  Child program({TAVRENK_GUI_PATH, "--board", "emulator", "--trace", "desktop.vcd"}, environment, scratch_.Path());
  const std::string main = WaitForWindow("^Tavrenk");
  ASSERT_FALSE(main.empty()) << "the main window did not appear";
  const std::filesystem::path trace = scratch_.Path() / "desktop.vcd";
  PressOn(main, "F6");
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(trace); }, 30s)) << "F6 wrote no trace";
  PressOn(main, "alt+x");
  ASSERT_TRUE(program.WaitFor(10s).has_value()) << "Alt+X did not end the program";

  Child cli({TAVRENK_CLI_PATH, "write", "--board", "emulator", "--trace", "cli.vcd"}, environment, scratch_.Path());
  const std::optional<int> status = cli.WaitFor(30s);
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(ReadWholeFile(trace) == ReadWholeFile(scratch_.Path() / "cli.vcd"));
}

// As the desktop entry starts it: in the home directory, with the file named
// from where the launcher stood. Save setting shows both.
TEST_F(DesktopSessionTest, HomeStartKeepsTheFileNamedFromTheStartDirectory) {
  ASSERT_TRUE(StartDisplay());
  const std::filesystem::path home = scratch_.Path() / "home";
  const std::filesystem::path start = scratch_.Path() / "start";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(start);
  scratch_.Write("start/design.rbt", RbtFile(PatternBytes(100)));
  std::vector<std::string> environment{"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "HOME=" + home.string()};
  for (const char* name : {"PATH", "LANG", "XDG_RUNTIME_DIR", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  Child program({TAVRENK_GUI_PATH, "--board", "emulator", "--home", "design.rbt"}, environment, start);

  const std::string main = WaitForWindow("^Tavrenk");
  ASSERT_FALSE(main.empty()) << "the main window did not appear";
  const std::filesystem::path configuration = home / "tavrenk.cfg";
  PressOn(main, "alt+m s");
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(configuration); }))
      << "Save setting wrote no ~/tavrenk.cfg";
  EXPECT_NE(ReadWholeFile(configuration)
                .find("SimFile=" + std::filesystem::canonical(start / "design.rbt").string() + "\r\n"),
            std::string::npos)
      << ReadWholeFile(configuration);
  EXPECT_FALSE(std::filesystem::exists(start / "tavrenk.cfg"));
  PressOn(main, "alt+x");
  EXPECT_TRUE(program.WaitFor(10s).has_value()) << "Alt+X did not end the program";
}

// A signal cancels a download under way as tavrenk-cli's cancel does: the
// run ends through its normal end, the trace is put in place, and the
// program exits (not dies) with 128 + the signal; without a download it
// exits at once.
TEST_F(DesktopSessionTest, TermAndHangUpCancelTheDownloadAndEndWithTheirStatus) {
  ASSERT_TRUE(StartDisplay());
  // A 1-Mbit load with its trace takes long enough to be signalled in.
  scratch_.Write("big.rbt", RbtFile(PatternBytes(120000)));
  scratch_.Write("tavrenk.cfg", "[Setting]\r\nMemory=5\r\nReset=0\r\nSimFile=big.rbt\r\nPort=LPTx\r\nAddress=378\r\n");
  std::vector<std::string> environment{"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb"};
  for (const char* name :
       {"PATH", "HOME", "LANG", "XDG_RUNTIME_DIR", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  const std::filesystem::path trace = scratch_.Path() / "t.trace";
  const auto temporaries = [&] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.Path())) {
      count += entry.path().filename().string().rfind("t.trace.new-", 0) == 0;
    }
    return count;
  };
  {
    Child program({TAVRENK_GUI_PATH, "--board", "emulator", "--trace", "t.trace"}, environment, scratch_.Path());
    const std::string main = WaitForWindow("^Tavrenk");
    ASSERT_FALSE(main.empty()) << "the main window did not appear";
    PressOn(main, "F6");
    ASSERT_TRUE(Eventually([&] { return temporaries() > 0; }, 30s)) << "F6 started no download";
    program.Signal(SIGTERM);
    ASSERT_TRUE(program.WaitFor(30s).has_value()) << "SIGTERM did not end the program";
    EXPECT_TRUE(WIFEXITED(program.WaitStatus())) << "the program died of the signal";
    EXPECT_EQ(program.Wait(), 143);
  }
  EXPECT_EQ(temporaries(), 0);
  const std::uintmax_t cancelled = std::filesystem::file_size(trace);
  Child cli({TAVRENK_CLI_PATH, "write", "--board", "emulator", "--trace", "whole.trace"}, environment, scratch_.Path());
  ASSERT_EQ(cli.WaitFor(60s), 0);
  EXPECT_GT(cancelled, 0u);
  EXPECT_LT(cancelled, std::filesystem::file_size(scratch_.Path() / "whole.trace")) << "the download was not cut short";

  for (const auto& [signalNumber, status] : {std::pair{SIGHUP, 129}, std::pair{SIGTERM, 143}}) {
    Child idle({TAVRENK_GUI_PATH, "--board", "emulator"}, environment, scratch_.Path());
    ASSERT_FALSE(WaitForWindow("^Tavrenk").empty()) << "the main window did not appear";
    idle.Signal(signalNumber);
    ASSERT_TRUE(idle.WaitFor(10s).has_value()) << status;
    EXPECT_TRUE(WIFEXITED(idle.WaitStatus())) << status;
    EXPECT_EQ(idle.Wait(), status);
  }
}

// The program run to its end: its exit status (or -1) and all it printed.
// A prefix such as "env -u DISPLAY" runs it without a display.
std::pair<int, std::string> RunToEnd(const std::string& arguments, const std::string& prefix = "") {
  const std::vector<std::string> argv = Words(prefix + std::string(TAVRENK_GUI_PATH) + " " + arguments);
  ChildOptions options;
  options.searchPath = true;
  ChildProcess program(argv, {}, options);
  std::string out, err;
  program.RunToEnd(out, err);
  return {program.Wait(), out + err};
}

struct UsageCase {
  const char* arguments;
  const char* says;
};

// Names and options Qt does not take are told before any window opens.
TEST(DesktopCommandLineTest, AtMostOneDataFileAndNoUnknownOption) {
  for (const UsageCase& c :
       {UsageCase{"-platform offscreen a.mcs b.rbt", "tavrenk: more than one data file\n"},
        UsageCase{"-platform offscreen a.mcs -- b.rbt", "tavrenk: more than one data file\n"},
        UsageCase{"-platform offscreen --frobnicate a.mcs", "tavrenk: unknown argument --frobnicate\n"}}) {
    SCOPED_TRACE(c.arguments);
    const auto [status, output] = RunToEnd(c.arguments);
    EXPECT_EQ(status, 64);
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
  }
}

// Without a display an unknown argument is still a usage error; a right
// command line is told that there is no display.
TEST(DesktopCommandLineTest, WithoutADisplayAWrongArgumentIsStillAUsageError) {
  const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
  for (const auto& [arguments, status, says] :
       {std::tuple{"--bogus", 64, "tavrenk: unknown argument --bogus\n"},
        std::tuple{"a.mcs b.rbt", 64, "tavrenk: more than one data file\n"},
        std::tuple{"-style fusion a.mcs", 69, "tavrenk: no display to open the window on"}}) {
    SCOPED_TRACE(arguments);
    const auto [ended, output] = RunToEnd(arguments, noDisplay);
    EXPECT_EQ(ended, status);
    EXPECT_NE(output.find(says), std::string::npos) << output;
  }
}

// A display number no X server has: neither its socket nor its lock file
// is there. Far above the numbers Xvfb and ssh -X take.
int FreeDisplayNumber() {
  for (int number = 5000 + ::getpid() % 1000;; ++number) {
    const std::string name = std::to_string(number);
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + name) && !std::filesystem::exists("/tmp/.X" + name + "-lock")) {
      return number;
    }
  }
}

// DISPLAY naming a display that is not there (a stale ssh -X, a closed
// Xvfb) is told as an unset one is, in one line naming it, with nothing of
// Qt's; a wrong argument is still a usage error.
TEST(DesktopCommandLineTest, ADisplayThatIsNotThereIsToldInOneLine) {
  const std::string display = std::string(1, ':').append(std::to_string(FreeDisplayNumber()));
  const std::string absentDisplay = "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=" + display + " ";
  const auto [status, output] = RunToEnd("--board emulator a.mcs", absentDisplay);
  EXPECT_EQ(status, 69);
  EXPECT_EQ(output, "tavrenk: no display to open the window on (DISPLAY=" + display +
                        ": no X server answers there); start it in a desktop session, or use tavrenk-cli\n");
  const auto [usage, said] = RunToEnd("--bogus", absentDisplay);
  EXPECT_EQ(usage, 64);
  EXPECT_EQ(said.rfind("tavrenk: unknown argument --bogus\n", 0), 0u) << said;
}

// Needs no display: the board is chosen before the window is made.
TEST(DesktopCommandLineTest, BadBoardIsAUsageErrorWithItsReason) {
  for (const UsageCase& c :
       {UsageCase{"--board bogus", "unknown board \"bogus\""}, UsageCase{"--board emulator:fast", "fast"},
        UsageCase{"--board x\ny\x1b[2J", "tavrenk: unknown board \"x?y?[2J\" ("},
        UsageCase{"--board", "--board needs a SPEC"}, UsageCase{"--trace", "--trace needs a FILE"},
        UsageCase{"--trace=", "--trace needs a FILE"}}) {
    SCOPED_TRACE(c.arguments);
    const auto [status, output] = RunToEnd(c.arguments);
    EXPECT_EQ(status, 64);
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
  }
}

// A help or version that does not reach its reader is no success.
TEST(DesktopCommandLineTest, WhatCannotBeWrittenToStandardOutputIs73) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    ChildOptions options;
    options.searchPath = true;
    ChildProcess program({"sh", "-c", "exec \"$0\" \"$1\" > /dev/full", TAVRENK_GUI_PATH, option}, {}, options);
    std::string out, err;
    program.RunToEnd(out, err);
    EXPECT_EQ(program.Wait(), 73);
    EXPECT_EQ(err, "tavrenk: standard output cannot be written: No space left on device\n");
  }
}

}  // namespace
}  // namespace tavrenk::testing
