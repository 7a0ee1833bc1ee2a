// tavrenk-cli's bash completion (packaging/tavrenk-cli.bash), run through
// bash and bash-completion's own functions as bash runs it on a Tab: one
// row per kind of word, in a folder of files of mixed extensions.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/memory_type.h"
#include "support/case_names.h"
#include "support/child_process.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;

// Checked before each case does any work; where the file is missing, every case is skipped rather
// than failed.
const std::filesystem::path kBashCompletion = "/usr/share/bash-completion/bash_completion";

// What `tavrenk-cli ports` prints on a computer with a parallel port, one
// whose address cannot be read, the Raspberry Pi's GPIO header, another
// GPIO chip and an FTDI adapter.
constexpr const char* kPortsListing =
    "parport0 at 378 (/dev/parport0), held by no other driver: usable.\n"
    "parport1 at 278 (/dev/parport1), held by lp: not usable, another driver or program has the port; "
    "unload it with \"sudo rmmod lp\".\n"
    "parport2, /dev/parport2: its base address cannot be read; use it with --board parport:/dev/parport2\n"
    "Usable: 1 of 3; give its address as the port address (--port, Address=, the settings dialog).\n"
    "gpiochip0 (pinctrl-bcm2711, 58 lines, /dev/gpiochip0), the Raspberry Pi header, lines 17,27,22,23,24,25 "
    "free: usable (--board gpio).\n"
    "gpiochip1 (raspberrypi-exp-gpio, 8 lines, /dev/gpiochip1), lines 17,27,22,23,24,25 free: not the "
    "Raspberry Pi header; if the board is wired to it, use --board gpio:gpiochip1.\n"
    "GPIO: the Raspberry Pi header can be used (--board gpio).\n"
    "FTDI FT232R USB UART A10KZP4E at USB bus 1, device 5 (--board ftdi:s:0x0403:0x6001:A10KZP4E): usable, as "
    "--board ftdi.\n";

// The PROM types by the names --memory takes: the labels without blanks.
std::vector<std::string> MemoryLabels() {
  std::vector<std::string> labels;
  // The words come from kMemoryTypes itself, so a type added to that table is expected by the
  // "memory labels" row without an edit here.
  for (const MemoryType& type : kMemoryTypes) {
    std::string label(type.label);
    std::erase(label, ' ');
    labels.push_back(label);
  }
  return labels;
}

// Which tavrenk-cli the PATH of a case leads to. kStandIn is a shell script with a fixed ports
// listing, so the offered words can be compared exactly; kBuilt is the real program, whose boards
// depend on the computer.
enum class Cli { kStandIn, kBuilt };

struct CompletionCase {
  const char* what;
  const char* line;  // as typed, up to the Tab
  // In any order, since the test sorts both sides; empty means that nothing may be offered.
  std::vector<std::string> offered;
  Cli cli = Cli::kStandIn;
};

// GoogleTest finds this by argument-dependent lookup and shows the typed line when a case fails,
// in place of a dump of the struct's bytes.
void PrintTo(const CompletionCase& c, std::ostream* out) { *out << '"' << c.line << '"'; }

// Must agree with the files the test creates: the extension counts in either case (B.MCS, c.Rbt),
// folders are offered too, and e.txt, f.hex and run.vcd are left out.
const std::vector<std::string> kDataFiles = {"B.MCS", "a.mcs", "c.Rbt", "d.bit", "designs"};

