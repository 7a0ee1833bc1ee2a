#include "cli/cli_options.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <string_view>

#include "common/memory_type.h"
#include "common/settings.h"

namespace tavrenk {

namespace {

constexpr std::string_view kWriteSynopsis =
    "Usage: tavrenk-cli write [DATAFILE] [--memory INDEX|LABEL] [--reset low|high] [--port HEX]\n"
    "                         [--board SPEC] [--trace FILE] [--dump FILE] [--no-config]\n"
    "                         [--progress=lines] [--watch [--settle MS]] [--] [DATAFILE]\n"
    "       tavrenk-cli write - --format mcs|rbt|bit [--size BYTES] [options]\n";

constexpr std::string_view kWriteOptionsHelp =
    "  --memory INDEX|LABEL  PROM type: 0-5 or XC1718D, XC1736D, XC1765D, XC17128D, XC17256D, 1MBit\n"
    "  --reset low|high      polarity of the target's RESET line\n"
    "  --port HEX            port address, 100 to FFFC, divisible by 4 (378, 278, 3BC, D010)\n"
    "  --board SPEC          parport (default), parport:/dev/parportN, ioport (root),\n"
    "                        gpio[:CHIP][:LINES] (GPIO lines; CHIP a path, name or label, LINES six\n"
    "                        offsets: reset,data,frame,clock,clock2,return, default 17,27,22,23,24,25),\n"
    "                        ftdi[:DEVICE][,rate=N] (an FTDI USB adapter; DEVICE as libftdi names it:\n"
    "                        d:BUS/DEV, i:VID:PID[:INDEX], s:VID:PID:SERIAL; N port accesses a second,\n"
    "                        1000 to 1000000, default 1000000; no port address needed),\n"
    "                        emulator[:256k,absent,miscount,badecho],\n"
    "                        ssh:[USER@]HOST[:SPEC] (SPEC on HOST, through ssh; TAVRENK_SSH: another ssh)\n"
    "  --trace FILE          write every port access of the run to FILE (FILE.vcd: as a waveform)\n"
    "  --dump FILE           emulator only: write the board's memory after the run to FILE\n"
    "  --size BYTES          with -: the data is BYTES long; a stream that ends short or runs on fails with 24\n"
    "  --format mcs|rbt|bit  the format of the data read from standard input (DATAFILE -)\n"
    "  --no-config           do not read ./tavrenk.cfg\n"
    "  --progress=lines      progress on standard error as lines \"progress STAGE BYTES TOTAL\"\n"
    "                        (STAGE start, configure, send, check; TOTAL - when unknown), the\n"
    "                        message, then \"result CODE\" (the whole result code, 0 on success)\n"
    "  --watch               load, then load again each time DATAFILE changes, until interrupted;\n"
    "                        one line per load on standard output\n"
    "  --settle MS           --watch: how long the file must stay unchanged before a load (300)\n"
    "  --                    ends the options: what follows is the DATAFILE\n"
    "Ctrl-C (SIGINT) or SIGTERM cancels a download before the target is released.\n"
    "\n"
    "Exit status: 0 success; 20 data file cannot be opened (or is not a regular file);\n"
    "  21 not an MCS, RBT or BIT file; 22 port address rejected; 23 data file read error;\n"
    "  24 data file changed while it was read; 30 port cannot be opened;\n"
    "  101-112, 201-206 the download's result code (110, 203: no answer from the board);\n"
    "  151-155 a .bit file's result code 301-305;\n"
    "  41-44 ssh board: no ssh, login refused, connection failed or dropped, no tavrenk-cli there;\n"
    "  64 usage error; 66 --watch cannot watch the folder; 73 trace or dump file cannot be written;\n"
    "  130 cancelled by SIGINT, 143 by SIGTERM, 129 by a hang-up.\n";

std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  return text;
}

}  // namespace

