// tavrenk-cli with a board on another computer, through a stand-in for the
// ssh client that runs the remote command here, and can fail as ssh does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <thread>

#include "engine/progress_lines.h"
#include "support/child_process.h"
#include "support/cli_run.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;
using namespace std::chrono_literals;

const std::string kExamples = TAVRENK_EXAMPLES_DIR;

// Writes its arguments to ssh-args, one a line; then, by STANDIN_MODE:
// run (the remote command through sh), refuse, drop (the link goes after
// 2000 bytes), killed, silent (ends at once with 0), leftover (runs it,
// then leaves a process holding ssh's output and error open until the file
// "released" appears, as a connection master can; it notes its end in
// "leftover-ended"), far (runs STANDIN_FAR in place of the remote command:
// a far side that answers as it likes), stubborn (the same, deaf to
// SIGTERM).
constexpr const char* kStandIn = R"(#!/bin/sh
: > ssh-args
for a in "$@"; do printf '%s\n' "$a" >> ssh-args; done
while [ $# -gt 0 ] && [ "$1" != "--" ]; do shift; done
destination=$2
command=$3
case "$STANDIN_MODE" in
  refuse) echo "$destination: Permission denied (publickey)." >&2; exit 255 ;;
  drop) head -c 2000 | sh -c "$command"; echo "Connection to $destination closed by remote host." >&2; exit 255 ;;
  killed) kill -9 $$ ;;
  escapes) printf '\033]0;owned\007\033[2J\302\233[2J\233[2J%s: Permission denied (publickey).\n' "$destination" >&2; exit 255 ;;
  silent) exit 0 ;;
  change)
    # The data file changes after the far side has read 3000 bytes; the far
    # side's own lines are kept in far-err.
    { dd bs=1 count=3000 2>/dev/null; touch -d @0 "$STANDIN_FILE"; cat; } | sh -c "$command" 2> far-err
    cat far-err >&2 ;;
  leftover)
    sh -c "$command"; status=$?
    (i=0; while [ ! -e released ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done; : > leftover-ended) &
    exit $status ;;
  far) sh -c "$STANDIN_FAR"; exit $? ;;
  stubborn) trap '' TERM; sh -c "$STANDIN_FAR"; exit $? ;;
  *) exec sh -c "$command" ;;
esac
)";

class RemoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string standIn = dir_.Write("ssh-standin", kStandIn);
    ::chmod(standIn.c_str(), 0755);
  }

  struct Result {
    int status;
    std::string err;
  };

  // tavrenk-cli write ARGS with the stand-in as ssh and, unless withoutCli,
  // the tavrenk-cli under test on PATH for the "remote" side.
  ChildProcess Start(std::vector<std::string> args, const std::string& mode = "run", bool withoutCli = false,
                     const std::string& farSide = "") {
    args.insert(args.begin(), {TAVRENK_CLI_PATH, command_});
    const std::string cliFolder = std::filesystem::path(TAVRENK_CLI_PATH).parent_path().string();
    env_ = {"TAVRENK_SSH=" + (dir_.Path() / "ssh-standin").string(), "STANDIN_MODE=" + mode,
            "STANDIN_FILE=" + (dir_.Path() / "big.mcs").string(), "STANDIN_FAR=" + farSide,
            "PATH=" + (withoutCli ? std::string() : cliFolder + ":") + "/usr/bin:/bin"};
    return ChildProcess(args, dir_.Path(), env_);
  }
  Result Run(const std::vector<std::string>& args, const std::string& mode = "run", bool withoutCli = false,
             const std::string& farSide = "") {
    ChildProcess child = Start(args, mode, withoutCli, farSide);
    child.CloseInput();
    std::string err = child.RestOfErr();
    return {child.Wait(), std::move(err)};
  }
  std::vector<std::string> SshArgs() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadWholeFile(dir_.Path() / "ssh-args"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  ScratchDir dir_;
  std::vector<std::string> env_;
  std::string command_ = "write";  // the tavrenk-cli command run here
};