// An offered word is what replaces the part bash is completing, and bash splits words at ":" and
// "=". So "gpio:" expects "gpiochip0" without its prefix, while "--board=par", with no colon typed
// yet, expects the whole "parport:/dev/parport0". A comma does not split, so "emulator:absent,"
// expects "absent,256k", with the option already given repeated and not offered again.
std::vector<CompletionCase> Cases() {
  return {
      {"commands", "tavrenk-cli ", {"help", "info", "ports", "probe", "settings", "write"}},
      {"a command begun", "tavrenk-cli p", {"ports", "probe"}},
      {"options before the command", "tavrenk-cli --", {"--help", "--version"}},
      {"write options",
       "tavrenk-cli write --",
       {"--board", "--dump", "--format", "--help", "--memory", "--no-config", "--port", "--progress=", "--reset",
        "--settle", "--size", "--trace", "--watch"}},
      {"write options begun", "tavrenk-cli write x.mcs --s", {"--settle", "--size"}},
      {"info options", "tavrenk-cli info --", {"--format"}},
      {"probe options",
       "tavrenk-cli probe --",
       {"--board", "--format", "--no-config", "--port", "--progress=", "--trace"}},
      {"nothing after settings", "tavrenk-cli settings ", {}},
      {"nothing after ports", "tavrenk-cli ports --", {}},
      {"memory labels", "tavrenk-cli write --memory ", MemoryLabels()},
      {"memory labels begun", "tavrenk-cli write --memory XC172", {"XC17256D"}},
      {"reset values", "tavrenk-cli write --reset ", {"high", "low"}},
      {"write formats", "tavrenk-cli write - --format ", {"bit", "mcs", "rbt"}},
      {"info formats", "tavrenk-cli info a.mcs --format ", {"json", "text"}},
      {"probe formats", "tavrenk-cli probe --format ", {"json", "text"}},
      {"progress value after =", "tavrenk-cli write --progress=", {"lines"}},
      {"boards found by ports",
       "tavrenk-cli write --board ",
       {"emulator", "emulator:", "ftdi", "ftdi:s:0x0403:0x6001:A10KZP4E", "gpio", "gpio:gpiochip0", "gpio:gpiochip1",
        "ioport", "parport", "parport:/dev/parport0", "parport:/dev/parport1", "parport:/dev/parport2", "ssh:"}},
      {"a board begun", "tavrenk-cli write --board gpio:", {"gpiochip0", "gpiochip1"}},
      {"a board after =",
       "tavrenk-cli write --board=par",
       {"parport", "parport:/dev/parport0", "parport:/dev/parport1", "parport:/dev/parport2"}},
      {"probe boards", "tavrenk-cli probe --board e", {"emulator", "emulator:"}},
      {"emulator options", "tavrenk-cli write --board emulator:", {"256k", "absent", "badecho", "miscount"}},
      {"emulator options not given yet",
       "tavrenk-cli write --board emulator:absent,",
       {"absent,256k", "absent,badecho", "absent,miscount"}},
      {"ssh hosts", "tavrenk-cli write --board ssh:lab", {"lab-pc"}},
      {"ssh user and host", "tavrenk-cli write --board ssh:anna@lab", {"anna@lab-pc"}},
      {"port addresses found first", "tavrenk-cli write --port ", {"278", "378", "3BC"}},
      {"data files and folders", "tavrenk-cli write ", kDataFiles},
      {"data files begun", "tavrenk-cli write --no-config d", {"d.bit", "designs"}},
      {"data files after --", "tavrenk-cli write -- ", kDataFiles},
      {"info data files", "tavrenk-cli info a.mcs ", kDataFiles},
      {"any file for a trace",
       "tavrenk-cli write a.mcs --trace ",
       {"B.MCS", "a.mcs", "c.Rbt", "d.bit", "designs", "e.txt", "f.hex", "run.vcd"}},
      // This computer, through the built tavrenk-cli: the kinds at least.
      {"board kinds here",
       "tavrenk-cli write --board ",
       {"emulator", "emulator:", "ftdi", "gpio", "ioport", "parport", "ssh:"},
       Cli::kBuilt},
  };
}

class CompletionTest : public ::testing::TestWithParam<CompletionCase> {};