const std::string kCliUsage = Joined({
    kWriteSynopsis,
    "       tavrenk-cli info FILE... [--format text|json]\n"
    "       tavrenk-cli settings\n"
    "       tavrenk-cli ports\n"
    "       tavrenk-cli --help | --version | write --help\n"
    "\n"
    "Commands:\n"
    "  write      load DATAFILE (.mcs, .rbt or .bit; default: SimFile= of ./tavrenk.cfg) into the simulator;\n"
    "             - reads the data from standard input, in the format --format names\n"
    "  info       for each FILE, without touching a port: its format, the bytes a download sends, the\n"
    "             design, part, date and time its header names, and the PROM types that hold it (the\n"
    "             smallest first); or the code and message its download would give. --format json:\n"
    "             the same for scripts. Exit status 0 when every FILE loads on some PROM type, else\n"
    "             the first failure's\n"
    "  settings   print the tavrenk.cfg that \"Save setting\" would write for the settings in effect\n"
    "  ports      list the parallel ports, GPIO chips and FTDI USB adapters of this computer, whether\n"
    "             each can be used, and what to do if not (exit status 0 when one can be used, 30 when none)\n"
    "\n"
    "Both read ./tavrenk.cfg first (write: unless --no-config); the options below override it.\n",
    kWriteOptionsHelp,
});

const std::string kWriteUsage = Joined({
    kWriteSynopsis,
    "\n"
    "Loads DATAFILE (.mcs, .rbt or .bit; default: SimFile= of ./tavrenk.cfg) into the simulator;\n"
    "- reads the data from standard input, in the format --format names.\n"
    "Reads ./tavrenk.cfg first (unless --no-config); the options below override it.\n",
    kWriteOptionsHelp,
});

namespace {

using Setter = std::function<std::string(CliOptions&, const std::string&)>;

std::string SetMemory(CliOptions& options, const std::string& value) {
  options.memoryIndex = FindMemoryType(value);
  return options.memoryIndex ? "" : "unknown memory type \"" + value + "\"";
}

std::string SetReset(CliOptions& options, const std::string& value) {
  options.resetIndex = FindResetPolarity(value);
  return options.resetIndex ? "" : "--reset takes low or high, not \"" + value + "\"";
}

std::string SetPort(CliOptions& options, const std::string& value) {
  if (value.size() > kPortAddressLength) return "--port takes at most four characters, not \"" + value + "\"";
  options.portAddress = value;
  return "";
}

std::string SetFormat(CliOptions& options, const std::string& value) {
  options.format = FormatNamed(value);
  return options.format ? "" : "--format takes " + FormatNameList() + ", not \"" + value + "\"";
}

std::string SetProgress(CliOptions& options, const std::string& value) {
  options.progressLines = value == "lines";
  return options.progressLines ? "" : "--progress takes lines, not \"" + value + "\"";
}

std::string SetSettle(CliOptions& options, const std::string& value) {
  constexpr long kLongestSettle = 600000;
  char* end = nullptr;
  const long ms = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || ms < 0 || ms > kLongestSettle) {
    return "--settle takes milliseconds (0-600000), not \"" + value + "\"";
  }
  options.settle = std::chrono::milliseconds(ms);
  return "";
}

// The whole size of data from standard input, as the ssh board sends it.
std::string SetSize(CliOptions& options, const std::string& value) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long size = std::strtoull(value.c_str(), &end, 10);
  if (value.empty() || value.front() == '-' || *end != '\0' || errno != 0) {
    return "--size takes a number of bytes, not \"" + value + "\"";
  }
  options.size = size;
  return "";
}

const std::map<std::string, Setter, std::less<>> kWriteOptions{
    {"--memory", SetMemory},
    {"--reset", SetReset},
    {"--port", SetPort},
    {"--board",
     [](CliOptions& o, const std::string& v) {
       o.boardText = v;
       return std::string();
     }},
    {"--trace",
     [](CliOptions& o, const std::string& v) {
       o.traceFile = v;
       return std::string();
     }},
    {"--dump",
     [](CliOptions& o, const std::string& v) {
       o.dumpFile = v;
       return std::string();
     }},
    {"--format", SetFormat},
    {"--progress", SetProgress},
    {"--settle", SetSettle},
    {"--size", SetSize},
};

// Options that take no value.
const std::map<std::string, bool CliOptions::*, std::less<>> kWriteFlags{
    {"--no-config", &CliOptions::noConfig},
    {"--watch", &CliOptions::watch},
};