const std::string kBlinky = kExamples + "/blinky.rbt";

TEST_F(RemoteTest, RunsTheDownloadThereAndRelaysItsProgress) {
  const Result run = Run({kBlinky, "--board", "ssh:anna@lab-pc:emulator", "--port", "278", "--memory", "XC17256D",
                          "--reset", "high", "--progress=lines", "--no-config"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string size = std::to_string(std::filesystem::file_size(kBlinky));
  EXPECT_EQ(run.err, "progress start 0 " + size + "\nprogress configure 0 " + size + "\nprogress send 0 " + size +
                         "\nprogress send " + size + " " + size + "\nprogress check " + size + " " + size +
                         "\nresult 0\n");
  // ssh's own options, then "--", the destination, and one command line of
  // quoted words built from the checked settings.
  EXPECT_EQ(SshArgs(),
            (std::vector<std::string>{
                "-T", "-e", "none", "-o", "ServerAliveInterval=10", "-o", "ServerAliveCountMax=3", "--", "anna@lab-pc",
                "'tavrenk-cli' 'write' '-' '--format=rbt' '--no-config' '--memory=4' '--reset=High' "
                "'--port=278' '--board=emulator' '--progress=lines' '--size=" +
                    size + "'"}));
}

// A board without an I/O address there needs none here, and the far side
// is given none: neither the unset one nor one of tavrenk.cfg.
TEST_F(RemoteTest, AnAddresslessBoardThereSkipsTheAddressCheckHere) {
  if (std::filesystem::exists("/dev/gpiochip0")) GTEST_SKIP() << "this machine has a GPIO chip";
  const Result gpio = Run({kBlinky, "--board", "ssh:pi:gpio", "--no-config"});
  EXPECT_EQ(gpio.status, 30) << gpio.err;
  EXPECT_EQ(gpio.err.rfind("No GPIO chip on this computer: /dev has no gpiochipN.", 0), 0u) << gpio.err;
  ASSERT_FALSE(SshArgs().empty());
  EXPECT_EQ(SshArgs().back().find("--port"), std::string::npos) << SshArgs().back();
  EXPECT_NE(SshArgs().back().find("'--reset=Low' '--board=gpio'"), std::string::npos) << SshArgs().back();

  std::filesystem::remove(dir_.Path() / "ssh-args");
  const Result parport = Run({kBlinky, "--board", "ssh:pi:parport", "--no-config"});
  EXPECT_EQ(parport.status, 22);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "ssh-args")) << "ssh must not start";
}

// The far side's text is shown, never obeyed: its control characters reach
// the terminal as "?", as the file names of a local run do.
TEST_F(RemoteTest, TextFromTheFarSideAndFileNamesReachTheTerminalPrintable) {
  const Result relayed = Run({kBlinky, "--board", "ssh:lab-pc:emulator", "--port", "378", "--no-config"}, "escapes");
  EXPECT_EQ(relayed.status, 42) << relayed.err;
  // C1 controls too, as UTF-8 (U+009B) and as a lone byte.
  EXPECT_NE(relayed.err.find("?]0;owned??[2J?[2J?[2Jlab-pc: Permission denied"), std::string::npos) << relayed.err;
  EXPECT_EQ(relayed.err.find('\033'), std::string::npos);

  const Result named = Run({"bad\033[2J.mcs", "--board", "emulator", "--port", "378", "--no-config"});
  EXPECT_EQ(named.status, 20);
  EXPECT_EQ(named.err, "Can't open data file bad?[2J.mcs: No such file or directory\n");
  const Result usage = Run({kBlinky, "--memory", "\033[2J", "--no-config"});
  EXPECT_EQ(usage.status, 64);
  EXPECT_EQ(usage.err, "tavrenk-cli: unknown memory type \"?[2J\" (see tavrenk-cli --help)\n");
}