// Sorted so that the order of the offers does not matter. Repeated lines are kept, so a word
// offered twice fails the exact comparison; output without words gives an empty list, which the
// "nothing after" rows expect.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST_P(CompletionTest, OffersTheWordsOfItsKind) {
  if (!std::filesystem::exists(kBashCompletion)) {
    GTEST_SKIP() << "bash-completion is not installed (scripts/install-deps installs it)";
  }
  const CompletionCase& c = GetParam();
  ScratchDir dir;
  // Empty files will do, as the rows depend on names alone. The last three are offered only where
  // any file may be named, as after --trace.
  for (const char* name : {"a.mcs", "B.MCS", "c.Rbt", "d.bit", "e.txt", "f.hex", "run.vcd"}) dir.Write(name, "");
  std::filesystem::create_directory(dir.Path() / "designs");
  // A stand-in tavrenk-cli on PATH that lists the ports above; the known
  // hosts of a home of the test's own.
  ScratchDir tools;
  // These folders lie outside dir, where bash runs; inside it, "bin" and "home" would be offered
  // as folders and break the rows that expect kDataFiles.
  const std::filesystem::path bin = tools.Path() / "bin";
  const std::filesystem::path home = tools.Path() / "home";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(home / ".ssh");
  // The listing stands between single quotes in the script, so it must not contain one. The script
  // exits with 30 even after printing the listing, so the board rows pass only if the completion
  // uses the output despite a failing status. The temporary stream closes the file at the end of
  // the statement, before bash can run it.
  std::ofstream(bin / "tavrenk-cli") << "#!/bin/sh\n[ \"$1\" = ports ] && printf '%s' '" << kPortsListing
                                     << "'\nexit 30\n";
  // A file made by ofstream has no execute permission, and without it the script could not be run
  // from PATH.
  std::filesystem::permissions(bin / "tavrenk-cli", std::filesystem::perms::owner_all);
  // The one host behind both ssh rows: "lab" becomes "lab-pc", and "anna@lab" keeps its user.
  std::ofstream(home / ".ssh" / "known_hosts") << "lab-pc ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIKk\n";
  // This folder goes ahead of /usr/bin in PATH, so that an installed tavrenk-cli is not the one
  // asked.
  const std::string path =
      c.cli == Cli::kBuilt ? std::filesystem::path(TAVRENK_CLI_PATH).parent_path().string() : bin.string();
  ChildOptions options;
  options.env = {"PATH=" + path + ":/usr/bin:/bin", "HOME=" + home.string(), "COMP_KNOWN_HOSTS_WITH_HOSTFILE="};
  // Bash starts without startup files, so the user's own completions and settings cannot change
  // the result. The script gets the completion file and the typed line, and runs in dir, so file
  // names are offered relative to it.
  ChildProcess bash({"/bin/bash", "--norc", "--noprofile", std::string(TAVRENK_TESTS_DIR) + "/cli/complete_line.bash",
                     std::string(TAVRENK_PACKAGING_DIR) + "/tavrenk-cli.bash", c.line},
                    dir.Path(), options);
  std::string out, err;
  bash.RunToEnd(out, err);
  EXPECT_EQ(bash.Wait(), 0) << err;
  // A copy, since the parameter is const. Sorting matches Lines(): by bytes, "B.MCS" comes before
  // "a.mcs".
  std::vector<std::string> expected = c.offered;
  std::sort(expected.begin(), expected.end());
  const std::vector<std::string> offered = Lines(out);
  if (c.cli == Cli::kBuilt) {
    // Boards this computer has may come too.
    for (const std::string& word : expected) {
      // Only missing words fail here; an extra one, such as a GPIO chip of this computer, is
      // accepted.
      EXPECT_NE(std::find(offered.begin(), offered.end(), word), offered.end()) << word << " not offered; " << out;
    }
  } else {
    EXPECT_EQ(offered, expected) << err;
  }
  // Holds for both kinds of tavrenk-cli: anything printed here would land in the user's prompt on
  // a Tab.
  EXPECT_EQ(err, "");
}

INSTANTIATE_TEST_SUITE_P(Words, CompletionTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CompletionCase>& info) {
                           // GoogleTest needs a distinct name for each case, so no two rows should
                           // share the same "what".
                           return TestNameOf(info.param.what);
                         });

}  // namespace
}  // namespace tavrenk