// Combinations no single option can judge.
std::string CheckCombination(const CliOptions& options) {
  if (options.FromStandardInput() && !options.format) {
    return "data from standard input (-) needs --format " + FormatNameList();
  }
  if (options.format && !options.FromStandardInput()) return "--format is for data from standard input (-)";
  if (options.watch && options.FromStandardInput()) return "--watch needs a data file, not standard input";
  if (options.size && !options.FromStandardInput()) return "--size is for data from standard input (-)";
  return "";
}

std::string SetDataFile(CliOptions& options, const std::string& name) {
  if (options.dataFile) return "more than one data file given";
  options.dataFile = name;
  return "";
}

CliParse Fail(std::string error) { return CliParse{std::nullopt, std::move(error)}; }

// "--name=value" gives its value and leaves the name alone.
std::optional<std::string> SplitInlineValue(std::string& name) {
  const auto eq = name.find('=');
  if (name.rfind("--", 0) != 0 || eq == std::string::npos) return std::nullopt;
  std::string value = name.substr(eq + 1);
  name.resize(eq);
  return value;
}

// An option's value, given inline or as the next argument; false when there
// is none.
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, std::optional<std::string>& value) {
  if (value) return true;
  if (i + 1 == args.size()) return false;
  value = args[++i];
  return true;
}

// info FILE... [--format text|json] [--] [FILE...]
CliParse ParseInfo(const std::vector<std::string>& args, CliOptions options) {
  options.command = CliCommand::kInfo;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string name = args[i];
    if (optionsEnded || name.rfind("--", 0) != 0) {
      options.infoFiles.push_back(name);
      continue;
    }
    if (name == "--") {
      optionsEnded = true;
      continue;
    }
    std::optional<std::string> value = SplitInlineValue(name);
    if (name != "--format") return Fail("unknown option \"" + name + "\" (info takes --format text|json)");
    if (!TakeValue(args, i, value)) return Fail(name + " needs a value");
    if (*value != "text" && *value != "json") return Fail("info --format takes text or json, not \"" + *value + "\"");
    options.infoJson = *value == "json";
  }
  if (options.infoFiles.empty()) return Fail("info needs at least one data file");
  return CliParse{std::move(options), {}};
}

}  // namespace

CliParse ParseCommandLine(const std::vector<std::string>& args) {
  CliOptions options;
  options.boardText = std::string(kDefaultBoardText);
  if (args.empty()) return Fail("no command given (write, info, settings or ports)");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") return CliParse{std::move(options), {}};
  if (command == "--version") {
    options.command = CliCommand::kVersion;
    return CliParse{std::move(options), {}};
  }
  if (command == "settings" || command == "ports") {
    options.command = command == "ports" ? CliCommand::kPorts : CliCommand::kSettings;
    if (args.size() > 1) return Fail(command + " takes no arguments");
    return CliParse{std::move(options), {}};
  }
  if (command == "info") return ParseInfo(args, std::move(options));
  if (command != "write") return Fail("unknown command \"" + command + "\" (write, info, settings or ports)");
  options.command = CliCommand::kWrite;

  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string name = args[i];
    if (!optionsEnded && name == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && (name == "--help" || name == "-h")) {
      options.command = CliCommand::kWriteHelp;
      return CliParse{std::move(options), {}};
    }
    if (optionsEnded) {
      if (std::string error = SetDataFile(options, name); !error.empty()) return Fail(error);
      continue;
    }
    std::optional<std::string> value = SplitInlineValue(name);
    if (const auto flag = kWriteFlags.find(name); flag != kWriteFlags.end()) {
      if (value) return Fail(name + " takes no value");
      options.*(flag->second) = true;
      continue;
    }
    const auto option = kWriteOptions.find(name);
    if (option == kWriteOptions.end()) {
      if (name.rfind("--", 0) == 0) return Fail("unknown option \"" + name + "\"");
      if (std::string error = SetDataFile(options, name); !error.empty()) return Fail(error);
      continue;
    }
    if (!TakeValue(args, i, value)) return Fail(name + " needs a value");
    if (std::string error = option->second(options, *value); !error.empty()) return Fail(error);
  }
  if (std::string error = CheckCombination(options); !error.empty()) return Fail(error);
  options.board = ChooseBoard(options.boardText);
  if (!options.board.Chosen()) return Fail(options.board.error);
  return CliParse{std::move(options), {}};
}

}  // namespace tavrenk