TEST_F(RemoteTest, OutcomesComeBackWithTheirOwnMessageAndStatus) {
  dir_.Write("bad.mcs", ":02000002000X\n");
  const struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string mode;
    bool withoutCli;
    int status;
    std::string err;
  } cases[] = {
      {"no board there",
       {kBlinky, "--board", "ssh:lab:emulator:absent"},
       "run",
       false,
       110,
       "Error in communication with Simulator\n"},
      {"a bad file",
       {"bad.mcs", "--board", "ssh:lab:emulator"},
       "run",
       false,
       101,
       "Error in file: Illegal character\nline 1 of bad.mcs: \":02000002000X\"\n"},
      {"no tavrenk-cli there",
       {kBlinky, "--board", "ssh:lab:emulator"},
       "run",
       true,
       44,
       "tavrenk-cli was not found on the board's computer; install Tavrenk there (lab)\n"},
      {"login refused",
       {kBlinky, "--board", "ssh:anna@lab"},
       "refuse",
       false,
       42,
       "The board's computer refused the ssh login; set up a key for it (ssh-keygen, then ssh-copy-id USER@HOST) "
       "and try ssh USER@HOST once by hand (anna@lab: Permission denied (publickey).)\n"},
      {"dropped mid-way",
       {kBlinky, "--board", "ssh:lab:emulator"},
       "drop",
       false,
       43,
       "The ssh connection to the board's computer failed or was dropped (lab: Connection to lab closed by remote "
       "host.)\n"},
      {"ssh killed",
       {kBlinky, "--board", "ssh:lab:emulator"},
       "killed",
       false,
       43,
       "The ssh connection to the board's computer failed or was dropped (ssh ended by signal 9)\n"},
      {"ended without a result",
       {kBlinky, "--board", "ssh:lab:emulator"},
       "silent",
       false,
       43,
       "The ssh connection to the board's computer failed or was dropped (lab: the run ended without its result)\n"},
      {"data file missing here",
       {"missing.rbt", "--board", "ssh:lab:emulator"},
       "run",
       false,
       20,
       "Can't open data file missing.rbt: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--port", "378", "--no-config"});
    const Result run = Run(args, c.mode, c.withoutCli);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
  }
}

// What the far side answers is checked, not believed: a code no run gives,
// its own cancel and its end by a signal fail here with 43 and say what
// came back; its output is held bounded; a cancel here ends it at once,
// however much it still says and whether or not it heeds SIGTERM.
TEST_F(RemoteTest, TheFarSidesAnswerIsCheckedBeforeItIsTaken) {
  const std::string dropped = "The ssh connection to the board's computer failed or was dropped (";
  const std::string xs(64 * 1024, 'x');
  const std::string chatter = "Error in communication with Simulator";
  const std::size_t unkept = 1000000 - ProgressLineReader::kMostMessageLines;
  std::string chattered;
  for (std::size_t i = 0; i < ProgressLineReader::kMostMessageLines; ++i) chattered += chatter + "\n";
  chattered += "... " + std::to_string(unkept) + " more lines (" + std::to_string(unkept * chatter.size()) +
               " bytes) not shown\n";
  const struct Case {
    const char* name;
    std::string farSide;  // a shell script standing for the far side's run
    int status;
    std::string err;
    bool cancelHere = false;  // Ctrl-C here once the far side has started ("far-started")
  } cases[] = {
      {"a code outside the table", "echo 'Download failed with error code 256' >&2; echo 'result 256' >&2", 43,
       dropped + "lab: the far side answered \"result 256\", which is no result code)\n"},
      {"a table's code beyond 16 bits", "echo 'result 65556' >&2", 43,
       dropped + "lab: the far side answered \"result 65556\", which is no result code)\n"},
      {"a code beyond any integer", "echo 'result 1234567890123456789012345678901234567890' >&2", 43,
       dropped + "lab: the far side answered \"result 123456789012345678901234...\", which is no result code)\n"},
      {"a negative code", "echo 'result -256' >&2; exit 0", 43,
       dropped + "lab: the far side answered \"result -256\", which is no result code)\n"},
      {"a success with a failed status", "echo 'result 0' >&2; exit 3", 43,
       dropped + "lab: the far side answered \"result 0\" but ended with status 3)\n"},
      {"the far side's own cancel",
       "echo 'Download cancelled: the target stays in reset' >&2; echo 'result 40' >&2; exit 130", 43,
       dropped + "the download was cancelled on lab)\n"},
      {"the far side killed", "kill -9 $$", 43, dropped + "lab: tavrenk-cli there was ended by signal 9)\n"},
      {"another status without a result", "echo 'cannot execute' >&2; exit 126", 43,
       dropped + "lab: the run there ended with status 126 and no result)\n"},
      {"a line of 64 MB", "head -c 67108864 /dev/zero | tr '\\0' x >&2; printf '\\nresult 110\\n' >&2; exit 110", 110,
       xs + "... (" + std::to_string(64 * 1024 * 1024 - xs.size()) + " more bytes not shown)\n"},
      {"a million lines", "yes '" + chatter + "' | head -n 1000000 >&2; echo 'result 110' >&2; exit 110", 110,
       chattered},
      // yes ends by SIGPIPE (141) once nobody reads it, by its timeout (124)
      // if its output were drained until then.
      {"endless output, cancelled here", ": > far-started; timeout 60 yes noise >&2; echo $? > far-ended", 130,
       "Download cancelled: the target stays in reset\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_.Path() / "far-ended");
    ChildProcess child = Start({kBlinky, "--board", "ssh:lab:emulator", "--port", "378", "--no-config"},
                               c.cancelHere ? "stubborn" : "far", false, c.farSide);
    child.CloseInput();
    if (c.cancelHere) {
      for (int i = 0; i < 200 && !std::filesystem::exists(dir_.Path() / "far-started"); ++i) {
        std::this_thread::sleep_for(50ms);
      }
      child.Signal(SIGINT);
    }
    EXPECT_EQ(child.RestOfErr(), c.err);
    EXPECT_EQ(child.Wait(), c.status);
    if (!c.cancelHere) continue;
    std::string ended;
    for (int i = 0; i < 200 && ended.empty(); ++i) {
      std::this_thread::sleep_for(50ms);
      if (std::filesystem::exists(dir_.Path() / "far-ended")) ended = ReadWholeFile(dir_.Path() / "far-ended");
    }
    EXPECT_EQ(ended, "141\n");
  }
}

TEST_F(RemoteTest, SshsOutcomeDoesNotWaitForAProcessItLeftBehind) {
  const Result run = Run({kBlinky, "--board", "ssh:lab:emulator", "--port", "378", "--no-config"}, "leftover");
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "leftover-ended"));
  dir_.Write("released", "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

TEST_F(RemoteTest, NothingTypedBecomesAnSshOptionOrAShellWord) {
  for (const std::string board : {"ssh:-oProxyCommand=sh", "ssh:lab:emulator;touch_x", "ssh:lab:$(touch x)",
                                  "ssh:lab pc", "ssh:lab:'x'", "ssh:-l@lab"}) {
    const Result run = Run({kBlinky, "--board", board, "--port", "378", "--no-config"});
    EXPECT_EQ(run.status, 64) << board;
    EXPECT_EQ(run.err.rfind("tavrenk-cli: the ", 0), 0u) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "ssh-args")) << board;
  }
  const Result trace = Run({kBlinky, "--board", "ssh:lab", "--port", "378", "--trace", "t.trace"});
  EXPECT_EQ(trace.err, "tavrenk-cli: --trace works only with a board on this computer (see tavrenk-cli --help)\n");
}

// A USB adapter there has no I/O address: neither side asks for one, and
// the unset address travels as it is. This computer has no such adapter,
// so the far side ends with its own message and 30.
TEST_F(RemoteTest, ABoardWithoutAnAddressThereNeedsNoneOnEitherSide) {
  const std::string board = "ftdi:s:0x0403:0x6001:NO-SUCH-SERIAL";
  const Result run = Run({kBlinky, "--board", "ssh:lab:" + board, "--no-config"});
  EXPECT_EQ(run.status, 30) << run.err;
  EXPECT_EQ(run.err, "No FTDI adapter " + board + ": libftdi finds no such device (unplugged, or another id).\n" +
                         board + ": libftdi: device not found (-3)\n");
  ASSERT_FALSE(SshArgs().empty());
  EXPECT_EQ(SshArgs().back().find("--port"), std::string::npos) << SshArgs().back();
  EXPECT_NE(SshArgs().back().find("'--board=" + board + "'"), std::string::npos) << SshArgs().back();

  // An address of tavrenk.cfg that looks like an option reaches no far side
  // (it was sent as "--port --", which the far side refused with 64).
  dir_.Write("tavrenk.cfg", "[Setting]\r\nAddress=--\r\n");
  const Result configured = Run({kBlinky, "--board", "ssh:lab:" + board});
  EXPECT_EQ(configured.status, 30) << configured.err;
  EXPECT_EQ(configured.err, run.err);
  EXPECT_EQ(SshArgs().back().find("--port"), std::string::npos) << SshArgs().back();
  const Result parport = Run({kBlinky, "--board", "ssh:lab:parport"});
  EXPECT_EQ(parport.status, 22) << parport.err;

  // An address that is passed goes with its option in one word.
  std::filesystem::remove(dir_.Path() / "tavrenk.cfg");
  ASSERT_EQ(Run({kBlinky, "--board", "ssh:lab:emulator", "--port", "3BC", "--no-config"}).status, 0);
  EXPECT_NE(SshArgs().back().find("'--port=3BC' '--board=emulator'"), std::string::npos) << SshArgs().back();
}

TEST_F(RemoteTest, DataFromStandardInputGoesThereAndACancelStopsIt) {
  const std::string mcs = McsFile(PatternBytes(20000));
  ChildProcess child = Start(
      {"-", "--format", "mcs", "--board", "ssh:lab:emulator", "--port", "378", "--no-config", "--progress=lines"});
  ASSERT_TRUE(child.Write(mcs.substr(0, mcs.size() / 2)));
  // The fixed point: the far side has read data.
  for (std::optional<std::string> line = child.ErrLine(); line != std::nullopt; line = child.ErrLine()) {
    ASSERT_EQ(line->rfind("progress ", 0), 0u) << *line;
    if (line->rfind("progress send ", 0) == 0 && line->rfind("progress send 0 ", 0) != 0) break;
  }
  child.Signal(SIGINT);
  std::istringstream rest(child.RestOfErr());
  std::vector<std::string> lines;
  for (std::string line; std::getline(rest, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 2u);
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) EXPECT_EQ(lines[i].rfind("progress ", 0), 0u) << lines[i];
  EXPECT_EQ(lines[lines.size() - 2], "Download cancelled: the target stays in reset");
  EXPECT_EQ(lines.back(), "result 40");
  EXPECT_EQ(child.Wait(), 130);
}

TEST_F(RemoteTest, AFileChangedWhileItIsStreamedGivesTwentyFourAndNoLoadThere) {
  // Larger than every pipe on the way, so that the change comes mid-stream.
  dir_.Write("big.mcs", McsFile(PatternBytes(100000)));
  const Result run =
      Run({"big.mcs", "--board", "ssh:lab:emulator", "--port", "378", "--memory", "5", "--no-config"}, "change");
  EXPECT_EQ(run.status, 24);
  EXPECT_EQ(run.err, "The data file changed while it was being read\n");
  // The far side never finished the load: it saw a stream short of its size.
  std::string far;
  for (int i = 0; i < 100 && far.find("result ") == std::string::npos; ++i) {
    std::this_thread::sleep_for(50ms);
    far = ReadWholeFile(dir_.Path() / "far-err");
  }
  EXPECT_EQ(far.find("result 0"), std::string::npos) << far;
  EXPECT_NE(far.find("result 24"), std::string::npos) << far;
}

TEST_F(RemoteTest, EveryResultCodeComesBackWholeWithItsMessage) {
  dir_.Write("bad.bit", "not a bitstream at all");
  std::string rbt = RbtFile(PatternBytes(200));
  rbt.replace(rbt.find("Header line 5"), 13, "Bits:\t999");
  dir_.Write("count.rbt", rbt);
  dir_.Write("big.mcs", McsFile(PatternBytes(5000)));
  dir_.Write("esc.mcs", ":020000020000FC\n:10\033[2J0000\n");
  // A .bit code above 255, an RBT code, a board text the far side refuses
  // before any run, a file too big for its type (the hint is made here, from
  // the file here) and a place whose record holds a control character.
  const struct Case {
    const char* file;
    const char* board;
    const char* memory;
  } cases[] = {{"bad.bit", "emulator", "5"},
               {"count.rbt", "emulator", "5"},
               {"count.rbt", "emulator:fast", "5"},
               {"big.mcs", "emulator", "0"},
               {"esc.mcs", "emulator", "5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + std::string(" ") + c.board);
    const CliRun local = RunCli(
        {"write", c.file, "--board", c.board, "--port", "378", "--memory", c.memory, "--no-config"}, dir_.Path());
    const Result remote = Run(
        {c.file, "--board", "ssh:lab:" + std::string(c.board), "--port", "378", "--memory", c.memory, "--no-config"});
    EXPECT_NE(local.status, 0);
    EXPECT_EQ(remote.status, local.status);
    EXPECT_EQ(remote.err, local.err);
  }
}

// The far side probes its board; the verdict comes back whole, with
// where the board is, and ssh's own failures as a download gives them.
TEST_F(RemoteTest, AProbeThereComesBackWithItsVerdict) {
  command_ = "probe";
  const Result good = Run({"--board", "ssh:anna@lab-pc:emulator:256k", "--port", "278", "--no-config"});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.err, "");
  EXPECT_EQ(SshArgs().back(),
            "'tavrenk-cli' 'probe' '--format=json' '--no-config' '--port=278' '--board=emulator:256k' "
            "'--progress=lines'");

  const Result stuck = Run({"--board", "ssh:lab-pc:emulator:stuck-low", "--port", "378", "--no-config"});
  EXPECT_EQ(stuck.status, 110);
  EXPECT_EQ(stuck.err,
            "Error in communication with Simulator\nThe board's answers are lost: the return line (status bit 5, "
            "DB-25 pin 12) reads low all the time; it is shorted, or the port's status input is broken\n");

  const Result unset = Run({"--board", "ssh:lab-pc:emulator", "--no-config"});
  EXPECT_EQ(unset.status, 22) << unset.err;
  const Result refused = Run({"--board", "ssh:lab-pc:emulator", "--port", "378", "--no-config"}, "refuse");
  EXPECT_EQ(refused.status, 42) << refused.err;
  const Result silent = Run({"--board", "ssh:lab-pc:emulator", "--port", "378", "--no-config"}, "silent");
  EXPECT_EQ(silent.status, 43) << silent.err;
}

TEST_F(RemoteTest, AProbeThereNamesTheBoardAndItsComputer) {
  command_ = "probe";
  ChildProcess child = Start({"--board", "ssh:lab-pc:emulator", "--port", "378", "--no-config", "--format", "json"});
  child.CloseInput();
  const std::string out = child.RestOfOut();
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_NE(out.find(R"("board": "the emulated board at 0x378 on lab-pc")"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("memory": "1 Mbit")"), std::string::npos) << out;
}

}  // namespace
}  // namespace tavrenk
